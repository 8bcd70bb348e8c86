/*
 * Adapts TThreadEnlace to the Link interface: writes go straight to it, and its deliveries and
 * connection events go to the handlers the link was given. A failure in its constructor leaves as
 * ELinkOpen with the same message and system error, so callers don't meet its own exception type.
 */
#include "Link.h"

#include "uEnlace.h"

namespace {

class ThreadLink final : public Link {
public:
    ThreadLink(SerialPort& system, const std::string& name, bool whole, const LineSettings& line, Handlers handlers)
        : FHandlers(std::move(handlers)) {
        try {
            FEnlace = std::make_unique<TThreadEnlace>(name, whole, system, line, TEspera::Puerto);
        } catch (const EThreadEnlace& e) {
            throw ELinkOpen(e.Message(), e.SystemError());
        }
        // Deliveries and port events run on the main thread: none comes before these are set.
        FEnlace->OnRecibir([this](TThreadEnlace*, std::string Dato, std::string&) { FHandlers.deliver(Dato); });
        FEnlace->OnConexion([this](TThreadEnlace*, bool Conectado) { FHandlers.connection(Conectado); });
    }

    void Write(const std::string& bytes) override { FEnlace->Escribir(bytes); }

private:
    Handlers FHandlers;
    // Declared after FHandlers so that it is destroyed first: its callbacks reach FHandlers
    // through `this`.
    std::unique_ptr<TThreadEnlace> FEnlace;
};

}  // namespace

LinkFactory ThreadLinks() {
    return [](SerialPort& system, const std::string& name, bool whole, const LineSettings& line,
              Link::Handlers handlers) -> std::unique_ptr<Link> {
        return std::make_unique<ThreadLink>(system, name, whole, line, std::move(handlers));
    };
}

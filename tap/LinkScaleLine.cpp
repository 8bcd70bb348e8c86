// The scale's end over the link the scale itself answers on: whole reads,
// waiting on the port, reopened by name.
#include "ScaleLine.h"

#include "uEnlace.h"

namespace {

class LinkScaleLine final : public ScaleLine {
public:
    LinkScaleLine(const std::string& name, SerialPort& system, const LineSettings& line, Handlers handlers)
        : FHandlers(std::move(handlers)), FLink(name, true, system, line, TEspera::Puerto) {
        FLink.OnRecibir([this](TThreadEnlace*, std::string bytes, std::string&) {
            if (FHandlers.received) FHandlers.received(bytes);
        });
        FLink.OnConexion([this](TThreadEnlace*, bool connected) {
            if (FHandlers.connection) FHandlers.connection(connected);
        });
    }

    void Write(const std::string& bytes) override { FLink.Escribir(bytes); }

private:
    Handlers FHandlers;
    TThreadEnlace FLink;
};

}  // namespace

std::unique_ptr<ScaleLine> OpenScaleLine(const std::string& name, SerialPort& system, const LineSettings& line,
                                         ScaleLine::Handlers handlers) {
    return std::make_unique<LinkScaleLine>(name, system, line, std::move(handlers));
}

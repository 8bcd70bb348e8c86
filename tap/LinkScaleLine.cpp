// The scale's end over the link the scale itself answers on: whole reads,
// waiting on the port, reopened by name.
#include "ScaleLine.h"

#include "uEnlace.h"

namespace {

// The link puts the system's device folder before every name, as the window
// lists ports; a path from the root (a virtual pair's link) is reached from
// there.
std::string LinkName(const std::string& name) {
    if (name.size() > 1 && name.front() == '/') return ".." + name;
    return name;
}

class LinkScaleLine final : public ScaleLine {
public:
    LinkScaleLine(const std::string& name, SerialPort& system, const LineSettings& line, Handlers handlers)
        : FHandlers(std::move(handlers)), FLink(LinkName(name), true, system, line, TEspera::Puerto) {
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

// The scale's end over the kind of link the scale itself answers on: whole
// reads, waiting on the port, reopened by name.
#include "ScaleLine.h"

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
    LinkScaleLine(const LinkFactory& links, const std::string& name, SerialPort& system, const LineSettings& line,
                  Handlers handlers)
        : FHandlers(std::move(handlers)),
          FLink(links(system, LinkName(name), true, line,
                      {[this](const std::string& bytes) {
                           if (FHandlers.received) FHandlers.received(bytes);
                       },
                       [this](bool connected) {
                           if (FHandlers.connection) FHandlers.connection(connected);
                       }})) {}

    void Write(const std::string& bytes) override { FLink->Write(bytes); }

private:
    Handlers FHandlers;
    std::unique_ptr<Link> FLink;
};

}  // namespace

std::unique_ptr<ScaleLine> OpenScaleLine(const LinkFactory& links, const std::string& name, SerialPort& system,
                                         const LineSettings& line, ScaleLine::Handlers handlers) {
    return std::make_unique<LinkScaleLine>(links, name, system, line, std::move(handlers));
}

#include "AllowedHosts.h"

#include "ListenAddress.h"
#include "WholeNumber.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

namespace ip = boost::asio::ip;

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Splits "name:port", "[v6]:port", "name" or "[v6]"; false when malformed.
// `bracketed` tells an IPv6 literal, the only kind that may hold colons.
bool SplitHost(std::string_view host, std::string_view& name, std::string_view& port, bool& bracketed) {
    bracketed = !host.empty() && host.front() == '[';
    std::string_view rest;
    if (bracketed) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        name = host.substr(1, close - 1);
        rest = host.substr(close + 1);
    } else {
        const auto colon = host.find(':');
        name = host.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : host.substr(colon);
    }
    if (rest.empty()) {
        port = {};
        return !name.empty();
    }
    if (rest.front() != ':') return false;
    port = rest.substr(1);
    return !name.empty() && !port.empty();
}

// The port a Host or an Origin names, or nothing when it is malformed.
std::optional<unsigned> PortOf(std::string_view text) {
    if (text.empty()) return 80u;  // a browser leaves out the default port
    const auto port = ParseWholeNumber(text, 65535);
    if (!port) return std::nullopt;
    return static_cast<unsigned>(*port);
}

// A host as one canonical text: "localhost:8080", "127.0.0.1:8080",
// "[::1]:8080"; nothing when malformed.
std::optional<std::string> CanonicalHost(std::string_view host) {
    std::string_view name, port;
    bool bracketed = false;
    if (!SplitHost(host, name, port, bracketed)) return std::nullopt;
    const auto number = PortOf(port);
    if (!number) return std::nullopt;
    const std::string lower = Lower(name);
    const auto bound = static_cast<unsigned short>(*number);
    if (ip::address literal; ParseAddressLiteral(lower, bracketed, literal)) return EndpointText(literal, bound);
    if (bracketed) return std::nullopt;
    return lower + ":" + std::to_string(bound);
}

}  // namespace

AllowedHosts::AllowedHosts(const ip::address& bound, unsigned short port) : FBound(bound), FPort(port) {}

bool AllowedHosts::AcceptsHost(std::string_view host) const {
    std::string_view name, port;
    bool bracketed = false;
    if (!SplitHost(host, name, port, bracketed) || PortOf(port) != FPort) return false;
    const std::string lower = Lower(name);
    if (!bracketed && lower == "localhost") return FBound.is_loopback() || FBound.is_unspecified();
    ip::address literal;
    if (!ParseAddressLiteral(lower, bracketed, literal)) return false;  // a name: what a rebinding page sends
    return FBound.is_unspecified() || literal == FBound;
}

bool AllowedHosts::AcceptsOrigin(std::string_view origin, std::string_view host) const {
    constexpr std::string_view scheme = "http://";
    if (origin.size() <= scheme.size() || Lower(origin.substr(0, scheme.size())) != scheme) return false;
    origin.remove_prefix(scheme.size());
    // Any address may be a Host when listening on every address: only the
    // request's own is its origin, or a page elsewhere could drive the scale.
    if (!AcceptsHost(origin) || !AcceptsHost(host)) return false;
    return CanonicalHost(origin) == CanonicalHost(host);
}

#include "AllowedHosts.h"

#include "ListenAddress.h"

#include <algorithm>
#include <cctype>
#include <charconv>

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

bool PortMatches(std::string_view text, unsigned short bound) {
    if (text.empty()) return bound == 80;  // a browser leaves out the default port
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value == bound;
}

}  // namespace

AllowedHosts::AllowedHosts(const ip::address& bound, unsigned short port) : FBound(bound), FPort(port) {}

bool AllowedHosts::AcceptsHost(std::string_view host) const {
    std::string_view name, port;
    bool bracketed = false;
    if (!SplitHost(host, name, port, bracketed) || !PortMatches(port, FPort)) return false;
    const std::string lower = Lower(name);
    if (!bracketed && lower == "localhost") return FBound.is_loopback() || FBound.is_unspecified();
    ip::address literal;
    if (!ParseAddressLiteral(lower, bracketed, literal)) return false;  // a name: what a rebinding page sends
    return FBound.is_unspecified() || literal == FBound;
}

bool AllowedHosts::AcceptsOrigin(std::string_view origin) const {
    constexpr std::string_view scheme = "http://";
    return origin.size() > scheme.size() && Lower(origin.substr(0, scheme.size())) == scheme &&
           AcceptsHost(origin.substr(scheme.size()));
}

#include "ListenAddress.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

namespace ip = boost::asio::ip;

bool IsDottedQuad(std::string_view text) {
    int parts = 0;
    while (true) {
        const auto dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // "010" is 8 to some parsers and 10 to others.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0') ||
            error != std::errc() || end != part.data() + part.size() || value > 255)
            return false;
        ++parts;
        if (dot == std::string_view::npos) return parts == 4;
        text.remove_prefix(dot + 1);
    }
}

bool IsHexGroup(std::string_view group) {
    return !group.empty() && group.size() <= 4 &&
           std::all_of(group.begin(), group.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Eight groups, or fewer around one "::"; a dotted quad may stand for the last two.
bool IsIPv6Text(std::string_view text) {
    const auto gap = text.find("::");
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos) return false;
    if (text.find(":::") != std::string_view::npos) return false;
    int groups = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view group = rest.substr(0, colon);
        const bool last = colon == std::string_view::npos;
        if (last && group.find('.') != std::string_view::npos) {
            if (!IsDottedQuad(group)) return false;
            groups += 2;
        } else if (!group.empty()) {
            if (!IsHexGroup(group)) return false;
            ++groups;
        } else if (gap == std::string_view::npos) {
            return false;  // an empty group outside the "::"
        }
        if (last) break;
        rest.remove_prefix(colon + 1);
    }
    // A lone ':' at either end is no "::".
    if ((text.front() == ':' && text.rfind("::", 0) != 0) ||
        (text.back() == ':' && (text.size() < 2 || text.substr(text.size() - 2) != "::")))
        return false;
    return gap == std::string_view::npos ? groups == 8 : groups < 8;
}

}  // namespace

bool ParseAddressLiteral(std::string_view text, bool v6, ip::address& address) {
    if (text.empty() || !(v6 ? IsIPv6Text(text) : IsDottedQuad(text))) return false;
    boost::system::error_code error;
    const std::string copy(text);
    address = v6 ? ip::address(ip::make_address_v6(copy, error)) : ip::address(ip::make_address_v4(copy, error));
    return !error;
}

bool ParseListenAddress(const std::string& text, ip::address& address) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "localhost") {
        address = ip::address_v4::loopback();
        return true;
    }
    const bool bracketed = text.size() > 2 && text.front() == '[' && text.back() == ']';
    const std::string_view literal = bracketed ? std::string_view(text).substr(1, text.size() - 2) : text;
    if (!ParseAddressLiteral(literal, bracketed || text.find(':') != std::string::npos, address)) return false;
    // One socket kind for an IPv4 address however it is written: an IPv6
    // socket can't take a mapped address everywhere.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = ip::make_address_v4(ip::v4_mapped, address.to_v6());
    return true;
}

std::string EndpointText(const ip::address& address, unsigned short port) {
    const std::string host = address.to_string();
    return (address.is_v6() ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool IsLoopback(const std::string& address) {
    ip::address parsed;
    return ParseListenAddress(address, parsed) && parsed.is_loopback();
}

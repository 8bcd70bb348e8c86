#pragma once

#include "HttpClient.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// The control interface of a program started with --control 0, as test
// code in another language would use it: one request, its status and JSON.
class ControlOf {
public:
    struct Answer {
        unsigned status = 0;  // 0 when nothing came
        nlohmann::json body;
    };

    // From the ready line's "/dev/pts/7 control 127.0.0.1:41234".
    static std::optional<ControlOf> FromReady(const std::string& ready) {
        const std::size_t at = ready.find(" control ");
        if (at == std::string::npos) return std::nullopt;
        return ControlOf(ready.substr(0, at), ready.substr(at + 9));
    }

    const std::string& Where() const { return FWhere; }

    Answer Ask(const std::string& methodAndPath, const std::string& body = "") const {
        HttpClient client(FAddress);
        if (!client.Send(HttpRequest(FAddress, methodAndPath, body))) return {};
        const auto response = client.Receive();
        if (!response) return {};
        return {response->result_int(), nlohmann::json::parse(response->body(), nullptr, false)};
    }

private:
    ControlOf(std::string where, std::string address) : FWhere(std::move(where)), FAddress(std::move(address)) {}

    std::string FWhere;
    std::string FAddress;
};

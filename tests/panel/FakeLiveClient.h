/*
 * Records what is sent to a live client by parsing each accepted message and keeping it for
 * inspection; a send beyond its room is refused and also closes it, and no method opens it again.
 */
#pragma once

#include "LiveClient.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// A tab that keeps what it is sent, and takes no more than `room` messages.
class FakeLiveClient : public LiveClient {
public:
    explicit FakeLiveClient(std::size_t room = 1000) : FRoom(room) {}

    bool Send(std::shared_ptr<const std::string> message) override {
        if (!open) return false;
        if (messages.size() >= FRoom) {
            open = false;
            return false;
        }
        // The pointer must not be null, and text that isn't JSON throws here.
        messages.push_back(nlohmann::json::parse(*message));
        return true;
    }
    void End(const std::string& reason) override { ended = reason, open = false; }
    void Close() override { open = false; }
    bool Open() const override { return open; }

    std::vector<nlohmann::json> OfType(const std::string& type) const {
        std::vector<nlohmann::json> found;
        // Every kept message needs a type, since a const lookup requires the key to exist.
        for (const auto& m : messages)
            if (m["type"] == type) found.push_back(m);
        return found;
    }

    std::vector<nlohmann::json> messages;
    std::string ended;
    bool open = true;

private:
    std::size_t FRoom;
};

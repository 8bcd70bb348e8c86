#pragma once

#include "Control.h"

#include <stdexcept>
#include <string>
#include <vector>

// A Control that records every call and judges like the scale: grams 0 to
// 15000, kg 0 to 15, separator "point" or "comma"; any other field is refused,
// and so is the whole change then. {"explode": ...} throws, as a Control
// with a fault would.
class FakeControl : public Control {
public:
    std::string Execute(const std::string& line) override {
        calls.push_back("execute " + line);
        return "ok";
    }

    Result Change(const nlohmann::json& fields) override {
        calls.push_back("change " + fields.dump());
        if (fields.contains("explode")) throw std::runtime_error("exploded");
        int newGrams = grams;
        std::string newSeparator = separator;
        for (const auto& [key, value] : fields.items()) {
            if (key == "grams" && value.is_number_integer() && value.get<long long>() >= 0 &&
                value.get<long long>() <= 15000) {
                newGrams = value.get<int>();
            } else if (key == "kg" && value.is_number() && value.get<double>() >= 0 && value.get<double>() <= 15) {
                newGrams = static_cast<int>(value.get<double>() * 1000 + 0.5);
            } else if (key == "separator" && (value == "point" || value == "comma")) {
                newSeparator = value.get<std::string>();
            } else {
                return {false, key + " is out of range"};
            }
        }
        grams = newGrams;
        separator = newSeparator;
        return {};
    }

    Result Start() override {
        calls.push_back("start");
        if (!startError.empty()) return {false, startError};
        running = true;
        return {};
    }

    Result Stop() override {
        calls.push_back("stop");
        running = false;
        return {};
    }

    Result ChangeFaults(const nlohmann::json& fields) override {
        calls.push_back("faults " + fields.dump());
        return {};
    }

    Result Unplug(const nlohmann::json& body) override {
        calls.push_back("unplug " + body.dump());
        plugged = false;
        return {};
    }

    Result Plug() override {
        calls.push_back("plug");
        if (!plugError.empty()) return {false, plugError};
        plugged = true;
        return {};
    }

    nlohmann::json State() const override {
        return {{"grams", grams}, {"separator", separator}, {"running", running}, {"where", where}, {"plugged", plugged}};
    }

    std::vector<std::string> calls;  // "change {...}", "start", "stop"
    int grams = 0;
    std::string separator = "point";
    bool running = true;
    std::string where = "/dev/pts/7";
    std::string startError;  // Start fails with it when set
    bool plugged = true;
    std::string plugError;  // Plug fails with it when set
};

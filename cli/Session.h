#pragma once

#include "Control.h"
#include "ErrorKeepingPort.h"
#include "TrafficLog.h"
#include "uEnlace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The scale as the command-line program runs it: a weight, a separator and a
// link that answers on one port with the reply rule. Main thread only.
class Session final : public Control {
public:
    // The reply to one delivery for the weight in grams; empty sends nothing.
    using ReplyRule = std::function<std::string(const std::string& request, int grams)>;

    struct Where {
        std::string portName;  // what the link opens
        std::string shown;     // what the user is told: a path, an address
    };

    // Stopped, with the given weight and separator ('.' or ',').
    Session(SerialPort& port, Where where, TrafficLog& log, int grams, char separator, ReplyRule rule);
    ~Session() override;

    // Runs after the answer to "quit".
    void OnQuit(std::function<void()> handler) { FOnQuit = std::move(handler); }

    std::string Execute(const std::string& line) override;
    Result Change(const nlohmann::json& fields) override;
    Result Start() override;
    Result Stop() override;
    nlohmann::json State() const override;

    bool Running() const { return FEnlace != nullptr; }
    const std::string& Shown() const { return FWhere.shown; }

private:
    void Recibir(const std::string& Dato, std::string& Respuesta);
    std::string StatusLine() const;

    ErrorKeepingPort FPort;
    Where FWhere;
    TrafficLog& FLog;
    int FGramos;
    char FSeparador;
    ReplyRule FRule;
    std::uint64_t FRequests = 0;
    std::uint64_t FReplies = 0;
    std::unique_ptr<TThreadEnlace> FEnlace;
    std::function<void()> FOnQuit;
};

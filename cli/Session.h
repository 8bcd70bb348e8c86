#pragma once

#include "Control.h"
#include "ErrorKeepingPort.h"
#include "Protocol.h"
#include "ProtocolSettings.h"
#include "ScaleObserver.h"
#include "ScaleState.h"
#include "TrafficLog.h"
#include "uEnlace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The scale as the command-line program runs it: one scale state, the
// protocol that formats it and a link that answers on one port. Main thread
// only.
class Session final : public Control {
public:
    using TimePoint = Scale::TimePoint;

    struct Where {
        std::string portName;  // what the link opens
        std::string shown;     // what the user is told: a path, an address
    };

    // Stopped, with the given load, separator ('.' or ',') and protocol (a
    // name MakeProtocol knows); `line` overrides the protocol's own.
    Session(SerialPort& port, Where where, TrafficLog& log, int grams, char separator,
            const std::string& protocol = "dollar", std::optional<LineSettings> line = std::nullopt,
            const ScaleSettings& settings = {}, const ProtocolSettings& protocols = {});
    ~Session() override;

    // Runs after the answer to "quit".
    void OnQuit(std::function<void()> handler) { FOnQuit = std::move(handler); }
    // Runs whenever NextDue may have changed: a reply, a change, a restart.
    void OnDueChanged(std::function<void()> handler) { FOnDueChanged = std::move(handler); }

    // Told of the traffic, the port and every change; one at most.
    void Observe(ScaleObserver* observer) { FObserver = observer; }

    std::string Execute(const std::string& line) override;
    Result Change(const nlohmann::json& fields) override;
    Result Start() override;
    Result Stop() override;
    nlohmann::json State() const override;

    // When the protocol owes output without a request; nothing while stopped
    // or when nothing is owed before the next request or change.
    std::optional<TimePoint> NextDue() const;
    // Writes what is owed now through the link.
    void SendDue();

    bool Running() const { return FEnlace != nullptr; }
    const std::string& Shown() const { return FWhere.shown; }
    const ScaleState& CurrentState() const { return FState; }

private:
    void Recibir(const std::string& Dato, std::string& Respuesta);
    std::string StatusLine() const;
    void DueChanged() const;

    ErrorKeepingPort FPort;
    Where FWhere;
    TrafficLog& FLog;
    ScaleState FState;
    ProtocolSettings FProtocolSettings;
    std::unique_ptr<Protocol> FProtocol;
    std::uint64_t FRequests = 0;
    std::uint64_t FReplies = 0;
    std::unique_ptr<TThreadEnlace> FEnlace;
    std::function<void()> FOnQuit;
    std::function<void()> FOnDueChanged;
    ScaleObserver* FObserver = nullptr;
};

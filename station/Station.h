#pragma once

#include "AsioContext.h"
#include "Cable.h"
#include "FaultControl.h"
#include "FaultStage.h"
#include "HostWatch.h"
#include "LiveFeed.h"
#include "Options.h"
#include "Outcome.h"
#include "PanelPages.h"
#include "ScaleControl.h"
#include "ScaleRuntime.h"
#include "ScenarioDesk.h"
#include "SeededRandom.h"
#include "TrafficLog.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class DueTimer;
class TcpPort;
class VirtualPair;

// One scale of the command-line program with everything it needs: its port,
// its runtime, the fault stage and the cable, its controls and scenarios,
// the panel's feed and its log. The parts are members in the order they
// depend on each other, so that they are made in that order and undone in
// the reverse; a process holds as many as it likes, all on one loop.
class Station {
public:
    // Makes the port (a virtual pair or a TCP listener is made here) and the
    // scale, stopped. Raises Exception when the port can't be made. A named
    // station's log lines and feed messages carry its name.
    Station(boost::asio::io_context& loop, const Options& options, LineBacklog& logLines,
            std::chrono::steady_clock::time_point start, std::string name = {});
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Opens the port and answers on it; the error names the port and why.
    Outcome Start();
    // Closes the port.
    void Stop();

    ScaleRuntime& Runtime() { return FRuntime; }
    ScaleControl& Commands() { return FCommands; }
    FaultControl& Faults() { return FFaults; }
    ScenarioDesk& Scenarios() { return FScenarios; }
    PanelPages& Pages() { return FPages; }
    TrafficLog& Log() { return FLog; }
    LiveFeed& Feed() { return FFeed; }
    const std::string& Name() const { return FName; }
    // Where its host finds it: a path, an address.
    const std::string& Where() const { return FRuntime.Location().shown; }
    // What an overview shows of it: name, where, protocol, display, lamps,
    // requests, replies.
    nlohmann::json Summary() const;
    // The seed its faults draw from, and whether anything may draw from it.
    std::uint64_t Seed() const { return FRandom.Seed(); }
    bool Faulty() const;

private:
    struct Port {
        std::unique_ptr<VirtualPair> pair;
        std::unique_ptr<TcpPort> tcp;
        SerialPort* port = nullptr;
        ScaleRuntime::Where where;
    };
    static Port MakePort(const Options& options, HostWatch& hosts);
    static RuntimeSettings SettingsOf(const Options& options, const SeededRandom& random);
    std::unique_ptr<Cable> MakeCable();
    nlohmann::json PanelState() const;
    nlohmann::json PanelNet();

    // Runs `step` on the loop later, unless the station is gone by then.
    void Later(std::function<void()> step);

    boost::asio::io_context& FLoop;
    // What a step posted before the station went finds gone.
    std::shared_ptr<Station*> FAlive = std::make_shared<Station*>(this);
    const std::string FName;
    const Options FOptions;
    TrafficLog FLog;
    HostWatch FHosts;
    Port FPort;
    SeededRandom FRandom;
    FaultStage FStage;
    ScaleRuntime FRuntime;
    std::unique_ptr<Cable> FCable;
    FaultControl FFaults;
    ScaleControl FCommands;
    ScenarioDesk FScenarios;
    LiveFeed FFeed;
    PanelPages FPages;
    std::unique_ptr<DueTimer> FDue;
};

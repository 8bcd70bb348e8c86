#pragma once

#include "LiveClient.h"
#include "LiveLimits.h"
#include "LiveMessages.h"
#include "ScaleObserver.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The panel's live feed: what a running scale tells its observers, sent to
// every open tab as JSON messages (LiveMessages.h). Traffic and port events
// go out as they come; the state, read again from `state`, goes out at most
// once per `statePace`, so a flood of requests costs one state per pace, and
// whenever it differs at a look every `stateCheck`. A tab opened late is told
// the recent traffic (`recentEvents`) and the net weight of the last
// `weightSpan` first, so that it shows what happened before it.
// Main thread only, on the loop's thread.
class LiveFeed final : public ScaleObserver {
public:
    using StateSource = std::function<nlohmann::json()>;
    // The state's "net" alone, read far more cheaply than the whole state.
    using NetSource = std::function<nlohmann::json()>;

    // `choices` (protocols, units...) is what each tab is told first.
    LiveFeed(boost::asio::io_context& io, StateSource state, nlohmann::json choices, LiveLimits limits = {});
    // Closes every tab.
    ~LiveFeed() override;
    LiveFeed(const LiveFeed&) = delete;
    LiveFeed& operator=(const LiveFeed&) = delete;

    const LiveLimits& Limits() const { return FLimits; }
    // Every message carries "scale": `name` from now on, for a feed of several
    // scales; before any tab joins. `name` holds no character JSON escapes.
    void TagWith(const std::string& name);
    // While no tab is open, a change of state is only a look at the net
    // weight for the chart's history, through `net` where given (else the
    // state's "net"): no state is made for nobody, and a net unchanged since
    // the last sample arms no timer.
    void WeighWith(NetSource net) { FNet = std::move(net); }
    // A new tab: told the choices and the state at once, or ended with a
    // reason when `clients` tabs are open already.
    void Add(std::shared_ptr<LiveClient> client);
    // Why no tab may even be added now: `clients` tabs are open and as many
    // more are still being told why they can't be; nothing while one may.
    std::optional<std::string> Refusal();
    std::size_t Clients();
    // The port lost, a host connected, the last bytes sent: what the lamps show.
    const LinkLamps& Lamps() const { return FLink; }

    void OnTraffic(const TrafficEvent& event) override;
    void OnPort(const PortEvent& event) override;
    void OnStateChanged() override;

private:
    void Broadcast(std::shared_ptr<const std::string> message);
    void Prune();
    std::string FullReason() const;
    void PushState();
    void CheckLater();
    std::shared_ptr<const std::string> CurrentState() const;
    nlohmann::json Net() const;
    void Remember(std::shared_ptr<const std::string> message);
    void SampleWeight(const nlohmann::json& net);
    std::shared_ptr<const std::string> Tagged(std::string message) const;

    StateSource FState;
    NetSource FNet;
    nlohmann::json FChoices;
    std::string FTag;  // what follows each message's "{"
    std::shared_ptr<const std::string> FHello;
    LiveLimits FLimits;
    boost::asio::steady_timer FPace;
    boost::asio::steady_timer FCheck;
    bool FChecking = false;
    std::shared_ptr<const std::string> FLastState;
    bool FStatePending = false;
    std::chrono::steady_clock::time_point FLastPush{};
    LinkLamps FLink;
    std::vector<std::shared_ptr<LiveClient>> FClients;
    std::vector<std::shared_ptr<LiveClient>> FTurnedAway;  // told why, until they close
    std::deque<std::shared_ptr<const std::string>> FRecent;
    std::size_t FRecentBytes = 0;
    struct WeightSample {
        long long time;  // ms since the Unix epoch
        nlohmann::json kg;
    };
    std::deque<WeightSample> FWeights;
};

/*
 * Turns a scale's events into shared, immutable JSON strings, so that a message is built once
 * however many tabs take it. Traffic and port events are remembered, broadcast and, where they
 * change the link's lamps, followed by a state push that FPace holds to its rate. FCheck
 * separately looks for state changes that no event announced. Both timers compare against
 * FLastState, the last state text made for tabs, and broadcast only a difference. Add replays what
 * is stored before a tab joins FClients and starts receiving broadcasts.
 */
#include "LiveFeed.h"

#include "LiveMessages.h"

#include <algorithm>

namespace {

using nlohmann::json;

std::shared_ptr<const std::string> Shared(std::string message) {
    return std::make_shared<const std::string>(std::move(message));
}

}  // namespace

LiveFeed::LiveFeed(boost::asio::io_context& io, StateSource state, nlohmann::json choices, LiveLimits limits)
    : FState(std::move(state)), FChoices(std::move(choices)), FHello(Shared(HelloMessage(FChoices))), FLimits(limits),
      FPace(io), FCheck(io) {}

void LiveFeed::TagWith(const std::string& name) {
    // Ends in a comma because it goes before the first key: with name "A", {"type":"hello"}
    // becomes {"scale":"A","type":"hello"}.
    FTag = "\"scale\":\"" + name + "\",";
    FHello = Tagged(HelloMessage(FChoices));
    // The stored text lacks the new tag; without it, Add builds the state again.
    FLastState.reset();
}

std::shared_ptr<const std::string> LiveFeed::Tagged(std::string message) const {
    if (!FTag.empty() && message.size() > 1 && message.front() == '{') message.insert(1, FTag);
    return Shared(std::move(message));
}

LiveFeed::~LiveFeed() {
    for (const auto& client : FClients) client->Close();
    for (const auto& client : FTurnedAway) client->Close();
}

void LiveFeed::Add(std::shared_ptr<LiveClient> client) {
    Prune();
    if (FClients.size() >= FLimits.clients) {
        client->End(FullReason());
        // A tab still open while its reason is being written is held here, where Refusal counts it
        // and the destructor can close it.
        if (client->Open()) FTurnedAway.push_back(std::move(client));
        return;
    }
    // Read afresh: nothing is sent while no tab is open.
    if (auto state = CurrentState(); !FLastState || *state != *FLastState) {
        FLastState = std::move(state);
        // The new tab isn't in FClients yet, so this reaches the older tabs only and the new one
        // gets the state once, below.
        Broadcast(FLastState);
    }
    if (!client->Send(FHello) || !client->Send(FLastState)) return;
    for (const auto& message : FRecent)
        if (!client->Send(message)) return;
    json weights = json::array();
    for (const WeightSample& sample : FWeights) weights.push_back({{"time", sample.time}, {"kg", sample.kg}});
    if (!client->Send(Tagged(WeightsMessage(weights)))) return;
    // Joins last, so that no broadcast can come before the replay; a tab that failed during it is
    // never stored.
    FClients.push_back(std::move(client));
    CheckLater();
}

void LiveFeed::CheckLater() {
    // One wait at a time: each look arms the next, and the chain ends when no tab is left until
    // Add starts it again.
    if (FChecking || FClients.empty()) return;
    FChecking = true;
    FCheck.expires_after(FLimits.stateCheck);
    FCheck.async_wait([this](boost::system::error_code error) {
        // Destroying the timer cancels its wait and the handler still runs, with an error: it must
        // return before touching the feed, which may be gone.
        if (error) return;
        FChecking = false;
        Prune();
        if (FClients.empty()) return;
        // FLastState is set whenever a tab is in FClients, as Add fills it before storing one.
        if (auto state = CurrentState(); *state != *FLastState) {
            FLastState = std::move(state);
            Broadcast(FLastState);
        }
        CheckLater();
    });
}

std::optional<std::string> LiveFeed::Refusal() {
    Prune();
    // With `clients` 16, a 17th tab may still be added to hear the reason; refusal starts at 16
    // open and 16 being turned away.
    if (FClients.size() < FLimits.clients || FTurnedAway.size() < FLimits.clients) return std::nullopt;
    return FullReason();
}

std::string LiveFeed::FullReason() const { return "too many panels are open: " + std::to_string(FLimits.clients); }

std::size_t LiveFeed::Clients() {
    Prune();
    return FClients.size();
}

void LiveFeed::OnTraffic(const TrafficEvent& event) {
    // Kept while no tab is open: the next one shows it beside the display.
    if (event.kind != TrafficEvent::Kind::Request) FLink.Sent(event.bytes);
    auto message = Tagged(TrafficMessage(event, std::chrono::system_clock::now(), std::chrono::steady_clock::now()));
    Remember(message);
    if (!FClients.empty()) Broadcast(std::move(message));
    // A request leaves the lamps as they were; sent bytes are part of the state message, so they
    // count as a change.
    if (event.kind != TrafficEvent::Kind::Request) OnStateChanged();
}

void LiveFeed::OnPort(const PortEvent& event) {
    switch (event.kind) {
    case PortEvent::Kind::Lost: FLink.portLost = true; break;
    case PortEvent::Kind::Back: FLink.portLost = false; break;
    case PortEvent::Kind::HostConnected: FLink.hostConnected = true; break;
    case PortEvent::Kind::HostLeft: FLink.hostConnected = false; break;
    case PortEvent::Kind::HostRefused: break;
    }
    auto message = Tagged(PortMessage(event, std::chrono::system_clock::now(), std::chrono::steady_clock::now()));
    Remember(message);
    if (!FClients.empty()) Broadcast(std::move(message));
    OnStateChanged();
}

void LiveFeed::OnStateChanged() {
    // Looked at with no tab open too: the weight's history is kept for the next.
    if (FStatePending) return;
    if (FClients.empty()) {
        // Nobody to tell but that history: a net as it was costs no timer,
        // and every request of a scale nobody watches is such a change.
        const json net = Net();
        // A null net is no sample and leaves the last one standing.
        if (net.is_null() || (!FWeights.empty() && FWeights.back().kg == net)) return;
        // Once the pace has passed, the sample is taken here without a timer; sooner than that, it
        // falls through to the wait below.
        if (const auto now = std::chrono::steady_clock::now(); now >= FLastPush + FLimits.statePace) {
            FLastPush = now;
            SampleWeight(net);
            return;
        }
    }
    // Changes during the wait are covered by the state read when it ends. Arming again would move
    // the expiry and cancel the pending wait.
    FStatePending = true;
    // The first change after a quiet spell goes out at once, as the timer
    // is already past due; the ones after it wait for the pace.
    FPace.expires_at(FLastPush + FLimits.statePace);
    FPace.async_wait([this](boost::system::error_code error) {
        if (error) return;
        PushState();
    });
}

void LiveFeed::PushState() {
    // Cleared before the state is read, so that a later change can arm a new wait.
    FStatePending = false;
    FLastPush = std::chrono::steady_clock::now();
    if (FClients.empty()) {
        // The whole state is for tabs; the chart's history needs the net alone.
        if (const json net = Net(); !net.is_null()) SampleWeight(net);
        return;
    }
    const json now = FState();
    // Sampled before the comparison below, which may return early.
    if (now.contains("net")) SampleWeight(now["net"]);
    auto state = Tagged(StateMessage(now, FLink));
    if (FLastState && *state == *FLastState) return;
    FLastState = std::move(state);
    Broadcast(FLastState);
}

json LiveFeed::Net() const {
    if (FNet) return FNet();
    const json state = FState();
    return state.contains("net") ? state["net"] : json(nullptr);
}

std::shared_ptr<const std::string> LiveFeed::CurrentState() const {
    return Tagged(StateMessage(FState(), FLink));
}

void LiveFeed::Remember(std::shared_ptr<const std::string> message) {
    FRecentBytes += message->size();
    FRecent.push_back(std::move(message));
    // Both bounds drop the oldest first; a single message above `recentBytes` empties the queue,
    // itself included.
    while (!FRecent.empty() && (FRecent.size() > FLimits.recentEvents || FRecentBytes > FLimits.recentBytes)) {
        FRecentBytes -= FRecent.front()->size();
        FRecent.pop_front();
    }
}

void LiveFeed::SampleWeight(const json& net) {
    if (!FWeights.empty() && FWeights.back().kg == net) return;
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    // With a span of 300000 ms and now at 1000000, the cutoff is 700000: of samples at 600000,
    // 690000 and 720000 only the first goes, as 690000 still gives the value at the cutoff.
    FWeights.push_back({now, net});
    // The sample before the span stays: the chart's line starts at its value.
    while (FWeights.size() > FLimits.weightSamples ||
           (FWeights.size() > 1 && FWeights[1].time < now - FLimits.weightSpan.count()))
        FWeights.pop_front();
}

void LiveFeed::Broadcast(std::shared_ptr<const std::string> message) {
    // Send's result isn't needed: a tab too far behind is closed by it, and Prune removes it after
    // the loop, when erasing can't upset the iteration.
    for (const auto& client : FClients) client->Send(message);
    Prune();
}

void LiveFeed::Prune() {
    for (auto* clients : {&FClients, &FTurnedAway})
        clients->erase(std::remove_if(clients->begin(), clients->end(), [](const auto& c) { return !c->Open(); }),
                       clients->end());
}

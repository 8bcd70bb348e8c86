/*
 * Runs a scale on one port. Reads from the link are cut into requests, answered by the protocol
 * from the scale's state, passed through the stage if one is set, and written before observers
 * hear of them. Output that falls due later takes a second path: NextDue names the moment and
 * SendDue sends what is ready. FLink is set only while the scale runs, so code on both paths
 * checks it before writing.
 */
#include "ScaleRuntime.h"

#include "LineText.h"
#include "ProtocolNames.h"

#include <algorithm>
#include <stdexcept>

namespace {

Scale::TimePoint Now() { return Scale::Clock::now(); }

}  // namespace

// NewProtocol reads FState, FProtocolSettings and FMake, so these members must be declared before
// FProtocol.
ScaleRuntime::ScaleRuntime(SerialPort& port, Where where, const RuntimeSettings& settings, LinkFactory links)
    : FPort(port), FWhere(std::move(where)), FState(settings), FProtocolSettings(settings.protocols),
      FProtocol(NewProtocol()), FLinks(std::move(links)) {}

ScaleRuntime::~ScaleRuntime() {
    // Quietly: whoever watched may be gone by now.
    FObservers.clear();
    FOnDueChanged = nullptr;
    // With a link open this still resets the stage, so a stage in use must outlive the runtime.
    Stop();
}

// A maker given through UseProtocolMaker goes before the protocol's name. The separator is set
// here so that each replacement protocol starts with the current one.
std::unique_ptr<Protocol> ScaleRuntime::NewProtocol() const {
    auto protocol = FMake ? FMake() : MakeProtocol(FState.ProtocolName(), FProtocolSettings);
    if (!protocol) throw std::invalid_argument("no protocol " + FState.ProtocolName());
    protocol->UseSeparator(FState.Weighing().Separator());
    return protocol;
}

Outcome ScaleRuntime::Start() {
    if (FLink) return {};
    const LineSettings line = FState.Line();
    // A new cutter takes its framing from the current protocol and drops any partial line left
    // from an earlier link.
    FLines = LineCutter(FProtocol->InputFraming() == Protocol::Framing::WholeReads);
    // Every read comes whole, so that the traffic shows each byte the host
    // sent; the protocol's requests are cut from it here.
    Link::Handlers handlers{[this](const std::string& read) { Deliver(read); },
                            [this](bool connected) {
                                if (!connected) FLines.Clear();  // a line cut off by the loss is no request
                                ReportPort({connected ? PortEvent::Kind::Back : PortEvent::Kind::Lost,
                                            (connected ? "port back: " : "port lost: ") + FWhere.portName, Now()});
                            }};
    try {
        FLink = FLinks(FPort, FWhere.portName, true, line, std::move(handlers));
    } catch (const ELinkOpen& e) {
        const PortError why = DescribePortError(e.SystemError());
        return {false, "can't open " + FWhere.portName + ": " + (FOpenReason ? FOpenReason(why) : why.text)};
    } catch (const Exception& e) {
        return {false, e.Message()};
    }
    // Reached only once the port is open: a failed start tells neither the protocol nor the
    // observers anything.
    FProtocol->UseLine(line);
    StateChanged();
    DueChanged();
    return {};
}

Outcome ScaleRuntime::Stop() {
    if (!FLink) return {};
    // None first: deliveries served while the worker ends see the scale stopped.
    std::unique_ptr<Link> link = std::move(FLink);
    link.reset();
    if (FStage) FStage->Reset();
    StateChanged();
    return {};
}

KeyResult ScaleRuntime::PressKey(Key key, bool held) {
    const TimePoint now = Now();
    Protocol::KeyPress press = FProtocol->KeyPressed(key, held, FState.Weighing().Instrument(), now);
    // A stopped or unplugged scale's keys still work; only nobody hears of them.
    if (FLink && FAnswering) Send(TrafficEvent::Kind::Unasked, std::move(press.unasked), now);
    StateChanged();
    DueChanged();
    return press.result;
}

// One time serves the whole read, so requests that arrived together are answered as of the same
// moment.
void ScaleRuntime::Deliver(const std::string& read) {
    // A link being torn down may still deliver; FLink is already empty then, and the read is
    // dropped.
    if (!FLink) return;
    const TimePoint at = Now();
    if (!FAnswering) {
        // A partial line from before must not join bytes that come once answering is on again.
        FLines.Clear();
        Traffic(TrafficEvent::Kind::Request, read, at);
        return;
    }
    // Replies are written first and told of after: observers never delay one.
    std::vector<std::string> written;
    // A read holding two lines adds 2 to FRequests but is reported as one Request event, followed
    // by the replies.
    FLines.Add(read, [&](const std::string& request) {
        ++FRequests;
        // Noise is set before the protocol reads the scale, so that the reply carries it.
        Sample(at);
        std::string reply = FProtocol->Reply(request, FState.Weighing().Instrument(), at);
        // An empty result from the stage means nothing goes out now, so nothing is counted here. A
        // reply it held back is counted by Write when SendDue hands it over.
        std::string out = reply.empty()  ? std::string()
                          : FStage      ? FStage->Pass({TrafficEvent::Kind::Reply, reply}, at)
                                        : std::move(reply);
        if (!out.empty() && FLink) {
            FLink->Write(out);
            written.push_back(std::move(out));
        }
        return FLink != nullptr;
    });
    Traffic(TrafficEvent::Kind::Request, read, at);
    for (const std::string& out : written) {
        ++FReplies;
        Traffic(TrafficEvent::Kind::Reply, out, Now());
    }
    // A request may zero or tare the scale, start a stream or a wait, or end one.
    StateChanged();
    DueChanged();
}

void ScaleRuntime::Send(TrafficEvent::Kind kind, std::string bytes, TimePoint now) {
    if (bytes.empty()) return;
    if (FStage) bytes = FStage->Pass({kind, std::move(bytes)}, now);
    Write(kind, bytes);
}

// Bytes come here after the stage, or straight from its Due. A reply sent in three pieces counts
// once, since the later pieces are marked continued.
void ScaleRuntime::Write(TrafficEvent::Kind kind, const std::string& bytes, bool continued) {
    if (!FLink || bytes.empty()) return;
    FLink->Write(bytes);
    if (kind == TrafficEvent::Kind::Reply && !continued) ++FReplies;
    Traffic(kind, bytes, Now());
}

// The earlier of the protocol's and the stage's moments: 200 ms and 50 ms from now give 50.
// Nothing is due while stopped or not answering.
std::optional<ScaleRuntime::TimePoint> ScaleRuntime::NextDue() const {
    if (!FLink || !FAnswering) return std::nullopt;
    const TimePoint now = Now();
    std::optional<TimePoint> next = FProtocol->NextDue(FState.Weighing().Instrument(), now);
    if (FStage) {
        if (const auto held = FStage->NextDue(now); held && (!next || *held < *next)) next = held;
    }
    return next;
}

void ScaleRuntime::SendDue() {
    if (!FLink || !FAnswering) return;
    const TimePoint now = Now();
    // Held bytes go out ahead of new output, and through Write rather than Send, which would pass
    // them through the stage a second time.
    if (FStage)
        for (Outgoing& held : FStage->Due(now)) Write(held.kind, held.bytes, held.continued);
    Sample(now);
    Send(TrafficEvent::Kind::Unasked, FProtocol->Due(FState.Weighing().Instrument(), now), now);
}

void ScaleRuntime::Sample(TimePoint now) {
    Scale& scale = FState.Weighing().Instrument();
    // The last noise is cleared first, so that it neither stays on a moving scale nor colours what
    // InMotion and FNoise see.
    scale.SetNoise(0, std::nullopt);
    if (!FNoise || scale.InMotion(now)) return;
    const NoiseSample noise = FNoise(scale, now);
    // Noise comes in divisions: 3 of them at a division mass of 5 shift the weight by 15.
    scale.SetNoise(static_cast<Mass>(noise.divisions) * scale.DivisionMass(), noise.unsteadyUntil);
}

Outcome ScaleRuntime::Apply(const RuntimeChange& change) {
    // Kept for going back when the new link won't open.
    const RuntimeState before = FState;
    if (Outcome applied = FState.Apply(change, Now()); !applied.ok) return applied;
    FProtocol->UseSeparator(FState.Weighing().Separator());
    // Framing and line are fixed per link: a new protocol or line is a new
    // link on the same port, and a fresh protocol with nothing pending.
    if (FState.ProtocolName() != before.ProtocolName() || !(FState.Line() == before.Line())) {
        // Read before Stop, which clears it.
        const bool wasRunning = Running();
        Stop();
        FProtocol = NewProtocol();
        if (wasRunning) {
            if (Outcome started = Start(); !started.ok) {
                // The whole change is undone, the scale's fields included. The state goes back
                // first, because NewProtocol takes the name and separator from it.
                FState = before;
                FProtocol = NewProtocol();
                std::string error =
                    started.error + "; kept " + FState.ProtocolName() + " on " + LineText(FState.Line());
                // The port may be gone for the old link too: say so rather than claim it runs.
                if (Outcome restarted = Start(); !restarted.ok) error += " but stopped: " + restarted.error;
                // Start notifies only when it succeeds, and observers told by Stop have seen the
                // refused state, so they are told again here.
                StateChanged();
                DueChanged();
                return {false, error};
            }
        }
    }
    StateChanged();
    DueChanged();
    return {};
}

void ScaleRuntime::SetAnswering(bool on) {
    if (FAnswering == on) return;
    FAnswering = on;
    // Output held back while answering was on must not surface when it is turned on again.
    if (!on && FStage) FStage->Reset();
    StateChanged();
    DueChanged();
}

// An open link stays open through this. The fresh protocol therefore has to be told the line here,
// which otherwise happens in Start.
void ScaleRuntime::PowerUp() {
    FProtocol = NewProtocol();
    FState.Weighing().Instrument().PowerUp();
    if (FLink) {
        FProtocol->UseLine(FState.Line());
        const TimePoint now = Now();
        if (FAnswering) Send(TrafficEvent::Kind::Unasked, FProtocol->PowerUp(FState.Weighing().Instrument(), now), now);
    }
    StateChanged();
    DueChanged();
}

void ScaleRuntime::MoveTo(Where where) {
    // Ignored while running: the open link and its messages belong to the current port.
    if (!FLink) FWhere = std::move(where);
}

void ScaleRuntime::AddObserver(ScaleObserver& observer) {
    // An observer added twice is kept once, so it hears each event once.
    if (std::find(FObservers.begin(), FObservers.end(), &observer) == FObservers.end())
        FObservers.push_back(&observer);
}

void ScaleRuntime::RemoveObserver(ScaleObserver& observer) {
    FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), &observer), FObservers.end());
}

void ScaleRuntime::UseProtocolMaker(ProtocolMaker make) {
    // Ignored while running, because the cutter's framing was chosen from the present protocol at
    // Start.
    if (FLink) return;
    FMake = std::move(make);
    FProtocol = NewProtocol();
}

// The stage isn't owned. The old one loses what it held, and null sends bytes out unstaged.
void ScaleRuntime::UseStage(OutgoingStage* stage) {
    if (FStage) FStage->Reset();
    FStage = stage;
    DueChanged();
}

void ScaleRuntime::ReportPort(const PortEvent& event) {
    for (ScaleObserver* observer : FObservers) observer->OnPort(event);
}

void ScaleRuntime::Traffic(TrafficEvent::Kind kind, const std::string& bytes, TimePoint at) {
    // With nobody watching, the record names needn't be worked out.
    if (FObservers.empty()) return;
    const TrafficEvent event{kind, bytes, at, FProtocol->RecordNames(bytes)};
    for (ScaleObserver* observer : FObservers) observer->OnTraffic(event);
}

void ScaleRuntime::StateChanged() {
    // The protocol hears first, so observers reading the state find it already up to date.
    FProtocol->ScaleChanged(FState.Weighing().Instrument(), Now());
    for (ScaleObserver* observer : FObservers) observer->OnStateChanged();
}

// Tells whoever waits on NextDue to ask again, since the moment may have moved or gone.
void ScaleRuntime::DueChanged() const {
    if (FOnDueChanged) FOnDueChanged();
}

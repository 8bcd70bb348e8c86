#pragma once

#include "LineCutter.h"
#include "Link.h"
#include "Outcome.h"
#include "OutgoingStage.h"
#include "PortError.h"
#include "Protocol.h"
#include "RuntimeChange.h"
#include "RuntimeSettings.h"
#include "RuntimeState.h"
#include "ScaleObserver.h"
#include "SerialPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One running scale: its state, the protocol that formats it, the link that
// answers on one port, its unasked output and its traffic. Any front end
// owns one (the command-line program, the panel, tests); it knows no text
// format and no HTTP. One thread only, the main thread: the link hands every
// delivery to it, and every call here, every observer call and the timer
// that drives SendDue run there too.
//
// Every outgoing byte string, a reply or unasked output, passes the one
// OutgoingStage (when set) between the protocol and the link; see
// OutgoingStage.h. A reply is written by the runtime itself, through the
// link's write path, before the observers hear of it.
class ScaleRuntime {
public:
    using TimePoint = Scale::TimePoint;

    // A load cell's flicker at a moment: divisions off the load, and the
    // moment until which that reads as motion, if it does.
    struct NoiseSample {
        long long divisions = 0;
        std::optional<TimePoint> unsteadyUntil;
    };
    using NoiseSource = std::function<NoiseSample(const Scale&, TimePoint)>;

    struct Where {
        std::string portName;  // what the link opens
        std::string shown;     // what the user is told: a path, an address
        std::string path = {};  // the link the user asked for to it (--virtual PATH), if any
    };

    // Stopped. Raises std::invalid_argument for a protocol nobody knows.
    // `links` makes the link each start opens: by default the window's
    // link, waiting on the port on a worker of its own and handing each
    // delivery to the main thread, for a runtime with no event loop.
    ScaleRuntime(SerialPort& port, Where where, const RuntimeSettings& settings = {},
                 LinkFactory links = ThreadLinks());
    ~ScaleRuntime();
    ScaleRuntime(const ScaleRuntime&) = delete;
    ScaleRuntime& operator=(const ScaleRuntime&) = delete;

    // Applies the whole change or none of it. A new protocol or line is a
    // new link on the same port; when that one won't open, the old one is
    // opened again and the error says so.
    Outcome Apply(const RuntimeChange& change);
    // Opens the port and answers on it; nothing to do when running. The
    // error names the port and the system's reason.
    Outcome Start();
    // Closes the port; nothing to do when stopped.
    Outcome Stop();
    // An operator presses `key` on the scale: it acts, or the host hears of
    // it, as the protocol and the host's key mode say.
    KeyResult PressKey(Key key, bool held);

    bool Running() const { return FLink != nullptr; }
    const Where& Location() const { return FWhere; }
    // The scale, protocol and line, as a copy can try changes on.
    const RuntimeState& State() const { return FState; }
    // Whether the protocol spoken ends every frame in a checksum byte.
    bool ChecksumLast() const { return FProtocol->ChecksumLast(); }
    // The article a price-computing protocol holds, as at `now`; nothing for
    // the other protocols.
    std::optional<ArticleView> Article(TimePoint now) const {
        return FProtocol->Article(FState.Weighing().Instrument(), now);
    }
    // Deliveries answered and replies written since construction.
    std::uint64_t Requests() const { return FRequests; }
    std::uint64_t Replies() const { return FReplies; }

    // While not answering (a scale switched off, a line unplugged) what the
    // host sends is read and logged but never reaches the protocol, so no
    // request changes the scale, and nothing at all is sent; what the stage
    // held back is forgotten. Kept across stops and switches.
    void SetAnswering(bool on);
    bool Answering() const { return FAnswering; }
    // The scale switched on again: a fresh protocol with nothing pending, the
    // zero not yet captured, no tare, and whatever the protocol sends at power-up.
    void PowerUp();
    // The flicker the scale shows while otherwise stable; null for none.
    void UseNoise(NoiseSource source) { FNoise = std::move(source); }
    // The scale as it reads at `now`, flicker and all, for whoever shows it.
    void Sample(TimePoint now);
    // Where the port is now, when it came back under another name; only while stopped.
    void MoveTo(Where where);

    // When output is owed without a request (the protocol's or the stage's);
    // nothing while stopped or when nothing is owed before the next request
    // or change.
    std::optional<TimePoint> NextDue() const;
    // Writes what is owed now through the link.
    void SendDue();
    // Runs whenever NextDue may have changed: a reply, a change, a restart.
    void OnDueChanged(std::function<void()> handler) { FOnDueChanged = std::move(handler); }

    // Observers are told of each request, reply, unasked output, port event
    // and change of state, after the bytes are written. Not from inside a call.
    void AddObserver(ScaleObserver& observer);
    void RemoveObserver(ScaleObserver& observer);
    // A port event the runtime can't see itself (a TCP host came or went),
    // passed on to the observers. Main thread.
    void ReportPort(const PortEvent& event);

    // How a failed open's reason is put after "can't open PORT: ": the
    // system's text unless the front end words it (advice, a language).
    using OpenReason = std::function<std::string(const PortError&)>;
    void WordOpenFailures(OpenReason reason) { FOpenReason = std::move(reason); }

    // Speaks through what `make` makes instead of the protocol the state
    // names (a tap, a replay); null for the named one again. While stopped.
    using ProtocolMaker = std::function<std::unique_ptr<Protocol>()>;
    void UseProtocolMaker(ProtocolMaker make);

    // The step between the protocol and the link; null for none. It must
    // outlive the runtime or be unset first.
    void UseStage(OutgoingStage* stage);
    // The stage holds something new (bytes a command made): asks for its moment.
    void StageChanged() const { DueChanged(); }

private:
    // One read from the port: logged whole, served whole or line by line.
    void Deliver(const std::string& read);
    // Through the stage, then the link; observers hear of what went out.
    void Send(TrafficEvent::Kind kind, std::string bytes, TimePoint now);
    void Write(TrafficEvent::Kind kind, const std::string& bytes, bool continued = false);
    void Traffic(TrafficEvent::Kind kind, const std::string& bytes, TimePoint at);
    void StateChanged();
    void DueChanged() const;
    std::unique_ptr<Protocol> NewProtocol() const;

    SerialPort& FPort;
    Where FWhere;
    RuntimeState FState;
    ProtocolSettings FProtocolSettings;
    // Before the protocol, which the constructor makes through it.
    ProtocolMaker FMake;
    std::unique_ptr<Protocol> FProtocol;
    OutgoingStage* FStage = nullptr;
    bool FAnswering = true;
    NoiseSource FNoise;
    std::uint64_t FRequests = 0;
    std::uint64_t FReplies = 0;
    std::vector<ScaleObserver*> FObservers;
    std::function<void()> FOnDueChanged;
    OpenReason FOpenReason;
    LinkFactory FLinks;
    std::unique_ptr<Link> FLink;
    // Cuts the protocol's requests from the port's whole reads.
    LineCutter FLines{true};
};

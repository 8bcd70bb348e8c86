/*
 * Answers one serial port as a scale would: bytes from the link go to Recibir, where the protocol
 * turns them and the scale state into a reply handed back through Respuesta. Output owed without a
 * request takes another path: NextDue says when, and SendDue writes it. Text commands enter at
 * Execute, which passes changes, starts and stops on to the methods of those names. The link
 * exists just while the scale runs, so a null FEnlace is what "stopped" means throughout.
 */
#include "Session.h"

#include "ByteText.h"
#include "Commands.h"
#include "OpenAdvice.h"
#include "LineText.h"
#include "ProtocolNames.h"
#include "uPeso.h"

namespace {

// Tests for the comma alone: a separator other than ',' is shown as "point".
const char* SeparatorName(char separator) { return separator == ',' ? "comma" : "point"; }

Scale::TimePoint Now() { return Scale::Clock::now(); }

}  // namespace

Session::Session(SerialPort& port, Where where, TrafficLog& log, int grams, char separator,
                 const std::string& protocol, std::optional<LineSettings> line, const ScaleSettings& settings,
                 const ProtocolSettings& protocols)
    : FPort(port), FWhere(std::move(where)), FLog(log), FState(protocol, grams, separator, settings),
      FProtocolSettings(protocols), FProtocol(MakeProtocol(protocol, protocols)) {
    // MakeProtocol gives null for a name it doesn't know. Throwing here means no session exists
    // without a protocol, so the methods below use FProtocol unchecked.
    if (!FProtocol) throw std::invalid_argument("no protocol " + protocol);
    if (line) FState.Apply({{"line", LineText(*line)}}, Now());
    // This variable lives outside the session, so it must be set again when FState's separator may
    // have changed: Change does so after applying and after going back.
    SeparadorDecimal = FState.Separator();
}

// Stop still tells the observer, so an observer must outlive the session or be taken off with
// Observe(nullptr) first.
Session::~Session() { Stop(); }

Control::Result Session::Start() {
    // Starting a running scale succeeds and changes nothing: the open link stays and nobody is
    // notified.
    if (FEnlace) return {};
    const LineSettings line = FState.Line();
    const bool whole = FProtocol->InputFraming() == Protocol::Framing::WholeReads;
    try {
        // If this throws, the assignment never happens: FEnlace stays null, Running() stays false
        // and a later Start can try again.
        FEnlace = std::make_unique<TThreadEnlace>(FWhere.portName, whole, FPort, line);
    } catch (const EThreadEnlace&) {
        std::string reason = SystemErrorText(FPort.LastError());
        if (const std::string advice = OpenAdvice(FPort.LastError()); !advice.empty()) reason += " (" + advice + ")";
        return {false, "can't open " + FWhere.portName + ": " + reason};
    } catch (const EThread& e) {
        return {false, e.Message()};
    }
    FProtocol->UseLine(line);
    // Deliveries and port events run on this thread: none comes before these are set.
    FEnlace->OnRecibir([this](TThreadEnlace*, std::string Dato, std::string& Respuesta) { Recibir(Dato, Respuesta); });
    FEnlace->OnConexion([this](TThreadEnlace*, bool Conectado) {
        FLog.Event((Conectado ? "port back: " : "port lost: ") + FWhere.portName);
        // Looked up when the event comes, so an observer set or removed after Start is respected.
        if (FObserver)
            FObserver->OnPort({Conectado ? PortEvent::Kind::Back : PortEvent::Kind::Lost,
                               (Conectado ? "port back: " : "port lost: ") + FWhere.portName,
                               std::chrono::steady_clock::now()});
    });
    DueChanged();
    if (FObserver) FObserver->OnStateChanged();
    return {};
}

Control::Result Session::Stop() {
    // None first: deliveries served while the worker ends see the scale stopped.
    std::unique_ptr<TThreadEnlace> Enlace = std::move(FEnlace);
    Enlace.reset();
    if (FObserver) FObserver->OnStateChanged();
    return {};
}

// A request met with silence still counts as a request: after three requests, one unanswered, the
// status shows requests=3 replies=2. Stopping and starting again doesn't reset the counts.
void Session::Recibir(const std::string& Dato, std::string& Respuesta) {
    if (!FEnlace) return;
    ++FRequests;
    FLog.Received(Dato);
    Respuesta = FProtocol->Reply(Dato, FState.Balanza(), Now());
    // A reply may start a stream or a wait, or end one.
    DueChanged();
    if (FObserver) {
        FObserver->OnTraffic({TrafficEvent::Kind::Request, Dato, std::chrono::steady_clock::now()});
        if (!Respuesta.empty())
            FObserver->OnTraffic({TrafficEvent::Kind::Reply, Respuesta, std::chrono::steady_clock::now()});
        FObserver->OnStateChanged();
    }
    if (Respuesta.empty()) return;
    ++FReplies;
    FLog.Sent(Respuesta);
}

std::optional<Session::TimePoint> Session::NextDue() const {
    if (!FEnlace) return std::nullopt;
    return FProtocol->NextDue(FState.Balanza(), Now());
}

// With nothing owed this writes nothing. What it sends isn't counted in FReplies, and it doesn't
// run the due handler, so the caller must ask NextDue again afterwards.
void Session::SendDue() {
    if (!FEnlace) return;
    const std::string due = FProtocol->Due(FState.Balanza(), Now());
    if (due.empty()) return;
    FLog.Sent(due);
    FEnlace->Escribir(due);
    if (FObserver) FObserver->OnTraffic({TrafficEvent::Kind::Unasked, due, std::chrono::steady_clock::now()});
}

void Session::DueChanged() const {
    if (FOnDueChanged) FOnDueChanged();
}

Control::Result Session::Change(const nlohmann::json& fields) {
    const ScaleState before = FState;
    if (Result applied = FState.Apply(fields, Now()); !applied.ok) return applied;
    SeparadorDecimal = FState.Separator();
    // Framing and line are fixed per link: a new protocol or line is a new
    // link on the same port, and a fresh protocol with nothing pending.
    if (FState.Protocol() != before.Protocol() || !(FState.Line() == before.Line())) {
        // Read before Stop, which clears the link Running() looks at. A stopped session gets its
        // new protocol here and opens nothing until Start.
        const bool wasRunning = Running();
        Stop();
        FProtocol = MakeProtocol(FState.Protocol(), FProtocolSettings);
        if (wasRunning) {
            // When the port won't open with the new settings the whole change is undone, including
            // a load sent along with the new line, and the old protocol is made afresh. The caller
            // gets the error of this first Start.
            if (Result started = Start(); !started.ok) {
                FState = before;
                SeparadorDecimal = FState.Separator();
                FProtocol = MakeProtocol(FState.Protocol(), FProtocolSettings);
                Start();
                return {false, started.error + "; kept " + FState.Protocol() + " on " + LineText(FState.Line())};
            }
        }
    }
    DueChanged();
    if (FObserver) FObserver->OnStateChanged();
    return {};
}

nlohmann::json Session::State() const {
    std::string text = TextoPeso(FState.Grams());
    text.pop_back();  // the CR
    nlohmann::json state = {{"grams", FState.Grams()},  {"text", text},
                            {"separator", SeparatorName(FState.Separator())},
                            {"running", Running()},     {"where", FWhere.shown},
                            {"requests", FRequests},    {"replies", FReplies}};
    // Keys that Fields also gives replace those set above.
    state.update(FState.Fields(Now()));
    return state;
}

std::string Session::StatusLine() const {
    const nlohmann::json state = State();
    std::string line = "ok grams=" + std::to_string(FState.Grams()) + " text=" + state["text"].get<std::string>() +
                       " separator=" + SeparatorName(FState.Separator()) +
                       " running=" + (Running() ? "true" : "false") + " where=" + FWhere.shown +
                       " requests=" + std::to_string(FRequests) + " replies=" + std::to_string(FReplies);
    // "$" answers the load alone: its status line stays as it always was.
    if (FState.Protocol() != "dollar") line += FState.StatusFields(Now());
    return line;
}

std::string Session::Execute(const std::string& line) {
    std::string error;
    // The load limit is read for each command, so a line is judged by the state the commands
    // before it left.
    const auto command = ParseCommand(line, FState.MaxGrams(), error);
    if (!command) return "error: " + error;
    Result result;
    switch (command->kind) {
    case Command::Kind::Change: result = Change(command->change); break;
    // Nothing to do: a Result left as it was made counts as ok, so this ends in the status line.
    case Command::Kind::Status: break;
    case Command::Kind::Start: result = Start(); break;
    case Command::Kind::Stop: result = Stop(); break;
    case Command::Kind::Quit:
        // The handler runs before the caller has this answer in hand.
        if (FOnQuit) FOnQuit();
        return "ok quit";
    }
    return result.ok ? StatusLine() : "error: " + result.error;
}

/*
 * Puts a real scale's line behind the runtime's own port, so a host talks to the scale through
 * this program, and can record what passes. Bytes from the scale enter at FromScale, go into the
 * tap and leave through the runtime's SendDue; the runtime gets its protocols from the tap. Losing
 * the scale's line is passed on to the host's side as an unplugged port. Start builds it all in
 * order and gives null with an error if a step fails.
 */
#include "TapRun.h"

#include "LineText.h"

#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// This moment in UTC, to the millisecond: "2027-01-03T12:46:47.123Z".
std::string UtcNow() {
    using namespace std::chrono;
    // Date and time both come from this one reading, so they can't disagree around midnight.
    const auto now = floor<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    // What is left after whole days is the time of day: 46007123 ms gives 12:46:47.123.
    const hh_mm_ss time(now - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

}  // namespace

// options.tap must hold a port name, as it is dereferenced unchecked. The tap's callback keeps
// `this`, so the object has to stay where it was made; Start holds it by pointer.
TapRun::TapRun(const Options& options, ScaleRuntime& runtime, FaultControl& faults, TrafficLog& log)
    : FRuntime(runtime), FFaults(faults), FLog(log), FPort(*options.tap),
      FTap(Clock::now(), runtime.State().Line(), [this](const RecordedChunk& chunk) { Record(chunk); }) {}

TapRun::~TapRun() {
    // The line first: nothing it hands over may reach a tap that's gone.
    FScale.reset();
    // The maker set in Start holds a plain pointer to this run, so the runtime must let go of it
    // here.
    FRuntime.UseProtocolMaker(nullptr);
}

std::unique_ptr<TapRun> TapRun::Start(const LinkFactory& links, const Options& options, ScaleRuntime& runtime,
                                      ScaleControl& commands, FaultControl& faults, TrafficLog& log,
                                      std::string& error) {
    std::unique_ptr<TapRun> run(new TapRun(options, runtime, faults, log));
    const LineSettings line = runtime.State().Line();
    // The recording is ready before the scale's line opens, so the first bytes to arrive can be
    // recorded. With no file named, FRecording stays null and Record does nothing.
    if (!options.record.empty()) {
        RecordingHeader header;
        header.program = std::string("simbalanza-cli ") + SIMBALANZA_VERSION;
        header.started = UtcNow();
        header.host = runtime.Location().shown;
        header.scale = run->FPort;
        header.line = LineText(line);
        run->FRecording = RecordingWriter::Create(options.record, header, error);
        if (!run->FRecording) return nullptr;
    }
    try {
        // The handlers take the plain pointer because `run` itself is given away on return; the
        // object it points to doesn't move.
        run->FScale = OpenScaleLine(links, run->FPort, SystemSerialPort(), line,
                                    {[raw = run.get()](const std::string& bytes) { raw->FromScale(bytes); },
                                     [raw = run.get()](bool connected) { raw->Connection(connected); }});
    } catch (const ELinkOpen& e) {
        error = "--tap: can't open " + run->FPort + ": " + DescribePortError(e.SystemError()).text;
        return nullptr;
    }
    // The tap borrows the line; FScale keeps owning it.
    run->FTap.UseScale(run->FScale.get());
    // Set after the line is open, so a failed start never hands the runtime a maker.
    runtime.UseProtocolMaker([raw = run.get()] { return raw->FTap.NewProtocol(); });
    commands.UseFixedScale("a tap has no scale of its own to change: the real scale's bytes pass through");
    return run;
}

// The first failed write is logged and drops the writer, so the error shows once and the tap
// carries on unrecorded.
void TapRun::Record(const RecordedChunk& chunk) {
    if (FRecording && !FRecording->Add(chunk)) {
        FLog.Event("error: can't write " + FRecording->Path() + ": the recording ends here");
        FRecording.reset();
    }
}

// The order matters: the tap must hold the bytes before SendDue can pass them on, and what remains
// is emptied after that, so old bytes don't reach a host that comes back later.
void TapRun::FromScale(const std::string& bytes) {
    FTap.FromScale(bytes, Clock::now());
    FRuntime.SendDue();
    // Not taken: the host's line is out or stopped, and nobody waits for them.
    FTap.TakeForHost();
    // What the fault stage held back wants its moment.
    FRuntime.StageChanged();
}

void TapRun::Connection(bool connected) {
    FRuntime.ReportPort({connected ? PortEvent::Kind::Back : PortEvent::Kind::Lost,
                         (connected ? "scale back: " : "scale lost: ") + FPort, Clock::now()});
    // Plugging and unplugging goes through the fault control, the same way a fault command would;
    // a refusal is logged and the tap goes on.
    FaultCommand command;
    command.kind = connected ? FaultCommand::Kind::Plug : FaultCommand::Kind::Unplug;
    if (const Outcome outcome = FFaults.Perform(command); !outcome.ok) FLog.Event("error: " + outcome.error);
}

/*
 * Each vector gets a scale brought to its state and a new protocol, and its steps run in order on
 * that pair, so what one step leaves behind reaches the next. RunThroughProtocol calls Reply and
 * Due itself and moves its own time value forward, while ProtocolLink sends real bytes and goes by
 * the real clock. The handler set in Start looks up `protocol` and `scale` at every delivery,
 * which lets Run replace both between vectors without reopening the link. Both sides of a
 * comparison pass through Escaped, so a mismatch prints readably.
 */
#include "VectorTable.h"

#include <algorithm>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the link hands on for `request`: the whole of it, or each line cut
// at CR with the blanks around it trimmed; an unended tail stays behind.
std::vector<std::string> Deliveries(const std::string& request, Protocol::Framing framing) {
    if (framing == Protocol::Framing::WholeReads) return {request};
    std::vector<std::string> lines;
    std::string rest = request;
    // For " W \r\nP\rQ" this gives "W", then "P" with its LF trimmed as a blank, and drops "Q". A
    // lone CR gives an empty line, which is still delivered.
    for (std::size_t cr; (cr = rest.find('\r')) != std::string::npos; rest.erase(0, cr + 1)) {
        std::string line = rest.substr(0, cr);
        while (!line.empty() && static_cast<unsigned char>(line.front()) <= 32) line.erase(0, 1);
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

void ScaleState::ApplyTo(Scale& scale, Scale::TimePoint now) const {
    const Unit unit = scale.Settings().unit;
    // Long before `now`, so that only `motion` decides whether it moves.
    const auto before = now - std::chrono::hours(1);
    if (zeroAt) {
        scale.SetLoad(*ParseMass(zeroAt, unit), before);
        EXPECT_TRUE(scale.Zero());
    }
    // Has to follow the zero, because a zero clears the tare.
    if (tareAt) {
        scale.SetLoad(*ParseMass(tareAt, unit), before);
        EXPECT_TRUE(scale.TakeTare());
    }
    scale.SetLoad(*ParseMass(load, unit), before);
    // Comes after any zero above, since a zero would capture the power-up zero again.
    if (zeroNotCaptured) scale.PowerUp();
    scale.SetMotion(motion);
}

std::string Escaped(const std::string& bytes) {
    std::string out;
    for (char byte : bytes) {
        // Where char is signed, a byte such as 0xE9 would be sign-extended and not print as two
        // hex digits.
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 32 || c >= 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    return out;
}

void RunThroughProtocol(const std::vector<Vector>& table, const MakeProtocolFn& make) {
    for (const Vector& v : table) {
        SCOPED_TRACE(v.name);
        Scale scale(v.settings);
        auto now = Clock::now();
        v.state.ApplyTo(scale, now);
        const auto protocol = (v.make ? v.make : make)();
        for (const Step& step : v.steps) {
            SCOPED_TRACE(Escaped(step.request));
            now += std::chrono::seconds(1);
            std::string got;
            for (const std::string& delivery : Deliveries(step.request, protocol->InputFraming()))
                got += protocol->Reply(delivery, scale, now);
            // What is owed at the same moment follows the direct answer, so a step's expected
            // reply holds both in that order.
            got += protocol->Due(scale, now);
            if (step.afterTimeout) {
                now += v.settings.stabilityTimeout;
                got += protocol->Due(scale, now);
            }
            EXPECT_EQ(Escaped(got), Escaped(step.reply));
        }
    }
}

void ProtocolLink::Start(Protocol::Framing f, const LineSettings& line) {
    framing = f;
    enlace = std::make_unique<TThreadEnlace>(pty.PortName(), framing == Protocol::Framing::WholeReads,
                                             SystemSerialPort(), line);
    enlace->OnRecibir([this](TThreadEnlace*, std::string dato, std::string& respuesta) {
        ++deliveries;
        deliveredBytes += dato.size();
        respuesta = protocol->Reply(dato, scale, Clock::now());
    });
}

std::string ProtocolLink::Exchange(const std::string& request, std::size_t count) {
    const std::size_t bytesBefore = deliveredBytes;
    const std::size_t before = deliveries;
    const auto lines = static_cast<std::size_t>(std::count(request.begin(), request.end(), '\r'));
    if (!request.empty()) pty.Send(request);
    // The request is handled before anything unasked goes out, as on a real line
    // where the command arrives before the next frame is due.
    const bool handled = PumpUntil([&] {
        // A whole-read request may arrive in several pieces, so bytes are counted instead of
        // deliveries. An empty request satisfies either test at once.
        return framing == Protocol::Framing::WholeReads ? deliveredBytes - bytesBefore >= request.size()
                                                        : deliveries - before >= lines;
    });
    EXPECT_TRUE(handled) << "the link handed on no request";
    // The host reads on another thread because this one must keep pumping for the link to answer.
    // Its 5 s limit is shorter than the 6 s of pumping, so a missing reply ends the read first.
    auto got = std::async(std::launch::async, [&] { return pty.ReceiveExactly(count, std::chrono::seconds(5)); });
    PumpUntil(
        [&] {
            WriteOwed();
            return got.wait_for(milliseconds(0)) == std::future_status::ready;
        },
        std::chrono::seconds(6));
    return got.get();
}

void ProtocolLink::WriteOwed() {
    const std::string owed = protocol->Due(scale, Clock::now());
    if (!owed.empty()) enlace->Escribir(owed);
}

void ProtocolLink::Serve(std::chrono::milliseconds span) {
    PumpUntil(
        [&] {
            WriteOwed();
            return false;
        },
        span);
}

void ProtocolLink::Run(const std::vector<Vector>& table, const MakeProtocolFn& make) {
    ASSERT_FALSE(table.empty());
    {
        // Used only for its framing and line settings. The link keeps them for the whole table, so
        // every vector's protocol has to frame input like the first.
        const auto first = (table[0].make ? table[0].make : make)();
        Start(first->InputFraming(), first->DefaultLine());
    }
    for (const Vector& v : table) {
        SCOPED_TRACE(v.name);
        scale = Scale(v.settings);
        v.state.ApplyTo(scale, Clock::now());
        protocol = (v.make ? v.make : make)();
        protocol->UseLine(protocol->DefaultLine());
        bool streams = false;
        for (const Step& step : v.steps) {
            SCOPED_TRACE(Escaped(step.request));
            // A stream's frames from the last step, which a slow host read may have left.
            if (protocol->NextDue(scale, Clock::now())) pty.Receive(milliseconds(20), milliseconds(40));
            const std::string got = Exchange(step.request, step.reply.size());
            EXPECT_EQ(Escaped(got), Escaped(step.reply));
            // Once set it stays set for the vector, even if a later step ends the stream.
            streams = streams || protocol->NextDue(scale, Clock::now()).has_value();
        }
        // Nothing more than the reply, unless the protocol streams.
        const std::string extra = pty.Receive(milliseconds(30), milliseconds(80));
        if (!streams) {
            EXPECT_EQ(Escaped(extra), "");
        }
    }
}

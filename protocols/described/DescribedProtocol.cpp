/*
 * Runs a protocol from its Description: bytes go through the framer, a whole frame is matched to
 * the first fitting rule, the rule's actions change the scale or settings, and a template chosen
 * by state gives the answer. Reply handles arriving bytes. Due handles what time brings, namely
 * expired frames, finished waits, follow-up replies and stream frames, and NextDue tells when it
 * should next be called. Pending work and the stream reply point into the Description, so the
 * shared pointer to it must live as long as this object.
 */
#include "DescribedProtocol.h"

#include "MassText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace described {

namespace {

// Follow-up replies queued at once; Run drops further ones.
constexpr std::size_t MostPendingThen = 8;
constexpr int DeepestInclude = 8;
// Named replies a reply may render in all: a file of replies that each
// include the next many times can't make one reply take forever.
constexpr int MostIncludes = 256;

}  // namespace

// FFramer is built from FDescription's rules, so FDescription must stay declared before it in the
// class.
DescribedProtocol::DescribedProtocol(std::shared_ptr<const Description> description, const SettingValues& values)
    : FDescription(std::move(description)), FFramer(FDescription->framing) {
    const Description& d = *FDescription;
    // Runs to the count of settings, not of shortNames, which goes on with the flags; those get
    // their initial values from the next loop.
    for (std::size_t i = 0; i < d.settings.size(); ++i) FSettings[d.shortNames[i]] = values.Text(d.settings[i].name);
    for (const auto& [name, initial] : d.flags) FSettings[name] = initial;
    FStreamReply = &d.stream.reply;
    // Streaming from the start is a matter of settings alone.
    const Scale idle;
    // The lambda reads FSettings, so this has to come after both loops have filled it. The idle
    // scale and empty time only complete the context.
    FStreaming = d.stream.declared && d.stream.running && d.stream.running->Holds({idle, {}, false, [this](const std::string& n) -> const std::string& { return Setting(n); }});
    if (FStreaming) FLastStreamed.clear();
    const auto ends = [](const described::Reply& r) {
        return !r.Empty() && std::all_of(r.alternatives.begin(), r.alternatives.end(),
                                         [](const auto& a) { return a.second.EndsInChecksum(); });
    };
    // With a stream declared, its reply alone decides. Without one, each request's reply must end
    // in a checksum or be empty, and there must be at least one request.
    FChecksumLast = d.stream.declared ? ends(d.stream.reply)
                                      : !d.requests.empty() && std::all_of(d.requests.begin(), d.requests.end(), [&](const RequestRule& r) {
                                            return r.reply.Empty() || ends(r.reply);
                                        });
}

const std::string& DescribedProtocol::Setting(const std::string& name) const {
    // Static, so that the reference returned for an unknown name stays valid after the call.
    static const std::string none;
    const auto found = FSettings.find(name);
    return found == FSettings.end() ? none : found->second;
}

std::string DescribedProtocol::Render(const described::Reply& reply, const Scale& scale, TimePoint now, bool refused,
                                      const Captures* captures, const std::string& request) const {
    // The outermost reply renders at depth 0 and each include adds one, so eight nested includes
    // render and a ninth gives nothing. This ends replies that include themselves.
    if (FDepth > DeepestInclude) return {};
    // Only the outermost call resets the count; a reset in nested calls would defeat MostIncludes.
    if (FDepth == 0) FIncludes = 0;
    const Description& d = *FDescription;
    RenderContext c{{scale, now, refused, [this](const std::string& n) -> const std::string& { return Setting(n); }}, {}, {}, {}, nullptr, {}, '.'};
    c.captures = captures;
    c.request = request;
    c.separator = FSeparator;
    c.piecesText = d.piecesText;
    c.unitText = [&d](Unit unit) {
        const auto found = d.units.find(unit);
        return found == d.units.end() ? std::string(UnitName(unit)) : found->second;
    };
    // The first entry whose condition holds wins, and none gives empty text. The table must exist,
    // since at() throws for an unknown name; the same goes for replies in `include`.
    c.text = [&d, &c](const std::string& table) {
        for (const auto& [condition, text] : d.texts.at(table))
            if (condition.Holds(c.condition)) return text;
        return std::string();
    };
    c.include = [&](const std::string& name) {
        if (++FIncludes > MostIncludes) return std::string();
        ++FDepth;
        std::string text = Render(d.replies.at(name), scale, now, refused, captures, request);
        --FDepth;
        return text;
    };
    for (const auto& [condition, text] : reply.alternatives)
        if (condition.Holds(c.condition)) return text.Render(c);
    return {};
}

std::string DescribedProtocol::Addressed(std::string reply) const {
    // An empty reply stays empty, as an address alone would otherwise go out where nothing is to
    // be sent.
    if (reply.empty() || FDescription->prefixSetting.empty()) return reply;
    const std::string& address = Setting(FDescription->prefixSetting);
    return address == "none" ? reply : address + reply;
}

const RequestRule* DescribedProtocol::Find(const std::string& request, const Scale& scale, TimePoint now,
                                           Captures& captures) const {
    const auto setting = [this](const std::string& name, int width, bool zeros, int byteOffset) {
        std::string text = Setting(name);
        // A byte offset sends the setting's number as one character: "5" with offset 48 gives 53,
        // the digit 5. The mask keeps the sum within a byte.
        if (byteOffset >= 0) return std::string(1, static_cast<char>((std::atoi(text.c_str()) + byteOffset) & 0xFF));
        // Pads on the left, so "7" at width 3 with zeros gives "007". Longer text is not cut.
        if (text.size() < static_cast<std::size_t>(width)) text.insert(0, static_cast<std::size_t>(width) - text.size(), zeros ? '0' : ' ');
        return text;
    };
    const ConditionContext context{scale, now, false, [this](const std::string& n) -> const std::string& { return Setting(n); }};
    // Rules are tried in file order, and several may share a pattern with different conditions.
    // `captures` is written only for the rule that is returned.
    for (const RequestRule& rule : FDescription->requests) {
        auto matched = rule.pattern.Match(request, setting);
        if (matched && rule.when.Holds(context)) {
            captures = std::move(*matched);
            return &rule;
        }
    }
    return nullptr;
}

std::string DescribedProtocol::Reply(const std::string& request, Scale& scale, TimePoint now) {
    // A wait the scale has settled for ends before anything new is read.
    std::string out = Settle(scale, now);
    const Scale& shown = scale;
    // Lets the framer ask whether the bytes so far form a request. It strips the address as Answer
    // does; the two must agree, or frames cut on a match would not be answered.
    const auto isRequest = [&](std::string_view frame) {
        Captures ignored;
        std::string text(frame);
        const std::string& prefix = FDescription->prefixSetting.empty() ? std::string() : Setting(FDescription->prefixSetting);
        if (!prefix.empty() && prefix != "none") {
            if (text.rfind(prefix, 0) != 0) return false;
            text.erase(0, prefix.size());
        }
        return Find(text, shown, now, ignored) != nullptr;
    };
    for (const char byte : request) {
        if (auto frame = FFramer.Push(byte, now, isRequest)) out += Answer(*frame, scale, now);
        // Bounds what one read can produce; the bytes after this point are not framed.
        if (out.size() > Template::LongestOutput) break;
    }
    return out;
}

std::string DescribedProtocol::Answer(const std::string& frame, Scale& scale, TimePoint now) {
    std::string request = frame;
    if (!FDescription->prefixSetting.empty()) {
        const std::string& prefix = Setting(FDescription->prefixSetting);
        if (prefix != "none") {
            // A frame without our address gets silence, not the unknown reply, since it may be
            // meant for another device on the line.
            if (request.rfind(prefix, 0) != 0) return {};
            request.erase(0, prefix.size());
        }
    }
    Captures captures;
    const RequestRule* rule = Find(request, scale, now, captures);
    if (!rule) return Addressed(Render(FDescription->unknown, scale, now, false, nullptr, request));
    const bool defer = rule->motion == RequestRule::InMotion::Defer;
    if ((rule->motion == RequestRule::InMotion::Wait || defer) && scale.InMotion(now)) {
        // The rule's own limit comes before the scale's time-out, and a setting overrides both. A
        // limit of 0 stores no end, so the wait lasts until the scale is stable.
        auto limit = rule->waitLimit ? *rule->waitLimit : scale.Settings().stabilityTimeout;
        if (!rule->waitSetting.empty()) limit = std::chrono::milliseconds(std::max(0LL, SettingNumber(Setting(rule->waitSetting), 0, 86'400'000)));
        // There is one slot, so a newer waiting request replaces an older one. Deferred requests
        // are marked answered because their reply goes out now.
        FWaiting = Pending{rule, captures, request, limit.count() > 0 ? std::optional<TimePoint>(now + limit) : std::nullopt, defer};
        return defer ? Addressed(Render(rule->reply, scale, now, false, &captures, request)) : std::string();
    }
    return Run(*rule, captures, request, scale, now);
}

bool DescribedProtocol::Act(const RequestRule& rule, Action action, const Captures& captures, Scale& scale) {
    const auto captured = [&captures](const std::string& name) {
        const auto found = captures.find(name);
        return found == captures.end() ? std::string() : found->second;
    };
    switch (action) {
    case Action::Tare: return scale.TakeTare();
    case Action::Zero: return scale.Zero();
    // One key for both: within the zeroing limit it zeroes, beyond it the load becomes tare.
    case Action::TareOrZero: return scale.ZeroLimit() == Scale::Limit::Within ? scale.Zero() : scale.TakeTare();
    case Action::ClearTare: scale.ClearTare(); return true;
    case Action::PresetTare: {
        std::string text = captured(rule.captureTare);
        // Accepts a decimal comma and a leading plus, so "+1,5" is parsed as "1.5". Without a
        // captured unit the current one applies.
        std::replace(text.begin(), text.end(), ',', '.');
        if (!text.empty() && text.front() == '+') text.erase(0, 1);
        Unit unit = scale.CurrentUnit();
        if (const std::string named = captured(rule.captureUnit); !named.empty()) {
            std::string lower;
            for (const char c : named) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto parsed = ParseUnit(lower);
            if (!parsed) return false;
            unit = *parsed;
        }
        const auto mass = ParseMass(text, unit);
        if (!mass || *mass < 0) return false;
        // A preset of zero means no tare and counts as done.
        if (*mass == 0) {
            scale.ClearTare();
            return true;
        }
        return scale.PresetTare(*mass);
    }
    case Action::SelectUnit: {
        std::string code = captured(rule.captureUnit);
        // Codes are looked up as captured, before lowering the case. When the rule has a table, a
        // code outside it is refused; without one the code itself must be a unit name.
        if (const auto mapped = rule.unitCodes.find(code); mapped != rule.unitCodes.end()) code = mapped->second;
        else if (!rule.unitCodes.empty()) return false;
        for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto unit = ParseUnit(code);
        if (!unit) return false;
        scale.SetUnit(*unit);
        return true;
    }
    case Action::NextUnit: {
        const std::vector<Unit>& round = rule.unitRound;
        if (round.empty()) {
            scale.SetUnit(NextUnit(scale.CurrentUnit()));
            return true;
        }
        // A unit outside the round goes to its first.
        const auto at = std::find(round.begin(), round.end(), scale.CurrentUnit());
        // The last unit goes back to the first: with kg and lb in the round, kg gives lb and lb
        // gives kg.
        scale.SetUnit(at == round.end() || at + 1 == round.end() ? round.front() : *(at + 1));
        return true;
    }
    case Action::ShowText: scale.ShowText(captured(rule.captureText)); return true;
    case Action::ShowWeight: scale.ShowWeight(); return true;
    case Action::PowerUp:
        scale.PowerUp();
        scale.Zero();
        return true;
    }
    return false;
}

std::string DescribedProtocol::Run(const RequestRule& rule, const Captures& captures, const std::string& request,
                                   Scale& scale, TimePoint now, bool answered) {
    // A refusal for motion skips the actions. Otherwise a failed action marks the request refused,
    // but the actions after it still run.
    bool refused = rule.motion == RequestRule::InMotion::Refuse && scale.InMotion(now);
    if (!refused)
        for (const Action action : rule.actions)
            if (!Act(rule, action, captures, scale)) refused = true;
    // Settings change before the reply is rendered, so its conditions and templates see the new
    // values, and a refused request leaves them as they were.
    if (!refused)
        for (const auto& [name, value] : rule.sets) FSettings[name] = value;
    // Set before the stream starts, because StartStream may render a first frame from it to
    // compare with.
    if (rule.streamReply) FStreamReply = &*rule.streamReply;
    switch (rule.stream) {
    case StreamControl::None: break;
    case StreamControl::Start: StartStream(scale, now); break;
    case StreamControl::Stop: FStreaming = false; break;
    case StreamControl::Toggle:
        if (FStreaming) FStreaming = false;
        else StartStream(scale, now);
        break;
    case StreamControl::Resume: {
        const Scale& s = scale;
        // Resume starts the stream only if its `running` condition holds with the settings as they
        // are now; otherwise the stream is left as it was.
        if (FDescription->stream.running && FDescription->stream.running->Holds({s, now, false, [this](const std::string& n) -> const std::string& { return Setting(n); }}))
            StartStream(scale, now);
        break;
    }
    }
    // A deferred request was answered when it arrived, so only its effects were due.
    if (answered) return {};
    // Without a refused reply of its own, the rule's normal reply is rendered with `refused` set,
    // so its alternatives can still tell the difference.
    std::string out = refused && !rule.refused.Empty() ? Render(rule.refused, scale, now, true, &captures, request)
                                                       : Render(rule.reply, scale, now, refused, &captures, request);
    // The last reply is kept per rule and compared without the address. Empty replies are not
    // remembered, so they don't make an equal reply count as new.
    if (rule.once && !out.empty()) {
        std::string& last = FLastSent[&rule];
        if (out == last) return {};
        last = out;
    }
    if (!refused && !rule.then.Empty() && FThen.size() < MostPendingThen)
        FThen.push_back({&rule, captures, request, now + rule.thenAfter});
    return Addressed(std::move(out));
}

void DescribedProtocol::StartStream(const Scale& scale, TimePoint now) {
    FStreaming = true;
    // Due at once for a plain stream. A stream of changes instead waits one interval, having
    // recorded the present frame as already sent.
    FNextFrame = now;
    // A stream of changes starts from what the request just answered.
    if (FDescription->stream.onChange) {
        FLastStreamed = StreamFrame(scale, now);
        FNextFrame = now + StreamInterval();
    }
}

std::chrono::milliseconds DescribedProtocol::StreamInterval() const {
    const StreamRules& s = FDescription->stream;
    if (s.intervalSetting.empty()) return s.interval;
    const long long ms = SettingNumber(Setting(s.intervalSetting), 10, 9'999'999);
    // A negative number from the setting falls back to the description's interval.
    return ms < 0 ? s.interval : std::chrono::milliseconds(ms);
}

std::string DescribedProtocol::StreamFrame(const Scale& scale, TimePoint now) const {
    return Addressed(Render(FStreamReply ? *FStreamReply : FDescription->stream.reply, scale, now));
}

std::string DescribedProtocol::Settle(Scale& scale, TimePoint now) {
    if (!FWaiting) return {};
    // Stability is tested before the limit, so a scale that settles just as the time runs out
    // still gets its action.
    if (!scale.InMotion(now)) {
        const Pending waiting = std::move(*FWaiting);
        FWaiting.reset();
        return Run(*waiting.rule, waiting.captures, waiting.request, scale, now, waiting.answered);
    }
    if (FWaiting->until && now >= *FWaiting->until) {
        const Pending waiting = std::move(*FWaiting);
        FWaiting.reset();
        // A deferred request that runs out of time is dropped silently, since the host already has
        // its reply.
        if (!waiting.answered)
            return Addressed(Render(waiting.rule->timedOut, scale, now, true, &waiting.captures, waiting.request));
    }
    return {};
}

std::string DescribedProtocol::Due(Scale& scale, TimePoint now) {
    std::string out;
    if (auto frame = FFramer.Expire(now)) out += Answer(*frame, scale, now);
    out += Settle(scale, now);
    // Follow-ups need both their earliest moment and a stable scale. Run sets `until` for each of
    // them, which makes the dereference valid.
    for (auto then = FThen.begin(); then != FThen.end();) {
        if (now >= *then->until && !scale.InMotion(now)) {
            out += Addressed(Render(then->rule->then, scale, now, false, &then->captures, then->request));
            then = FThen.erase(then);
        } else {
            ++then;
        }
    }
    if (FStreaming && now >= FNextFrame) {
        const auto interval = StreamInterval();
        // Adding to the planned time keeps the pace steady when calls come late. With an interval
        // of 100, a frame due at 1000 and sent at 1030 is followed at 1100; sent at 1250, 1100 has
        // passed, so the next is at 1350 and missed frames are not made up.
        FNextFrame += interval;
        if (FNextFrame <= now) FNextFrame = now + interval;
        std::string frame = StreamFrame(scale, now);
        if (!FDescription->stream.onChange) out += frame;
        else if (frame != FLastStreamed) {
            FLastStreamed = frame;
            out += frame;
        }
    }
    return out;
}

std::optional<Protocol::TimePoint> DescribedProtocol::NextDue(const Scale& scale, TimePoint now) const {
    std::optional<TimePoint> next = FFramer.Deadline();
    const auto sooner = [&next](std::optional<TimePoint> at) {
        if (at && (!next || *at < *next)) next = at;
    };
    // A wait ends at stability or at its limit, whichever is sooner, while a follow-up below needs
    // both and takes the later of the two.
    if (FWaiting) {
        sooner(scale.StableFrom(now));
        sooner(FWaiting->until);
    }
    for (const Pending& then : FThen) {
        const auto stable = scale.StableFrom(now);
        if (stable) sooner(std::max(*stable, *then.until));
    }
    if (FStreaming) sooner(FNextFrame);
    return next;
}

Protocol::KeyPress DescribedProtocol::KeyPressed(Key key, bool held, Scale& scale, TimePoint now) {
    if (key != Key::Print || FDescription->printKey.Empty()) return Protocol::KeyPressed(key, held, scale, now);
    std::string line = Addressed(Render(FDescription->printKey, scale, now));
    // A print line that renders to nothing is a refused key. Braces evaluate left to right, so
    // line.empty() is read before the line is moved away.
    return {line.empty() ? KeyResult::Refused : KeyResult::Done, std::move(line)};
}

std::string DescribedProtocol::PowerUp(const Scale& scale, TimePoint now) {
    // Drops waits, follow-ups and a half-read frame from before the power-up. Settings and the
    // stream's state are kept.
    FWaiting.reset();
    FThen.clear();
    FFramer.Reset();
    return Addressed(Render(FDescription->powerUp, scale, now));
}

}  // namespace described

/*
 * Keeps a scale's weighing state, protocol and line, and changes them together or not at all.
 * Apply tries a change on a copy and assigns it back once no part was refused. The load limit is
 * derived from the protocol and the scale's settings by LimitOf.
 */
#include "RuntimeState.h"

#include "Grams.h"
#include "ProtocolNames.h"
#include "WeightText.h"

#include <stdexcept>

namespace {

// An unknown name falls through to the capacity rule instead of failing, because the constructor
// needs a limit before it has checked the name.
LoadLimit LimitOf(const std::string& protocol, const ScaleSettings& scale) {
    const ProtocolEntry* entry = FindProtocol(protocol);
    if (entry && entry->loads == LoadRule::WindowRange) return {GramsMass(WindowMaxGrams), protocol};
    // Exactly twice the capacity, for overloads: a 30 lb scale takes up to 60 lb.
    return {2 * scale.capacity, protocol};
}

}  // namespace

RuntimeState::RuntimeState(const RuntimeSettings& settings)
    : FWeighing(settings.scale, LimitOf(settings.protocol, settings.scale), settings.load, settings.separator),
      FProtocol(settings.protocol), FLine(settings.line), FProtocolSettings(settings.protocols) {
    if (!Knows(FProtocol)) throw std::invalid_argument("no protocol " + FProtocol);
}

bool RuntimeState::Knows(const std::string& protocol) { return FindProtocol(protocol) != nullptr; }

LoadLimit RuntimeState::LimitUnder(const std::string& protocol) const {
    return LimitOf(protocol, FWeighing.Instrument().Settings());
}

LineSettings RuntimeState::DefaultLineOf(const std::string& protocol) {
    const ProtocolEntry* entry = FindProtocol(protocol);
    return entry ? entry->DefaultLine() : LineSettings{};
}

// Unlike DefaultLineOf, this hands the protocol's settings to its default line, so the two can
// differ for the same protocol.
LineSettings RuntimeState::Line() const {
    if (FLine) return *FLine;
    const ProtocolEntry* entry = FindProtocol(FProtocol);
    return entry ? entry->DefaultLine(FProtocolSettings) : LineSettings{};
}

Outcome RuntimeState::Apply(const RuntimeChange& change, TimePoint now) {
    // An early return below just drops this copy, leaving the running state untouched.
    RuntimeState next = *this;
    if (change.protocol) {
        if (!Knows(*change.protocol)) return {false, "protocol must be one of " + ProtocolNameList()};
        next.FProtocol = *change.protocol;
    }
    // Two optionals are nested here: an empty outer one leaves the line alone, while a set outer
    // one holding nothing removes the user's line and goes back to the protocol's.
    if (change.line) next.FLine = *change.line;
    ScaleChange scale = change.scale;
    // Whatever limit the caller put in is replaced. This comes after the protocol is set, so that
    // the load is judged by the new protocol's range.
    scale.limit = next.LimitUnder(next.FProtocol);
    if (Outcome applied = next.FWeighing.Apply(scale, now); !applied.ok) return applied;
    // Naming the protocol already in use leaves the display and the key mode as they are.
    if (next.FProtocol != FProtocol) {
        // A new protocol starts as after power-on: the weight shown, the keys working.
        next.FWeighing.Instrument().ShowWeight();
        next.FWeighing.Instrument().SetKeyMode(KeyMode::Run);
    }
    *this = std::move(next);
    return {};
}

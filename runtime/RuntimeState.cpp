#include "RuntimeState.h"

#include "Grams.h"
#include "ProtocolNames.h"
#include "WeightText.h"

#include <stdexcept>

namespace {

LoadLimit LimitOf(const std::string& protocol, const ScaleSettings& scale) {
    // The window's range under "$"; twice the capacity (overload) under the others.
    if (protocol == "dollar") return {GramsMass(PesoMaximo), protocol};
    return {GramsMass(MassGrams(2 * scale.capacity)), protocol};
}

}  // namespace

RuntimeState::RuntimeState(const RuntimeSettings& settings)
    : FWeighing(settings.scale, LimitOf(settings.protocol, settings.scale), settings.load, settings.separator),
      FProtocol(settings.protocol), FLine(settings.line) {
    if (!Knows(FProtocol)) throw std::invalid_argument("no protocol " + FProtocol);
}

bool RuntimeState::Knows(const std::string& protocol) { return MakeProtocol(protocol) != nullptr; }

std::string RuntimeState::ProtocolList() {
    std::string list;
    for (const std::string& name : ProtocolNames()) list += (list.empty() ? "" : ", ") + name;
    return list;
}

LoadLimit RuntimeState::LimitUnder(const std::string& protocol) const {
    return LimitOf(protocol, FWeighing.Instrument().Settings());
}

LineSettings RuntimeState::DefaultLineOf(const std::string& protocol) {
    const auto made = MakeProtocol(protocol);
    return made ? made->DefaultLine() : LineSettings{};
}

LineSettings RuntimeState::Line() const { return FLine ? *FLine : DefaultLineOf(FProtocol); }

Outcome RuntimeState::Apply(const RuntimeChange& change, TimePoint now) {
    RuntimeState next = *this;
    if (change.protocol) {
        if (!Knows(*change.protocol)) return {false, "protocol must be one of " + ProtocolList()};
        next.FProtocol = *change.protocol;
    }
    if (change.line) next.FLine = *change.line;
    ScaleChange scale = change.scale;
    scale.limit = next.LimitUnder(next.FProtocol);
    if (Outcome applied = next.FWeighing.Apply(scale, now); !applied.ok) return applied;
    *this = std::move(next);
    return {};
}

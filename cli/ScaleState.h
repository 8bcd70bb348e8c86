#pragma once

#include "Control.h"
#include "LineSettings.h"
#include "Scale.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Everything the control inputs set: the scale itself, the protocol it
// speaks, the line when the user overrides the protocol's own, and the
// separator of the "$" text. No link: a copy can try a change, or a whole
// scenario, before anything is opened. Main thread only.
class ScaleState {
public:
    using TimePoint = Scale::TimePoint;

    ScaleState(const std::string& protocol, int grams, char separator, const ScaleSettings& settings = {});

    // Applies every field ({"load": "1.250"}, {"tare": true}, {"protocol":
    // "sics"}, ...) or, when any is wrong, none; the error says which.
    Control::Result Apply(const nlohmann::json& fields, TimePoint now);

    const std::string& Protocol() const { return FProtocol; }
    // The line the link runs on: the user's, else the protocol's.
    LineSettings Line() const;
    bool LineOverridden() const { return FLine.has_value(); }
    char Separator() const { return FSeparator; }
    Scale& Balanza() { return FScale; }
    const Scale& Balanza() const { return FScale; }
    // What lies on the platter, in whole grams.
    int Grams() const;
    // The heaviest load the protocol takes: the window's 15.000 kg under
    // "dollar", twice the capacity under the others (overload).
    int MaxGrams() const { return MaxGramsUnder(FProtocol); }
    int MaxGramsUnder(const std::string& protocol) const;

    // The scale's fields for the JSON state and the status line.
    nlohmann::json Fields(TimePoint now) const;
    // " protocol=sics line=9600,8N1 load=1.250 ..." for the status line.
    std::string StatusFields(TimePoint now) const;

private:
    Scale FScale;
    std::string FProtocol;
    std::optional<LineSettings> FLine;
    char FSeparator;
};

// What a load may be under `maxGrams`, for messages:
// "0 to 15.000 kg, at most three decimals, '.' or ','".
std::string LoadRange(int maxGrams);

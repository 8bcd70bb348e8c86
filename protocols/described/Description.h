#pragma once

#include "Condition.h"
#include "Framer.h"
#include "LineSettings.h"
#include "ProtocolSetting.h"
#include "RequestForm.h"
#include "Template.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace described {

// A reply chosen by the state: the first alternative whose condition holds;
// none holding, nothing is sent.
struct Reply {
    std::vector<std::pair<Condition, Template>> alternatives;
    bool Empty() const { return alternatives.empty(); }
};

// What a request does to the scale.
enum class Action { Tare, Zero, TareOrZero, ClearTare, PresetTare, SelectUnit, NextUnit, ShowText, ShowWeight, PowerUp };

enum class StreamControl { None, Start, Stop, Toggle, Resume };

// One request a host may send and what the scale does about it.
struct RequestRule {
    std::string field;  // "request[3]", for messages
    RequestForm pattern;
    Condition when;                  // the rule applies only in this state
    std::vector<Action> actions;
    std::string captureTare = "tare", captureUnit = "unit", captureText = "text";
    std::map<std::string, std::string> unitCodes;  // a captured code -> a unit name
    std::vector<Unit> unitRound;                   // the units next-unit goes round, when not the unit key's
    // In motion: act at once, refuse, wait (action and reply at the next
    // stable moment) or defer (reply now, act at the next stable moment).
    enum class InMotion { Act, Refuse, Wait, Defer } motion = InMotion::Act;
    std::optional<std::chrono::milliseconds> waitLimit;  // nothing: the scale's stability time-out; 0: forever
    std::string waitSetting;                             // a setting's milliseconds instead
    Reply reply, refused, timedOut, then;
    std::chrono::milliseconds thenAfter{0};
    std::vector<std::pair<std::string, std::string>> sets;  // settings changed, by short name
    StreamControl stream = StreamControl::None;
    std::optional<Reply> streamReply;  // what the stream sends from now on
    bool once = false;                 // a reply equal to this rule's last is withheld
};

struct StreamRules {
    Reply reply;
    std::chrono::milliseconds interval{100};
    std::string intervalSetting;  // short name; overrides `interval` when set
    bool onChange = false;        // a frame only when it differs from the last sent
    std::optional<Condition> running;  // streaming from the start when it holds (on settings alone)
    bool declared = false;
};

// A protocol as a file describes it.
struct Description {
    std::string name, help;
    LineSettings line;
    bool windowRange = false;
    FramingRules framing;
    std::string prefixSetting;  // an address every request carries and every reply repeats
    std::vector<RequestRule> requests;
    Reply unknown;
    Reply powerUp;
    Reply printKey;  // what the operator's print key sends the host
    std::map<std::string, Reply> replies;  // named, for {reply:NAME} and "@NAME"
    std::map<std::string, std::vector<std::pair<Condition, std::string>>> texts;
    std::map<Unit, std::string> units;
    std::string piecesText = "pcs";  // the unit of a count ([units] pcs)
    StreamRules stream;
    std::vector<ProtocolSetting> settings;  // full names: NAME-short
    std::vector<std::string> shortNames;    // the same order, then the flags
    std::vector<std::pair<std::string, std::string>> flags;  // what requests set, not the user: name, initial value
};

}  // namespace described

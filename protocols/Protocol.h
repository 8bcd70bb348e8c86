#pragma once

#include "ArticleView.h"
#include "LineSettings.h"
#include "Scale.h"

#include <optional>
#include <string>
#include <string_view>

// One way of speaking for the scale on the line: what the link must cut the
// input into, the line it runs on unless told otherwise, the reply to each
// delivery and what it sends unasked. Main thread only, like the link's
// handler; every answer is for the moment `now`.
//
// A front end opens the link whole-read (`Crudo`) for WholeReads, on
// DefaultLine() or the user's line (then UseLine), answers each delivery
// with Reply, and from a main-thread timer writes Due() through the link.
class Protocol {
public:
    enum class Framing {
        WholeReads,  // every read as it came; the protocol frames it itself
        Lines,       // CR ends a request, blanks around it trimmed
    };

    using TimePoint = Scale::TimePoint;

    virtual ~Protocol() = default;

    virtual Framing InputFraming() const = 0;
    virtual LineSettings DefaultLine() const = 0;
    // The line actually in use, for protocols whose bytes depend on it.
    virtual void UseLine(const LineSettings&) {}
    // The decimal separator the user chose, '.' or ',', for protocols whose
    // texts carry one.
    virtual void UseSeparator(char) {}

    // The bytes to send for one delivery; empty to send nothing. May change
    // the scale (zero, tare, unit).
    virtual std::string Reply(const std::string& request, Scale& scale, TimePoint now) = 0;
    // What is owed at `now` without a new request: a frame of a stream, the
    // end of a command that waited for stability. Empty when nothing is.
    virtual std::string Due(Scale& scale, TimePoint now) = 0;
    // The earliest moment Due may have something, for a timer; nothing when
    // it won't before the next request or a change of the scale.
    virtual std::optional<TimePoint> NextDue(const Scale&, TimePoint) const { return std::nullopt; }

    // An operator's press of a key on the scale (held about 2 s when
    // `held`): what it came to, and what it sends the host unasked. Unless
    // the protocol says otherwise, the key's own function runs.
    struct KeyPress {
        KeyResult result;
        std::string unasked;
    };
    virtual KeyPress KeyPressed(Key key, bool /*held*/, Scale& scale, TimePoint now) {
        return {scale.RunKey(key, now), {}};
    }

    // Whether every frame it sends ends in a checksum byte, for a fault that
    // spoils one.
    virtual bool ChecksumLast() const { return false; }

    // What a freshly switched-on scale sends unasked; most send nothing.
    virtual std::string PowerUp(const Scale&, TimePoint) { return {}; }

    // The scale changed (a load, motion, a key): for protocols that must
    // remember what happened between requests. After every change.
    virtual void ScaleChanged(const Scale&, TimePoint) {}
    // The article a price-computing scale holds; nothing for the others.
    virtual std::optional<ArticleView> Article(const Scale&, TimePoint) const { return std::nullopt; }
    // What the records in `bytes` (either way) are, for the log: "01 unit
    // price"; empty for protocols without named records.
    virtual std::string RecordNames(std::string_view) const { return {}; }
};

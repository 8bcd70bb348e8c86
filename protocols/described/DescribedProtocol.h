#pragma once

#include "Description.h"
#include "Framer.h"
#include "Protocol.h"
#include "ProtocolSettings.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace described {

// A protocol run from a file's description: requests cut by its framing,
// matched against its table, answered from its templates over the scale.
class DescribedProtocol : public Protocol {
public:
    DescribedProtocol(std::shared_ptr<const Description> description, const SettingValues& values);

    Framing InputFraming() const override { return Framing::WholeReads; }
    LineSettings DefaultLine() const override { return FDescription->line; }
    void UseSeparator(char separator) override { FSeparator = separator; }
    std::string Reply(const std::string& request, Scale& scale, TimePoint now) override;
    std::string Due(Scale& scale, TimePoint now) override;
    std::optional<TimePoint> NextDue(const Scale& scale, TimePoint now) const override;
    std::string PowerUp(const Scale& scale, TimePoint now) override;
    // The print key sends what the file says; the others do as on any scale.
    KeyPress KeyPressed(Key key, bool held, Scale& scale, TimePoint now) override;
    bool ChecksumLast() const override { return FChecksumLast; }

    // The reply to one whole request as the framing would cut it, for a check.
    std::string Answer(const std::string& frame, Scale& scale, TimePoint now);
    bool Streaming() const { return FStreaming; }
    // What the stream would send now, whether it runs or not.
    std::string StreamSample(const Scale& scale, TimePoint now) const { return StreamFrame(scale, now); }

private:
    using Captures = RequestForm::Captures;
    struct Pending {
        const RequestRule* rule;
        Captures captures;
        std::string request;
        std::optional<TimePoint> until;  // a wait gives up then
        bool answered = false;           // the reply went out already: only the action waits
    };

    const RequestRule* Find(const std::string& request, const Scale& scale, TimePoint now, Captures& captures) const;
    std::string Run(const RequestRule& rule, const Captures& captures, const std::string& request, Scale& scale,
                    TimePoint now, bool answered = false);
    bool Act(const RequestRule& rule, Action action, const Captures& captures, Scale& scale);
    std::string Render(const described::Reply& reply, const Scale& scale, TimePoint now, bool refused = false,
                       const Captures* captures = nullptr, const std::string& request = {}) const;
    std::string Addressed(std::string reply) const;
    // The wait that is over at `now`, stable or given up: what it sends.
    std::string Settle(Scale& scale, TimePoint now);
    const std::string& Setting(const std::string& name) const;
    std::string StreamFrame(const Scale& scale, TimePoint now) const;
    std::chrono::milliseconds StreamInterval() const;
    void StartStream(const Scale& scale, TimePoint now);

    std::shared_ptr<const Description> FDescription;
    std::map<std::string, std::string> FSettings;  // by short name, as requests leave them
    Framer FFramer;
    char FSeparator = '.';
    std::optional<Pending> FWaiting;
    std::vector<Pending> FThen;  // `until` is the earliest moment
    bool FStreaming = false;
    TimePoint FNextFrame{};
    std::string FLastStreamed;
    const described::Reply* FStreamReply = nullptr;
    std::map<const RequestRule*, std::string> FLastSent;
    bool FChecksumLast = false;
    mutable int FDepth = 0;
    mutable int FIncludes = 0;
};

}  // namespace described

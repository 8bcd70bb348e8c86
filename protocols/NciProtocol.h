#pragma once

#include "PosDemandProtocol.h"

// The NCI family's demand protocol, in its two dialects:
// - Standard (SCP-01): W, S, Z, H, U and the later T; the weight with two or three status
//   bytes, lower-case units.
// - Ecr: the same framing with status lines prefixed "S", upper-case units,
//   and only the status line when the weight is not valid.
// A command is one letter; CR, LF or the end of a read ends it.
class NciProtocol : public PosDemandProtocol {
public:
    enum class Dialect { Standard, Ecr };

    explicit NciProtocol(Dialect dialect) : FDialect(dialect) {}

    std::string Reply(const std::string& request, Scale& scale, TimePoint now) override;

private:
    std::string Command(const std::string& command, Scale& scale, TimePoint now) const;
    std::string Status(const Scale& scale, TimePoint now) const;
    std::string StatusLine(const Scale& scale, TimePoint now) const;
    std::string WeightReply(const Scale& scale, TimePoint now, bool finer) const;
    std::string UnitText(const Scale& scale) const;

    Dialect FDialect;
};

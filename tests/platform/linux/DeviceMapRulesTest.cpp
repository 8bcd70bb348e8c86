// The two small rules the Linux device map is built on: which pseudo-terminal
// a process line names as its controlling terminal, and the port names' order.
#include "linux/ControllingTerminals.h"
#include "linux/NaturalOrder.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The kernel's encoding of a device number in the tty_nr field.
long long TtyNr(unsigned major, unsigned minor) {
    return static_cast<long long>((minor & 0xffu) | (major << 8) | ((minor & ~0xffu) << 12));
}

std::string StatLine(const std::string& comm, const std::string& ttyNr) {
    return "4242 (" + comm + ") S 1 4242 4242 " + ttyNr + " -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0\n";
}

struct StatCase {
    const char* what;
    std::string line;
    std::optional<unsigned> pts;
};

TEST(ControllingPtsNumber, ReadsTheTerminalFieldAsTheKernelEncodesIt) {
    using std::to_string;
    const StatCase cases[] = {
        {"pseudo-terminal 1", StatLine("bash", to_string(TtyNr(136, 1))), 1u},
        {"no controlling terminal", StatLine("socat", "0"), std::nullopt},
        {"virtual console", StatLine("getty", to_string(TtyNr(4, 1))), std::nullopt},
        {"serial console", StatLine("getty", to_string(TtyNr(4, 64))), std::nullopt},
        {"minor above 255", StatLine("vim", to_string(TtyNr(136, 300))), 300u},
        {"minor above 4095", StatLine("vim", to_string(TtyNr(136, 70000))), 70000u},
        {"second pts major", StatLine("vim", to_string(TtyNr(137, 5))), 261u},
        {"command with spaces and parentheses",
         StatLine("a) S 1 2 3 0 (b", to_string(TtyNr(136, 7))), 7u},
        {"command that looks like a terminal field",
         StatLine(") S 1 1 1 34817", "0"), std::nullopt},
        {"last field, no newline", "1 (x) S 1 1 1 " + to_string(TtyNr(136, 2)), 2u},
        {"negative", StatLine("x", "-1"), std::nullopt},
        {"not a number", StatLine("x", "34817abc"), std::nullopt},
        {"cut short", "1 (x) S 1 1", std::nullopt},
        {"no command", "1 x S 1 1 1 34817 0", std::nullopt},
        {"empty", "", std::nullopt},
        {"zero bytes and noise", std::string("\0\xff)) \0 9 9 9 9", 14), std::nullopt},
    };
    for (const StatCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ControllingPtsNumber(c.line), c.pts);
    }
}

struct OrderCase {
    const char* a;
    const char* b;
};

TEST(NaturalLess, DigitRunsCompareAsNumbers) {
    // Each pair in ascending order: a before b, never b before a.
    const OrderCase ascending[] = {
        {"ttyS2", "ttyS10"},
        {"ttyS9", "ttyUSB0"},
        {"pts/9", "pts/10"},
        {"pts/10", "tnt0"},
        {"tnt2", "tnt10"},
        {"ttyACM0", "ttyS0"},
        {"ttyS1", "ttyS1a"},
        {"ttyS01", "ttyS1"},  // equal numbers: the bytes decide, so the order stays strict
        {"x99999999999999999999", "x100000000000000000000"},
        {"", "a"},
        {"ttyS", "ttyS0"},
        {"tty\x7f", "tty\xc3\xa9"},  // bytes above 127 sort after ASCII
    };
    for (const OrderCase& c : ascending) {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_TRUE(NaturalLess(c.a, c.b));
        EXPECT_FALSE(NaturalLess(c.b, c.a));
    }
    for (const char* same : {"", "ttyS10", "pts/3"}) EXPECT_FALSE(NaturalLess(same, same)) << same;
}

// Random names of letters, digits (zeros too) and other bytes: sorting with
// a comparator that isn't a strict weak order is undefined behaviour.
TEST(NaturalLess, IsAStrictWeakOrderOnAnyBytes) {
    std::mt19937 random(20261222);
    const std::string alphabet("tyS0019/\xff\0", 10);
    // Names equal by value but not by bytes come first; chance seldom makes them.
    std::vector<std::string> names = {"1", "01", "001", "ttyS1", "ttyS01", "S0y", "S00y", "9", "10"};
    names.resize(80);
    for (std::size_t k = 9; k < names.size(); ++k)
        for (std::size_t n = random() % 7; n > 0; --n) names[k] += alphabet[random() % alphabet.size()];
    for (const std::string& a : names) {
        EXPECT_FALSE(NaturalLess(a, a));
        for (const std::string& b : names) {
            const bool before = NaturalLess(a, b), after = NaturalLess(b, a);
            EXPECT_FALSE(before && after) << a << " | " << b;
            if (!before && !after) {
                EXPECT_EQ(a, b);  // only equal names tie
            }
            for (const std::string& c : names) {
                if (before && NaturalLess(b, c)) {
                    EXPECT_TRUE(NaturalLess(a, c)) << a << " | " << b << " | " << c;
                }
            }
        }
    }
}

}  // namespace

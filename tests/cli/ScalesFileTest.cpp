// A scales file: what it makes of its tables, and each refusal named by the
// file's line and key before anything opens.
#include "MassText.h"
#include "ScalesFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class ScalesFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        const std::string path = (folder.Path() / "scales.toml").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    bool Read(const std::string& text) { return ReadScalesFile(Write(text), file, error); }

    TempFolder folder{"scales-file"};
    ScalesFile file;
    std::string error;
};

TEST_F(ScalesFileTest, CountNumbersNamesPathsAndAddressesOverTheDefaults) {
    ASSERT_TRUE(Read(R"(control = "127.0.0.1:8080"
[defaults]
protocol = "sics"
weight = 1.5
[[scale]]
name = "lane{n}"
count = 3
virtual = "/tmp/lane{n}"
[[scale]]
name = "bridge-{n}"
count = 2
tcp = "127.0.0.1:{4000+n}"
weight = "12.5"
set = { "zero-range-permille" = 25 }
faults = { drop = 0.25, delay_ms = 50 }
wait-for-port = true
)")) << error;
    ASSERT_EQ(file.scales.size(), 5u);
    ASSERT_TRUE(file.control);
    EXPECT_EQ(file.control->port, 8080);
    const struct {
        const char* name;
        Options::Mode mode;
        const char* path;
        unsigned short port;
        int grams;
    } expected[] = {{"lane1", Options::Mode::Virtual, "/tmp/lane1", 0, 1500},
                    {"lane2", Options::Mode::Virtual, "/tmp/lane2", 0, 1500},
                    {"lane3", Options::Mode::Virtual, "/tmp/lane3", 0, 1500},
                    {"bridge-1", Options::Mode::Tcp, "", 4001, 12500},
                    {"bridge-2", Options::Mode::Tcp, "", 4002, 12500}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const NamedScale& scale = file.scales[i];
        EXPECT_EQ(scale.name, expected[i].name);
        EXPECT_EQ(scale.options.mode, expected[i].mode) << scale.name;
        EXPECT_EQ(scale.options.virtualPath, expected[i].path) << scale.name;
        EXPECT_EQ(scale.options.tcp.port, expected[i].port) << scale.name;
        EXPECT_EQ(scale.options.grams, expected[i].grams) << scale.name;
        EXPECT_EQ(scale.options.protocol, "sics") << scale.name;
    }
    const NamedScale& bridge = file.scales[4];
    EXPECT_EQ(bridge.options.scale.zeroRangeTenthsOfPercent, 25);
    EXPECT_DOUBLE_EQ(bridge.options.faults.drop, 0.25);
    EXPECT_EQ(bridge.options.faults.delayMs, 50);
    EXPECT_TRUE(bridge.waitForPort);
    EXPECT_FALSE(file.scales[0].waitForPort);
}

TEST_F(ScalesFileTest, AScaleCountsInGrainsWithTheKeysOfItsOptions) {
    ASSERT_TRUE(Read(R"([[scale]]
name = "trickler"
virtual = true
protocol = "and"
unit = "gn"
capacity = 1882
division = 0.02
piece-weight = 0.5
)")) << error;
    const ScaleSettings& s = file.scales.at(0).options.scale;
    EXPECT_EQ(s.unit, Unit::gn);
    EXPECT_EQ(s.division, (Division{2, 2}));
    EXPECT_EQ(s.pieceWeight, *ParseMass("0.5", Unit::gn));
}

TEST_F(ScalesFileTest, AScenarioIsFoundBesideTheFile) {
    std::ofstream(folder.Path() / "steps.txt") << "0.5 load 1.250\n";
    ASSERT_TRUE(Read("[[scale]]\nname = \"a\"\nvirtual = true\nscenario = \"steps.txt\"\n")) << error;
    ASSERT_TRUE(file.scales.at(0).options.scenario);
    EXPECT_EQ(file.scales[0].options.virtualPath, "");
}

TEST_F(ScalesFileTest, RefusesNamingTheLineAndTheKey) {
    const struct {
        const char* text;
        const char* refusal;  // after "FILE:"
    } cases[] = {
        {"[[scale]]\nname = \"a\"\nvirtual = true\nweight = 99\n", "4: weight: 99 is not a weight of"},
        {"[[scale]]\nname = \"a\"\nvirtual = true\nbogus = 1\n", "4: bogus: no such key"},
        {"[[scale]]\nname = \"a\"\nvirtual = true\npiece-weight = 0\n", "4: piece-weight: 0 is not a weight above 0"},
        {"[[scale]]\nname = \"a\"\nvirtual = true\n[[scale]]\nname = \"a\"\ntcp = \"0\"\n", "5: name: \"a\" names two"},
        {"[[scale]]\nname = \"a{n}\"\ncount = 2\nvirtual = \"/tmp/x\"\n", "4: virtual: \"/tmp/x\" is two scales' path"},
        {"[[scale]]\nname = \"a{n}\"\ncount = 2\ntcp = \"127.0.0.1:4000\"\n", "4: tcp: \"127.0.0.1:4000\" is two"},
        {"[[scale]]\nname = \"a{n}\"\ncount = 2\nport = \"ttyS0\"\n", "4: port: \"ttyS0\" is two scales' port"},
        {"[[scale]]\nname = \"a\"\n", "1: scale: give one of virtual, port or tcp"},
        {"[[scale]]\nname = \"a\"\nvirtual = true\nport = \"ttyS0\"\n", "1: scale: give one of"},
        {"[[scale]]\nvirtual = true\n", "1: name: missing"},
        {"[[scale]]\nname = \"a b\"\nvirtual = true\n", "2: name: \"a b\" is no name"},
        {"[[scale]]\nname = \"all\"\nvirtual = true\n", "2: name: \"all\" is no name"},
        {"[[scale]]\nname = \"a\"\nvirtual = true\nset = { \"nope\" = 1 }\n", "4: set: no setting nope"},
        {"[[scale]]\nname = \"a\"\nvirtual = true\nfaults = { drop = 2 }\n", "4: faults: drop takes"},
        {"[[scale]]\nname = \"a\"\nvirtual = true\ncount = 0\n", "4: count: takes a whole number from 1"},
        {"[[scale]]\nname = \"a{n}\"\ncount = 20000\nvirtual = true\n", "3: count: takes a whole number from 1"},
        {"[[scale]]\nname = \"a{m}\"\nvirtual = true\n", "2: name: \"{m}\" is neither {n} nor {K+n}"},
        {"[[scale]]\nname = \"a\"\ntcp = \"127.0.0.1:{65535+n}\"\n", "3: tcp: 127.0.0.1:65536 is not"},
        {"[[scale]]\nname = \"a\"\nvirtual = false\n", "3: virtual: takes true or the path"},
        {"[[scale]]\nname = \"a\"\nvirtual = true\nwait-for-port = 1\n", "4: wait-for-port: takes true or false"},
        {"[defaults]\nname = \"x\"\n[[scale]]\nname = \"a\"\nvirtual = true\n", "2: name: is each scale's own"},
        {"log = true\n[[scale]]\nname = \"a\"\nvirtual = true\n", "1: log: no such key; the file takes"},
        {"control = \"nowhere\"\n[[scale]]\nname = \"a\"\nvirtual = true\n", "1: control: \"nowhere\" is not"},
        {"scale = 1\n", "1: scale: is an array of tables"},
        {"", " scale: no [[scale]] table"},
        {"[[scale]\n", "1: "},
        {"[[scale]]\nname = \"a\"\nvirtual = true\nweight = [1]\n", "4: weight: takes a string or a number"},
        // What the TOML reader would assert on, or worse, is refused first.
        {"[[scale]]\nname = \"a\"\nvirtual = true\n[=\n", "4: toml: a table's header starts with its name"},
        {"[[[x]]]\n", "1: toml: a table's header starts"},
        {"[[scale]]\nname = \"a\"\nvirtual = \"/tmp/\xc2\xbf\"\n", "3: toml: only ASCII is taken"},
        {"[[scale]]\nname = \"a\"\nvirtual = true\nx = [}\n", "4: "},
    };
    for (const auto& c : cases) {
        const std::string path = Write(c.text);
        EXPECT_FALSE(ReadScalesFile(path, file, error)) << c.text;
        EXPECT_EQ(error.rfind(path + ":" + c.refusal, 0), 0u) << c.text << "\n  gave: " << error;
        EXPECT_TRUE(file.scales.empty());
    }
}

TEST_F(ScalesFileTest, AnEmptyPathIsAPairWithoutALinkHoweverMany) {
    ASSERT_TRUE(Read("[[scale]]\nname = \"a{n}\"\ncount = 2\nvirtual = \"\"\n")) << error;
    EXPECT_EQ(file.scales.size(), 2u);
}

TEST_F(ScalesFileTest, AFileThatIsntThereIsNamed) {
    EXPECT_FALSE(ReadScalesFile((folder.Path() / "none.toml").string(), file, error));
    EXPECT_NE(error.find("none.toml"), std::string::npos) << error;
}

}  // namespace

// The Linux device map on a small system tree of the test's own: which ttys,
// pseudo-terminals and links become ports, under which names, in which order.
#include "TempFolder.h"
#include "linux/SysfsDeviceMap.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A temporary /sys, /dev and /proc, removed with the object.
class SystemTree {
public:
    // Makes none of the three roots itself. The builders below create the folders they need, so a
    // case that only calls Pts runs with no sys or proc folder at all.
    SystemTree() : FFolder("devicemap"), FRoot(FFolder.Path()) {}

    SystemRoots Roots() const { return {Sys(), Dev(), Proc()}; }
    std::string Sys() const { return (FRoot / "sys").string(); }
    std::string Dev() const { return (FRoot / "dev").string(); }
    std::string Proc() const { return (FRoot / "proc").string(); }

    // A device under <sys>/devices bound to `driver` of `bus`, as sysfs links them.
    void Device(const std::string& path, const std::string& bus, const std::string& driver) const {
        // The driver link made below ends in bus/<bus>/drivers/<driver>, so its target tells both
        // the bus and the driver.
        const fs::path drivers = FRoot / "sys" / "bus" / bus / "drivers" / driver;
        fs::create_directories(drivers);
        fs::create_directories(FRoot / "sys" / "devices" / path);
        const fs::path link = FRoot / "sys" / "devices" / path / "driver";
        // Ports may share a device: a second LegacyPort comes here again for platform/serial8250,
        // and making the link twice would throw.
        if (!fs::is_symlink(link)) fs::create_directory_symlink(drivers, link);
    }
    // A tty class entry; with a device path, the tty sits in that device's
    // folder and links back to it, otherwise it is virtual.
    void Tty(const std::string& name, const std::string& device = "") const {
        const fs::path deviceFolder =
            FRoot / "sys" / "devices" / (device.empty() ? "virtual" : device);
        const fs::path tty = deviceFolder / "tty" / name;
        fs::create_directories(tty);
        fs::create_directories(FRoot / "sys" / "class" / "tty");
        // The link is relative, as in sysfs: class/tty/ttyS0 leads to
        // ../../devices/platform/serial8250/tty/ttyS0.
        fs::create_directory_symlink(fs::relative(tty, FRoot / "sys" / "class" / "tty"),
                                     FRoot / "sys" / "class" / "tty" / name);
        // Resolved from the tty's own folder, <device>/tty/<name>, two steps up is the device
        // itself. A virtual tty gets no such link, and that is what sets it apart.
        if (!device.empty()) fs::create_directory_symlink("../..", tty / "device");
        Write(tty / "dev", "4:64\n");
    }
    // The legacy 8250 ports as older kernels link them, and as newer ones do
    // with a serial-base port device between the driver and the tty.
    void LegacyPort(const std::string& name) const {
        Device("platform/serial8250", "platform", "serial8250");
        Tty(name, "platform/serial8250");
    }
    void LegacyPortBehindSerialBase(const std::string& name) const {
        // For ttyS2 the chain is serial8250, then serial8250:0, then serial8250:0.ttyS2. The tty's
        // own device is bound to serial-base's "port" driver, and the platform driver is only
        // found two levels further up.
        Device("platform/serial8250", "platform", "serial8250");
        Device("platform/serial8250/serial8250:0", "serial-base", "ctrl");
        Device("platform/serial8250/serial8250:0/serial8250:0." + name, "serial-base", "port");
        Tty(name, "platform/serial8250/serial8250:0/serial8250:0." + name);
    }
    // What the serial core shows as the port's UART type.
    void UartType(const std::string& name, const std::string& content) const {
        // Written through the class link into the tty's real folder, so the tty must be made
        // first. Otherwise a plain folder would take the link's name and a later Tty call would
        // throw.
        Write(FRoot / "sys" / "class" / "tty" / name / "type", content);
    }
    void UsbPort(const std::string& name, const std::string& driver) const {
        // The ports share one USB interface folder but each has a device of its own, named after
        // the port, so several adapters with different drivers fit in one tree.
        const std::string device = "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/" + name;
        Device(device, "usb-serial", driver);
        Tty(name, device);
    }
    // An empty regular file stands for the terminal; there is nothing behind it to open as a tty.
    void Pts(const std::string& number) const { Write(FRoot / "dev" / "pts" / number, ""); }
    void Link(const std::string& name, const std::string& target) const {
        fs::create_directories(FRoot / "dev");
        // The target is stored as given and needn't exist. A relative one resolves from the dev
        // folder, so "pts/4" means <dev>/pts/4.
        fs::create_symlink(target, FRoot / "dev" / name);
    }
    void ProcessStat(const std::string& pid, const std::string& content) const {
        Write(FRoot / "proc" / pid / "stat", content);
    }
    // A process whose controlling terminal is /dev/pts/<number>.
    void Controller(const std::string& pid, unsigned number, const std::string& comm = "bash") const {
        // Major 136 goes in bits 8 to 15, the number's low byte below it and its higher bits from
        // bit 20 up. Number 2 gives 34818; number 300 is 256 + 44 and gives 1048576 + 34816 + 44 =
        // 1083436.
        const unsigned ttyNr = (number & 0xffu) | (136u << 8) | ((number & ~0xffu) << 12);
        // After the command in parentheses come the state, parent, process group and session, then
        // the terminal number.
        ProcessStat(pid, pid + " (" + comm + ") S 1 " + pid + " " + pid + " " +
                             std::to_string(ttyNr) + " " + pid + " 4194560 100 0 0 0\n");
    }

    static void Write(const fs::path& file, const std::string& content) {
        fs::create_directories(file.parent_path());
        // Binary mode and the string's own length keep zero bytes and bytes above 127 intact. The
        // temporary stream closes at the end of the statement, so the content is in place before
        // the map reads it.
        std::ofstream(file, std::ios::binary) << content;
    }

private:
    // Must stay declared before FRoot, which is initialised from its path.
    TempFolder FFolder;
    fs::path FRoot;
};

struct Listed {
    std::string value;  // "{sys}" and "{dev}" stand for the tree's roots
    std::string port;
};

// One row of the table. `what` also becomes the test's name, so it must be unique and made of
// letters, digits and underscores. `expected` is in listing order, because the test compares whole
// vectors.
struct TreeCase {
    const char* what;
    std::function<void(const SystemTree&)> build;
    std::map<std::string, UartProbeResult> uarts;  // what the probe answers, by port name
    std::vector<Listed> expected;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.what; }

// Rows are built before any tree exists, so the root can only be filled in here. A key counts only
// at the start of the text: "{dev}/pts/0" becomes the tree's dev folder followed by "/pts/0".
std::string Expand(std::string text, const SystemTree& tree) {
    for (const auto& [key, root] : {std::pair<std::string, std::string>{"{sys}", tree.Sys()},
                                    std::pair<std::string, std::string>{"{dev}", tree.Dev()}})
        if (text.compare(0, key.size(), key) == 0) text = root + text.substr(key.size());
    return text;
}

// A port's device node, from its name under class/tty ('!' for a folder's '/').
std::string Tty(std::string name) {
    std::replace(name.begin(), name.end(), '!', '/');
    return "{dev}/" + name;
}

// The first member is the errno of the attempt, 0 when the port answered; the second is the UART
// type it reported.
const UartProbeResult k16550A{0, PORT_16550A};
const UartProbeResult kNoUart{0, PORT_UNKNOWN};

const TreeCase kCases[] = {
    {"UsbAdapter",
     [](const SystemTree& t) { t.UsbPort("ttyUSB0", "ftdi_sio"); },
     {},
     {{Tty("ttyUSB0"), "ttyUSB0"}}},
    {"ModemIsNotAskedForAUart",  // cdc-acm reports no UART type, yet the modem is there
     [](const SystemTree& t) { t.UsbPort("ttyACM0", "cdc_acm"); },
     {},
     {{Tty("ttyACM0"), "ttyACM0"}}},
    {"BoardUartOnAnotherDriverIsNotAsked",
     [](const SystemTree& t) {
         // The driver is uart-pl011 on the amba bus, not serial8250, so the port is listed without
         // a question. With `uarts` empty, any question fails the row.
         t.Device("platform/fe201000.serial", "amba", "uart-pl011");
         t.Tty("ttyAMA0", "platform/fe201000.serial");
     },
     {},
     {{Tty("ttyAMA0"), "ttyAMA0"}}},
    {"PnpPortBehindSerialBaseIsNotAsked",
     [](const SystemTree& t) {
         // Has the same two serial-base layers as a newer legacy port, but the driver above them
         // is pnp's "serial". Stopping at serial-base would not tell the two apart.
         t.Device("pnp0/00:01", "pnp", "serial");
         t.Device("pnp0/00:01/00:01:0", "serial-base", "ctrl");
         t.Device("pnp0/00:01/00:01:0/00:01:0.0", "serial-base", "port");
         t.Tty("ttyS0", "pnp0/00:01/00:01:0/00:01:0.0");
     },
     {},
     {{Tty("ttyS0"), "ttyS0"}}},
    {"LegacyPortsOnlyWithAUart",
     [](const SystemTree& t) {
         // Both layouts appear with both answers, so the UART decides the outcome and not the way
         // the port is linked.
         t.LegacyPort("ttyS0");
         t.LegacyPort("ttyS1");
         t.LegacyPortBehindSerialBase("ttyS2");
         t.LegacyPortBehindSerialBase("ttyS3");
     },
     {{"ttyS0", k16550A}, {"ttyS1", kNoUart}, {"ttyS2", k16550A}, {"ttyS3", kNoUart}},
     {{Tty("ttyS0"), "ttyS0"}, {Tty("ttyS2"), "ttyS2"}}},
    {"LegacyPortsTellTheirUartWithoutAnOpen",  // only a port without the file is asked
     [](const SystemTree& t) {
         t.LegacyPort("ttyS0");
         t.UartType("ttyS0", "4\n");
         t.LegacyPort("ttyS1");
         t.UartType("ttyS1", "0\n");
         t.LegacyPortBehindSerialBase("ttyS2");
         t.UartType("ttyS2", "14\n");
         t.LegacyPortBehindSerialBase("ttyS3");
         t.UartType("ttyS3", "0\n");
         // ttyS4 is the one port here without a type file, and so the only one with an answer in
         // `uarts`. The others are settled by their file: nonzero is listed, 0 is left out, with
         // or without a newline.
         t.LegacyPort("ttyS4");
         t.LegacyPort("ttyS5");
         t.UartType("ttyS5", "0");
     },
     {{"ttyS4", k16550A}},
     {{Tty("ttyS0"), "ttyS0"}, {Tty("ttyS2"), "ttyS2"}, {Tty("ttyS4"), "ttyS4"}}},
    {"LegacyPortWhoseTypeCantBeReadIsListedUnasked",
     [](const SystemTree& t) {
         t.LegacyPort("ttyS6");
         // A folder in place of the file makes reading it fail, which is a different case from a
         // missing file: the port is listed and the probe stays unasked.
         fs::create_directories(fs::path(t.Sys()) / "class" / "tty" / "ttyS6" / "type");
         t.LegacyPort("ttyS7");
         t.UartType("ttyS7", "");
         t.LegacyPort("ttyS8");
         t.UartType("ttyS8", "unknown\n");
         t.LegacyPort("ttyS9");
         // Starts with a 0 but isn't the number 0. A parser content with the leading digit would
         // drop this port as having no UART.
         t.UartType("ttyS9", "0x\n");
     },
     {},
     {{Tty("ttyS6"), "ttyS6"}, {Tty("ttyS7"), "ttyS7"}, {Tty("ttyS8"), "ttyS8"}, {Tty("ttyS9"), "ttyS9"}}},
    {"LegacyPortHeldByAnotherProgram",
     [](const SystemTree& t) { t.LegacyPortBehindSerialBase("ttyS4"); },
     {{"ttyS4", {EBUSY, PORT_UNKNOWN}}},
     {{Tty("ttyS4"), "ttyS4"}}},
    {"LegacyPortThatCantBeAsked",
     [](const SystemTree& t) {
         // An error other than EBUSY leaves the port out, whereas the held port in the row above
         // stays listed: being busy shows that something is there.
         t.LegacyPort("ttyS5");
         t.LegacyPort("ttyS6");
         t.LegacyPort("ttyS7");
     },
     {{"ttyS5", {ENXIO, PORT_UNKNOWN}}, {"ttyS6", {EIO, PORT_UNKNOWN}}, {"ttyS7", {ENOTTY, PORT_UNKNOWN}}},
     {}},
    {"NullModemPortsWithoutDevice",
     [](const SystemTree& t) {
         // Of the ttys without a device, only "tnt" followed by a number is a port. "tnt" lacks
         // the number and "tntx" has a letter in its place.
         for (const char* name : {"tnt0", "tnt1", "tnt", "tntx", "tty", "tty1", "console", "ptmx", "ttyprintk"})
             t.Tty(name);
     },
     {},
     {{Tty("tnt0"), "tnt0"}, {Tty("tnt1"), "tnt1"}}},
    {"DeviceInASubfolderOfDev",  // sysfs writes the '/' of the name as '!'
     [](const SystemTree& t) { t.UsbPort("usb!ttyX0", "xr_serial"); },
     {},
     {{Tty("usb!ttyX0"), "usb/ttyX0"}}},
    {"FreePseudoTerminalsOnly",
     [](const SystemTree& t) {
         // pts/1 drops out because process 100 holds it, and ptmx because it isn't a number. The
         // terminal field of 0 in process 200 means no terminal, so it must not hide pts/0.
         for (const char* n : {"0", "1", "2", "ptmx"}) t.Pts(n);
         t.Controller("100", 1);
         t.ProcessStat("200", "200 (socat) S 1 200 200 0 -1 4194560\n");
     },
     {},
     {{"{dev}/pts/0", "pts/0"}, {"{dev}/pts/2", "pts/2"}}},
    {"ControllerWithParenthesesInItsName",
     [](const SystemTree& t) {
         t.Pts("0");
         t.Pts("2");
         // Read from the first ')', the terminal field would be 34816, which is pts/0. Read from
         // the last one it is 34818, pts/2, so a wrong parse lists exactly the wrong terminal.
         t.Controller("7", 2, "a) S 1 2 3 34816 (b");
     },
     {},
     {{"{dev}/pts/0", "pts/0"}}},
    {"ControllerAbove255",  // 300 and 44 share their low byte
     [](const SystemTree& t) {
         // A reader that kept only the low byte would take 300 for 44, hiding the free terminal
         // and listing the held one.
         t.Pts("44");
         t.Pts("300");
         t.Controller("8", 300);
     },
     {},
     {{"{dev}/pts/44", "pts/44"}}},
    {"UnreadableProcessesAreNoControllers",
     [](const SystemTree& t) {
         t.Pts("3");
         t.ProcessStat("1", "");
         // The length is given because the leading zero bytes would otherwise end the string at
         // once.
         t.ProcessStat("2", std::string("\0\0\0\xff(((", 7));
         t.ProcessStat("3", "3 (cut");
         // 34819 is pts/3, so reading this entry as a process would hide the one port expected.
         t.ProcessStat("self", "9 (bash) S 1 9 9 34819 9\n");  // not a process folder
         SystemTree::Write(fs::path(t.Proc()) / "4" / "status", "Name: gone\n");
         fs::create_directories(fs::path(t.Proc()) / "5" / "stat");  // opens, but can't be read
     },
     {},
     {{"{dev}/pts/3", "pts/3"}}},
    {"LinksToPseudoTerminalsStandInForThem",
     [](const SystemTree& t) {
         // A numbered terminal with a link directly under dev is listed under the link's name and
         // no longer as pts/<n>. Absolute, relative and roundabout targets all count, while links
         // leading elsewhere are ignored.
         for (const char* n : {"3", "4", "5", "6", "ptmx"}) t.Pts(n);
         t.Link("ttyV0", t.Dev() + "/pts/3");  // as socat's link= writes it
         t.Link("ttyV1", "pts/4");
         t.Link("ttyV3", "../dev/pts/5");
         t.Link("ttyV2", "ttyV0");  // one level only
         t.Link("stdin", "/proc/self/fd/0");
         t.Link("fd", "/proc/self/fd");
         t.Link("core", "/proc/kcore");
         // Leads into pts, but to an entry that isn't a numbered terminal.
         t.Link("ptmx", "pts/ptmx");
         t.Link("rtc", "rtc0");
         // Comes down to pts/6 once the dots are resolved, so targets can't be compared as plain
         // text.
         t.Link("pts6", "./pts/../pts/6");
         fs::create_directories(fs::path(t.Dev()) / "serial");
         fs::create_symlink("../pts/5", fs::path(t.Dev()) / "serial" / "deep");  // not directly under /dev
     },
     {},
     {{"{dev}/pts6", "pts6"}, {"{dev}/ttyV0", "ttyV0"}, {"{dev}/ttyV1", "ttyV1"}, {"{dev}/ttyV3", "ttyV3"}}},
    {"NamesThatArentUtf8KeepTheirBytes",
     [](const SystemTree& t) {
         // These bytes can't occur in this form in valid UTF-8. Decoding a name and encoding it
         // again would change it, and the result would no longer match the device.
         t.UsbPort("ttyUSB\xfe", "ftdi_sio");
         t.Pts("7");
         t.Link("ttyV\xff\xc3", "pts/7");
     },
     {},
     {{Tty("ttyUSB\xfe"), "ttyUSB\xfe"}, {"{dev}/ttyV\xff\xc3", "ttyV\xff\xc3"}}},
    {"TwoLinksToOnePseudoTerminal",
     [](const SystemTree& t) {
         t.Pts("8");
         // Both links are listed, each as a port of its own, and pts/8 is not.
         t.Link("ttyV8", "pts/8");
         t.Link("scale", "pts/8");
     },
     {},
     {{"{dev}/scale", "scale"}, {"{dev}/ttyV8", "ttyV8"}}},
    {"LinkToAControllingTerminal",
     [](const SystemTree& t) {
         t.Pts("6");
         // The link must not bring back a terminal that a process holds, so neither name is
         // listed.
         t.Link("ttyV6", "pts/6");
         t.Controller("66", 6);
     },
     {},
     {}},
    {"NaturalOrderOfPortNames",
     [](const SystemTree& t) {
         // The ports are made in another order than the one expected. Plain byte order would put
         // tnt10 before tnt2 and ttyS10 before ttyS2. pts/10 is sorted under its link's name,
         // ttyV10, and so comes last.
         t.UsbPort("ttyUSB1", "cp210x");
         t.LegacyPort("ttyS10");
         t.LegacyPort("ttyS2");
         t.Tty("tnt10");
         t.Tty("tnt2");
         t.UsbPort("ttyACM0", "cdc_acm");
         t.Pts("10");
         t.Pts("9");
         t.Link("ttyV10", "pts/10");
     },
     {{"ttyS10", k16550A}, {"ttyS2", k16550A}},
     {{"{dev}/pts/9", "pts/9"},
      {Tty("tnt2"), "tnt2"},
      {Tty("tnt10"), "tnt10"},
      {Tty("ttyACM0"), "ttyACM0"},
      {Tty("ttyS2"), "ttyS2"},
      {Tty("ttyS10"), "ttyS10"},
      {Tty("ttyUSB1"), "ttyUSB1"},
      {"{dev}/ttyV10", "ttyV10"}}},
    {"NoSysfsButPseudoTerminals",
     [](const SystemTree& t) { t.Pts("1"); },
     {},
     {{"{dev}/pts/1", "pts/1"}}},
    {"NothingThere", [](const SystemTree&) {}, {}, {}},
};

class DeviceMapTree : public testing::TestWithParam<TreeCase> {};

// Builds the row's tree, opens a map on it with a probe that answers from `uarts`, and compares
// value names and port names in order. The tree and the row are captured by reference, so both
// must outlive the map.
TEST_P(DeviceMapTree, ListsThePortsAUserWouldPick) {
    const TreeCase& c = GetParam();
    const SystemTree tree;
    c.build(tree);
    // The probe may only be asked about the ports this case expects it to be.
    const UartProbe probe = [&](const std::string& devicePath) {
        const std::string prefix = tree.Dev() + "/";
        EXPECT_EQ(devicePath.compare(0, prefix.size(), prefix), 0) << devicePath;
        const auto answer = c.uarts.find(devicePath.substr(prefix.size()));
        if (answer == c.uarts.end()) {
            // Records the failure but still answers with a UART, so the port stays listed and the
            // comparisons below show only real differences.
            ADD_FAILURE() << "asked for a UART: " << devicePath;
            return UartProbeResult{0, PORT_16550A};
        }
        return answer->second;
    };
    SysfsDeviceMap map(tree.Roots(), probe);

    ASSERT_TRUE(map.Open());
    std::vector<std::string> names, expectedNames, ports, expectedPorts;
    for (const Listed& listed : c.expected) {
        expectedNames.push_back(Expand(listed.value, tree));
        expectedPorts.push_back(listed.port);
    }
    names = map.ValueNames();
    // Ports are read in the order of the value names, so comparing both lists by position also
    // checks which port belongs to which name.
    for (const std::string& name : names) ports.push_back(map.ReadText(name));
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(ports, expectedPorts);
    map.Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceMapTree, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TreeCase>& row) { return row.param.what; });

// An absent root counts as having no entries: Open still succeeds, and the list is simply empty.
TEST(DeviceMap, MissingRootsGiveAnEmptyMapWithoutError) {
    SysfsDeviceMap map({"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/proc"},
                       [](const std::string&) { return UartProbeResult{}; });
    EXPECT_TRUE(map.Open());
    EXPECT_TRUE(map.ValueNames().empty());
}

TEST(DeviceMap, UnknownNamesCantBeRead) {
    const SystemTree tree;
    tree.UsbPort("ttyUSB0", "ftdi_sio");
    SysfsDeviceMap map(tree.Roots(), [](const std::string&) { return UartProbeResult{}; });
    ASSERT_TRUE(map.Open());
    // at() throws on an empty list, which fails the test here instead of reading past the end.
    const std::string listed = map.ValueNames().at(0);
    // The first is the port's name, which is what a lookup returns and not its key; the last has a
    // listed name as its prefix. Only an exact value name may match.
    for (const std::string& name : {std::string("ttyUSB0"), std::string(), listed + "x"}) {
        try {
            map.ReadText(name);
            ADD_FAILURE() << "read " << name;
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), "Failed to get data for '" + name + "'");
        }
    }
    // Closed, the map knows nothing until it is opened again.
    map.Close();
    EXPECT_TRUE(map.ValueNames().empty());
    EXPECT_THROW(map.ReadText(listed), ERegistryException);
    // Opening again lists the tree afresh, and the value name noted before the close is valid once
    // more.
    ASSERT_TRUE(map.Open());
    EXPECT_EQ(map.ReadText(listed), "ttyUSB0");
}

}  // namespace

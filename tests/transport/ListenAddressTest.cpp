// Listening addresses read alike on every platform: what the systems'
// lenient parsers take beyond the usual forms is refused.
#include "ListenAddress.h"

#include <gtest/gtest.h>

namespace {

namespace ip = boost::asio::ip;

TEST(ListenAddress, TakesTheUsualFormsOnlyAndMapsIPv4WrittenAsIPv6) {
    struct Case {
        const char* text;
        const char* address;  // as read; nullptr: refused
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"localhost", "127.0.0.1"},
        {"LocalHost", "127.0.0.1"},
        {"::1", "::1"},
        {"[::1]", "::1"},
        {"::", "::"},
        {"fe80::1:2", "fe80::1:2"},
        {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {"::ffff:127.0.0.1", "127.0.0.1"},
        {"[::ffff:127.0.0.1]", "127.0.0.1"},
        {"::ffff:7f00:1", "127.0.0.1"},
        {"64:ff9b::1.2.3.4", "64:ff9b::102:304"},
        // What some systems take and others read otherwise.
        {"127.1", nullptr},
        {"2130706433", nullptr},
        {"0x7f.1", nullptr},
        {"0x7f.0.0.1", nullptr},
        {"0127.0.0.1", nullptr},
        {"010.0.0.1", nullptr},
        {"0x0", nullptr},
        {"127.0.0.1.", nullptr},
        {"127.0.0.256", nullptr},
        {" 127.0.0.1", nullptr},
        {"127.0.0.1 ", nullptr},
        {"+127.0.0.1", nullptr},
        {"::ffff:127.1", nullptr},
        {"::ffff:0127.0.0.1", nullptr},
        {"1:2:3:4:5:6:7:8:9", nullptr},
        {"1:2:3:4:5:6:7", nullptr},
        {"1::2::3", nullptr},
        {":::1", nullptr},
        {":1::", nullptr},
        {"1::2:", nullptr},
        {"12345::1", nullptr},
        {"fe80::1%eth0", nullptr},
        {"[::1", nullptr},
        {"[127.0.0.1]", nullptr},
        {"[]", nullptr},
        {"", nullptr},
        {"scale-pc", nullptr},
        {"localhost.", nullptr},
        {"127.0.0.1:8080", nullptr},
    };
    for (const Case& c : cases) {
        ip::address address;
        const bool read = ParseListenAddress(c.text, address);
        EXPECT_EQ(read, c.address != nullptr) << "\"" << c.text << "\"";
        if (read && c.address) {
            EXPECT_EQ(address.to_string(), c.address) << c.text;
        }
    }
}

TEST(ListenAddress, TellsLoopbackAddressesFromTheRest) {
    struct Case {
        const char* address;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1", true}, {"127.8.9.10", true}, {"localhost", true}, {"LocalHost", true},
        {"::1", true},       {"[::1]", true},      {"0.0.0.0", false},  {"::", false},
        {"192.168.1.5", false}, {"[192.168.1.5]", false}, {"scale-pc", false}, {"", false},
        {"127.0.0.1:8080", false}, {"::ffff:127.0.0.1", true}, {"[::ffff:127.9.0.1]", true},
        {"::ffff:192.168.1.5", false}, {"127.1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLoopback(c.address), c.loopback) << c.address;
}

}  // namespace

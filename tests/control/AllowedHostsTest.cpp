// Which Host and Origin headers name the control server, for each kind of
// address it may listen on.
#include "AllowedHosts.h"

#include <gtest/gtest.h>

namespace {

namespace ip = boost::asio::ip;

TEST(AllowedHosts, AcceptsTheServersOwnNamesAndNoOther) {
    struct Case {
        const char* bound;
        const char* host;
        bool accepted;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1:8080", true},
        {"127.0.0.1", "localhost:8080", true},
        {"127.0.0.1", "LOCALHOST:8080", true},
        {"127.0.0.1", "127.0.0.1:08080", true},
        {"127.0.0.1", "127.0.0.1:8081", false},
        {"127.0.0.1", "127.0.0.1:", false},
        {"127.0.0.1", "127.0.0.1", false},  // port 80 only
        {"127.0.0.1", "127.0.0.1:8080:8080", false},
        {"127.0.0.1", "127.0.0.1:+8080", false},
        {"127.0.0.1", "127.0.0.1:4294975376", false},  // 8080 + 2^32
        {"127.0.0.1", "127.1:8080", false},
        {"127.0.0.1", "2130706433:8080", false},
        {"127.0.0.1", "127.0.0.2:8080", false},
        {"127.0.0.1", "[::1]:8080", false},
        {"127.0.0.1", "localhost.:8080", false},
        {"127.0.0.1", "localhost.attacker.example:8080", false},
        {"127.0.0.1", "attacker.example:8080", false},
        {"127.0.0.1", "", false},
        {"127.0.0.1", ":8080", false},
        {"127.0.0.1", "[]:8080", false},
        {"127.0.0.1", "user@127.0.0.1:8080", false},
        {"::1", "[::1]:8080", true},
        {"::1", "[0:0:0:0:0:0:0:1]:8080", true},
        {"::1", "localhost:8080", true},
        {"::1", "::1:8080", false},
        {"::1", "[::1:8080", false},
        {"::1", "127.0.0.1:8080", false},
        {"0.0.0.0", "192.168.1.5:8080", true},
        {"0.0.0.0", "localhost:8080", true},
        {"0.0.0.0", "scale-pc:8080", false},
        {"0.0.0.0", "192.168.1.5:8081", false},
        {"192.168.1.5", "192.168.1.5:8080", true},
        {"192.168.1.5", "localhost:8080", false},
        {"192.168.1.5", "127.0.0.1:8080", false},
        {"192.168.1.5", "scale-pc:8080", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bound) + " " + c.host);
        const AllowedHosts hosts(ip::make_address(c.bound), 8080);
        EXPECT_EQ(hosts.AcceptsHost(c.host), c.accepted);
        EXPECT_EQ(hosts.AcceptsOrigin(std::string("http://") + c.host, c.host), c.accepted);
        // The server speaks plain http, so an https origin is a different one even where the host
        // matches.
        EXPECT_FALSE(hosts.AcceptsOrigin(std::string("https://") + c.host, c.host));
        // Without a scheme the text is no origin, however good the host in it is.
        EXPECT_FALSE(hosts.AcceptsOrigin(c.host, c.host));
    }
    const AllowedHosts loopback(ip::make_address("127.0.0.1"), 8080);
    // The scheme, like the host name, is matched without regard to case.
    EXPECT_TRUE(loopback.AcceptsOrigin("HTTP://localhost:8080", "localhost:8080"));
    // An origin ends after the port, so even a lone trailing slash is refused. "null" is what
    // browsers send for an opaque origin.
    for (const char* origin : {"null", "http://", "http://127.0.0.1:8080/", "file://", ""})
        EXPECT_FALSE(loopback.AcceptsOrigin(origin, "127.0.0.1:8080")) << origin;
    // Port 80 is the default for http, so here a Host without a port matches, while on 8080 the
    // same form is refused.
    EXPECT_TRUE(AllowedHosts(ip::make_address("127.0.0.1"), 80).AcceptsHost("localhost"));
}

TEST(AllowedHosts, AnOriginIsTakenOnlyWhenItIsTheHostTheRequestWasSentTo) {
    struct Case {
        const char* bound;
        const char* origin;
        const char* host;
        bool accepted;
    };
    const Case cases[] = {
        // Every address is a Host on an any-address server: not an origin.
        {"0.0.0.0", "http://203.0.113.5:8080", "127.0.0.1:8080", false},
        {"0.0.0.0", "http://203.0.113.5:8080", "192.168.1.5:8080", false},
        {"0.0.0.0", "http://localhost:8080", "127.0.0.1:8080", false},
        {"0.0.0.0", "http://192.168.1.5:8080", "192.168.1.5:8080", true},
        {"::", "http://[2001:db8::5]:8080", "[::1]:8080", false},
        {"::", "http://[2001:DB8:0::5]:8080", "[2001:db8::5]:8080", true},
        {"127.0.0.1", "http://localhost:8080", "127.0.0.1:8080", false},
        {"127.0.0.1", "http://LocalHost:8080", "localhost:8080", true},
        {"127.0.0.1", "http://127.0.0.1:8080", "127.0.0.1:08080", true},
        {"::1", "http://[0:0:0:0:0:0:0:1]:8080", "[::1]:8080", true},
        {"0.0.0.0", "http://203.0.113.5:8080", "", false},
        {"0.0.0.0", "http://203.0.113.5:8080", "attacker.example:8080", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bound) + " " + c.origin + " " + c.host);
        EXPECT_EQ(AllowedHosts(ip::make_address(c.bound), 8080).AcceptsOrigin(c.origin, c.host), c.accepted);
    }
    // The default port is filled in on either side before comparing.
    EXPECT_TRUE(AllowedHosts(ip::make_address("127.0.0.1"), 80).AcceptsOrigin("http://127.0.0.1", "127.0.0.1:80"));
}

}  // namespace

// Host and port parsing, address text, broadcast addresses and the local interfaces.
#include "platform/address.hpp"

#include <gtest/gtest.h>

using pelmora::platform::Address;
using pelmora::platform::InterfaceAddress;

namespace {

// A name that the resolver rejects without asking any name server (an empty label).
constexpr const char* kUnresolvableName = "bad..name";

// One row of the table below: the input and the expected result. When ok is false, host and port
// are placeholders that the test does not compare.
struct HostPortCase {
    const char* text;
    std::uint16_t defaultPort;
    bool ok;
    const char* host;
    std::uint16_t port;
};

}  // namespace

TEST(ResolveHostPort, ParsesAndRefusesAsSpecified) {
    // The rows put limits next to their neighbours: port 65535 passes, 65536 fails by its value
    // and 123456 by its length. Where the text has its own port, the default differs from it, so a
    // default used by mistake would show. The localhost row needs a machine that resolves this
    // name to 127.0.0.1.
    const HostPortCase cases[] = {
        {"192.168.1.20", 4244, true, "192.168.1.20", 4244},
        {"192.168.1.20:5000", 4244, true, "192.168.1.20", 5000},
        {"10.0.0.5:4242", 1, true, "10.0.0.5", 4242},
        {"10.0.0.5", 4242, true, "10.0.0.5", 4242},
        {"10.0.0.5:00080", 4242, true, "10.0.0.5", 80},
        {"10.0.0.5:65535", 4242, true, "10.0.0.5", 65535},
        {"10.0.0.5:1", 4242, true, "10.0.0.5", 1},
        {"localhost:7000", 4242, true, "127.0.0.1", 7000},  // the resolved text, not the name
        {"10.0.0.5:", 4242, false, "", 0},
        {":4242", 4242, false, "", 0},
        {"10.0.0.5:0", 4242, false, "", 0},
        {"10.0.0.5:65536", 4242, false, "", 0},
        {"10.0.0.5:123456", 4242, false, "", 0},
        {"10.0.0.5:80a", 4242, false, "", 0},
        {"10.0.0.5:+80", 4242, false, "", 0},
        {"", 4242, false, "", 0},
        {"::1", 4242, false, "", 0},           // split at the last colon: host ":" is no IPv4 host
        {"[::1]:4242", 4242, false, "", 0},
        {"bad..name:4242", 4242, false, "", 0},
    };
    for (const HostPortCase& c : cases) {
        // Adds the input text to failure messages, since all rows share the same checks.
        SCOPED_TRACE(c.text);
        const auto result = pelmora::platform::resolveHostPort(c.text, c.defaultPort);
        // ASSERT leaves the test on a mismatch, so result is never dereferenced while empty.
        ASSERT_EQ(result.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(result->host, c.host);
            EXPECT_EQ(result->port, c.port);
        }
    }
    EXPECT_FALSE(pelmora::platform::resolveHostPort(kUnresolvableName, 4242));
}

// Only the last colon splits, and parseHostPort does not judge what stands before it. For the same
// reason "::1" in the table above splits into host ":" and the valid port 1, and is refused only
// when the host is resolved.
TEST(ParseHostPort, KeepsEarlierColonsInTheHost) {
    const auto parsed = pelmora::platform::parseHostPort("a:b:4242", 1);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->host, "a:b");
    EXPECT_EQ(parsed->port, 4242);
}

TEST(Address, TextForm) {
    EXPECT_EQ((Address{"10.0.0.5", 4244}).toString(), "10.0.0.5:4244");
    EXPECT_EQ(Address{}.toString(), ":0");
    EXPECT_EQ((Address{"127.0.0.1", 65535}).toString(), "127.0.0.1:65535");
}

TEST(BroadcastForPrefix, SetsTheHostBits) {
    const struct {
        const char* address;
        int prefix;
        const char* broadcast;
    } cases[] = {
        {"10.1.2.3", 24, "10.1.2.255"}, {"10.1.2.3", 32, "10.1.2.3"},    {"10.1.2.3", 0, "255.255.255.255"},
        {"192.168.1.77", 26, "192.168.1.127"}, {"172.16.5.4", 12, "172.31.255.255"}, {"10.1.2.3", 33, ""},
        {"10.1.2", 24, ""},                    {"10.1.2.256", 24, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + "/" + std::to_string(c.prefix));
        EXPECT_EQ(pelmora::platform::broadcastForPrefix(c.address, c.prefix), c.broadcast);
    }
}

// Two addresses in one network give the same broadcast twice, and an interface without a broadcast
// adds nothing. With no interfaces the global broadcast still remains, so the list is never empty.
TEST(BroadcastList, KeepsRepeatsSkipsEmptyAndEndsWithTheGlobalBroadcast) {
    const std::vector<InterfaceAddress> interfaces = {
        {"192.168.1.20", "192.168.1.255"}, {"10.8.0.2", ""}, {"192.168.1.21", "192.168.1.255"}};
    EXPECT_EQ(pelmora::platform::broadcastList(interfaces),
              (std::vector<std::string>{"192.168.1.255", "192.168.1.255", "255.255.255.255"}));
    EXPECT_EQ(pelmora::platform::broadcastList({}), (std::vector<std::string>{"255.255.255.255"}));
}

// The result depends on the machine, so the checks are ones that also hold when it has no suitable
// interface.
TEST(LocalInterfaces, LeaveOutLoopbackAndFeedTheLists) {
    const auto interfaces = pelmora::platform::localIpv4Addresses();
    for (const InterfaceAddress& entry : interfaces) {
        EXPECT_NE(entry.address.rfind("127.", 0), 0u) << entry.address;
        EXPECT_NE(entry.address.find('.'), std::string::npos);
    }
    const auto broadcasts = pelmora::platform::broadcastAddresses();
    // Calling back() on an empty vector is undefined, so the test has to stop here in that case.
    ASSERT_FALSE(broadcasts.empty());
    EXPECT_EQ(broadcasts.back(), "255.255.255.255");
    // Compares two separate queries of the system, so it relies on the interfaces staying the same
    // in between.
    EXPECT_EQ(pelmora::platform::localAddressStrings().size(), interfaces.size());
}

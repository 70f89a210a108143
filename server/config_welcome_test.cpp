// Checks the configuration's Welcome bounds against the protocol codec: whatever the configuration
// accepts encodes to the computed size and decodes on the client's side.
#include "net/server_protocol.hpp"
#include "server/cli.hpp"
#include "server/config.hpp"

#include <gtest/gtest.h>

using namespace pelmora::server;
namespace srv = pelmora::net::srv;

namespace {

// Fills a Welcome from a configuration. The invite code itself is not copied; the message only
// tells whether one is set. The client id is the largest u32.
srv::msg::Welcome welcomeOf(const ServerConfig& config, std::string version) {
    srv::msg::Welcome welcome;
    welcome.serverVersion = std::move(version);
    welcome.clientId = 0xFFFFFFFF;
    welcome.iceServers = config.iceServers;
    welcome.motd = config.motd;
    welcome.registrationOpen = config.allowRegistration;
    welcome.inviteRequired = !config.inviteCode.empty();
    return welcome;
}

// Builds a list value of `count` servers, each exactly `itemBytes` long: resize pads with "x" or
// cuts. The number in front keeps the items distinct, and the comma after the last one adds no
// item.
std::string listOf(std::size_t count, std::size_t itemBytes) {
    std::string value;
    for (std::size_t i = 0; i < count; ++i) {
        std::string item = "turn:" + std::to_string(i) + "-";
        item.resize(itemBytes, 'x');
        value += item + ",";
    }
    return value;
}

}  // namespace

TEST(ConfigWelcome, LargestAcceptedValuesEncodeToTheComputedSizeAndDecode) {
    ConfigResult largest = parseServerConfig(
        "[server]\nmotd = " + std::string(kWelcomeMotdMaxBytes, 'm') + "\n[webrtc]\nice_servers = " +
            listOf(kWelcomeIceServersMax, kWelcomeIceServerMaxBytes) + "\n",
        {});
    ASSERT_TRUE(largest.ok()) << largest.error;
    // The version is not a setting, so it is tried at its real length and at the 32-byte maximum.
    for (const std::string& version : {std::string(kVersionText), std::string(kWelcomeVersionMaxBytes, 'v')}) {
        std::vector<std::uint8_t> bytes = srv::encode(srv::Message(welcomeOf(*largest.config, version)));
        // Compares the size formula with what the codec really writes, so a field added to the
        // message but not to the formula is caught here.
        EXPECT_EQ(bytes.size(), welcomeEncodedSize(version.size(), largest.config->iceServers,
                                                   largest.config->motd.size()));
        EXPECT_LE(bytes.size(), kClientMaxFrameBytes);
        EXPECT_TRUE(srv::decode(bytes).has_value());
    }
}

TEST(ConfigWelcome, OneStepBeyondEachBoundIsRefusedByBothSides) {
    ServerConfig config = *parseServerConfig("", {}).config;
    // Each value breaks one bound only: 17 servers of a modest 20 bytes, one server of 257 bytes,
    // or a motd of 513 bytes.
    const std::string tooManyServers = listOf(kWelcomeIceServersMax + 1, 20);
    const std::string tooLongServer = listOf(1, kWelcomeIceServerMaxBytes + 1);
    const std::string tooLongMotd(kWelcomeMotdMaxBytes + 1, 'm');

    EXPECT_FALSE(parseServerConfig("[webrtc]\nice_servers = " + tooManyServers + "\n", {}).ok());
    EXPECT_FALSE(parseServerConfig("[webrtc]\nice_servers = " + tooLongServer + "\n", {}).ok());
    EXPECT_FALSE(parseServerConfig("[server]\nmotd = " + tooLongMotd + "\n", {}).ok());

    // The same values, put into a Welcome by hand, are what a client would refuse.
    ServerConfig many = config;
    // splitList only cuts and trims, so it lets the oversized list past the checks that the parser
    // applies.
    many.iceServers = splitList(tooManyServers);
    ServerConfig longServer = config;
    longServer.iceServers = splitList(tooLongServer);
    ServerConfig longMotd = config;
    longMotd.motd = tooLongMotd;
    // Each record starts from valid defaults, so a refusal by decode comes from the one value
    // changed.
    for (const ServerConfig* c : {&many, &longServer, &longMotd}) {
        EXPECT_FALSE(srv::decode(srv::encode(srv::Message(welcomeOf(*c, kVersionText)))).has_value());
    }
}

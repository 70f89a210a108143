// Token keys and the server link as the settings give them.
#include "client/base/server_link_settings.hpp"

#include <gtest/gtest.h>

namespace pelmora::client {
namespace {

// Checks the conversions between settings text and the server link: tokens to and from
// hexadecimal, the ICE server list, and the host, port and TLS fields. The token tests pair round
// trips with refused texts, because a bad token has to come out as zeros and not half decoded. The
// link tests cover both parsed settings and a record changed in memory.
TEST(TokenKeys, HexRoundTripInLowerCase) {
    std::vector<std::uint8_t> bytes(32);
    // The first three values are 5, 42 and 79, hence the "052a4f" expected below. From i = 7 on
    // the sum passes 255 and the cast keeps the low eight bits: 264 becomes 8.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
    const std::string hex = bytesToHex(bytes);
    EXPECT_EQ(hex.size(), 64u);
    EXPECT_EQ(hex.substr(0, 6), "052a4f");
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(hexToBytes(hex, 32), bytes);
    EXPECT_EQ(bytesToHex(std::vector<std::uint8_t>(16, 0)), std::string(32, '0'));  // zero seat token: 32 digits
    EXPECT_EQ(bytesToHex({}), "");
}

TEST(TokenKeys, AnythingButExactHexDigitsGivesZeroBytes) {
    const std::vector<std::uint8_t> zeros(4, 0);
    const std::vector<std::uint8_t> expected{0xde, 0xad, 0xbe, 0xef};
    EXPECT_EQ(hexToBytes("deadbeef", 4), expected);
    EXPECT_EQ(hexToBytes("DEADBEEF", 4), expected);  // upper-case digits are read too
    EXPECT_EQ(hexToBytes("DeAdBeEf", 4), expected);
    // Apart from the wrong-length entries, each text has exactly eight characters, so it is the
    // digit check that refuses it. The "\xff" literal stands apart because the escape would
    // otherwise take in the hexadecimal letters that follow.
    const std::string_view refused[] = {
        "deadbee",     // too short
        "deadbeef0",   // too long
        "",            // empty
        "deadbeeg",    // a letter beyond f
        "dead beef",   // wrong length with a blank
        "deadbee ",    // a blank
        "dead:eef",    // ':' sits just after '9'
        "dead`eef",    // '`' sits just before 'a'
        "dead@eef",    // '@' sits just before 'A'
        "-eadbeef",
        "\xff" "eadbeef",
    };
    for (std::string_view text : refused) EXPECT_EQ(hexToBytes(text, 4), zeros) << text;
}

TEST(TokenKeys, StoredTokensOfTheWrongLengthResumeNothing) {
    Settings settings;
    net::srv::Token token{};
    // The bytes run from 200 down to 169, all different and none zero, so a lost or swapped byte
    // shows.
    for (std::size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(200 - i);
    settings.account_token = bytesToHex(token);
    EXPECT_EQ(accountTokenFromSettings(settings), token);
    // 'a' is a valid digit, so only the length can cause the refusal; 63 and 65 lie on either side
    // of the right 64.
    for (std::size_t length : {63u, 65u, 0u}) {
        settings.account_token = std::string(length, 'a');
        EXPECT_EQ(accountTokenFromSettings(settings), net::srv::Token{}) << length;
    }
    SeatToken seat{};
    seat[0] = 0xAB;
    // Values at both ends show that the whole 16-byte array is copied.
    seat[15] = 0x01;
    EXPECT_EQ(seatTokenFromHex(bytesToHex(seat)), seat);
    EXPECT_EQ(seatTokenFromHex("ab"), SeatToken{});
}

TEST(ServerLink, IceServersSplitAtCommasAndTrimSpacesOnly) {
    const struct {
        std::string_view text;
        std::vector<std::string> servers;
    } cases[] = {
        {"  stun:stun.example.org:3478 ,, turn:user:pw@turn.example.org:3478?transport=tcp ",
         {"stun:stun.example.org:3478", "turn:user:pw@turn.example.org:3478?transport=tcp"}},
        {"", {}},
        {",", {}},
        {"   ", {}},
        {"stun:a,", {"stun:a"}},
        {",stun:a", {"stun:a"}},
        {"\tstun:a\t", {"\tstun:a\t"}},  // only the space character is stripped
        {"a b, c", {"a b", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitIceServers(c.text), c.servers) << c.text;
}

TEST(ServerLink, SettingsFillTheServerLink) {
    Settings settings = Settings::parse(
        "server_host = play.example.org\nserver_port = 4443\nserver_tls = 0\nserver_ca_file = /etc/ca.pem\n"
        "ice_servers = stun:a, stun:b\n");
    const ServerSettings server = serverSettingsFrom(settings);
    EXPECT_EQ(server.host, "play.example.org");
    EXPECT_EQ(server.port, 4443);
    EXPECT_FALSE(server.tls);
    EXPECT_EQ(server.caFile, "/etc/ca.pem");
    EXPECT_EQ(server.iceServers, (std::vector<std::string>{"stun:a", "stun:b"}));

    const ServerSettings defaults = serverSettingsFrom(Settings{});
    EXPECT_EQ(defaults.host, std::string(defaultServerHost()));
    EXPECT_EQ(defaults.port, 4242);
    EXPECT_TRUE(defaults.tls);
    EXPECT_TRUE(defaults.iceServers.empty());

    // A port changed in memory out of range does not wrap into another port.
    settings.server_port = 70000;
    // A plain cast to 16 bits would give 70000 - 65536 = 4464. The assignment is skipped instead,
    // so the port that ServerSettings starts with remains.
    EXPECT_EQ(serverSettingsFrom(settings).port, 4242);
}

}  // namespace
}  // namespace pelmora::client

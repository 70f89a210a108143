// ICE server URLs, and the SDP and candidate translation of the webrtcbin backend.
#include "net/rtc_backend.hpp"
#include "net/rtc_listener.hpp"
#include "net/rtc_webrtcbin.hpp"

#include <gtest/gtest.h>

namespace rtc = pelmora::net::rtc;
namespace sdp = pelmora::net::rtc::sdp;
using Server = rtc::IceServer;

// Without a port, stun and turn come out at 3478 and turns at 5349. A turns URL stays Tls even
// with transport=tcp. The password is percent-decoded (s%40cret gives s@cret), and the brackets of
// an IPv6 host are dropped; hostPart puts them back when it finds a colon in the host.
TEST(IceServerUrl, ParsesStunAndTurnForms) {
    struct Case {
        const char* url;
        Server expected;
    };
    const Case cases[] = {
        {"stun:stun.example.org", {Server::Kind::Stun, "stun.example.org", 3478, "", "", Server::Transport::Udp}},
        {"stun:127.0.0.1:19302", {Server::Kind::Stun, "127.0.0.1", 19302, "", "", Server::Transport::Udp}},
        {"stun://[::1]:3479", {Server::Kind::Stun, "::1", 3479, "", "", Server::Transport::Udp}},
        {"turn:ana:s%40cret@relay.example.org", {Server::Kind::Turn, "relay.example.org", 3478, "ana", "s@cret",
                                                 Server::Transport::Udp}},
        {"turn:u:p@10.0.0.1:80?transport=tcp", {Server::Kind::Turn, "10.0.0.1", 80, "u", "p", Server::Transport::Tcp}},
        {"turn:u:p@10.0.0.1?transport=udp", {Server::Kind::Turn, "10.0.0.1", 3478, "u", "p", Server::Transport::Udp}},
        {"turns:u:p@relay.example.org", {Server::Kind::Turn, "relay.example.org", 5349, "u", "p", Server::Transport::Tls}},
        {"turns:u:p@relay.example.org:443?transport=tcp",
         {Server::Kind::Turn, "relay.example.org", 443, "u", "p", Server::Transport::Tls}},
    };
    for (const auto& c : cases) {
        Server parsed;
        ASSERT_NO_THROW(parsed = rtc::parseIceServer(c.url)) << c.url;
        EXPECT_EQ(parsed, c.expected) << c.url;
    }
}

// Ports 0 and 65536 lie just outside the valid range, TURN needs both a user and a password, and
// "%4" is an escape cut short. A single URL throws, while the list form logs the bad entry and
// keeps the rest in order.
TEST(IceServerUrl, RefusesBrokenUrlsAndTheListSkipsThem) {
    for (const char* url : {"", "stun:", "http://x", "stun:host:0", "stun:host:65536", "stun:host:", "stun:host:12a",
                            "stun:ho st", "stun:host?transport=tcp", "turn:host", "turn:user@host",
                            "turn:u:p@host?transport=sctp", "turns:u:p@host?transport=udp", "stun:[::1", "stun:[::1]x",
                            "turn:u:p%4@host", "stun:a:b:c"}) {
        EXPECT_THROW(rtc::parseIceServer(url), std::invalid_argument) << url;
    }
    std::vector<std::string> logLines;
    rtc::setLogSink([&](const std::string& line) { logLines.push_back(line); });
    const auto servers = rtc::parseIceServers({"stun:a", "turn:nobody", "stun:b:5"});
    // The sink refers to logLines on this stack frame, so it is removed before the ASSERT lines,
    // which may leave the test early.
    rtc::setLogSink(nullptr);
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[1].host, "b");
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("turn:nobody"), std::string::npos);
}

namespace {

// The application section comes last and has no size line, so text appended to this offer lands
// inside that section, not at session level.
const std::string kOffer =
    "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=group:BUNDLE data\r\n"
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 0.0.0.0\r\na=mid:data\r\na=sctp-port:5000\r\n";

}  // namespace

TEST(SdpTranslation, AdvertisesSizeAndSplitOnceAndReadsThemBack) {
    const std::string local = sdp::withSplitAttribute(sdp::withMaxMessageSize(kOffer, 0x40400));
    EXPECT_NE(local.find("a=sctp-port:5000\r\na=max-message-size:263168\r\n"), std::string::npos);
    EXPECT_NE(local.find("t=0 0\r\na=group:BUNDLE data\r\na=pelmora-split\r\nm=application"), std::string::npos);
    // An existing size line wins: the 5 is never written, and text that already has the split
    // attribute is returned as it is.
    EXPECT_EQ(sdp::withSplitAttribute(sdp::withMaxMessageSize(local, 5)), local);  // nothing twice
    EXPECT_TRUE(sdp::offersSplit(local));
    EXPECT_EQ(sdp::maxMessageSize(local), 0x40400u);
    // With the split attribute present, sendLimit returns kSplitMessageLimit without reading the
    // size line, so this pins that constant at 263168 bytes.
    EXPECT_EQ(sdp::sendLimit(local), 0x40400u);

    // LF-only text comes out with CRLF line ends; a peer without the attribute gets whole messages only.
    std::string bare = kOffer;
    for (std::size_t at; (at = bare.find("\r\n")) != std::string::npos;) bare.replace(at, 2, "\n");
    EXPECT_EQ(sdp::withMaxMessageSize(bare, 10), sdp::withMaxMessageSize(kOffer, 10));
    EXPECT_FALSE(sdp::offersSplit(kOffer));
    EXPECT_EQ(sdp::maxMessageSize(kOffer), 65536u);
    EXPECT_EQ(sdp::sendLimit(kOffer), rtc::kWholeMessageLimit);
    // A large advertised size is cut to kWholeMessageLimit; a smaller one, such as 16384 below, is
    // kept.
    EXPECT_EQ(sdp::sendLimit(sdp::withMaxMessageSize(kOffer, 262144)), rtc::kWholeMessageLimit);
    EXPECT_EQ(sdp::sendLimit(sdp::withMaxMessageSize(kOffer, 16384)), 16384u);
    EXPECT_EQ(sdp::sendLimit(sdp::withMaxMessageSize(kOffer, 0)), rtc::kWholeMessageLimit);  // 0: no limit
    // The attribute counts only at session level.
    EXPECT_FALSE(sdp::offersSplit(kOffer + "a=pelmora-split\r\n"));
    // A value with a non-digit falls back to 65536 instead of 0, which sendLimit would take as no
    // limit.
    EXPECT_EQ(sdp::maxMessageSize(kOffer + "a=max-message-size:x1\r\n"), 65536u);
}

TEST(SdpTranslation, CandidatesTravelAsAttributeLinesWithTheirMid) {
    const auto mids = sdp::mediaIds(kOffer);
    ASSERT_EQ(mids, std::vector<std::string>{"data"});
    // A section without a=mid goes by its index, here "0"; the second starts as "1" until its
    // a=mid line replaces that with "a".
    EXPECT_EQ(sdp::mediaIds("v=0\r\nm=application 9 x\r\nm=audio 9 x\r\na=mid:a\r\n"),
              (std::vector<std::string>{"0", "a"}));

    const auto local = sdp::toAttribute(0, "candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host", mids);
    EXPECT_EQ(local.line, "a=candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host");
    EXPECT_EQ(local.mid, "data");
    // onIceCandidate drops a candidate whose line is empty, so this result never reaches the
    // callback.
    EXPECT_TRUE(sdp::toAttribute(0, "", mids).line.empty());  // end of candidates: nothing to send

    struct Case {
        rtc::Candidate remote;
        bool accepted;
        std::string text;
    };
    // The "a=" prefix is optional and trailing line ends are stripped. Empty text is accepted
    // before the mid is looked up, so "a=" passes although "0" is not in mids. A line break in the
    // middle is refused, as it would carry a second attribute along.
    const Case cases[] = {
        {{"a=candidate:1 1 udp 1 127.0.0.1 9 typ host", "data"}, true, "candidate:1 1 udp 1 127.0.0.1 9 typ host"},
        {{"candidate:1 1 udp 1 127.0.0.1 9 typ host", "data"}, true, "candidate:1 1 udp 1 127.0.0.1 9 typ host"},
        {{"a=candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n", "data"}, true, "candidate:1 1 udp 1 127.0.0.1 9 typ host"},
        {{"", "data"}, true, ""},
        {{"a=", "0"}, true, ""},
        {{"candidate:1 1 udp 1 127.0.0.1 9 typ host", "other"}, false, ""},
        {{"a=fingerprint:sha-256 00", "data"}, false, ""},
        {{"candidate:1\r\na=inject", "data"}, false, ""},
    };
    for (const auto& c : cases) {
        // fromAttribute writes mline only when a mid matches, so 99 shows whether it did. Empty
        // text leaves it at 99, hence the check for non-empty text below.
        unsigned mline = 99;
        std::string text;
        EXPECT_EQ(sdp::fromAttribute(c.remote, mids, mline, text), c.accepted) << c.remote.line;
        // After a refusal text may still hold the stripped line, so it is compared only for
        // accepted candidates.
        if (c.accepted) {
            EXPECT_EQ(text, c.text) << c.remote.line;
            if (!text.empty()) {
                EXPECT_EQ(mline, 0u);
            }
        }
    }
}

TEST(SessionKey, WritesTheSessionUnsigned) {
    EXPECT_EQ(pelmora::net::rtcSessionKey("17", 305), "17#305");
    // This value has the top bit of 32 set; printed as a signed number it would read -2147483648.
    EXPECT_EQ(pelmora::net::rtcSessionKey("17", 0x80000000u), "17#2147483648");
    EXPECT_EQ(pelmora::net::rtcSessionKey("", 0), "#0");
}

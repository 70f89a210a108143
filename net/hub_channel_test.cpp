// The signalling relay over a scripted server: peer ids, the two sides, and channels side by side that
// must not take each other's signals.
#include "net/hub_channel.hpp"

#include "net/fake_server_fixture.hpp"

#include <gtest/gtest.h>

namespace pelmora::net::testing {
namespace {

// Drives channels made by makeHubChannel against a scripted server and checks both what leaves
// them and what reaches them. A test either sends through a channel and reads the outgoing
// messages with sentOf, or plays the server with relay and empties a channel with drain. The
// channels of a test share the Hub of the fixture's client, so each test is about which of them a
// signal finds. That is decided by the peer, the side flag and the session number, which is why
// the sessions differ from attempt to attempt.
Signal offer(std::uint32_t session) { return Signal{SignalKind::Description, "v=0 offer", "offer", session}; }
Signal candidate(std::uint32_t session, std::string line = "candidate:1") {
    return Signal{SignalKind::Candidate, std::move(line), "0", session};
}

// A relayed Signal as the server sends it: peer is the sender.
msg::Signal relayed(std::uint32_t sender, bool fromListener, const Signal& signal) {
    return msg::Signal{sender, fromListener, signal.session, std::uint8_t(signal.kind), signal.text, signal.typeOrMid};
}

using Received = std::optional<std::pair<std::string, Signal>>;

// Calls update() once before the loop, then takes signals until receive() has none left. What it
// returns is gone from the channel, so a second drain shows just what arrived in between.
std::vector<std::pair<std::string, Signal>> drain(SignalingChannel& channel) {
    std::vector<std::pair<std::string, Signal>> out;
    channel.update();
    while (Received next = channel.receive()) out.push_back(std::move(*next));
    return out;
}

class HubChannelTest : public ScriptedClient {
protected:
    void SetUp() override {
        ScriptedClient::SetUp();
        online();
    }
    // Steps the client after the send, so the signal is already sorted to its channel when the
    // test drains.
    void relay(const msg::Signal& body) {
        server.send(body);
        step();
    }
};

TEST_F(HubChannelTest, PeerIdsAreUnsignedDecimalNumbers) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> peer;
    };
    // The whole text must be digits with a value that fits 32 bits: 4294967295 is the largest, one
    // more is refused. Length alone does not decide, since leading zeros are allowed: the long
    // text ending in 7 gives 7, while the equally long row of nines is too large.
    const Case cases[] = {{"42", 42u},         {"0042", 42u},        {"4294967295", 4294967295u},
                          {"0", 0u},           {"00000000000000000007", 7u},
                          {"", std::nullopt},  {"-1", std::nullopt}, {"4294967296", std::nullopt},
                          {"42 ", std::nullopt}, {" 42", std::nullopt}, {"+42", std::nullopt},
                          {"4a", std::nullopt}, {"99999999999999999999", std::nullopt}};
    auto channel = makeHubChannel(*client);
    for (const Case& c : cases) {
        SCOPED_TRACE("peer id '" + c.text + "'");
        channel->send(c.text, candidate(3));
        // Several valid ids in a row each expect exactly one signal, so this relies on sentOf
        // returning only what was sent since its last call.
        const auto signals = sentOf<msg::Signal>();
        if (c.peer) {
            ASSERT_EQ(signals.size(), 1u);
            EXPECT_EQ(signals[0].peer, *c.peer);
        } else {
            EXPECT_TRUE(signals.empty());
        }
    }
}

TEST_F(HubChannelTest, SidesStampTheirSignalsAndReadTheOtherSide) {
    auto listening = makeHubChannel(*client);
    // The flag makes this the connecting side; the overload that takes the client makes a
    // listening one. Both sit on one Hub and so report the same local id.
    auto connecting = makeHubChannel(client->hub, true);
    EXPECT_EQ(listening->localId(), "77");
    EXPECT_EQ(connecting->localId(), "77");

    connecting->send("5", offer(900));
    // The listener has seen no offer for session 901. Sending in it is enough to make the attempt
    // its own, and the candidate relayed from peer 6 below depends on that.
    listening->send("6", Signal{SignalKind::Description, "v=0 answer", "answer", 901});
    const auto out = sentOf<msg::Signal>();
    ASSERT_EQ(out.size(), 2u);
    // The second field is the sender's side, false from a connection and true from a listener. The
    // first is the receiver on the way out, whereas in a relayed signal it is the sender.
    EXPECT_EQ(out[0], (msg::Signal{5, false, 900, 0, "v=0 offer", "offer"}));
    EXPECT_EQ(out[1], (msg::Signal{6, true, 901, 0, "v=0 answer", "answer"}));

    // The host 5 answers the offer (from a listener: 1), the joiner 6 goes on (from a connection: 0).
    relay(relayed(5, true, Signal{SignalKind::Description, "v=0 answer", "answer", 900}));
    relay(relayed(6, false, candidate(901, "candidate:joiner")));
    relay(relayed(5, true, candidate(900, "candidate:host")));
    // Signals for the two sides arrived interleaved; each channel must get its own, in the order
    // they came.
    const auto toConnecting = drain(*connecting);
    ASSERT_EQ(toConnecting.size(), 2u);
    EXPECT_EQ(toConnecting[0].first, "5");
    EXPECT_EQ(toConnecting[0].second, (Signal{SignalKind::Description, "v=0 answer", "answer", 900}));
    EXPECT_EQ(toConnecting[1].second, candidate(900, "candidate:host"));
    const auto toListening = drain(*listening);
    ASSERT_EQ(toListening.size(), 1u);
    EXPECT_EQ(toListening[0].first, "6");
    EXPECT_EQ(toListening[0].second, candidate(901, "candidate:joiner"));

    // The same attempt from the wrong side reaches neither: nobody took part in it from that side.
    relay(relayed(5, false, candidate(900)));
    relay(relayed(6, true, candidate(901)));
    EXPECT_TRUE(drain(*connecting).empty());
    EXPECT_TRUE(drain(*listening).empty());
}

TEST_F(HubChannelTest, ConnectionsSideBySideGetTheirOwnAnswers) {
    auto first = makeHubChannel(client->hub, true);
    auto second = makeHubChannel(client->hub, true);
    // Both offers go to peer 5 from the same side, so the session number is all that separates the
    // answers. They are relayed in reverse order, and session 3, which neither channel used, must
    // reach nobody.
    first->send("5", offer(1));
    second->send("5", offer(2));
    step();
    relay(relayed(5, true, candidate(2, "for second")));
    relay(relayed(5, true, candidate(1, "for first")));
    relay(relayed(5, true, candidate(3, "for nobody")));
    const auto toFirst = drain(*first);
    const auto toSecond = drain(*second);
    ASSERT_EQ(toFirst.size(), 1u);
    EXPECT_EQ(toFirst[0].second.text, "for first");
    ASSERT_EQ(toSecond.size(), 1u);
    EXPECT_EQ(toSecond[0].second.text, "for second");
}

TEST_F(HubChannelTest, NewOffersGoToTheNewestListenerAndAttemptsStayWithTheirs) {
    // While this is the one listener, the offer of session 70 binds that attempt to it. The later
    // candidate of session 70 still comes here although a newer listener exists by then, while
    // session 71 starts at the newer one. Session 72 had no offer, so its candidate is dropped.
    auto older = makeHubChannel(*client);
    relay(relayed(9, false, offer(70)));
    auto newer = makeHubChannel(*client);
    relay(relayed(9, false, candidate(70, "older attempt")));
    relay(relayed(8, false, offer(71)));
    relay(relayed(8, false, candidate(71, "newer attempt")));
    relay(relayed(7, false, candidate(72, "no offer seen")));

    const auto toOlder = drain(*older);
    ASSERT_EQ(toOlder.size(), 2u);
    EXPECT_EQ(toOlder[0].second, offer(70));
    EXPECT_EQ(toOlder[1].second.text, "older attempt");
    const auto toNewer = drain(*newer);
    ASSERT_EQ(toNewer.size(), 2u);
    EXPECT_EQ(toNewer[0].first, "8");
    EXPECT_EQ(toNewer[0].second, offer(71));
    EXPECT_EQ(toNewer[1].second.text, "newer attempt");

    // The older listener goes (a reconnection made a new one): its attempts are not handed over,
    // but the same peer's new attempt finds the newer listener.
    older.reset();
    relay(relayed(9, false, candidate(70, "orphan")));
    relay(relayed(9, false, offer(73)));
    const auto after = drain(*newer);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].second, offer(73));
}

TEST_F(HubChannelTest, InboxesAreBoundedAndEmptiedByADropOrTheChannelsEnd) {
    auto channel = makeHubChannel(client->hub, true);
    channel->send("5", offer(1));
    step();
    // Sent without a step in between, so all 1030 meet the inbox before anything is drained. It
    // keeps 1024, so 1030 - 1024 = 6 are dropped from the front, numbers 0 to 5, and the first one
    // left reads "6".
    for (int i = 0; i < 1030; ++i) server.end().send(srv::encode(relayed(5, true, candidate(1, std::to_string(i)))));
    server.end().update();
    step();
    auto received = drain(*channel);
    ASSERT_EQ(received.size(), 1024u);
    EXPECT_EQ(received.front().second.text, "6") << "the oldest went";
    EXPECT_EQ(client->hub->droppedCount(ServerClient::Hub::kInbox), 6u);

    // Left undrained on purpose: the lost connection must clear a signal that had already reached
    // the inbox.
    relay(relayed(5, true, candidate(1, "before the drop")));
    server.hangUp();
    step();
    EXPECT_TRUE(drain(*channel).empty());

    step(1);
    welcome();
    signIn();
    auto other = makeHubChannel(client->hub, true);
    other->send("5", offer(2));
    step();
    relay(relayed(5, true, candidate(2)));
    // The Hub outlives the reconnection and goes on numbering, so the channel opened before the
    // drop still counts as the first.
    const auto id = ServerClient::Hub::ChannelId(2);  // the second channel opened on this Hub
    EXPECT_EQ(client->hub->inboxSize(id), 1u);
    other.reset();
    EXPECT_EQ(client->hub->inboxSize(id), 0u);
}

TEST_F(HubChannelTest, ChannelKeepsTheHubAfterTheClientIsGone) {
    auto channel = makeHubChannel(*client);
    // A weak pointer watches the Hub without owning it. Once the client is gone the channel is
    // what keeps it alive, and releasing the channel must free it.
    std::weak_ptr<ServerClient::Hub> hub = client->hub;
    client.reset();
    EXPECT_FALSE(hub.expired());
    // With no client left there is nothing to check about delivery; the call just has to return.
    channel->send("5", candidate(1));
    EXPECT_FALSE(channel->receive().has_value());
    EXPECT_EQ(channel->localId(), "77");
    channel.reset();
    EXPECT_TRUE(hub.expired());
}

}  // namespace
}  // namespace pelmora::net::testing

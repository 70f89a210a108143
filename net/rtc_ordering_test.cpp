// The peer, the outgoing connection and the listener on the scripted backend: what they ask of the
// library and in which order, what they make of its callbacks, their limits and time-outs.
#include "net/clock.hpp"
#include "net/rtc_connection.hpp"
#include "net/rtc_fake.hpp"
#include "net/rtc_listener.hpp"
#include "net/rtc_peer.hpp"

#include <gtest/gtest.h>

namespace pn = pelmora::net;
namespace rtc = pelmora::net::rtc;
namespace fake = pelmora::net::rtc::fake;
using Bytes = std::vector<std::uint8_t>;
using State = pn::Peer::State;

namespace {

// Checks the Peer, the outgoing connection and the listener against the scripted backend. Each
// test gets a fresh backend, log list and in-memory signalling network. Signals pass between named
// endpoints, the test drives the library callbacks through the fake objects, and the assertions
// look at the calls those objects recorded. Time-outs are crossed by advancing a TestClock.
// Objects in backend->made are indexed by creation order, so the order in which a test makes its
// Peers matters.
class FakeBackendTest : public ::testing::Test {
protected:
    // The backend is shared by the whole library layer, so it must be in place before a test makes
    // its first Peer.
    void SetUp() override {
        rtc::setBackend(backend);
        rtc::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    // The sink captures this fixture; left installed, it could be called on a destroyed object.
    void TearDown() override {
        rtc::setBackend(nullptr);
        rtc::setLogSink(nullptr);
    }
    bool logged(const std::string& part) const {
        for (const auto& line : logLines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::shared_ptr<fake::Backend> backend = std::make_shared<fake::Backend>();
    std::vector<std::string> logLines;
    std::shared_ptr<pn::InMemorySignalingNetwork> network = std::make_shared<pn::InMemorySignalingNetwork>();
};

// Takes the signals off the channel, so a later drain sees just what arrived since.
std::vector<std::pair<std::string, pn::Signal>> drain(pn::SignalingChannel& channel) {
    std::vector<std::pair<std::string, pn::Signal>> out;
    while (auto received = channel.receive()) out.push_back(*received);
    return out;
}

pn::Signal description(std::string sdp, std::string type, std::uint32_t session) {
    return {pn::SignalKind::Description, std::move(sdp), std::move(type), session};
}
pn::Signal candidate(std::string line, std::uint32_t session, std::string mid = "0") {
    return {pn::SignalKind::Candidate, std::move(line), std::move(mid), session};
}

// ---------------------------------------------------------------------------------------------- Peer

using PeerTest = FakeBackendTest;

TEST_F(PeerTest, OpensThroughItsChannelAndClosedIsFinal) {
    auto peer = pn::makePeer("17", 5);
    peer->setup({});
    auto& connection = *backend->made.at(0);
    EXPECT_EQ(peer->current(), State::Connecting);

    // open() before attach finds no callback to run, so attach itself has to ask whether the
    // channel is open.
    auto already = std::make_shared<fake::Channel>();
    already->open();
    peer->attach(already);
    EXPECT_EQ(peer->current(), State::Open);  // open before attach, no open callback needed

    // Disconnected may recover and leaves the Peer open; Failed ends it.
    connection.emitState(rtc::PeerConnectionState::Disconnected);
    EXPECT_EQ(peer->current(), State::Open);
    connection.emitState(rtc::PeerConnectionState::Failed);
    EXPECT_EQ(peer->current(), State::Closed);
    already->open();  // a late open notification
    EXPECT_EQ(peer->current(), State::Closed);
    peer->markOpen();
    EXPECT_EQ(peer->current(), State::Closed);

    auto second = pn::makePeer("17", 6);
    second->setup({});
    auto channel = std::make_shared<fake::Channel>();
    second->attach(channel);
    channel->open();
    EXPECT_EQ(second->current(), State::Open);
    second->close();
    EXPECT_TRUE(channel->closed);
    // One reset shows that close took its callbacks off the channel; the open below then reaches
    // nobody.
    EXPECT_EQ(channel->resets, 1);
    EXPECT_TRUE(backend->made.at(1)->closed);
    EXPECT_EQ(backend->made.at(1)->resets, 1);
    channel->open();  // callbacks are gone
    EXPECT_EQ(second->current(), State::Closed);
}

TEST_F(PeerTest, QueuesBinaryMessagesUpToTheLimitAndKeepsThemAfterTheClose) {
    auto peer = pn::makePeer("9", 1);
    peer->setup({});
    auto channel = std::make_shared<fake::Channel>();
    channel->deliver(Bytes{1, 2});  // before attach: kept by the channel for the first message callback
    peer->attach(channel);
    channel->open();
    channel->deliver(Bytes{});
    // Text is dropped without closing the Peer, and the empty binary message before it counts as a
    // message.
    channel->deliver(std::string("text is not a protocol message"));
    // 0x40000 bytes, 262144, is the largest message taken; one byte more closes the Peer instead
    // of being skipped.
    channel->deliver(Bytes(0x40000, 7));
    ASSERT_EQ(peer->current(), State::Open);
    channel->deliver(Bytes(0x40001, 8));
    EXPECT_EQ(peer->current(), State::Closed);
    std::lock_guard lock(peer->mutex);
    // Five messages were delivered; the text and the oversized one are missing, and the close has
    // not emptied the inbox.
    ASSERT_EQ(peer->inbox.size(), 3u);
    EXPECT_EQ(peer->inbox[0], (Bytes{1, 2}));
    EXPECT_TRUE(peer->inbox[1].empty());
    EXPECT_EQ(peer->inbox[2].size(), 0x40000u);
}

TEST_F(PeerTest, FlushesLocalSignalsOnceInOrderWithTheSession) {
    auto peer = pn::makePeer("host", 0x80000001u);
    peer->setup({});
    auto& connection = *backend->made.at(0);
    connection.emitDescription({"v=0\r\n", "offer"});
    connection.emitCandidate({"a=candidate:1 1 UDP 1 127.0.0.1 5000 typ host", "0"});
    connection.emitCandidate({"a=candidate:2 1 UDP 1 127.0.0.1 5001 typ host", "0"});
    auto sender = pn::makeInMemorySignalingEndpoint(*network, "me");
    auto host = pn::makeInMemorySignalingEndpoint(*network, "host");
    peer->flushSignals(*sender);
    // The second flush finds nothing left; a resend would make the count below six.
    peer->flushSignals(*sender);
    const auto got = drain(*host);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].second, description("v=0\r\n", "offer", 0x80000001u));
    EXPECT_EQ(got[1].second, candidate("a=candidate:1 1 UDP 1 127.0.0.1 5000 typ host", 0x80000001u));
    EXPECT_EQ(got[2].second.text, "a=candidate:2 1 UDP 1 127.0.0.1 5001 typ host");
    for (const auto& [from, signal] : got) EXPECT_EQ(from, "me");
}

TEST_F(PeerTest, DroppedPeerIsDestroyedWhileTheLibraryKeepsItsCallbacks) {
    auto peer = pn::makePeer("1", 1);
    peer->setup({});
    auto channel = std::make_shared<fake::Channel>();
    peer->attach(channel);
    std::weak_ptr<pn::Peer> weak = peer;
    peer.reset();
    // Expiry proves that the callbacks held by the connection and the channel own no Peer.
    EXPECT_TRUE(weak.expired());
    // The library still calls: nothing happens, nothing crashes.
    backend->made.at(0)->emitDescription({"late", "offer"});
    backend->made.at(0)->emitState(rtc::PeerConnectionState::Failed);
    channel->open();
    channel->deliver(Bytes{1});
}

TEST_F(PeerTest, HoldsCandidatesUntilTheDescriptionAndRefusedSignalsClose) {
    auto peer = pn::makePeer("1", 1);
    peer->setup({});
    auto& connection = *backend->made.at(0);
    // Candidates 0 to 63 are held and 64 to 69 are dropped with a log line, yet each call returns
    // true, since an overflow does not close the Peer.
    for (int i = 0; i < 70; ++i) EXPECT_TRUE(peer->applyRemote(candidate("a=candidate:" + std::to_string(i), 1)));
    EXPECT_TRUE(connection.remoteCandidates.empty());
    EXPECT_TRUE(logged("too many before the description"));
    // The description releases the held candidates in arrival order, and later ones pass straight
    // through.
    EXPECT_TRUE(peer->applyRemote(description("sdp", "answer", 1)));
    ASSERT_EQ(connection.remoteCandidates.size(), pn::kRtcHeldCandidates);
    EXPECT_EQ(connection.remoteCandidates.front().line, "a=candidate:0");
    EXPECT_EQ(connection.remoteCandidates.back().line, "a=candidate:63");
    EXPECT_TRUE(peer->applyRemote(candidate("a=candidate:late", 1, "x")));
    EXPECT_EQ(connection.remoteCandidates.back().mid, "x");

    // "reject" makes the fake throw; applyRemote turns that into false and a closed Peer.
    EXPECT_FALSE(peer->applyRemote(candidate("reject", 1)));
    EXPECT_EQ(peer->current(), State::Closed);
    EXPECT_TRUE(connection.closed);  // a refused signal closes the Peer, not just its state
    EXPECT_EQ(connection.resets, 1);
}

TEST_F(PeerTest, IncomingChannelsOtherThanOneReliablePelmoraChannelAreClosed) {
    struct Case {
        const char* label;
        bool ordered;
        bool reliable;
    };
    // Each case is wrong in exactly one property: label, ordering or reliability.
    for (const Case& refused : {Case{"chat", true, true}, Case{"pelmora", false, true}, Case{"pelmora", true, false}}) {
        auto peer = pn::makePeer("1", 1);
        peer->setup({});
        auto channel = std::make_shared<fake::Channel>(refused.label, refused.ordered, refused.reliable);
        peer->attachIncoming(channel);
        channel->open();
        EXPECT_TRUE(channel->closed) << refused.label;
        // A refused channel is closed, but the Peer goes on waiting for a proper one.
        EXPECT_EQ(peer->current(), State::Connecting) << refused.label;
    }
    auto peer = pn::makePeer("1", 1);
    peer->setup({});
    auto first = std::make_shared<fake::Channel>();
    auto second = std::make_shared<fake::Channel>();
    peer->attachIncoming(first);
    peer->attachIncoming(second);
    EXPECT_FALSE(first->closed);
    EXPECT_TRUE(second->closed);
    second->open();
    EXPECT_EQ(peer->current(), State::Connecting);
    first->open();
    EXPECT_EQ(peer->current(), State::Open);
}

// -------------------------------------------------------------------------------- outgoing connection

class ConnectionTest : public FakeBackendTest {
protected:
    // A connection to "17"; the host's endpoint reads what it sends.
    void open(float timeout = 25.0f, std::vector<std::string> urls = {}) {
        // Creating the connection already produces the fake offer, but the offer leaves with the
        // first update.
        connection = pn::openRtcConnection(pn::makeInMemorySignalingEndpoint(*network, "5"), "17", urls, timeout);
        library = backend->made.at(0);
        channel = library->channels.at(0);
        connection->update();
        const auto sent = drain(*host);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].second.kind, pn::SignalKind::Description);
        EXPECT_EQ(sent[0].second.typeOrMid, "offer");
        // The session is random, so it is read from the offer for the answers to match.
        session = sent[0].second.session;
    }
    void answer(std::uint32_t withSession) {
        host->send("5", description("answer sdp", "answer", withSession));
        connection->update();
    }

    std::shared_ptr<pn::InMemorySignalingEndpoint> host = pn::makeInMemorySignalingEndpoint(*network, "17");
    std::unique_ptr<pn::Connection> connection;
    std::shared_ptr<fake::Connection> library;
    std::shared_ptr<fake::Channel> channel;
    std::uint32_t session = 0;
};

TEST_F(ConnectionTest, QueuesWhileConnectingAndSendsInOrderOnceOpen) {
    open();
    EXPECT_EQ(channel->label(), "pelmora");
    EXPECT_EQ(library->configuration.maxMessageSize, 0x40400u);
    EXPECT_EQ(connection->peerAddress(), "17");
    EXPECT_EQ(connection->state(), pn::ConnectionState::Connecting);
    EXPECT_TRUE(connection->send(Bytes{1}));
    // 0x40000 bytes is the largest message send takes; the next line is one byte over and leaves
    // the count untouched.
    EXPECT_TRUE(connection->send(Bytes(0x40000, 2)));
    EXPECT_FALSE(connection->send(Bytes(0x40001, 3)));
    EXPECT_EQ(connection->pendingOutBytes(), 0x40001u);  // what waits counts
    answer(session);
    ASSERT_EQ(library->remoteDescriptions.size(), 1u);
    channel->open();
    EXPECT_EQ(connection->state(), pn::ConnectionState::Open);
    EXPECT_TRUE(channel->sent.empty());  // the queue leaves on update
    // The channel is open, but two messages still wait, so this one joins them; sending it now
    // would reverse the order.
    EXPECT_TRUE(connection->send(Bytes{4}));  // behind queued ones: waits its turn
    EXPECT_TRUE(channel->sent.empty());
    connection->update();
    ASSERT_EQ(channel->sent.size(), 3u);
    EXPECT_EQ(channel->sent[0], Bytes{1});
    EXPECT_EQ(channel->sent[1].size(), 0x40000u);
    EXPECT_EQ(channel->sent[2], Bytes{4});
    EXPECT_TRUE(connection->send(Bytes{5}));  // nothing waits: straight out
    EXPECT_EQ(channel->sent.size(), 4u);
    // The queue is empty now, so the whole 300 comes from the channel's buffer.
    channel->buffered = 300;
    EXPECT_EQ(connection->pendingOutBytes(), 300u);

    // What the channel cannot carry is refused while open, never lost on the way.
    channel->limit = 65536;
    // One byte over the channel's limit. The refusal is a false result, not a close, since nothing
    // was accepted yet.
    EXPECT_FALSE(connection->send(Bytes(65537)));
    EXPECT_EQ(connection->state(), pn::ConnectionState::Open);

    channel->deliver(Bytes{9});
    channel->deliver(Bytes{10});
    channel->closeRemotely();
    EXPECT_EQ(connection->state(), pn::ConnectionState::Closed);
    EXPECT_FALSE(connection->send(Bytes{6}));
    // Messages received before the remote close stay readable in order; the state alone does not
    // tell that the inbox is empty.
    EXPECT_EQ(connection->receive(), (std::optional<Bytes>{{9}}));
    EXPECT_EQ(connection->receive(), (std::optional<Bytes>{{10}}));
    EXPECT_FALSE(connection->receive());
    EXPECT_EQ(connection->closeReason(), pn::CloseReason::None);
}

TEST_F(ConnectionTest, TimesOutAfterItsDeadlineAndIgnoresOtherSessionsAndSenders) {
    // Made before open, so the deadline is taken from this clock.
    pn::TestClock clock;
    open(25.0f);
    answer(session + 1);  // an older attempt's answer
    auto stranger = pn::makeInMemorySignalingEndpoint(*network, "99");
    // This one has the right session but the wrong sender; the answer above had it the other way
    // round.
    stranger->send("5", description("answer sdp", "answer", session));
    connection->update();
    EXPECT_TRUE(library->remoteDescriptions.empty());
    // The time now equals the deadline, and the comparison is strict; the extra millisecond below
    // passes it.
    clock.advance(25.0);
    connection->update();
    EXPECT_EQ(connection->state(), pn::ConnectionState::Connecting);  // not past it yet
    clock.advance(0.001);
    connection->update();
    // The bare number pins the value behind the enum, on which the cast in state() relies.
    EXPECT_EQ(static_cast<int>(connection->state()), 2);
    EXPECT_EQ(connection->closeReason(), pn::CloseReason::None);
    EXPECT_TRUE(library->closed);
    channel->open();  // too late: closed stays closed
    EXPECT_EQ(connection->state(), pn::ConnectionState::Closed);
}

TEST_F(ConnectionTest, CandidatesBeforeTheAnswerAreAppliedAfterItAndRefusalsClose) {
    open();
    // The update takes this candidate while no description is set; passing it on at once would
    // make the fake throw std::logic_error.
    host->send("5", candidate("a=candidate:early", session));
    connection->update();
    EXPECT_EQ(connection->state(), pn::ConnectionState::Connecting);
    answer(session);
    ASSERT_EQ(library->remoteCandidates.size(), 1u);
    EXPECT_EQ(library->remoteCandidates[0].line, "a=candidate:early");
    host->send("5", candidate("reject", session));
    connection->update();
    EXPECT_EQ(connection->state(), pn::ConnectionState::Closed);
    EXPECT_TRUE(library->closed);
}

TEST_F(ConnectionTest, BoundsWhatWaitsAndClosesOnSendFailures) {
    open();
    const Bytes big(0x40000);
    // 16 times 262144 bytes is 4194304, exactly kRtcPendingLimit, so the last of these still fits.
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(connection->send(big)) << i;
    EXPECT_FALSE(connection->send(Bytes{1}));  // 4 MiB wait already
    EXPECT_EQ(connection->pendingOutBytes(), 16u * 0x40000u);
    answer(session);
    // Lowered after the messages were queued, so the size check in flushPending has to catch them;
    // the first one, 262144 bytes, ends the connection and nothing is sent.
    channel->limit = 65536;  // the other side takes less than was queued for it
    channel->open();
    connection->update();
    EXPECT_EQ(connection->state(), pn::ConnectionState::Closed);
    EXPECT_TRUE(channel->sent.empty());
    EXPECT_TRUE(logged("more than peer 17 takes"));

    // Lets at(0) in open find the new connection.
    backend->made.clear();
    open();
    answer(session);
    channel->open();
    channel->throwOnSend = true;
    EXPECT_TRUE(connection->send(Bytes{1}));  // accepted; the failure closes
    EXPECT_EQ(connection->state(), pn::ConnectionState::Closed);
}

TEST_F(ConnectionTest, BadIceUrlsAreSkippedWithALogLine) {
    open(25.0f, {"stun:127.0.0.1:3478", "gopher://nowhere", "turn:127.0.0.1", "turn:u:p@127.0.0.1:3479?transport=tcp"});
    ASSERT_EQ(library->configuration.iceServers.size(), 2u);
    EXPECT_EQ(library->configuration.iceServers[0].kind, rtc::IceServer::Kind::Stun);
    EXPECT_EQ(library->configuration.iceServers[1].transport, rtc::IceServer::Transport::Tcp);
    EXPECT_TRUE(logged("gopher://nowhere"));
    EXPECT_TRUE(logged("turn:127.0.0.1"));

    backend->failCreate = true;
    // The outgoing form lets the failure reach its caller; the listener catches the same failure
    // and logs it.
    EXPECT_THROW(pn::openRtcConnection(pn::makeInMemorySignalingEndpoint(*network, "5"), "17", {}, 25.0f),
                 std::runtime_error);
}

// ---------------------------------------------------------------------------------------------- listener

class ListenerTest : public FakeBackendTest {
protected:
    std::shared_ptr<pn::InMemorySignalingEndpoint> hostChannel = pn::makeInMemorySignalingEndpoint(*network, "1");
    // Built after hostChannel, which it needs; members are made in the order they are declared.
    std::unique_ptr<pn::RtcListener> listener = std::make_unique<pn::RtcListener>(hostChannel, std::vector<std::string>{});
    std::shared_ptr<pn::InMemorySignalingEndpoint> alice = pn::makeInMemorySignalingEndpoint(*network, "17");
    std::shared_ptr<pn::InMemorySignalingEndpoint> bob = pn::makeInMemorySignalingEndpoint(*network, "18");

    // Opens the data channel of the n-th peer connection made, as the other side would.
    std::shared_ptr<fake::Channel> openChannel(std::size_t n) {
        auto channel = std::make_shared<fake::Channel>();
        // announce runs the listener's callback, which attaches the channel; the default label,
        // order and reliability are what a Peer accepts.
        backend->made.at(n)->announce(channel);
        channel->open();
        return channel;
    }
};

TEST_F(ListenerTest, AnOfferMakesOnePeerAnsweredInTheSameUpdate) {
    alice->send("1", candidate("a=candidate:before", 305));  // before any offer: dropped for good
    // The type is compared exactly, so "Offer" makes no Peer, and neither does an answer without
    // one.
    alice->send("1", description("sdp", "Offer", 305));
    alice->send("1", description("sdp", "answer", 305));
    alice->send("1", description("offer sdp", "offer", 305));
    listener->update();
    ASSERT_EQ(backend->made.size(), 1u);
    EXPECT_EQ(backend->made[0]->configuration.maxMessageSize, 0x40400u);
    EXPECT_EQ(backend->made[0]->remoteDescriptions.size(), 1u);
    EXPECT_TRUE(backend->made[0]->remoteCandidates.empty());
    // The fake answers inside setRemoteDescription, and update flushes after routing, so one
    // update is enough.
    const auto answers = drain(*alice);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, "1");
    EXPECT_EQ(answers[0].second, description("answer to offer sdp", "answer", 305));

    alice->send("1", description("offer sdp", "offer", 305));  // the same offer again: same Peer
    alice->send("1", description("offer sdp", "offer", 306));  // another attempt: a second Peer
    listener->update();
    ASSERT_EQ(backend->made.size(), 2u);
    // The repeated offer reached the existing Peer as a second description; the offer with session
    // 306 has its own key, "17#306".
    EXPECT_EQ(backend->made[0]->remoteDescriptions.size(), 2u);
    EXPECT_EQ(listener->pendingCount(), 2u);
    // No data channel has opened, so accept gives null and leaves both Peers waiting.
    EXPECT_EQ(listener->accept(), nullptr);
    EXPECT_EQ(listener->pendingCount(), 2u);
}

TEST_F(ListenerTest, AcceptsInOrderOfCreationAndKeepsRoutingToAcceptedPeers) {
    alice->send("1", description("a", "offer", 1));
    bob->send("1", description("b", "offer", 2));
    listener->update();
    // Bob opens first, yet Alice is accepted first: accept goes by the order of the offers, not of
    // opening.
    auto bobChannel = openChannel(1);
    auto aliceChannel = openChannel(0);
    listener->update();
    auto first = listener->accept();
    auto second = listener->accept();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->peerAddress(), "17");
    EXPECT_EQ(second->peerAddress(), "18");
    EXPECT_EQ(listener->accept(), nullptr);
    EXPECT_EQ(first->state(), pn::ConnectionState::Open);

    // The Peer has left the waiting list; the weak entry in the key map still finds it.
    alice->send("1", candidate("a=candidate:after", 1));
    listener->update();
    ASSERT_EQ(backend->made[0]->remoteCandidates.size(), 1u);
    EXPECT_TRUE(first->send(Bytes{3}));
    EXPECT_EQ(aliceChannel->sent.size(), 1u);

    // The answering form never reads the channel and never times out.
    pn::TestClock clock;
    // This offer must still be on the channel after first->update(), even with an hour gone by;
    // the drain below finds it.
    hostChannel->send("1", description("x", "offer", 9));
    clock.advance(3600);
    first->update();
    EXPECT_EQ(first->state(), pn::ConnectionState::Open);
    EXPECT_EQ(drain(*hostChannel).size(), 1u);

    // Destroying the listener closes what is pending, not what was accepted.
    pn::makeInMemorySignalingEndpoint(*network, "19")->send("1", description("c", "offer", 3));
    // Makes a third Peer that stays pending; accepted ones are owned by their connections and
    // outlive the listener.
    listener->update();
    auto pendingLibrary = backend->made.back();
    listener.reset();
    EXPECT_TRUE(pendingLibrary->closed);
    EXPECT_FALSE(backend->made[0]->closed);
    EXPECT_TRUE(second->send(Bytes{4}));
    EXPECT_EQ(bobChannel->sent.size(), 1u);
}

TEST_F(ListenerTest, RefusedOffersCloseTheirPeerAndAFreshOfferStartsAgain) {
    // The fake throws on this offer, which closes its Peer; Bob's offer in the same batch must not
    // suffer from it.
    alice->send("1", description("reject this", "offer", 7));
    bob->send("1", description("fine", "offer", 8));
    listener->update();
    ASSERT_EQ(backend->made.size(), 2u);
    EXPECT_TRUE(backend->made[0]->closed);
    EXPECT_EQ(listener->pendingCount(), 1u);  // the refused one left in the same update
    EXPECT_EQ(backend->made[1]->remoteDescriptions.size(), 1u);

    // Failed closes the Peer between updates, so its key is still in the map when the next offer
    // arrives.
    backend->made[1]->emitState(rtc::PeerConnectionState::Failed);
    bob->send("1", description("again", "offer", 8));  // same key, Closed Peer: a new one
    listener->update();
    ASSERT_EQ(backend->made.size(), 3u);
    EXPECT_EQ(backend->made[2]->remoteDescriptions.at(0).sdp, "again");
    EXPECT_EQ(listener->pendingCount(), 1u);
}

TEST_F(ListenerTest, BoundsWaitingPeersAndClosesThoseThatDoNotOpen) {
    pn::TestClock clock;
    for (std::uint32_t session = 1; session <= 3; ++session) alice->send("1", description("a", "offer", session));
    listener->update();
    EXPECT_EQ(backend->made.size(), 2u);  // two per sender
    EXPECT_TRUE(logged("offer from peer 17 ignored"));
    // Twenty new senders compete for the 14 places left after Alice's two; the last six offers
    // make no connection at all.
    for (int sender = 100; sender < 120; ++sender)
        pn::makeInMemorySignalingEndpoint(*network, std::to_string(sender))->send("1", description("x", "offer", 1));
    listener->update();
    EXPECT_EQ(listener->pendingCount(), pn::kRtcPendingPeers);
    EXPECT_EQ(backend->made.size(), pn::kRtcPendingPeers);

    openChannel(0);  // open but not accepted: kept
    // Just past 30 seconds: fifteen Peers that never opened are closed, and the open one remains.
    clock.advance(pn::kRtcOpenTimeout + 0.001);
    listener->update();
    EXPECT_EQ(listener->pendingCount(), 1u);
    EXPECT_TRUE(backend->made[1]->closed);
    EXPECT_FALSE(backend->made[0]->closed);
    ASSERT_TRUE(listener->accept());
}

TEST_F(ListenerTest, APeerThatCannotBeMadeIsDroppedWithALogLine) {
    backend->failCreate = true;
    alice->send("1", description("a", "offer", 1));
    // With no Peer made there is no key entry, so this candidate is dropped too.
    alice->send("1", candidate("a=candidate:x", 1));
    EXPECT_NO_THROW(listener->update());
    EXPECT_TRUE(logged("not answered"));
    EXPECT_EQ(listener->pendingCount(), 0u);
    backend->failCreate = false;
    // The failure left nothing behind, so the same key can start afresh.
    alice->send("1", description("a", "offer", 1));
    listener->update();
    EXPECT_EQ(listener->pendingCount(), 1u);

    // A bad URL does not keep a listener from being made.
    pn::RtcListener withBadUrl(hostChannel, {"stun:", "stun:127.0.0.1"});
    EXPECT_TRUE(logged("ICE server skipped"));
}

}  // namespace

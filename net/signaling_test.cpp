// The in-memory signalling network and the test clock that overrides the steady clock.
#include "net/clock.hpp"
#include "net/signaling.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace pn = pelmora::net;

namespace {

pn::Signal candidate(std::string line, std::string mid, std::uint32_t session) {
    return {pn::SignalKind::Candidate, std::move(line), std::move(mid), session};
}

// The session number is the only field that differs between offers, so the tests use it to tell
// which message came out.
pn::Signal offer(std::uint32_t session) { return {pn::SignalKind::Description, "v=0\r\n", "offer", session}; }

}  // namespace

TEST(InMemorySignaling, DeliversInOrderWithSenderAndKeepsEveryField) {
    auto network = std::make_shared<pn::InMemorySignalingNetwork>();
    auto host = pn::makeInMemorySignalingEndpoint(*network, "host");
    auto alice = pn::makeInMemorySignalingEndpoint(*network, "alice");
    auto bob = pn::makeInMemorySignalingEndpoint(*network, "bob");
    EXPECT_EQ(host->localId(), "host");

    const auto aliceCandidate = candidate("a=candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host", "0", 0xFFFFFFFFu);
    alice->send("host", offer(7));
    // Two senders are interleaved so that the checks below prove one arrival order for the whole
    // inbox: alice 7, bob 9, then alice's candidate, not each sender's messages grouped together.
    bob->send("host", offer(9));
    alice->send("host", aliceCandidate);

    auto first = host->receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, "alice");
    EXPECT_EQ(first->second, offer(7));
    auto second = host->receive();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->first, "bob");
    EXPECT_EQ(second->second, offer(9));
    auto third = host->receive();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->first, "alice");
    EXPECT_EQ(third->second, aliceCandidate);  // mid and a session with its top bit set survive
    // Asking again on a drained inbox must keep giving nothing, not only the first time.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(host->receive());
    EXPECT_FALSE(alice->receive());  // nothing was sent to alice
}

TEST(InMemorySignaling, InboxesOutliveEndpointsAndAreSharedByName) {
    auto network = std::make_shared<pn::InMemorySignalingNetwork>();
    auto sender = pn::makeInMemorySignalingEndpoint(*network, "s");
    sender->send("later", offer(1));  // no endpoint of that name yet
    sender->send("later", offer(2));
    sender->send("later", offer(3));

    auto first = pn::makeInMemorySignalingEndpoint(*network, "later");
    auto twin = pn::makeInMemorySignalingEndpoint(*network, "later");
    EXPECT_EQ(first->receive()->second.session, 1u);
    EXPECT_EQ(twin->receive()->second.session, 2u);  // one inbox, whichever endpoint takes from it
    // Messages 1 and 2 are taken by now. Message 3 has to survive with no endpoint named "later"
    // left, since the inbox belongs to the network and not to an endpoint.
    first.reset();
    twin.reset();
    auto again = pn::makeInMemorySignalingEndpoint(*network, "later");
    auto left = again->receive();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->first, "s");
    EXPECT_EQ(left->second.session, 3u);

    // A receive on an empty name leaves an empty inbox; sending to oneself works.
    auto lonely = pn::makeInMemorySignalingEndpoint(*network, "lonely");
    EXPECT_FALSE(lonely->receive());
    // The count must come before the index below, because operator[] would itself create a missing
    // entry and hide that receive had not made one.
    ASSERT_EQ(network->inboxes.count("lonely"), 1u);
    EXPECT_TRUE(network->inboxes["lonely"].empty());
    lonely->send("lonely", offer(4));
    auto own = lonely->receive();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->first, "lonely");

    // The endpoints keep the network alive.
    std::weak_ptr<pn::InMemorySignalingNetwork> weak = network;
    // From here only sender, again and lonely can hold the network, as first and twin were reset
    // above. The weak pointer must expire once these three are gone.
    network.reset();
    EXPECT_FALSE(weak.expired());
    sender.reset();
    again.reset();
    lonely.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(InMemorySignaling, NetworkNotOwnedBySharedPointerIsRefused) {
    // An object on the stack has no shared owner, so an endpoint could not share in keeping it
    // alive.
    pn::InMemorySignalingNetwork network;
    EXPECT_THROW(pn::makeInMemorySignalingEndpoint(network, "x"), std::bad_weak_ptr);
    // The refusal must come before an inbox for "x" is made.
    EXPECT_TRUE(network.inboxes.empty());
}

TEST(TestClock, OverridesTheSteadyClockWhileItLives) {
    const double before = pn::nowSeconds();
    {
        pn::TestClock clock(50.0);
        // Exact comparison of doubles works here because 50, 25.5, 75.5 and 10 all have exact
        // binary forms.
        EXPECT_EQ(pn::nowSeconds(), 50.0);
        clock.advance(25.5);
        EXPECT_EQ(pn::nowSeconds(), 75.5);
        // Setting may move time backwards, here from 75.5 to 10.
        clock.set(10.0);
        EXPECT_EQ(clock.now(), 10.0);
        EXPECT_EQ(pn::nowSeconds(), 10.0);
    }
    // Once the override ends, readings come from the steady clock again, which cannot fall below
    // the value taken at the start.
    EXPECT_GE(pn::nowSeconds(), before);
}

// The in-memory transport behaves as a stream and a connection would: delivery, close, break and accept.
#include "net/memory_transport.hpp"

#include <gtest/gtest.h>

namespace pn = pelmora::net;
using Bytes = std::vector<std::uint8_t>;

// Follows two messages through outbox, wire and inbox, updating one end at a time to show that
// each step needs its own side's update.
TEST(MemoryTransport, DeliversOnUpdatesLikeAStream) {
    auto [a, b] = pn::makeMemoryConnectionPair("host", "guest");
    EXPECT_EQ(a->peerAddress(), "guest");
    EXPECT_EQ(b->peerAddress(), "host");
    ASSERT_TRUE(a->send({1}));
    ASSERT_TRUE(a->send({2, 2}));
    // Each message counts four extra bytes: (4 + 1) + (4 + 2) = 11.
    EXPECT_EQ(a->pendingOutBytes(), 11u);
    b->update();
    EXPECT_FALSE(b->receive());  // not sent yet: the sender has not updated
    a->update();
    EXPECT_EQ(a->pendingOutBytes(), 0u);
    EXPECT_FALSE(b->receive());  // on the way until the receiver updates
    b->update();
    EXPECT_EQ(b->receive(), (std::optional<Bytes>{{1}}));
    EXPECT_EQ(b->receive(), (std::optional<Bytes>{{2, 2}}));
    EXPECT_FALSE(b->receive());
    // One byte above the default maxFrame of 0x40000.
    EXPECT_FALSE(a->send(Bytes(0x40001)));
}

TEST(MemoryTransport, ClosesAndBreaksAsAConnectionWould) {
    auto [a, b] = pn::makeMemoryConnectionPair();
    ASSERT_TRUE(a->send({7}));
    a->update();
    ASSERT_TRUE(a->send({8}));  // dropped by the close
    a->close();
    // Closing one's own end gives no reason; update sets one only for a break or a closed peer.
    EXPECT_EQ(a->closeReason(), pn::CloseReason::None);
    EXPECT_FALSE(a->send({9}));
    b->update();
    EXPECT_EQ(b->state(), pn::ConnectionState::Closed);
    EXPECT_EQ(b->closeReason(), pn::CloseReason::Lost);
    // The 7 was on the wire before the close, so b took it in the same update that closed b, and
    // receive still works afterwards.
    EXPECT_EQ(b->receive(), (std::optional<Bytes>{{7}}));
    EXPECT_FALSE(b->receive());

    auto [c, d] = pn::makeMemoryConnectionPair();
    c->breakWith(pn::CloseReason::Timeout);
    c->update();
    EXPECT_EQ(c->closeReason(), pn::CloseReason::Timeout);
    d.reset();
    auto [e, f] = pn::makeMemoryConnectionPair();
    f.reset();  // destroying an end closes it
    e->update();
    EXPECT_EQ(e->closeReason(), pn::CloseReason::Lost);
}

TEST(MemoryTransport, ListenerHandsOutOneConnectionPerAccept) {
    pn::MemoryListener listener;
    EXPECT_EQ(listener.accept(), nullptr);
    // Both server ends now wait in the listener, oldest first.
    auto first = listener.connect("alice");
    auto second = listener.connect("bob");
    auto acceptedFirst = listener.accept();
    ASSERT_TRUE(acceptedFirst);
    EXPECT_EQ(acceptedFirst->peerAddress(), "alice");
    EXPECT_EQ(listener.waiting(), 1u);
    ASSERT_TRUE(first->send({5}));
    first->update();
    acceptedFirst->update();
    EXPECT_EQ(acceptedFirst->receive(), (std::optional<Bytes>{{5}}));
    // The accepted end is a temporary here and is destroyed with the statement, which marks bob's
    // link closed on that side.
    EXPECT_EQ(listener.accept()->peerAddress(), "bob");
    EXPECT_EQ(listener.accept(), nullptr);
}

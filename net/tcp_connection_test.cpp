// The framed TCP connection: queued and partial writes, reassembly, frame limits, time-outs and close reasons.
#include "net/plain_stream.hpp"
#include "net/tcp_connection.hpp"
#include "net/tcp_listener.hpp"
#include "net/wait_fixture.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <type_traits>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace pn = pelmora::net;
namespace pp = pelmora::platform;
using pn::CloseReason;
using pn::ConnectionState;
using pn::testing::pumpUntil;
using Bytes = std::vector<std::uint8_t>;

// Swapping the time-out and the frame limit must not compile, nor may bare numbers stand for them.
static_assert(std::is_constructible_v<pn::TcpConnection, std::unique_ptr<pn::ByteStream>, std::string,
                                      pn::ConnectTimeout, pn::MaxFrame>);
// The check above shows that the right order compiles. Without it the negative checks could pass
// merely because the constructor had changed in some other way.
static_assert(!std::is_constructible_v<pn::TcpConnection, std::unique_ptr<pn::ByteStream>, std::string,
                                       pn::MaxFrame, pn::ConnectTimeout>);
static_assert(!std::is_constructible_v<pn::TcpConnection, std::unique_ptr<pn::ByteStream>, std::string, float,
                                       std::uint64_t>);
// Bare ints are refused because both wrapper constructors are explicit, so an argument cannot turn
// into a wrapper by itself.
static_assert(!std::is_constructible_v<pn::TcpConnection, std::unique_ptr<pn::ByteStream>, std::string, int, int>);
// A float matches the deleted template exactly, which beats the conversion to a 64-bit integer.
// Otherwise a time-out could silently become a byte limit.
static_assert(!std::is_constructible_v<pn::MaxFrame, float>);
static_assert(!std::is_convertible_v<float, pn::ConnectTimeout>);

namespace {

// A scripted stream: connect results in order (the last one repeats), reads served chunk by chunk,
// and a write capacity per call.
struct FakeStream : pn::ByteStream {
    // Must hold at least one entry, since pollConnect reads the front without a check.
    std::deque<pn::ConnectStatus> connects{pn::ConnectStatus::Connected};
    std::int32_t error = 0;
    std::deque<Bytes> reads;             // each read returns at most one chunk
    // What read reports once the script is used up. Closed or Error here plays a peer that goes
    // away after its last data.
    pn::IoResult whenDrained = pn::IoResult::WouldBlock;
    std::size_t writeCapacity = SIZE_MAX;  // bytes taken per write call
    int writeBudget = 1000;              // write calls that succeed before would-block
    Bytes written;
    bool closed = false;

    pn::ConnectStatus pollConnect() override {
        if (closed) return pn::ConnectStatus::Failed;
        const pn::ConnectStatus status = connects.front();
        // Keeping the last entry is what makes it repeat, and it keeps front valid for the next
        // poll.
        if (connects.size() > 1) connects.pop_front();
        return status;
    }
    pn::IoResult write(std::span<const std::uint8_t> bytes, std::size_t& count) override {
        count = 0;
        if (closed) return pn::IoResult::Closed;
        // The budget counts calls and writeCapacity counts bytes per call, so a capacity of 3 with
        // a budget of 2 lets 6 bytes through in total.
        if (writeBudget <= 0) return pn::IoResult::WouldBlock;
        --writeBudget;
        count = std::min(bytes.size(), writeCapacity);
        written.insert(written.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
        return pn::IoResult::Ok;
    }
    pn::IoResult read(std::span<std::uint8_t> buffer, std::size_t& got) override {
        got = 0;
        if (closed) return pn::IoResult::Closed;
        if (reads.empty()) return whenDrained;
        Bytes& chunk = reads.front();
        got = std::min(buffer.size(), chunk.size());
        std::copy(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got), buffer.begin());
        // A chunk larger than the caller's buffer stays in front with its remainder, so it is
        // served over several reads instead of being cut short.
        chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        if (chunk.empty()) reads.pop_front();
        return pn::IoResult::Ok;
    }
    void close() override { closed = true; }
    std::int32_t lastError() const override { return error; }
};

// Builds the length prefix by hand, apart from the code under test, so that an error in send's
// byte order cannot cancel out in cutFrames. For example, 0x40001 becomes 1 0 4 0.
Bytes header(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
}

Bytes frame(const Bytes& payload) {
    Bytes bytes = header(static_cast<std::uint32_t>(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

struct Fixture {
    // Not owned: the connection holds the stream, so this pointer is good only while the
    // connection lives. Closing the connection keeps the stream object, so tests may still look at
    // it afterwards.
    FakeStream* stream;
    std::unique_ptr<pn::TcpConnection> connection;
};

Fixture fakeConnection(std::uint64_t maxFrame = 16, float timeout = 5.0f) {
    auto stream = std::make_unique<FakeStream>();
    // Taken before the move below empties the unique_ptr.
    FakeStream* raw = stream.get();
    return {raw, std::make_unique<pn::TcpConnection>(std::move(stream), "fake", pn::ConnectTimeout(timeout),
                                                     pn::MaxFrame(maxFrame))};
}

// Ends at the first empty optional, not at the first empty message, so zero-length frames are
// collected too.
std::vector<Bytes> drain(pn::Connection& connection) {
    std::vector<Bytes> messages;
    while (auto message = connection.receive()) messages.push_back(std::move(*message));
    return messages;
}

}  // namespace

TEST(TcpConnectionFraming, QueuesFramesWhileConnectingAndWritesThemInOrder) {
    auto [stream, connection] = fakeConnection();
    // Each update polls once, so the first two see Pending and the third connects.
    stream->connects = {pn::ConnectStatus::Pending, pn::ConnectStatus::Pending, pn::ConnectStatus::Connected};
    EXPECT_TRUE(connection->send({1, 2, 3}));
    EXPECT_TRUE(connection->send({}));
    connection->update();
    connection->update();
    EXPECT_EQ(connection->state(), ConnectionState::Connecting);
    EXPECT_TRUE(stream->written.empty());
    // Headers count as pending: 4 + 3 for the first message and 4 + 0 for the empty one.
    EXPECT_EQ(connection->pendingOutBytes(), 11u);
    EXPECT_TRUE(connection->send({9}));
    connection->update();
    EXPECT_EQ(connection->state(), ConnectionState::Open);
    // The third update both connects and writes. The 16 bytes are 7 + 4 + 5, with the message sent
    // last at the end.
    EXPECT_EQ(stream->written, (Bytes{3, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 1, 0, 0, 0, 9}));
    EXPECT_EQ(connection->pendingOutBytes(), 0u);
}

TEST(TcpConnectionFraming, PartialWritesKeepTheRestForLater) {
    auto [stream, connection] = fakeConnection();
    stream->writeCapacity = 3;
    stream->writeBudget = 2;
    ASSERT_TRUE(connection->send({10, 11, 12, 13, 14}));
    connection->update();
    // Two calls of 3 bytes take 6 of the 9, which stops inside the payload, after its second byte.
    EXPECT_EQ(stream->written.size(), 6u);
    EXPECT_EQ(connection->pendingOutBytes(), 3u);
    ASSERT_TRUE(connection->send({20}));  // appended behind the partly written buffer
    // The 3 bytes left over plus a new frame of 4 + 1.
    EXPECT_EQ(connection->pendingOutBytes(), 8u);
    stream->writeBudget = 100;
    connection->update();
    // The second frame must start right after the first one's last byte. Resending from the start
    // or skipping the remainder would spoil the framing for the peer.
    EXPECT_EQ(stream->written, (Bytes{5, 0, 0, 0, 10, 11, 12, 13, 14, 1, 0, 0, 0, 20}));
    EXPECT_EQ(connection->pendingOutBytes(), 0u);
}

TEST(TcpConnectionFraming, SplitHeadersAndPayloadsReassemble) {
    auto [stream, connection] = fakeConnection();
    const Bytes first = frame({1, 2, 3, 4, 5});
    const Bytes second = frame({6});
    const Bytes third = frame({7, 8, 9});
    // Header cut after two bytes, payload over three reads.
    stream->reads = {{first[0], first[1]}, {first[2], first[3], first[4]}, {first[5], first[6]}, {first[7], first[8]}};
    // One update takes all four chunks, because it reads until the stream would block. The frame
    // is whole only after the last of them, at 2 + 3 + 2 + 2 = 9 bytes.
    connection->update();
    EXPECT_EQ(drain(*connection), (std::vector<Bytes>{{1, 2, 3, 4, 5}}));

    // Two frames and the start of a third in one read.
    Bytes chunk = second;
    const Bytes empty = frame({});
    chunk.insert(chunk.end(), empty.begin(), empty.end());
    // Five of the third frame's seven bytes: its whole header and one payload byte. The length is
    // then known, but the frame must stay in the buffer.
    chunk.insert(chunk.end(), third.begin(), third.begin() + 5);
    stream->reads = {chunk};
    connection->update();
    // The empty frame arrives as an empty message, and the unfinished third frame is not handed
    // out.
    EXPECT_EQ(drain(*connection), (std::vector<Bytes>{{6}, {}}));
    stream->reads = {Bytes(third.begin() + 5, third.end())};
    // The two missing bytes join the five kept since the previous update.
    connection->update();
    EXPECT_EQ(drain(*connection), (std::vector<Bytes>{{7, 8, 9}}));
    EXPECT_EQ(connection->state(), ConnectionState::Open);
}

TEST(TcpConnectionFraming, FrameLimitOnBothSides) {
    auto [stream, connection] = fakeConnection(16);
    EXPECT_TRUE(connection->send(Bytes(16, 1)));
    EXPECT_FALSE(connection->send(Bytes(17, 1)));  // refused, connection unchanged
    // Only the accepted message counts, 4 + 16; the refused one left no header behind.
    EXPECT_EQ(connection->pendingOutBytes(), 20u);
    EXPECT_EQ(connection->state(), ConnectionState::Connecting);

    Bytes chunk = frame(Bytes(16, 2));
    const Bytes tooLong = header(17);
    // The good frame and the bad header arrive in one read, so the same cutFrames call has to
    // deliver the first and refuse the second.
    chunk.insert(chunk.end(), tooLong.begin(), tooLong.end());
    chunk.insert(chunk.end(), 17, 3);
    stream->reads = {chunk};
    connection->update();
    EXPECT_EQ(connection->state(), ConnectionState::Closed);
    EXPECT_EQ(connection->closeReason(), CloseReason::Lost);
    EXPECT_EQ(drain(*connection), (std::vector<Bytes>{Bytes(16, 2)}));  // frames before it stay
    // Size 1 is within the limit, so the refusal comes from the closed state.
    EXPECT_FALSE(connection->send({1}));
}

TEST(TcpConnectionFraming, OverlongHeaderClosesBeforeThePayloadArrives) {
    auto [stream, connection] = fakeConnection(0x40000);
    // Four bytes are all the stream ever gives. A connection that waited for the payload would
    // stay open here.
    stream->reads = {header(0x40001)};
    connection->update();
    EXPECT_EQ(connection->state(), ConnectionState::Closed);
    EXPECT_EQ(connection->closeReason(), CloseReason::Lost);
    EXPECT_TRUE(drain(*connection).empty());
}

TEST(TcpConnectionFraming, CloseReasonsFromTheStream) {
    // The codes are written as plain numbers because update casts lastError straight to
    // CloseReason. Renumbering that enum would break the match, and these rows would show it. The
    // row with 0 covers a stream that failed without naming a cause.
    const struct {
        pn::ConnectStatus status;
        std::int32_t lastError;
        CloseReason reason;
    } cases[] = {
        {pn::ConnectStatus::Failed, 1, CloseReason::Resolve},
        {pn::ConnectStatus::Failed, 2, CloseReason::Connect},
        {pn::ConnectStatus::Failed, 0, CloseReason::Connect},
        {pn::ConnectStatus::Failed, 4, CloseReason::Tls},
        {pn::ConnectStatus::Failed, 5, CloseReason::Certificate},
    };
    for (const auto& c : cases) {
        auto [stream, connection] = fakeConnection();
        stream->connects = {c.status};
        stream->error = c.lastError;
        connection->update();
        EXPECT_EQ(connection->state(), ConnectionState::Closed);
        // Prints the code, since the line number is the same for every row.
        EXPECT_EQ(connection->closeReason(), c.reason) << c.lastError;
    }

    // Reads and writes that fail after connecting, and the peer's close, are all Lost.
    for (pn::IoResult failure : {pn::IoResult::Closed, pn::IoResult::Error}) {
        auto [stream, connection] = fakeConnection();
        // The frame and the failure meet in one update: the first read gives the frame, the next
        // one finds the script empty and returns the failure.
        stream->reads = {frame({42})};
        stream->whenDrained = failure;
        connection->update();
        EXPECT_EQ(connection->closeReason(), CloseReason::Lost);
        EXPECT_EQ(drain(*connection), (std::vector<Bytes>{{42}}));  // what came before the close is kept
    }
}

TEST(TcpConnectionFraming, TimeOutAndOwnerClose) {
    {
        auto [stream, connection] = fakeConnection(16, 0.0f);
        stream->connects = {pn::ConnectStatus::Pending};
        // With a time-out of 0 the deadline equals the time of construction, and the comparison is
        // strict. An update within the same clock reading stays Connecting, so one call might not
        // be enough.
        ASSERT_TRUE(pumpUntil([&] {
            connection->update();
            return connection->state() == ConnectionState::Closed;
        }));
        EXPECT_EQ(connection->closeReason(), CloseReason::Timeout);
        // A time-out must also close the stream underneath, not only mark the connection closed.
        EXPECT_TRUE(stream->closed);
    }
    {
        auto [stream, connection] = fakeConnection(16, 60.0f);
        stream->connects = {pn::ConnectStatus::Pending};
        connection->update();
        EXPECT_EQ(connection->state(), ConnectionState::Connecting);
        ASSERT_TRUE(connection->send({1}));
        connection->close();
        EXPECT_EQ(connection->state(), ConnectionState::Closed);
        EXPECT_EQ(connection->closeReason(), CloseReason::None);
        EXPECT_EQ(connection->pendingOutBytes(), 5u);  // never written
        // The stream would now report a failure with code 2. An update after the owner's close
        // must not poll it, or the reason would change from None to Connect.
        stream->connects = {pn::ConnectStatus::Failed};
        stream->error = 2;
        connection->update();
        EXPECT_EQ(connection->closeReason(), CloseReason::None);
        EXPECT_TRUE(stream->written.empty());
    }
}

TEST(CloseReasonKey, NamesEveryCode) {
    const char* keys[] = {"failure.none",    "failure.resolve", "failure.connect",    "failure.timeout",
                          "failure.tls",     "failure.certificate", "failure.lost"};
    for (int code = 0; code <= 6; ++code) EXPECT_EQ(pn::closeReasonKey(code), keys[code]);
    // Codes just outside the range on both sides fall back to the key of 0.
    EXPECT_EQ(pn::closeReasonKey(7), "failure.none");
    EXPECT_EQ(pn::closeReasonKey(-1), "failure.none");
}

// Over real sockets on 127.0.0.1.

namespace {

std::unique_ptr<pn::Connection> acceptOne(pn::TcpListenerTransport& listener) {
    std::unique_ptr<pn::Connection> accepted;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so needs a void function.
    // When the wait fails the result is null, which callers have to check.
    EXPECT_TRUE(pumpUntil([&] { return (accepted = listener.accept()) != nullptr; }));
    return accepted;
}

}  // namespace

TEST(TcpConnectionLoopback, ListenerPortsAndAcceptedNames) {
    auto listener = pn::TcpListenerTransport::open(0, true);
    ASSERT_TRUE(listener);
    // Port 0 asks the system for a free port, so the real number must be read back before a client
    // can use it.
    EXPECT_NE(listener->port(), 0);
    EXPECT_EQ(listener->accept(), nullptr);
    EXPECT_EQ(pn::TcpListenerTransport::open(listener->port(), true), nullptr);  // taken

    auto client = pn::openTcpConnection({"127.0.0.1", listener->port()}, 5.0f);
    // The client is named by the address it was given, before the connection is up.
    EXPECT_EQ(client->peerAddress(), "127.0.0.1:" + std::to_string(listener->port()));
    auto accepted = acceptOne(*listener);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->state(), ConnectionState::Open);
    // A search from position 0 that must match there, which makes it a prefix test. The client's
    // own port is picked by the system and cannot be predicted.
    EXPECT_EQ(accepted->peerAddress().rfind("127.0.0.1:", 0), 0u);

    // The next line calls ::socket directly, so networking is initialised explicitly first.
    pp::initNetworking();
    // A socket that was never connected has no peer, which gives the name ":0" rather than a
    // failure.
    pn::TcpConnection unnamed(pp::TcpSocket(static_cast<pp::SocketHandle>(::socket(AF_INET, SOCK_STREAM, 0))));
    EXPECT_EQ(unnamed.peerAddress(), ":0");
}

TEST(TcpConnectionLoopback, MessagesQueuedWhileConnectingArriveInOrder) {
    auto listener = pn::TcpListenerTransport::open(0, true);
    auto client = pn::openTcpConnection({"127.0.0.1", listener->port()}, 5.0f);
    EXPECT_EQ(client->state(), ConnectionState::Connecting);
    std::vector<Bytes> sent;
    for (std::uint8_t i = 0; i < 20; ++i) {
        // Sizes run from 0 to 19000, so the set includes an empty message and, from 17000 on,
        // messages larger than one 16384-byte read chunk.
        sent.push_back(Bytes(i * 1000u, i));
        ASSERT_TRUE(client->send(sent.back()));
    }
    auto accepted = acceptOne(*listener);
    ASSERT_TRUE(accepted);
    std::vector<Bytes> received;
    // Both ends are driven from one thread in turn. About 190000 bytes are queued, and pumping
    // only the client could stall once the socket buffers were full.
    ASSERT_TRUE(pumpUntil([&] {
        client->update();
        accepted->update();
        for (auto messages = drain(*accepted); auto& m : messages) received.push_back(std::move(m));
        return received.size() == sent.size();
    }));
    EXPECT_EQ(received, sent);
    EXPECT_EQ(client->state(), ConnectionState::Open);
}

TEST(TcpConnectionLoopback, ExactFrameLimitPassesAndOneByteMoreClosesTheReceiver) {
    auto listener = pn::TcpListenerTransport::open(0, true);
    auto client = pn::openTcpConnection({"127.0.0.1", listener->port()}, 5.0f);
    auto accepted = acceptOne(*listener);
    ASSERT_TRUE(accepted);

    Bytes largest(0x40000);
    // Neighbouring bytes differ, as in 252 followed by 3 at indexes 36 and 37, so a byte lost or
    // doubled at a chunk border shows up in the comparison.
    for (std::size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(client->send(largest));
    // The refusal leaves the first message queued untouched, and it must still arrive whole.
    EXPECT_FALSE(client->send(Bytes(0x40001)));
    std::optional<Bytes> got;
    // Header and payload make 262148 bytes, which is 4 more than 16 full read chunks, so at least
    // 17 reads are needed.
    ASSERT_TRUE(pumpUntil([&] {
        client->update();
        accepted->update();
        return (got = accepted->receive()).has_value();
    }));
    EXPECT_EQ(*got, largest);

    // A raw peer announces one byte more than the limit.
    auto raw = pp::connectTcp({"127.0.0.1", listener->port()});
    // The raw peer skips TcpConnection, whose own send would refuse such a length, so the
    // receiver's check is tested by itself.
    auto victim = acceptOne(*listener);
    ASSERT_TRUE(pumpUntil([&] { return pp::pollConnect(*raw) == pn::ConnectStatus::Connected; }));
    // Only the header goes out; the victim has to close without any payload.
    const Bytes announce = header(0x40001);
    std::size_t sent = 0;
    ASSERT_EQ(pp::sendSome(*raw, announce, sent), pn::IoResult::Ok);
    ASSERT_TRUE(pumpUntil([&] {
        victim->update();
        return victim->state() == ConnectionState::Closed;
    }));
    EXPECT_EQ(victim->closeReason(), CloseReason::Lost);
}

TEST(TcpConnectionLoopback, PeerSendsThenClosesAndFailuresGiveTheirReasons) {
    auto listener = pn::TcpListenerTransport::open(0, true);
    auto client = pn::openTcpConnection({"127.0.0.1", listener->port()}, 5.0f);
    auto accepted = acceptOne(*listener);
    ASSERT_TRUE(client->send({'b', 'y', 'e'}));
    // Bytes still in the client's own queue would be lost with it. An empty queue means the socket
    // has taken them, and only then may the client go.
    ASSERT_TRUE(pumpUntil([&] {
        client->update();
        return client->state() == ConnectionState::Open && client->pendingOutBytes() == 0;
    }));
    client.reset();  // the peer goes
    pp::pollSockets({}, 50);
    // This one update has to read the data, cut the frame and then meet the end of the stream, so
    // the message is in the inbox although the state is already Closed.
    accepted->update();
    EXPECT_EQ(accepted->state(), ConnectionState::Closed);
    EXPECT_EQ(accepted->closeReason(), CloseReason::Lost);
    EXPECT_EQ(accepted->receive(), (std::optional<Bytes>{{'b', 'y', 'e'}}));

    // Read before the listener is destroyed. Nothing listens on the port afterwards, so connecting
    // there is refused.
    const std::uint16_t closedPort = listener->port();
    listener.reset();
    auto refused = pn::openTcpConnection({"127.0.0.1", closedPort}, 5.0f);
    ASSERT_TRUE(pumpUntil([&] {
        refused->update();
        return refused->state() == ConnectionState::Closed;
    }));
    // Connect rather than Timeout shows that the refusal itself was noticed, without waiting for
    // the five-second deadline.
    EXPECT_EQ(refused->closeReason(), CloseReason::Connect);

    // Built directly because openTcpConnection takes only numeric addresses. The empty label
    // between the two dots makes the name invalid, and the stream's error reaches the connection
    // through update.
    auto unresolvable = std::make_unique<pn::TcpConnection>(pn::openPlainStream("bad..name", 4244), "bad..name:4244",
                                                            pn::ConnectTimeout(5.0f), pn::kLanMaxFrame);
    ASSERT_TRUE(pumpUntil([&] {
        unresolvable->update();
        return unresolvable->state() == ConnectionState::Closed;
    }));
    EXPECT_EQ(unresolvable->closeReason(), CloseReason::Resolve);

    auto noSocket = pn::openTcpConnection({"not an address", 4244}, 5.0f);
    // Closed at once, before any update, because no socket could be made from this text.
    EXPECT_EQ(noSocket->state(), ConnectionState::Closed);
    EXPECT_EQ(noSocket->closeReason(), CloseReason::Connect);
}

#if !defined(_WIN32)
// A listener whose accept queue is full drops new connection requests, so the connect stays pending
// until the deadline: a real time-out without leaving loopback.
TEST(TcpConnectionLoopback, ConnectTimesOutOnAFullAcceptQueue) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    pp::TcpSocket owner(fd);
    sockaddr_in address{};
    // The port stays 0 from the zeroed struct, so bind picks a free one and getsockname below
    // finds out which.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The smallest backlog, and nothing in this test calls accept, so the queue stays full once it
    // has filled.
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t port = ntohs(address.sin_port);

    std::vector<std::unique_ptr<pn::TcpConnection>> fillers;
    std::unique_ptr<pn::TcpConnection> late;
    // How many connections fit despite a backlog of 0 differs between systems, so attempts go on
    // until one times out, eight at most.
    for (int i = 0; i < 8 && !late; ++i) {
        auto attempt = pn::openTcpConnection({"127.0.0.1", port}, 0.3f);
        // The result is not asserted, since connecting and timing out are both valid ends of an
        // attempt. Attempts that connected are kept in fillers, because destroying them would
        // close their sockets.
        pumpUntil([&] {
            attempt->update();
            return attempt->state() != ConnectionState::Connecting;
        });
        if (attempt->state() == ConnectionState::Closed && attempt->closeReason() == CloseReason::Timeout)
            late = std::move(attempt);
        else
            fillers.push_back(std::move(attempt));
    }
    // Without a time-out in eight attempts the condition could not be set up on this system, which
    // says nothing about the connection code, so the test is skipped and not failed.
    if (!late) GTEST_SKIP() << "this system accepts connections beyond the listen backlog";
    EXPECT_EQ(late->closeReason(), CloseReason::Timeout);
}
#endif

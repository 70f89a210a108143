// Test tool: one end of a WebRTC connection in a process of its own, signalling through a loopback relay.
//   pelmora_rtc_peer listen PORT NAME          echoes every message of the first connection until it closes
//   pelmora_rtc_peer connect PORT NAME TARGET  sends messages of several sizes, checks the echoes, closes
// Exits 0 when all went as expected, 1 otherwise (after 40 s at most).
#include "net/rtc_connection.hpp"
#include "net/rtc_listener.hpp"
#include "net/rtc_relay_channel.hpp"
#include "net/rtc_test_support.hpp"
#include "net/rtc_webrtcbin.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace pn = pelmora::net;
using Clock = std::chrono::steady_clock;

namespace {

using pn::testing::pattern;

// Plays one of two roles in an echo test. connect sends a fixed series of messages and compares
// what comes back, while listen returns each message it receives. Both loops poll with update and
// receive, pausing 2 ms per round, until the deadline from main. connect closes the connection
// when all echoes match, and listen takes that close as its end.
int listen(int port, const char* name, Clock::time_point deadline) {
    pn::RtcListener listener(std::make_shared<pn::testing::RelayChannel>(port, name), {});
    std::unique_ptr<pn::Connection> connection;
    int echoed = 0;
    while (Clock::now() < deadline) {
        listener.update();
        // Polled until a connection arrives; after that no further one is accepted, though the
        // listener is still updated.
        if (!connection) connection = listener.accept();
        if (connection) {
            connection->update();
            while (auto message = connection->receive()) {
                if (!connection->send(*message)) {
                    std::fprintf(stderr, "echo of %zu bytes refused\n", message->size());
                    return 1;
                }
                ++echoed;
            }
            if (connection->state() == pn::ConnectionState::Closed) {
                std::printf("echoed %d messages\n", echoed);
                // A connection that closes before anything was echoed counts as a failure.
                return echoed > 0 ? 0 : 1;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::fprintf(stderr, "listener: out of time after %d messages\n", echoed);
    return 1;
}

int connect(int port, const char* name, const char* target, Clock::time_point deadline) {
    auto connection = pn::openRtcConnection(std::make_shared<pn::testing::RelayChannel>(port, name), target, {}, 30.0f);
    // Covers the empty message, both sides of 64 KiB (65536 and 65537) and exactly kRtcMaxMessage
    // (262144). The 3 bytes at the end show that a small message still follows the largest in
    // order.
    const std::size_t sizes[] = {0, 1, 65536, 65537, 262144, 3};
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        if (!connection->send(pattern(sizes[i], static_cast<std::uint8_t>(i)))) return 1;
    std::size_t next = 0;
    while (Clock::now() < deadline && next < std::size(sizes)) {
        connection->update();
        while (auto message = connection->receive()) {
            // next is both the count of good echoes and the index of the expected one. The index
            // also seeds the pattern, so an echo out of order differs in content or size.
            if (*message != pattern(sizes[next], static_cast<std::uint8_t>(next))) {
                std::fprintf(stderr, "echo %zu differs\n", next);
                return 1;
            }
            ++next;
        }
        if (connection->state() == pn::ConnectionState::Closed) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The count decides, not the way the loop ended: a close or timeout after five echoes fails
    // with "5 of 6".
    if (next < std::size(sizes)) {
        std::fprintf(stderr, "connector: %zu of %zu echoes\n", next, std::size(sizes));
        return 1;
    }
    connection->close();
    std::printf("all %zu echoes whole\n", next);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argc includes the program name, so listen needs 4 and connect, with its TARGET, 5. Wrong
    // usage exits with 2, apart from the 1 of a failed run.
    if (argc < 4 || (std::strcmp(argv[1], "connect") == 0 && argc < 5)) {
        std::fprintf(stderr, "usage: %s listen PORT NAME | connect PORT NAME TARGET\n", argv[0]);
        return 2;
    }
    pn::rtc::setLoopbackCandidates(true);
    if (!pn::rtc::warmUp()) return 1;
    // Taken after warmUp, so the time spent there does not count against the 40 s.
    const auto deadline = Clock::now() + std::chrono::seconds(40);
    const int port = std::atoi(argv[2]);
    try {
        if (std::strcmp(argv[1], "listen") == 0) {
            // The status is kept so that finishClosing runs after listen has returned and its
            // listener and connection are destroyed.
            const int status = listen(port, argv[3], deadline);
            pn::rtc::finishClosing();
            return status;
        }
        const int status = connect(port, argv[3], argv[4], deadline);
        pn::rtc::finishClosing();
        return status;
    } catch (const std::exception& error) {
        // Exceptions from setting up a role end here too, such as the RelayChannel constructor's
        // "relay not reachable".
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

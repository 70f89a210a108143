// A second client process for the room test: signs in to a server on 127.0.0.1 as a guest, joins the
// room through a room connection and sends back every message it receives. Exits 0 when the host
// closes the connection after it was open, 1 when it never opened or the time runs out.
//   pelmora_room_peer PORT ROOM SECONDS
// WebRTC candidates are gathered on 127.0.0.1 only.
#include "net/hub_channel.hpp"
#include "net/rtc_webrtcbin.hpp"
#include "net/server_client.hpp"
#include "pelmora_version.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    namespace pn = pelmora::net;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PORT ROOM SECONDS\n", argv[0]);
        return 2;
    }
    pn::rtc::setLoopbackCandidates(true);
    if (!pn::rtc::warmUp()) return 1;

    pn::ServerClient::Config config;
    config.host = "127.0.0.1";
    config.port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    config.tls = false;  // a server on this machine
    config.clientVersion = PELMORA_VERSION;
    config.log = [](const std::string&) {};
    pn::ServerClient client(std::move(config));
    const std::string room = argv[2];
    const double seconds = std::atof(argv[3]);

    bool askedGuest = false;
    bool wasOpen = false;
    std::unique_ptr<pn::Connection> connection;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start;
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        const auto now = Clock::now();
        client.update(std::chrono::duration<float>(now - last).count());
        last = now;
        client.takeEvents();
        if (client.state == pn::ServerClient::kConnected && !askedGuest) {
            client.guestLogin("Peer");
            askedGuest = true;
        }
        if (client.state == pn::ServerClient::kSignedIn && !connection) {
            connection = pn::connectRoom(client, room, client.welcome.iceServers, 25);
        }
        if (connection) {
            connection->update();
            while (std::optional<std::vector<std::uint8_t>> message = connection->receive()) connection->send(*message);
            if (connection->state() == pn::ConnectionState::Open) wasOpen = true;
            if (connection->state() == pn::ConnectionState::Closed) {
                if (!wasOpen) std::fprintf(stderr, "room connection closed, reason %d\n", int(connection->closeReason()));
                return wasOpen ? 0 : 1;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::fprintf(stderr, "time ran out (state %d, open %d)\n", client.state, int(wasOpen));
    return 1;
}

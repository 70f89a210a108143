// Fuzz target of the server client: a hostile server sends frames cut from the input over in-memory
// links, between client operations that the input picks (updates, joins, room publication, logout,
// signalling channels of both sides, lost links). Whatever the client sends must decode, its queues
// stay within their bounds, and the Hub goes with the last channel once the client is gone.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "net/hub_channel.hpp"
#include "net/memory_transport.hpp"
#include "net/room_code.hpp"
#include "net/server_client.hpp"
#include "net/server_protocol.hpp"
#include "pelmora_version.hpp"

namespace {

using namespace pelmora;
namespace msg = net::srv::msg;

// Treats the input as a small program: each step takes one operation byte, runs the chosen call,
// then checks what the client sent and how long its queues are. The client gets its links from a
// connector that keeps the server half in ends, where the newest entry plays the server. Channels
// share the client's Hub, so calls on them and on the client meet in the same queues. After the
// last step the client is destroyed before the channels, which must still be usable.
constexpr std::size_t kMaxSteps = 96;

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    bool more() const { return pos < size; }
    // Yields 0 once the input is used up, so an operation whose arguments are cut short still
    // runs.
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::uint16_t u16() { return std::uint16_t(byte() | (byte() << 8)); }
};

std::string codeFrom(Input& in) {
    std::string code;
    // The remainder keeps the index inside the alphabet; exhausted input repeats its first
    // character.
    for (int i = 0; i < 6; ++i) code.push_back(net::kRoomCodeAlphabet[in.byte() % net::kRoomCodeAlphabet.size()]);
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    std::vector<std::unique_ptr<net::MemoryConnection>> ends;
    net::ServerClient::Config config;
    config.clientVersion = PELMORA_VERSION;
    config.log = [](const std::string&) {};
    config.connector = [&ends]() -> std::unique_ptr<net::Connection> {
        auto [client, server] = net::makeMemoryConnectionPair("client", "server", 0x10000);
        // Earlier ends stay in the list after a reconnect, and only the last one is driven and
        // drained.
        ends.push_back(std::move(server));
        return std::move(client);
    };
    auto client = std::make_unique<net::ServerClient>(std::move(config));
    std::vector<std::pair<bool, std::shared_ptr<net::SignalingChannel>>> channels;

    auto drain = [&] {
        if (ends.empty()) return;
        ends.back()->update();
        while (std::optional<std::vector<std::uint8_t>> frame = ends.back()->receive()) {
            if (!net::srv::decode(*frame)) std::abort();
        }
    };

    for (std::size_t step = 0; step < kMaxSteps && in.more(); ++step) {
        const std::uint8_t op = in.byte();
        switch (op % 10) {
            case 0:
            case 1: {  // the server sends a frame
                const std::size_t length = std::min<std::size_t>(in.u16(), in.size - in.pos);
                std::vector<std::uint8_t> frame(in.data + in.pos, in.data + in.pos + length);
                in.pos += length;
                if (!ends.empty()) {
                    ends.back()->send(frame);
                    ends.back()->update();
                }
                break;
            }
            case 2:
                // The time step runs from 0 to 63.75 seconds: a byte of 8 gives 2 seconds.
                client->update(float(in.byte()) * 0.25f);
                break;
            case 3:
                client->joinRoom(codeFrom(in));
                break;
            case 4: {
                const std::uint8_t what = in.byte();
                // For example, 24 is divisible by 3 and has bits 8 and 16 set, so the code comes
                // from the input and the flag is true; 3 gives an empty code and false.
                if (what % 3 == 0) client->createRoom(what & 8 ? codeFrom(in) : "", what & 16, "room", 1, 4);
                if (what % 3 == 1) client->updateRoom(in.byte() % 5, 4, in.byte() & 1);
                if (what % 3 == 2) client->closeRoom();
                break;
            }
            case 5:
                client->logout();
                break;
            case 6: {  // a channel of either side comes or goes
                const std::uint8_t what = in.byte();
                // Bit 0 chooses opening or removing, bit 1 the side: 3 opens a connecting channel,
                // 1 a listening one, and 4 with three channels open removes index 1.
                if (what & 1) {
                    const bool connecting = what & 2;
                    channels.emplace_back(connecting, connecting ? net::makeHubChannel(client->hub, true)
                                                                 : net::makeHubChannel(*client));
                } else if (!channels.empty()) {
                    channels.erase(channels.begin() + std::ptrdiff_t(what % channels.size()));
                }
                break;
            }
            case 7: {  // a channel sends, then every channel reads
                // Without this check the remainder below would divide by zero.
                if (channels.empty()) break;
                auto& channel = channels[in.byte() % channels.size()].second;
                net::Signal signal{in.byte() & 1 ? net::SignalKind::Candidate : net::SignalKind::Description,
                                   "sdp", in.byte() & 1 ? "offer" : "answer", in.u16()};
                channel->send(std::to_string(in.u16()), signal);
                for (auto& [connecting, reader] : channels) {
                    while (reader->receive()) {
                    }
                }
                break;
            }
            case 8:
                // The closed end stays last, so later frames still go to it until the client opens
                // another link.
                if (!ends.empty()) ends.back()->close();
                break;
            case 9:
                client->login("alice", "password1");
                break;
        }
        drain();
        const auto& hub = *client->hub;
        if (hub.outgoingSignals.size() > hub.kQueueLimit || hub.joinQueue.size() > hub.kQueueLimit) std::abort();
        if (client->state < 0 || client->state > 4) std::abort();
        client->takeEvents();
    }
    // The Hub outlives the client while channels hold it.
    std::weak_ptr<net::ServerClient::Hub> hub = client->hub;
    // The weak pointer does not keep the Hub alive, so from here the channels must do so while
    // they send and receive without a client.
    client.reset();
    for (auto& [connecting, channel] : channels) {
        channel->send("1", net::Signal{});
        channel->receive();
    }
    channels.clear();
    // A reference left anywhere, such as a cycle between the Hub and a channel, would show up
    // here.
    if (!hub.expired()) std::abort();
    return 0;
}

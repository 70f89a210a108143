// Fuzz target of the game host: one to four players over in-memory links send frames cut from the
// input, with host ticks in between, then leave. Whatever the host sends must decode, and what it keeps
// (clients, chat, seats, the log) stays within its bounds.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/netplay/game_host.hpp"
#include "engine/fuzz/fuzz_check.hpp"
#include "net/memory_transport.hpp"

namespace {

using namespace pelmora;
namespace game = client::protocol;

// Input: a flags byte (bits 0-1: players beyond the first; bit 2: each player sends a valid Join first;
// bit 3: the free seats become bots and the game starts after those joins; bit 4: migrate mode; bit 5: a
// 15 s turn timer), then records of a u8 head (bits 0-1: the sending player; bits 2-7: ticks of 0.5 s
// before the frame, at most 8), a u16 little-endian length and that many bytes.
constexpr std::size_t kMaxFrames = 64;
constexpr int kMaxTicksPerFrame = 8;
constexpr int kDrainTicks = 4;

void drain(net::MemoryConnection& end) {
    end.update();
    while (std::optional<std::vector<std::uint8_t>> bytes = end.receive())
        PELMORA_FUZZ_CHECK(game::decodeGameMessage(*bytes, game::kProtocolVersion).hasValue());
}

void checkBounds(const client::GameHost& host, std::size_t connections) {
    PELMORA_FUZZ_CHECK(host.clientCount() <= connections);
    PELMORA_FUZZ_CHECK(host.seats().size() == host.lobby().seats.size());
    PELMORA_FUZZ_CHECK(host.seats().size() <= client::GameHost::kMaxSeats);
    for (const client::HostSeat& seat : host.seats()) PELMORA_FUZZ_CHECK(seat.name.size() <= game::kMaxName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    std::size_t pos = 1;

    client::GameHost::Options options;
    options.roomCode = "K7M2QX";
    options.playerName = "Host";
    options.settings.config.players = 4;
    options.settings.hostDeparture = (flags & 0x10) ? 1 : 0;
    options.settings.turnTimer = (flags & 0x20) ? 15 : 0;
    client::GameHost host(std::move(options));
    auto listener = std::make_unique<net::MemoryListener>();
    net::MemoryListener& memory = *listener;
    host.listen(std::move(listener));

    std::vector<std::unique_ptr<net::MemoryConnection>> players;
    const std::size_t count = 1 + (flags & 3);
    for (std::size_t i = 0; i < count; ++i) {
        players.push_back(memory.connect("198.51.100." + std::to_string(i + 1) + ":4000"));
        if (flags & 4) {
            game::msg::Join join;
            join.roomCode = "K7M2QX";
            join.playerName = "P" + std::to_string(i);
            join.listenPort = static_cast<std::uint16_t>(4300 + i);
            players.back()->send(game::encodeGameMessage(join));
            players.back()->update();
        }
    }
    host.update(0);
    for (auto& player : players) drain(*player);
    if (flags & 8) {
        for (std::uint8_t seat = 0; seat < host.seats().size(); ++seat)
            if (host.seats()[seat].kind == client::kSeatOpen) host.setSeatKind(seat, client::kSeatBot);
        host.start(1);
    }

    std::size_t frames = 0;
    for (; frames < kMaxFrames && size - pos >= 3; ++frames) {
        const std::uint8_t head = data[pos];
        const std::size_t length = std::size_t(data[pos + 1]) | (std::size_t(data[pos + 2]) << 8);
        pos += 3;
        if (length > size - pos) break;
        net::MemoryConnection& player = *players[(head & 3) % players.size()];
        for (int t = 0; t < std::min<int>(head >> 2, kMaxTicksPerFrame); ++t) {
            host.update(0.5f);
            for (auto& p : players) drain(*p);
        }
        player.send(std::vector<std::uint8_t>(data + pos, data + pos + length));
        pos += length;
        player.update();
        host.update(0);
        for (auto& p : players) drain(*p);
        checkBounds(host, players.size());
    }

    for (int t = 0; t < kDrainTicks; ++t) {
        host.update(0.5f);
        for (auto& p : players) drain(*p);
    }
    // Every frame adds at most one chat line; the hosting player's own queue holds them all.
    PELMORA_FUZZ_CHECK(host.takeChat().size() <= frames);
    for (auto& p : players) p->close();
    host.update(0);
    host.update(0);
    checkBounds(host, players.size());
    PELMORA_FUZZ_CHECK(host.clientCount() == 0);
    return 0;
}

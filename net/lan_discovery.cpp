// LAN beacons: the PMLD codec, the announcer and the browser.
#include "net/lan_discovery.hpp"

#include "engine/bytes.hpp"
#include "net/player_name.hpp"

#include <algorithm>
#include <cstring>

namespace pelmora::net {

namespace {

constexpr std::uint16_t kBeaconVersion = 8;
constexpr std::size_t kRoomCodeBytes = 6;
constexpr std::size_t kMaxHostNameBytes = 48;
constexpr double kForgetAfterSeconds = 3.5;
constexpr float kAnnouncePeriod = 1.0f;
// Datagrams read in one update at most, so that a sender flooding the port faster than it can be read
// cannot hold the frame loop; far more than the socket's receive buffer holds at once.
constexpr int kMaxDatagramsPerUpdate = 65536;

}  // namespace

std::vector<std::uint8_t> encodeLanBeacon(const LanBeacon& beacon) {
    engine::ByteWriter w;
    w.writeBytes(reinterpret_cast<const std::uint8_t*>("PMLD"), 4);
    w.writeU16(kBeaconVersion);
    w.writeString(beacon.roomCode);
    w.writeString(beacon.hostName);
    w.writeU8(beacon.players);
    w.writeU8(beacon.seats);
    w.writeBool(beacon.started);
    w.writeU16(beacon.port);
    return w.take();
}

std::optional<LanBeacon> decodeLanBeacon(std::span<const std::uint8_t> datagram) {
    engine::ByteReader r(datagram.data(), datagram.size());
    if (r.remaining() < 4 || std::memcmp(datagram.data(), "PMLD", 4) != 0) return std::nullopt;
    r.pos = 4;
    if (r.readU16() != kBeaconVersion || r.error) return std::nullopt;
    LanBeacon beacon;
    r.readString(beacon.roomCode, kRoomCodeBytes);
    std::string name;
    r.readString(name, kMaxHostNameBytes);
    if (r.error) return std::nullopt;
    beacon.hostName = sanitizePlayerName(name);
    beacon.players = r.readU8();
    beacon.seats = r.readU8();
    beacon.started = r.readBool();
    beacon.port = r.readU16();
    if (r.error || !r.atEnd()) return std::nullopt;
    if (beacon.roomCode.size() != kRoomCodeBytes || beacon.port == 0) return std::nullopt;
    return beacon;
}

std::unique_ptr<LanAnnouncer> LanAnnouncer::open(std::uint16_t destinationPort) {
    auto socket = platform::bindUdp(0, true);
    if (!socket) return nullptr;
    auto announcer = std::make_unique<LanAnnouncer>();
    announcer->socket = std::move(*socket);
    announcer->port = destinationPort;
    return announcer;
}

void LanAnnouncer::update(float dt, const LanBeacon& beacon) {
    if (elapsed + dt < kAnnouncePeriod) {
        elapsed += dt;
        return;
    }
    elapsed = 0;  // the excess is not carried over
    const std::vector<std::uint8_t> datagram = encodeLanBeacon(beacon);
    for (const std::string& host : destinations()) platform::sendTo(socket, {host, port}, datagram);
}

std::unique_ptr<LanBrowser> LanBrowser::open(std::uint16_t port) {
    auto socket = platform::bindUdp(port, true);
    if (!socket) return nullptr;
    auto browser = std::make_unique<LanBrowser>();
    browser->socket = std::move(*socket);
    return browser;
}

void LanBrowser::update(float dt) {
    clock += static_cast<double>(dt);
    // receiveFrom skips empty datagrams and cuts over-long ones, so invalid datagrams of every kind
    // are dropped here one by one without ending the loop.
    for (int read = 0; read < kMaxDatagramsPerUpdate; ++read) {
        auto datagram = platform::receiveFrom(socket);
        if (!datagram) break;
        auto beacon = decodeLanBeacon(datagram->bytes);
        if (!beacon) continue;
        LanGame game{beacon->roomCode, beacon->hostName, beacon->players, beacon->seats, beacon->started,
                     beacon->port,     {datagram->from.host, beacon->port}, clock};
        auto existing = std::find_if(games_.begin(), games_.end(), [&](const LanGame& entry) {
            return entry.roomCode == game.roomCode && entry.address.host == game.address.host;
        });
        if (existing != games_.end()) *existing = std::move(game);
        else games_.push_back(std::move(game));
    }
    std::erase_if(games_, [&](const LanGame& entry) { return clock - entry.lastSeen > kForgetAfterSeconds; });
}

std::optional<LanGame> LanBrowser::find(std::string_view roomCode) const {
    for (const LanGame& game : games_)
        if (game.roomCode == roomCode) return game;
    return std::nullopt;
}

}  // namespace pelmora::net

// LAN game discovery: the PMLD beacon datagram, the announcer that broadcasts it once a second and
// the browser that collects beacons into a list of games, forgetting those not heard for 3.5 seconds.
#pragma once

#include "platform/address.hpp"
#include "platform/sockets.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelmora::net {

inline constexpr std::uint16_t kLanDiscoveryPort = 4243;

struct LanBeacon {
    std::string roomCode;  // exactly 6 bytes in a valid beacon
    std::string hostName;  // at most 48 bytes
    std::uint8_t players = 0;
    std::uint8_t seats = 0;
    bool started = false;
    std::uint16_t port = 0;  // TCP port of the host, never 0 in a valid beacon
    bool operator==(const LanBeacon&) const = default;
};

// The datagram with the fields written unchanged; the limits are the receiver's to check.
std::vector<std::uint8_t> encodeLanBeacon(const LanBeacon& beacon);
// Nothing for anything that is not a valid beacon. The host name comes back cleaned.
std::optional<LanBeacon> decodeLanBeacon(std::span<const std::uint8_t> datagram);

struct LanGame {
    std::string roomCode;
    std::string hostName;
    std::uint8_t players = 0;
    std::uint8_t seats = 0;
    bool started = false;
    std::uint16_t port = 0;
    platform::Address address;  // the sender's IPv4 address and the beacon's port
    double lastSeen = 0;        // browser clock at the last beacon that refreshed the entry
};

class LanAnnouncer {
public:
    // Null when no UDP socket could be bound. Beacons go to destinationPort.
    static std::unique_ptr<LanAnnouncer> open(std::uint16_t destinationPort);

    // Sends the beacon to every destination once per second of summed frame time; the first call sends.
    void update(float dt, const LanBeacon& beacon);

    platform::UdpSocket socket;
    std::uint16_t port = 0;
    float elapsed = 1.0f;
    // Where each period's datagrams go; broadcastAddresses unless pointed elsewhere (tests do, to stay
    // on loopback).
    std::function<std::vector<std::string>()> destinations = platform::broadcastAddresses;
};

class LanBrowser {
public:
    // Null when the port cannot be bound.
    static std::unique_ptr<LanBrowser> open(std::uint16_t port);

    // Drains every waiting datagram, then forgets games older than 3.5 seconds of summed dt.
    void update(float dt);
    const std::vector<LanGame>& games() const { return games_; }
    // A copy of the first game whose room code equals the text byte for byte.
    std::optional<LanGame> find(std::string_view roomCode) const;

    platform::UdpSocket socket;
    double clock = 0;

private:
    std::vector<LanGame> games_;
};

}  // namespace pelmora::net

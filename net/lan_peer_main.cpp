// A second process for the LAN discovery test: announces one room and browses for another, printing
// what it found. Exits 0 once it has seen the wanted room (after announcing a little longer, so that
// its partner sees it too), 1 when the time runs out.
//   pelmora-lan-peer ROOM WANTED PORT SECONDS [DESTINATION_PORT DESTINATION_HOST...]
// Without destinations the beacons go to every broadcast address, as in the game.
#include "net/lan_discovery.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    namespace pn = pelmora::net;
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s ROOM WANTED PORT SECONDS [DESTINATION_PORT HOST...]\n", argv[0]);
        return 2;
    }
    const std::string room = argv[1];
    const std::string wanted = argv[2];
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[3]));
    const double seconds = std::atof(argv[4]);
    const auto destinationPort = argc > 5 ? static_cast<std::uint16_t>(std::atoi(argv[5])) : port;

    auto browser = pn::LanBrowser::open(port);
    auto announcer = pn::LanAnnouncer::open(destinationPort);
    if (!browser || !announcer) {
        std::fprintf(stderr, "no UDP socket\n");
        return 1;
    }
    if (argc > 6) {
        std::vector<std::string> hosts(argv + 6, argv + argc);
        announcer->destinations = [hosts] { return hosts; };
    }
    const pn::LanBeacon beacon{room, "Peer " + room, 1, 4, false, 4244};
    constexpr float dt = 0.05f;
    double foundAt = -1;
    for (double t = 0; t < seconds; t += dt) {
        announcer->update(dt, beacon);
        browser->update(dt);
        if (foundAt < 0) {
            if (auto game = browser->find(wanted)) {
                std::printf("found %s at %s from \"%s\"\n", game->roomCode.c_str(), game->address.toString().c_str(),
                            game->hostName.c_str());
                std::fflush(stdout);
                foundAt = t;
            }
        } else if (t - foundAt > 2.5) {
            return 0;
        }
        pelmora::platform::pollSockets({}, static_cast<int>(dt * 1000));
    }
    return foundAt >= 0 ? 0 : 1;
}

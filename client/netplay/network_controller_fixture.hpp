// The tests' way into a network controller: references to the state that its operations leave behind
// (ports, the codes and name of a join, the fallback's and the result's flags) and the hooks that hand
// it a game client or a server link made by the test. Allocates nothing; make one where it is needed:
// inside(controller).listenPort.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/netplay/network_controller.hpp"

namespace pelmora::client {

class NetworkControllerTestAccess {
public:
    explicit NetworkControllerTestAccess(NetworkController& c)
        : controller(c),
          listenPort(c.listenPort),
          gamePort(c.gamePort),
          pendingCode(c.pendingCode),
          onlineTried(c.onlineTried),
          resultSubmitted(c.resultSubmitted),
          playerName(c.playerName),
          joinCode(c.joinCode) {}

    void adoptServer(std::shared_ptr<net::ServerClient> server) { controller.adoptServer(std::move(server)); }
    void disconnectServer() { controller.disconnectServer(); }
    void adoptClient(std::unique_ptr<GameClient> client) { controller.adoptClient(std::move(client)); }
    SeatToken tokenFor(const std::string& code, const std::string& path) const {
        return controller.tokenFor(code, path);
    }
    static GameClient::Options defaultClientOptions(const std::string& name, const std::string& code) {
        return NetworkController::defaultClientOptions(name, code);
    }

    NetworkController& controller;
    std::uint16_t& listenPort;
    std::uint16_t& gamePort;
    std::string& pendingCode;
    bool& onlineTried;
    bool& resultSubmitted;
    std::string& playerName;
    std::string& joinCode;
};

inline NetworkControllerTestAccess inside(NetworkController& controller) {
    return NetworkControllerTestAccess(controller);
}

}  // namespace pelmora::client

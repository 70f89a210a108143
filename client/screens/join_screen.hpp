// The join screen: the games announced on the local network, the rooms the game server lists while
// the player is signed in, and joining by room code with an optional address. Opened with a join link,
// it is filled in from the link and starts joining at once. It acts only through the network
// controller; the application switches to the lobby as soon as the controller holds a game client.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "client/netplay/network_controller.hpp"
#include "net/room_code.hpp"

namespace pelmora::client {

class App;

// The status text key of a join status, signed in or not; empty for Idle.
std::string_view joinStatusKey(NetworkController::Status status, bool signedIn);

// The address a LAN row joins: the beacon sender's address and the host's game port.
std::string lanJoinAddress(const net::LanGame& game);

class JoinScreen {
public:
    JoinScreen(App* app, std::optional<net::JoinLink> link);
    // The frame: draws the screen and handles its input. Its back button only asks to leave; the frame
    // loop leaves to the menu once the draw is over.
    void draw();
    bool leaveRequested() const { return leave_; }

    App& app;
    // The link the screen was opened with, if any.
    std::optional<net::JoinLink> link;
    std::string code;
    std::string address;
    float roomListTimer = 0.0f;

    static constexpr std::int32_t kCodeFieldId = 10;
    static constexpr std::int32_t kAddressFieldId = 11;

private:
    bool leave_ = false;
    // One room row (LAN or online) at the row top; true when its join button was pressed.
    bool roomRow(float top, float c, const std::string& name, const std::string& roomCode, std::uint8_t players,
                 std::uint8_t seats, bool started);
};

}  // namespace pelmora::client

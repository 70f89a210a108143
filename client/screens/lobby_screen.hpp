// The room lobby, for the player who hosts the room and for every player who joined it: the room code
// and how others reach the room, the seats, and the room settings. The host fills seats with bots,
// changes their levels, kicks players, edits the settings and starts the game; joined players see the
// same panels read-only. Until a joining client is seated it shows the connection state instead.
// Everything shown is read from the network controller each frame; changes go through its GameHost.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/game_client.hpp"

namespace pelmora::client {

class App;

// The key of the connection panel's text for the joining client (null when none exists yet):
// "lobby.connecting", "lobby.unreachable" after more than two reconnection attempts, or the reject key
// of a refused client ("reject." and the reason's name; an unknown reason reads "reject.BadProtocol").
std::string_view connectionPanelKey(const GameClient* client);

// The reject key of a host's reject reason byte.
std::string_view rejectReasonKey(std::uint8_t reason);

// The seat rows' pitch and button height for n seats in a window of logical height H whose seat panel
// starts at y. No seats give the shortest rows (and nothing to draw).
struct SeatRows {
    float pitch = 34;
    float buttonHeight = 28;
};
SeatRows seatRowLayout(float windowHeight, float top, std::size_t seatCount);

class LobbyScreen {
public:
    explicit LobbyScreen(App* owner) : app(*owner) {}
    void draw();
    void drawHeader(float x, float y, float w);
    void drawSeats(float x, float y, float w);
    void drawSettings(float x, float y, float w);

    App& app;
    double copiedAt = -10.0;
    bool houseRulesOpen = false;

private:
    // The lobby state of this frame, copied so that host calls made while drawing cannot change what
    // the rest of the frame reads.
    protocol::msg::LobbyState lobby_;
    bool mayEdit_ = false;
    bool leave_ = false;
    void drawConnectionPanel();
};

}  // namespace pelmora::client

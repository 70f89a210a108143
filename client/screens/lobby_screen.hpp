// The room lobby, for the player who hosts the room and for every player who joined it: the room code
// and how others reach the room, the seats, and the room settings. The host fills seats with bots,
// changes their levels, kicks players, edits the settings and starts the game; joined players see the
// same panels read-only. Until a joining client is seated it shows the connection state instead.
// Everything shown is read from the network controller each frame; changes go through its GameHost.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/netplay/game_client.hpp"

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

// The settings panel's vertical layout in a window of logical height H for a panel that starts at y:
// the full 608-unit panel with rows of 52 where it fits, else a panel that ends above the window's
// bottom with its nine rows and bottom buttons compressed. `bottom` is the bottom row's top, relative
// to the panel.
struct SettingsRows {
    float panelHeight = 608;
    float pitch = 52;
    float controlHeight = 40;
    float bottom = 538;
    float bottomHeight = 50;
};
SettingsRows settingsRowLayout(float windowHeight, float top);

class LobbyScreen {
public:
    explicit LobbyScreen(App* owner) : app(*owner) {}
    // The frame: draws the screen and handles its input. Leaving the room only asks to leave; the frame
    // loop leaves to the menu once the draw is over. The way back to the join screen goes first.
    void draw();
    bool leaveRequested() const { return leave_ && !backToJoin_; }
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
    bool backToJoin_ = false;
    void drawConnectionPanel();
    void drawSettingsRows(float x, float y, float w, const SettingsRows& rows, RoomSettings& edit);
    // The house rules over the settings panel: an opaque frame with the dialog and its close button.
    void drawHouseRulesView(float x, float y, float w, engine::GameConfig& config);
};

}  // namespace pelmora::client

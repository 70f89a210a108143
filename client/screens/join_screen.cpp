// The join screen: LAN games, the server's room list, joining by code or by a join link.
#include "client/screens/join_screen.hpp"

#include <algorithm>
#include <utility>

#include "client/app/app.hpp"
#include "client/screens/menu_backdrop.hpp"

namespace pelmora::client {

// Lets the player pick a game from two lists or type a room code, and hands each choice to the
// network controller, which does the joining and reports back through its status. The constructor
// fills the code and address fields; each draw then reads the controller's current games, rooms
// and sign-in state, draws the lists through one shared row method, and turns the status into a
// line of text. The typed code, the address and the room-list timer live on from frame to frame,
// while the leave request lasts for one.
std::string_view joinStatusKey(NetworkController::Status status, bool signedIn) {
    using Status = NetworkController::Status;
    switch (status) {
        case Status::Searching: return signedIn ? "join.searching_online" : "join.searching";
        case Status::Connecting: return "join.connecting";
        case Status::NotFound: return signedIn ? "join.not_found_online" : "join.not_found";
        case Status::Failed: return "join.failed";
        case Status::Idle: break;
    }
    return {};
}

std::string lanJoinAddress(const net::LanGame& game) {
    return game.address.host + ":" + std::to_string(game.port);
}

// The remembered address fills the field first, and a link replaces it only when it carries an
// address of its own. The join gets the link's address rather than the field's, so a remembered
// address from an earlier game never steers a link's join.
JoinScreen::JoinScreen(App* owner, std::optional<net::JoinLink> joinLink) : app(*owner), link(std::move(joinLink)) {
    address = app.settings.last_address;
    NetworkController& network = app.networkController;
    network.ensureLanBrowser();
    if (link) {
        code = link->roomCode;
        if (!link->lanAddress.empty()) address = link->lanAddress;
        network.joinByCode(app.defaultPlayerName(), code, link->lanAddress);
    }
}

// A started or full room keeps its row but its button is disabled: with 4 players on 4 seats, 4 <
// 4 is false. The join is left to the caller, because LAN and online rooms are joined through
// different calls.
bool JoinScreen::roomRow(float top, float c, const std::string& name, const std::string& roomCode,
                         std::uint8_t players, std::uint8_t seats, bool started) {
    const ui::Ui& u = app.ui;
    const std::string line = app.textTable.translateArgs(
        "join.room_line", {name, roomCode, std::to_string(players), std::to_string(seats)});
    app.ui.probeKey("join.room_line");
    app.ui.text(line, u.rect(40, top, c - 230, 44), u.size(16), ink::Title, ui::Align::Left, false);
    const bool open = !started && players < seats;
    return app.ui.button(u.rect(c - 170, top, 150, 44), app.tr("join.join"), ink::Green, open, "");
}

void JoinScreen::draw() {
    paintMenuBackdrop();
    const ui::Ui& u = app.ui;
    ui::Ui& ui = app.ui;
    NetworkController& network = app.networkController;
    const float W = u.unitWidth();

    // Held in a local vector, so a join pressed inside the loop below cannot change the list being
    // walked.
    const std::vector<net::LanGame> games = network.lanGames();
    const auto& server = network.serverClient();
    const bool signedIn = server && server->state == net::ServerClient::kSignedIn;
    // The left column takes half the width up to 600 units and the right one the rest: at W = 1280
    // they are 600 and 620 wide, with 20 between them and at both edges.
    const float c = std::min(W / 2 - 30, 600.0f);
    leave_ = false;

    ui.panel(u.rect(20, 20, c, 460));
    ui.text(app.tr("join.lan_games"), u.rect(40, 30, c - 40, 30), u.size(22), ink::Title, ui::Align::Left, true);
    if (games.empty()) {
        ui.wrappedText(app.tr("join.no_games"), u.rect(40, 76, c - 40, 80), u.size(16), ink::Muted);
    } else {
        // Signed in, the online list starts at 254, so LAN rows stop after the tops 76, 130 and
        // 184; the next, 238, is past 200.
        const float lastTop = signedIn ? 200.0f : 420.0f;
        float top = 76;
        for (const net::LanGame& game : games) {
            if (top > lastTop) break;
            if (roomRow(top, c, game.hostName, game.roomCode, game.players, game.seats, game.started)) {
                network.join(app.defaultPlayerName(), lanJoinAddress(game), game.roomCode);
            }
            top += 54;
        }
    }

    if (signedIn) {
        // Runs only while signed in. It starts at 0, so the first signed-in frame asks for the
        // list at once and later requests follow about 5 seconds apart.
        roomListTimer -= GetFrameTime();
        if (roomListTimer <= 0) {
            roomListTimer = 5.0f;
            server->listRooms();
        }
        ui.text(app.tr("join.online_games"), u.rect(40, 254, c - 40, 30), u.size(22), ink::Title, ui::Align::Left,
                true);
        if (network.rooms.empty()) {
            ui.wrappedText(app.tr("join.no_online_games"), u.rect(40, 294, c - 40, 60), u.size(16), ink::Muted);
        } else {
            // Copied: a join may replace the list.
            const std::vector<net::srv::RoomListEntry> rooms(
                network.rooms.begin(), network.rooms.begin() + std::min<std::size_t>(network.rooms.size(), 3));
            // Three rows at most, at 294, 348 and 402; the last ends at 446, inside the panel's
            // bottom at 480.
            float top = 294;
            for (const auto& room : rooms) {
                if (roomRow(top, c, room.name, room.code, room.players, room.seats, room.started)) {
                    network.joinOnline(app.defaultPlayerName(), room.code);
                }
                top += 54;
            }
        }
    } else {
        ui.wrappedText(app.tr("join.sign_in_hint"), u.rect(40, 420, c - 40, 50), u.size(14), ink::Muted);
    }

    const float x2 = c + 40;
    const float w2 = W - c - 60;
    ui.panel(u.rect(x2, 20, w2, 460));
    ui.text(app.tr("join.with_code"), u.rect(x2 + 20, 30, w2 - 40, 30), u.size(22), ink::Title, ui::Align::Left, true);
    ui.textField(u.rect(x2 + 20, 72, w2 - 40, 46), code, 8, app.tr("join.code_placeholder"), kCodeFieldId, false);
    ui.text(app.tr("join.address_optional"), u.rect(x2 + 20, 132, w2 - 40, 26), u.size(16), ink::Muted, ui::Align::Left,
            false);
    ui.textField(u.rect(x2 + 20, 160, w2 - 40, 46), address, 40, app.tr("join.address_placeholder"),
                 kAddressFieldId, false);
    // Only the code decides whether the button is live; the address is optional and is not checked
    // here.
    const bool valid = net::normalizeRoomCode(code).has_value();
    if (ui.button(u.rect(x2 + 20, 222, w2 - 40, 50), app.tr("join.join"), ink::Green, valid, "")) {
        // Stored before the join starts, so the address is remembered even if the join fails.
        // Joins from the lists or a link do not change it.
        app.settings.last_address = address;
        app.saveSettings();
        network.joinByCode(app.defaultPlayerName(), code, address);
    }
    const std::string_view statusKey = joinStatusKey(network.status, signedIn);
    if (!statusKey.empty()) {
        ui.wrappedText(app.tr(statusKey), u.rect(x2 + 20, 290, w2 - 40, 90), u.size(17), ink::Title);
    }
    if (ui.standardButton(u.rect(x2 + w2 / 2 - 100, 410, 200, 46), app.tr("menu.back"), true, "")) leave_ = true;
}

}  // namespace pelmora::client

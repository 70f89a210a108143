// The room lobby: room code, seats and room settings, editable by the host and read-only for the others.
#include "client/screens/lobby_screen.hpp"

#include <algorithm>
#include <string>

#include "client/app/app.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/base/board_map.hpp"
#include "client/screens/house_rules_dialog.hpp"
#include "client/screens/menu_backdrop.hpp"

namespace pelmora::client {

// Shows the room from a per-frame copy of the lobby, or a panel with the connection's state when
// there is no lobby to show or the client was refused. Whether this player may edit is settled
// once per frame, from holding the game host and the game not having started, and the drawing
// methods then offer controls or plain values accordingly. Seat actions go straight to the host,
// while settings are changed on a copy and handed over as a whole. Leaving is only flagged during
// the drawing.
std::string_view rejectReasonKey(std::uint8_t reason) {
    switch (reason) {
        case 1: return "reject.WrongRoom";
        case 2: return "reject.RoomFull";
        case 3: return "reject.GameInProgress";
        case 4: return "reject.InvalidToken";
        case 5: return "reject.Kicked";
        // Codes outside 1 to 5, 0 included, end here, so a refusal always has a text.
        default: return "reject.BadProtocol";
    }
}

// Later checks override earlier ones: a client at its third attempt reads as unreachable, but once
// it is refused with a rejection the reason replaces that. With no client yet the text stays at
// connecting.
std::string_view connectionPanelKey(const GameClient* client) {
    std::string_view key = "lobby.connecting";
    if (client == nullptr) return key;
    if (client->attempts > 2) key = "lobby.unreachable";
    if (client->state == GameClient::State::Refused && client->rejected) key = rejectReasonKey(client->rejectReason);
    return key;
}

// Shares the height between top and the window's bottom among the seats, less a margin of 8 and
// the 50 units the panel adds to its rows. At height 600, top 284 and six seats, 258 / 6 = 43, so
// buttons are 37 high. At height 720 the share is 63 and is capped at 56. No seats returns the
// defaults and avoids dividing by zero.
SeatRows seatRowLayout(float windowHeight, float top, std::size_t seatCount) {
    SeatRows rows;
    if (seatCount == 0) return rows;
    const float p = (windowHeight - 8 - top - 50) / static_cast<float>(seatCount);
    if (p < 34) {
        rows.pitch = 34;
        rows.buttonHeight = 28;
    } else if (p > 56) {
        rows.pitch = 56;
        rows.buttonHeight = 40;
    } else {
        rows.pitch = p;
        rows.buttonHeight = std::min(p - 6, 40.0f);
    }
    return rows;
}

// Gives the panel's measures for the height left under top. A window with enough room gets the
// defaults unchanged; otherwise the panel, the bottom buttons and the row pitch are worked out in
// that order, each from the one before.
SettingsRows settingsRowLayout(float windowHeight, float top) {
    SettingsRows rows;
    const float room = windowHeight - top - 8;
    if (room >= rows.panelHeight) return rows;
    // Shorter than the full panel: the panel ends 8 above the window's bottom, the bottom buttons lose a
    // little height and the nine rows share what is left, down to 28 units each.
    rows.panelHeight = std::max(room, 56 + 9 * 28.0f + 8 + 36 + 16);
    // The smallest panel, 56 + 252 + 8 + 36 + 16 = 368, counts on the lower button: its bottom row
    // then starts at 316 and the nine rows get (316 - 64) / 9 = 28 each.
    rows.bottomHeight = room >= 480 ? 44 : 36;
    rows.bottom = rows.panelHeight - 16 - rows.bottomHeight;
    // With 472 units of room and 36-unit buttons the bottom row starts at 420, so the pitch is
    // (420 - 8 - 56) / 9, about 39.6, and the controls are about 35.6 high.
    rows.pitch = std::clamp((rows.bottom - 8 - 56) / 9, 28.0f, 52.0f);
    rows.controlHeight = std::min(40.0f, rows.pitch - 4);
    return rows;
}

namespace {

constexpr std::uint8_t kOpenSeat = LobbySeat::kOpen;
constexpr std::uint8_t kHumanSeat = LobbySeat::kHuman;
constexpr std::uint8_t kBotSeat = LobbySeat::kBot;

// The player-count cap of a configuration: four on the sea maps and on custom boards with sea or gold.
std::int32_t playerCap(const engine::GameConfig& config) { return config.usesSeaRules() ? 4 : 6; }

}  // namespace

void LobbyScreen::draw() {
    paintMenuBackdrop();
    const ui::Ui& u = app.ui;
    NetworkController& network = app.networkController;
    // Both requests are reset here and set again only by a press in this frame, so the owner has
    // to read the leave request before the next draw.
    leave_ = false;
    backToJoin_ = false;

    const protocol::msg::LobbyState* current = network.currentLobby();
    const GameClient* client = network.gameClient();
    // A refused client keeps its seat number and its last lobby; it shows the reason instead.
    if (client != nullptr && client->state == GameClient::State::Refused) current = nullptr;

    if (current != nullptr) {
        // A copy, so a seat or settings call made on the host while drawing cannot alter the seats
        // being looped over; its effect shows when a later frame copies the lobby again.
        lobby_ = *current;
        GameHost* host = network.gameHost();
        // Guests have no game host, and a started game locks the room for the host too.
        mayEdit_ = host != nullptr && !lobby_.started;
        const float W = u.unitWidth();
        // The header ends at 270 and the seats start at 284. The settings take what the left
        // column leaves: at W = 1280, c is 600 and they are 620 wide, starting at 640.
        const float c = std::min(W / 2 - 30, 600.0f);
        drawHeader(20, 20, c);
        drawSeats(20, 284, c);
        drawSettings(40 + c, 20, W - c - 60);
    } else {
        drawConnectionPanel();
    }
    // Escape closes the house-rules view first, then leaves the room as the leave button does; a
    // focused text field keeps its Escape.
    if (IsKeyPressed(KEY_ESCAPE) && app.ui.focusedId == 0) {
        if (houseRulesOpen) {
            houseRulesOpen = false;
        } else {
            leave_ = true;
        }
    }
    // Kept for last because the lobby and client pointers taken at the top of the frame belong to
    // the client being stopped.
    if (backToJoin_) app.openJoinScreen(std::nullopt);  // stops the refused client; this screen object stays alive
}

void LobbyScreen::drawConnectionPanel() {
    const ui::Ui& u = app.ui;
    const float W = u.unitWidth();
    app.ui.panel(u.rect(W / 2 - 280, 200, 560, 220));
    const GameClient* client = app.networkController.gameClient();
    app.ui.wrappedText(app.tr(connectionPanelKey(client)), u.rect(W / 2 - 250, 230, 500, 100), u.size(20),
                       ink::Title);
    // A full room or a kick is no reason to give up on playing: the join screen finds another room.
    const bool mayJoinElsewhere =
        client != nullptr && client->state == GameClient::State::Refused && client->rejected &&
        (client->rejectReason == static_cast<std::uint8_t>(RejectReason::RoomFull) ||
         client->rejectReason == static_cast<std::uint8_t>(RejectReason::Kicked));
    // Two 240-unit buttons share the row here, with 20 units between them; otherwise leave stands
    // alone in the middle.
    if (mayJoinElsewhere) {
        if (app.ui.standardButton(u.rect(W / 2 - 250, 350, 240, 46), app.tr("lobby.back_to_join"), true, "")) {
            backToJoin_ = true;
        }
        if (app.ui.button(u.rect(W / 2 + 10, 350, 240, 46), app.tr("lobby.leave"), ink::Red, true, "")) leave_ = true;
    } else if (app.ui.button(u.rect(W / 2 - 100, 350, 200, 46), app.tr("lobby.leave"), ink::Red, true, "")) {
        leave_ = true;
    }
}

void LobbyScreen::drawHeader(float x, float y, float w) {
    const ui::Ui& u = app.ui;
    ui::Ui& ui = app.ui;
    NetworkController& network = app.networkController;
    ui.panel(u.rect(x, y, w, 250));
    ui.text(app.tr("lobby.title"), u.rect(x + 20, y + 10, w - 40, 30), u.size(22), ink::Title, ui::Align::Left, true);
    ui.text(app.tr("lobby.code"), u.rect(x + 20, y + 46, 160, 50), u.size(18), ink::Muted, ui::Align::Left, false);
    ui.text(lobby_.roomCode, u.rect(x + 150, y + 42, w - 170, 56), u.size(44), ink::Green, ui::Align::Left, true);

    // Without a game host this player is a guest: the header ends with the waiting text, and the
    // invite link, the address and the listing box below are for the host alone.
    if (network.gameHost() == nullptr) {
        ui.wrappedText(app.tr("lobby.waiting_host"), u.rect(x + 20, y + 110, w - 40, 80), u.size(17), ink::Title);
        if (network.online) {
            ui.text(app.tr("lobby.online_game"), u.rect(x + 20, y + 206, w - 40, 30), u.size(16), ink::Green,
                    ui::Align::Left, false);
        }
        return;
    }

    if (network.published) {
        ui.wrappedText(app.tr("lobby.published"), u.rect(x + 20, y + 206, w - 250, 40), u.size(14), ink::Green);
        // The box edits the stored setting in place, so a change only has to be saved and then
        // passed on to the network controller.
        if (ui.checkbox(u.rect(x + w - 230, y + 206, 210, 32), app.tr("lobby.listed"), app.settings.room_listed)) {
            app.saveSettings();
            network.setRoomListed(app.settings.room_listed);
        }
    } else {
        ui.wrappedText(app.tr("lobby.not_published"), u.rect(x + 20, y + 206, w - 40, 40), u.size(14), ink::Muted);
    }
    // Fetched once per frame, so the text shown and the text copied are the same string.
    const std::string link = network.inviteLink();
    ui.text(link, u.rect(x + 20, y + 100, w - 40, 26), u.size(15), ink::Title, ui::Align::Left, false);
    std::string lanAddress = network.lanAddressText();
    // A missing LAN address shows as a question mark, so the line keeps its form instead of ending
    // in a blank.
    if (lanAddress.empty()) lanAddress = "?";
    ui.probeKey("lobby.lan_address");
    ui.text(app.textTable.translateArgs("lobby.lan_address", {lanAddress}), u.rect(x + 20, y + 126, w - 40, 24),
            u.size(15), ink::Muted, ui::Align::Left, false);
    if (ui.standardButton(u.rect(x + 20, y + 158, 190, 42), app.tr("lobby.copy_link"), true, "")) {
        app.copyToClipboard(link);
        copiedAt = GetTime();
    }
    // The note stays for two seconds after the last press; pressing again restarts the time.
    if (GetTime() - copiedAt < 2.0) {
        ui.text(app.tr("lobby.copied"), u.rect(x + 390, y + 158, w - 410, 42), u.size(16), ink::Green, ui::Align::Left,
                false);
    }
}

// Draws one row per seat and, for an editing host, the actions that fit the seat's kind: an open
// seat can get a bot, a bot can change level or go, and a person can be kicked.
void LobbyScreen::drawSeats(float x, float y, float w) {
    const ui::Ui& u = app.ui;
    ui::Ui& ui = app.ui;
    GameHost* host = app.networkController.gameHost();
    const std::size_t n = lobby_.seats.size();
    const SeatRows rows = seatRowLayout(u.unitHeight(), y, n);
    const float p = rows.pitch;
    const float b = rows.buttonHeight;

    // The 50 is the same amount the row layout set aside: four seats at pitch 56 make a panel of
    // 274, ending at 558 when y is 284.
    ui.panel(u.rect(x, y, w, static_cast<float>(n) * p + 50));
    ui.text(app.tr("lobby.players"), u.rect(x + 20, y + 8, w - 40, 30), u.size(20), ink::Title, ui::Align::Left, true);
    for (std::size_t j = 0; j < n; ++j) {
        const LobbySeat& seat = lobby_.seats[j];
        const auto seatIndex = static_cast<std::uint8_t>(j);
        const float r = y + 44 + static_cast<float>(j) * p;
        const bool isHost = seatIndex == lobby_.hostSeat;
        ui.playerMarker(u.point(x + 34, r + std::min(p / 2 - 2, 20.0f)), u.size(11), seatIndex);

        const std::string name =
            seat.kind == kOpenSeat ? std::string(app.tr("lobby.seat_open")) : seat.name;
        std::string status;
        std::string_view statusKey;
        // Checked before the host case but excluding it, so a bot's level is shown only on seats
        // other than the host's. The key is set here alone and stays empty for the other statuses.
        if (seat.kind == kBotSeat && !isHost) {
            statusKey = "lobby.status_bot_level";
            status = app.textTable.translateArgs("lobby.status_bot_level",
                                                 {std::string(app.tr(botLevelKey(seat.botLevel)))});
        } else if (isHost) {
            status = app.tr("lobby.status_host");
        } else if (seat.kind == kBotSeat) {
            status = app.tr("lobby.status_bot");
        } else if (seat.kind == kHumanSeat) {
            status = app.tr(seat.connected ? "lobby.status_connected" : "lobby.status_disconnected");
        } else {
            status = app.tr("lobby.status_waiting");
        }
        // Tight rows put the name at 0 to 20 and the status at 18 to 32, which still fits the
        // smallest pitch of 34. The roomy form reaches down to 46 and so needs at least that
        // pitch.
        if (p < 46) {
            ui.text(name, u.rect(x + 54, r, w / 2, 20), u.size(15), ink::Title, ui::Align::Left, true);
            ui.probeKey(statusKey);
            ui.text(status, u.rect(x + 54, r + 18, w / 2, 14), u.size(11), ink::Muted, ui::Align::Left, false);
        } else {
            ui.text(name, u.rect(x + 54, r + 4, w / 2, 26), u.size(18), ink::Title, ui::Align::Left, true);
            ui.probeKey(statusKey);
            ui.text(status, u.rect(x + 54, r + 26, w / 2, 20), u.size(14), ink::Muted, ui::Align::Left, false);
        }

        // The host's own seat gets no actions, so the host cannot be kicked or swapped for a bot
        // from here.
        if (!mayEdit_ || isHost || host == nullptr) continue;
        const Rectangle action = u.rect(x + w - 190, r + 3, 170, b);
        if (seat.kind == kOpenSeat) {
            if (ui.standardButton(action, app.tr("lobby.add_bot"), true, "")) host->setSeatKind(seatIndex, kBotSeat);
        } else if (seat.kind == kBotSeat) {
            // Ends at x + w - 200, 10 units short of the remove button, so the two never overlap.
            if (ui.standardButton(u.rect(x + w - 340, r + 3, 140, b), app.tr(botLevelKey(seat.botLevel)), true,
                                  app.tr("lobby.bot_level.tip"))) {
                // Levels run 0, 1, 2 and wrap: a bot at 2 goes to (2 + 1) % 3 = 0.
                host->setBotLevel(seatIndex, static_cast<std::uint8_t>((seat.botLevel + 1) % 3));
            }
            if (ui.standardButton(action, app.tr("lobby.remove_bot"), true, "")) {
                host->setSeatKind(seatIndex, kOpenSeat);
            }
        } else if (seat.kind == kHumanSeat) {
            if (ui.button(action, app.tr("lobby.kick"), ink::Red, true, "")) host->kick(seatIndex);
        }
    }
}

void LobbyScreen::drawSettings(float x, float y, float w) {
    const ui::Ui& u = app.ui;
    ui::Ui& ui = app.ui;
    GameHost* host = app.networkController.gameHost();
    // The controls work on this copy. It is compared with the lobby's settings after they are
    // drawn, so the host gets one call with the whole record, and only in a frame that changed
    // something.
    RoomSettings edit = lobby_.settings;
    const bool editable = mayEdit_;

    const SettingsRows rows = settingsRowLayout(u.unitHeight(), y);
    ui.panel(u.rect(x, y, w, rows.panelHeight));
    ui.text(app.tr("lobby.settings"), u.rect(x + 20, y + 10, w - 40, 30), u.size(22), ink::Title, ui::Align::Left,
            true);

    // The house-rules view is modal over this panel: the rows under it are not drawn at all, so none of
    // their controls stays live beside it on a wide window.
    if (houseRulesOpen) {
        drawHouseRulesView(x, y, w, edit.config);
    } else {
        drawSettingsRows(x, y, w, rows, edit);
    }

    // Every field counts, the custom board's hexes and ports included.
    if (editable && host != nullptr && !(edit == lobby_.settings)) host->setSettings(edit);

    const float bottom = y + rows.bottom;
    // Comes after the settings were handed over, so a change made in this frame reaches the host
    // before the start check. Guests see no start button; leave keeps its right half of the row
    // either way.
    if (host != nullptr) {
        if (ui.button(u.rect(x + 20, bottom, w / 2 - 30, rows.bottomHeight), app.tr("lobby.start"), ink::Green,
                      host->canStart(), app.tr("lobby.start.tip"))) {
            host->start(0);
        }
    }
    if (ui.button(u.rect(x + w / 2 + 10, bottom, w / 2 - 30, rows.bottomHeight), app.tr("lobby.leave"), ink::Red,
                  true, "")) {
        leave_ = true;
    }
}

// The nine rows of the settings panel, each a label and its control in the right column, on the edit
// copy of the room's settings.
void LobbyScreen::drawSettingsRows(float x, float y, float w, const SettingsRows& rows, RoomSettings& edit) {
    const ui::Ui& u = app.ui;
    ui::Ui& ui = app.ui;
    engine::GameConfig& config = edit.config;
    const bool editable = mayEdit_;
    const float cx = x + w - 236;
    auto rowTop = [&](int k) { return y + 56 + rows.pitch * static_cast<float>(k); };
    // A label too long for its column takes two lines in a smaller font rather than losing its end.
    auto label = [&](int k, std::string_view key) {
        const std::string_view text = app.tr(key);
        const float width = w - 260;
        // The width is scaled like the font size, so both sides of the comparison are in pixels.
        if (ui.measureText(text, u.size(17), false).x <= u.size(width)) {
            ui.text(text, u.rect(x + 20, rowTop(k), width, rows.controlHeight), u.size(17), ink::Title, ui::Align::Left,
                    false);
        } else {
            const float size = rows.controlHeight < 36 ? 12 : 14;
            const float lines = static_cast<float>(ui.wrapLines(text, u.size(width), u.size(size)).size());
            // Centres the wrapped lines on the control, counting 1.2 font sizes a line. Two lines
            // at size 14 take 33.6, so in a 40-unit control they start 3.2 lower. At size 12 in a
            // 28-unit control they need 28.8, and the limit of 0 keeps them from starting above
            // the row.
            const float top = rowTop(k) + std::max(0.0f, (rows.controlHeight - lines * size * 1.2f) / 2);
            ui.wrappedText(text, u.rect(x + 20, top, width, rows.controlHeight), u.size(size), ink::Title);
        }
    };
    auto control = [&](int k) { return u.rect(cx, rowTop(k), 216, rows.controlHeight); };
    auto value = [&](int k, const std::string& text, std::string_view key = {}) {
        ui.probeKey(key);
        ui.text(text, control(k), u.size(18), ink::Title, ui::Align::Centre, true);
    };

    // 0: players.
    label(0, "menu.players");
    if (editable) {
        // The upper limit is worked out from the configuration each frame, so a board change made
        // by the row below moves it from the next frame on.
        ui.stepper(control(0), config.players, 2, playerCap(config), 1);
    } else {
        value(0, std::to_string(config.players));
    }

    // 1: board choice.
    label(1, "menu.board");
    if (ui.standardButton(control(1), app.tr(boardLabelKey(config)), editable, app.tr("menu.board.tip"))) {
        // Loaded before the choice moves on, so if the next choice is Custom its hexes and ports
        // are already in place. When the board is already Custom the press leads away from it and
        // nothing is reloaded.
        if (app.customBoard && config.boardKind != engine::BoardKind::Custom) {
            config.hexes = app.customBoard->hexes;
            config.ports = app.customBoard->ports;
        }
        nextBoardChoice(config);
    }

    // 2: variants.
    label(2, "lobby.variants");
    {
        const std::string_view tip = app.tr("menu.variants.tip");
        struct Toggle {
            std::string_view key;
            std::uint8_t* flag;
            bool enabled;
        };
        // Each entry points at its flag in the edit copy, so one loop draws and flips all three.
        // Event cards cannot be switched while keldar is set, not even by the host.
        const Toggle toggles[3] = {
            {"lobby.variant_robber", &config.friendlyRobber, editable},
            {"lobby.variant_events", &config.eventCards, editable && config.keldar == 0},
            {"lobby.variant_harbor", &config.harborMaster, editable},
        };
        for (int i = 0; i < 3; ++i) {
            const Toggle& t = toggles[i];
            const Color colour = *t.flag ? ink::Green : ui::palette::ButtonStandard;
            // Three buttons of 68 at steps of 72 take 212 units and so fit the 216-unit control
            // column.
            if (ui.button(u.rect(cx + 72.0f * static_cast<float>(i), rowTop(2), 68, rows.controlHeight), app.tr(t.key), colour,
                          t.enabled, tip)) {
                *t.flag = *t.flag ? 0 : 1;
            }
        }
    }

    // 3: house rules, always open to view.
    label(3, "menu.house_rules");
    if (ui.standardButton(control(3), app.tr(editable ? "lobby.edit" : "lobby.view"), true,
                          app.tr("menu.house_rules.tip"))) {
        // Acts from the next frame, since the caller has already chosen to draw the rows in this
        // one.
        houseRulesOpen = true;
    }

    // 4: host departure.
    label(4, "lobby.host_departure");
    // Any value but 1 reads as pause, and a press on it sets 1, so the setting returns to the two
    // known values.
    if (ui.standardButton(control(4),
                          app.tr(edit.hostDeparture == 1 ? "lobby.departure_migrate" : "lobby.departure_pause"),
                          editable, app.tr("lobby.host_departure.tip"))) {
        edit.hostDeparture = edit.hostDeparture == 1 ? 0 : 1;
    }

    // 5: bot takeover.
    label(5, "lobby.bot_takeover");
    if (ui.standardButton(control(5), app.tr(edit.botTakeover ? "lobby.yes" : "lobby.no"), editable, "")) {
        edit.botTakeover = !edit.botTakeover;
    }

    // 6: takeover delay.
    label(6, "lobby.bot_takeover_delay");
    // The host too sees plain text while takeover is off, because the delay then has nothing to
    // act on; the stored number is kept for when it is switched on again.
    if (editable && edit.botTakeover) {
        // The stepper edits a 32-bit number, so the 16-bit field goes through a local and is
        // written back only on a change. The top of 300 fits the narrower type.
        std::int32_t delay = edit.takeoverDelay;
        if (ui.stepper(control(6), delay, 0, 300, 5)) edit.takeoverDelay = static_cast<std::uint16_t>(delay);
    } else {
        value(6, app.textTable.translateArgs("lobby.seconds", {std::to_string(edit.takeoverDelay)}), "lobby.seconds");
    }

    // 7: takeover level.
    label(7, "lobby.takeover_level");
    // Tied to takeover like the delay, so guests and a host with takeover off can read the level
    // but not change it.
    if (ui.standardButton(control(7), app.tr(botLevelKey(edit.takeoverLevel)), editable && edit.botTakeover,
                          app.tr("lobby.bot_level.tip"))) {
        edit.takeoverLevel = static_cast<std::uint8_t>((edit.takeoverLevel + 1) % 3);
    }

    // 8: turn timer.
    label(8, "lobby.turn_timer");
    if (editable) {
        std::int32_t seconds = edit.turnTimer;
        // Widened and written back as for the delay; 600 also fits 16 bits. A timer of 0 stands
        // for no limit, which the read-only branch spells out instead of showing 0 seconds.
        if (ui.stepper(control(8), seconds, 0, 600, 15)) edit.turnTimer = static_cast<std::uint16_t>(seconds);
    } else if (edit.turnTimer == 0) {
        value(8, std::string(app.tr("lobby.no_timer")));
    } else {
        value(8, app.textTable.translateArgs("lobby.seconds", {std::to_string(edit.turnTimer)}), "lobby.seconds");
    }
}

void LobbyScreen::drawHouseRulesView(float x, float y, float w, engine::GameConfig& config) {
    const ui::Ui& u = app.ui;
    ui::Ui& ui = app.ui;
    // An opaque frame under the dialog holds the dialog and its close button.
    // Centred on the panel, but kept in the window where the column is narrower than the dialog.
    const float dx = std::max(8.0f, std::min(x + (w - 520) / 2, u.unitWidth() - 528));
    const float top = y + 40;
    // Of the extra 58 units, 8 separate the dialog from the 40-unit close button and 10 remain
    // below it.
    const float frame = kHouseRulesHeight + 58;
    ui.panelColored(u.rect(dx, top, 520, frame), ui::palette::Cream);
    // Works on the caller's edit copy. Even read-only the dialog may clear balanced dice there,
    // but the caller sends the copy only when editing is allowed, so a guest's view never changes
    // the room.
    houseRulesDialog(app, dx, top, 520, config, mayEdit_);
    if (ui.standardButton(u.rect(dx + 180, top + kHouseRulesHeight + 8, 160, 40), app.tr("dialog.close"), true,
                          "")) {
        houseRulesOpen = false;
    }
}

}  // namespace pelmora::client

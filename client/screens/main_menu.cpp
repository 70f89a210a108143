// The main menu's frame, its main panel and the local-game set-up. Everything is laid out in UI units
// and scaled to window pixels once, at the toolkit call.
#include "client/screens/main_menu.hpp"
#include "client/screens/menu_backdrop.hpp"

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/app/app.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/base/board_map.hpp"
#include "client/screens/house_rules_dialog.hpp"
#include "pelmora_version.hpp"

namespace pelmora::client {

namespace {

constexpr Color kLight = ui::palette::InkLight;
constexpr Color kLabelInk = ui::palette::InkMuted;
constexpr Color kDarkInk = ui::palette::InkDark;
constexpr Color kGreen = ui::palette::HoverGreen;
constexpr Color kRed = ui::palette::Red;

// The product word and the version, drawn without a text key.
constexpr std::string_view kTitle = "Pelmora";
constexpr std::string_view kVersion = PELMORA_VERSION;

constexpr std::string_view kSeatKindKeys[4] = {"menu.seat_human", "menu.seat_bot_simple", "menu.seat_bot_medium",
                                               "menu.seat_bot_hard"};

// The rectangle of the rules and settings dialogs (and the saves page, at its own width): centred at the
// width, or the window less 10 units on each side when it is narrower.
void dialogColumn(float windowWidth, float width, float& x, float& w) {
    if (windowWidth - 20 >= width) {
        x = std::max((windowWidth - width) / 2, 10.0f);
        w = width;
    } else {
        x = 10;
        w = windowWidth - 20;
    }
}

// The widths (UI units) of the four small buttons that share a row of `rowWidth` with gaps of 6: each
// its label's width at the button's font and an equal part of what is left.
void smallRowWidths(ui::Ui& ui, const std::string_view (&labels)[4], float rowWidth, float (&widths)[4]) {
    const float s = ui.scale;
    // The toolkit's label size for a button 40 units high, in window pixels.
    const float font = std::min(0.55f * 40 * s, 19.0f * s);
    const float room = rowWidth - 3 * 6;
    float needed = 0;
    for (int k = 0; k < 4; ++k) {
        // A little more than the label itself, so that rounding at the toolkit's own measure never cuts it.
        widths[k] = ui.measureText(labels[k], font, true).x / s + 1;
        needed += widths[k];
    }
    if (needed <= room) {
        const float share = (room - needed) / 4;
        for (float& width : widths) width += share;
    } else {
        for (float& width : widths) width *= room / needed;
    }
}

}  // namespace

MainMenu::MainMenu(App* application) : app(application) {}

void MainMenu::draw() {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    const float W = ui.unitWidth();
    const float H = ui.unitHeight();

    paintMenuBackdrop();

    compact = H < 680;
    if (compact) {
        ui.text(kTitle, ui.rect(0, 6, W, 50), 40 * s, kLight, ui::Align::Centre, true);
    } else {
        ui.text(kTitle, ui.rect(0, 30, W, 80), 64 * s, kLight, ui::Align::Centre, true);
        ui.text(app->tr("menu.subtitle"), ui.rect(0, 102, W, 30), 22 * s, kLight, ui::Align::Centre, false);
    }

    const float dialogTop = compact ? 52 : 140;
    const float contentTop = compact ? 62 : 150;
    const float x520 = (W - 520) / 2;
    float x = 0;
    float w = 0;
    switch (mode) {
        case Mode::Main: drawMainPanel(x520, contentTop, 520); break;
        case Mode::LocalSetup: drawLocalSetup(x520, contentTop, 520); break;
        case Mode::Saves:
            dialogColumn(W, 900, x, w);
            drawSavesPage(x, dialogTop, w);
            break;
        case Mode::Rules:
            dialogColumn(W, 980, x, w);
            if (rulesDialog.draw(*app, Rectangle{x, dialogTop, w, H - contentTop})) mode = Mode::Main;
            break;
        case Mode::Settings:
            dialogColumn(W, 980, x, w);
            if (settingsDialog.draw(*app, Rectangle{x, dialogTop, w, std::min(H - contentTop, 500.0f)})) {
                mode = Mode::Main;
            }
            break;
        case Mode::HouseRules:
            houseRulesDialog(*app, x520, contentTop, 520, config, true);
            if (ui.standardButton(ui.rect(x520 + 180, contentTop + 300, 160, 36), app->tr("menu.back"), true, {})) {
                mode = Mode::LocalSetup;
            }
            break;
        default: mode = Mode::Main; break;
    }

    // Back, or Escape while the name field is not being edited, returns to the main panel.
    if (mode != Mode::Main && (IsKeyPressed(KEY_BACK) || (IsKeyPressed(KEY_ESCAPE) && ui.focusedId != 1))) {
        mode = Mode::Main;
    }

    ui.text(kVersion, ui.rect(10, H - 30, 200, 24), 16 * s, kLight, ui::Align::Left, false);
}

void MainMenu::drawMainPanel(float x, float y, float w) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    Settings& settings = app->settings;
    const bool resume = !settings.last_room_code.empty() && !settings.last_seat_token.empty();
    const float firstOffset = compact ? 98 : 106;
    const float pitch = compact ? 48 : 58;
    const float bigHeight = compact ? 40 : 48;
    const float smallOffset = (resume ? 6 : 5) * pitch + 4;

    ui.panel(ui.rect(x, y, w, firstOffset + smallOffset + 56));
    ui.text(app->tr("menu.your_name"), ui.rect(x + 24, y + 12, w - 48, 28), 18 * s, kLabelInk, ui::Align::Left, false);
    if (ui.textField(ui.rect(x + 24, y + 42, w - 48, 42), settings.player_name, 40, app->tr("menu.name_placeholder"), 1,
                     false)) {
        app->saveSettings();
    }

    const auto big = [&](int k, std::string_view label, Color colour) {
        return ui.button(ui.rect(x + 24, y + firstOffset + static_cast<float>(k) * pitch, w - 48, bigHeight), label,
                         colour, true, {});
    };
    if (big(0, app->tr("menu.local_game"), ui::palette::ButtonStandard)) mode = Mode::LocalSetup;
    if (big(1, app->tr("menu.saves"), ui::palette::ButtonStandard)) openSaves();
    if (big(2, app->tr("menu.host_game"), kGreen)) app->hostGame();
    if (big(3, app->tr("menu.join_game"), kGreen)) app->openJoinScreen(std::nullopt);

    const std::shared_ptr<net::ServerClient>& server = app->networkController.serverClient();
    const bool signedIn = server && server->state == net::ServerClient::kSignedIn && server->profile.has_value();
    const std::string signedInLabel =
        signedIn ? app->textTable.translateArgs("menu.account_signed_in", {server->profile->displayName})
                 : std::string();
    if (big(4, signedIn ? std::string_view(signedInLabel) : app->tr("menu.account"), ui::palette::ButtonStandard)) {
        app->openAccountScreen();
    }
    if (resume && big(5, app->textTable.translateArgs("menu.resume", {settings.last_room_code}), kGreen)) {
        app->resumeLastNetworkGame();
    }

    // The small row: four buttons 40 high with gaps of 6 across the column. Their labels are of very
    // different lengths ("Éditeur de plateaux" beside "Règles"), so the row is shared by what each label
    // needs: every button gets its label's width and an equal part of the rest. Only a row too narrow for
    // all four labels shares by need alone, and then every label is shortened alike.
    const float row = y + firstOffset + smallOffset;
    const std::string_view labels[4] = {app->tr("menu.rules"), app->tr("menu.settings"), app->tr("menu.editor"),
                                        app->tr("menu.quit")};
    float widths[4];
    smallRowWidths(ui, labels, w - 48, widths);
    float left = x + 24;
    float lefts[4];
    for (int k = 0; k < 4; ++k) {
        lefts[k] = left;
        left += widths[k] + 6;
    }
    if (ui.standardButton(ui.rect(lefts[0], row, widths[0], 40), labels[0], true, {})) mode = Mode::Rules;
    if (ui.standardButton(ui.rect(lefts[1], row, widths[1], 40), labels[1], true, {})) mode = Mode::Settings;
    if (ui.standardButton(ui.rect(lefts[2], row, widths[2], 40), labels[2], true, app->tr("menu.editor.tip"))) {
        app->openEditorScreen();
    }
    if (ui.button(ui.rect(lefts[3], row, widths[3], 40), labels[3], kRed, true, {})) app->quitRequested = true;
}

void MainMenu::drawLocalSetup(float x, float y, float w) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    const std::int32_t n = playerCount;
    const bool many = n > 4;
    const float seatTop = y + (compact ? 104 : 112);
    const float pitch = compact ? 34 : (many ? 38 : 44);
    const float rowHeight = compact ? 28 : (many ? 32 : 38);
    const float nameFont = !compact && !many ? 20 : 18;
    const float noticeRoom = many ? 26 : 0;
    const float B = seatTop + static_cast<float>(n) * pitch + 6;
    const float V = B + 44 + noticeRoom;
    const float S = V + 44;
    // Where the bottom row would leave the window (six seats at a large scale), back and house rules
    // move up beside a narrower start button.
    const float H = ui.unitHeight();
    const bool oneRow = S + 52 + 40 > H - 4;
    const float R = oneRow ? S : S + 52;
    const float panelBottom = oneRow ? S + 44 + 14 : R + 40;

    ui.panel(ui.rect(x, y, w, panelBottom - y));
    ui.text(app->tr("menu.local_game"), ui.rect(x + 24, y + 16, w - 48, 36), 26 * s, kDarkInk, ui::Align::Left, true);
    ui.text(app->tr("menu.players"), ui.rect(x + 24, y + 64, 200, 36), 20 * s, kDarkInk, ui::Align::Left, false);
    ui.stepper(ui.rect(x + w - 184, y + 64, 160, 36), playerCount, 2, config.usesSeaRules() ? 4 : 6, 1);

    for (std::int32_t i = 0; i < playerCount && i < static_cast<std::int32_t>(seatKinds.size()); ++i) {
        const float r = seatTop + static_cast<float>(i) * pitch;
        ui.playerMarker({(x + 40) * s, (r + rowHeight / 2) * s}, 11 * s, static_cast<std::uint8_t>(i));
        ui.text(app->textTable.translateArgs("player.default_name", {std::to_string(i + 1)}),
                ui.rect(x + 60, r, 200, rowHeight), nameFont * s, kDarkInk, ui::Align::Left, false);
        std::int32_t& kind = seatKinds[static_cast<std::size_t>(i)];
        if (ui.standardButton(ui.rect(x + w - 224, r, 200, rowHeight), app->tr(kSeatKindKeys[kind & 3]), true,
                              app->tr("menu.seat.tip"))) {
            kind = (kind + 1) % 4;
        }
    }

    ui.text(app->tr("menu.board"), ui.rect(x + 24, B, 200, 36), 20 * s, kDarkInk, ui::Align::Left, false);
    if (ui.standardButton(ui.rect(x + w - 304, B, 280, 36), app->tr(boardLabelKey(config)), true,
                          app->tr("menu.board.tip"))) {
        config.players = playerCount;
        if (app->customBoard) {
            config.hexes = app->customBoard->hexes;
            config.ports = app->customBoard->ports;
        }
        nextBoardChoice(config);
        playerCount = config.players;
    }
    if (many) {
        ui.text(app->tr("menu.extension_notice"), ui.rect(x + 24, B + 42, w - 48, 24), 14 * s, kGreen, ui::Align::Left,
                false);
    }

    const float third = (w - 48) / 3;
    const std::string_view variantKeys[3] = {"menu.friendly_robber", "menu.event_cards", "menu.harbormaster"};
    std::uint8_t* flags[3] = {&config.friendlyRobber, &config.eventCards, &config.harborMaster};
    for (int k = 0; k < 3; ++k) {
        bool on = *flags[k] != 0;
        if (ui.checkbox(ui.rect(x + 24 + static_cast<float>(k) * third, V, third - 6, 34), app->tr(variantKeys[k]),
                        on)) {
            *flags[k] = on ? 1 : 0;
        }
    }
    ui.tooltip(ui.rect(x + 24, V, w - 48, 34), app->tr("menu.variants.tip"));
    // The event cards are not played with the keldar rules, nor with balanced dice: a configuration the
    // engine would refuse never reaches the start button.
    if (config.keldar != 0) config.eventCards = 0;
    if (config.eventCards != 0) config.balancedDice = 0;

    if (oneRow) {
        const float side = 132;
        if (ui.button(ui.rect(x + 24 + side + 8, S, w - 48 - 2 * (side + 8), 44), app->tr("menu.start"), kGreen, true,
                      {})) {
            startLocalGame();
        }
        if (ui.wrappingButton(ui.rect(x + 24, S, side, 44), app->tr("menu.back"), ui::palette::ButtonStandard, true,
                              {})) {
            mode = Mode::Main;
        }
        if (ui.wrappingButton(ui.rect(x + w - 24 - side, S, side, 44), app->tr("menu.house_rules"),
                              ui::palette::ButtonStandard, true, app->tr("menu.house_rules.tip"))) {
            mode = Mode::HouseRules;
        }
        return;
    }
    if (ui.button(ui.rect(x + 24, S, w - 48, 44), app->tr("menu.start"), kGreen, true, {})) startLocalGame();

    if (ui.standardButton(ui.rect(x + 24, R, 160, 32), app->tr("menu.back"), true, {})) mode = Mode::Main;
    if (ui.standardButton(ui.rect(x + w - 224, R, 200, 32), app->tr("menu.house_rules"), true,
                          app->tr("menu.house_rules.tip"))) {
        mode = Mode::HouseRules;
    }
}

void MainMenu::startLocalGame() {
    engine::GameConfig game = config;
    game.players = playerCount;
    std::vector<SeatInfo> seats;
    for (std::int32_t i = 1; i <= playerCount && i <= static_cast<std::int32_t>(seatKinds.size()); ++i) {
        const std::int32_t kind = seatKinds[static_cast<std::size_t>(i - 1)] & 3;
        SeatInfo seat;
        seat.name = app->textTable.translateArgs("player.default_name", {std::to_string(i)});
        if (kind != kHuman) {
            seat.name += ' ';
            seat.name += app->tr("player.bot_suffix");
        }
        seat.kind = kind == kHuman ? SeatInfo::kHuman : SeatInfo::kBot;
        seat.connected = 1;
        seat.botControlled = 0;
        seat.botLevel = static_cast<std::uint8_t>(kind == kHuman ? 0 : kind - 1);
        seats.push_back(std::move(seat));
    }
    const std::uint64_t seed =
        app->options.seed != 0 ? app->options.seed : static_cast<std::uint64_t>(std::time(nullptr));
    app->startLocalGame(std::move(game), seed, std::move(seats));
}

}  // namespace pelmora::client

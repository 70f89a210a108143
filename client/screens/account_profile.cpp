// The account screen's profile page (display name, colour and avatar, statistics, achievements, recent
// games) and its leaderboard page.
#include <algorithm>
#include <cstdint>
#include <string>

#include "client/app/app.hpp"
#include "client/game/text_format.hpp"
#include "client/screens/account_screen.hpp"
#include "net/server_client.hpp"

namespace pelmora::client {

namespace {

constexpr Color kRed = ui::palette::Red;
constexpr Color kUnlocked{224, 176, 40, 255};
constexpr Color kLocked = ui::palette::ButtonDisabled;
// The low alpha keeps the panel visible through the tint behind the player's own leaderboard row.
constexpr Color kOwnRow{58, 130, 90, 50};

}  // namespace

// Draws the card at the left and, if the profile is still there afterwards, the panel at the
// right. Without a server or a profile it draws nothing, which covers the time between signing in
// and the profile's arrival.
void AccountScreen::drawProfile(float x, float y, float width, float height) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    const auto server = app->networkController.serverClient();
    if (!server || !server->profile) return;
    // A reference into the optional: it must not be read once the profile has been reset, which is
    // why drawProfileCard reports back.
    const net::srv::AccountProfile& profile = *server->profile;
    // The name field is filled once per sign-in. Filling it in each frame would overwrite what the
    // user is typing; signing out clears the flag, so the next account's name is loaded.
    if (!profileLoaded) {
        displayName = profile.displayName;
        profileLoaded = true;
    }

    // The card takes 42 % of the width, up to 460 units. A width of 1100 gives 460 for the card,
    // 20 for the gap and 620 for the right panel, whose contents are 580 wide.
    const float G = std::min(0.42f * width, 460.0f);
    // The card comes first because its buttons can end the session or leave the screen; the right
    // panel is then skipped for this frame.
    if (!drawProfileCard(x, y, G, height)) return;

    // The right panel.
    const float C = width - G - 20;
    const float U = x + G + 40;
    const float S = C - 40;
    ui.panel(box(x + G + 20, y, C, height));
    if (profile.guest) {
        ui.wrappedText(app->tr("account.guest_no_stats"), box(U, y + 20, S, 120), 17 * s, ui::palette::InkDark);
        return;
    }
    drawProfileStats(U, y, S);
    drawProfileAchievements(U, y, S);
    drawRecentGames(U, y, C, height, x + G + 20 + C);
}

// Needs a server with a profile, which drawProfile has checked. Returns true only if the caller
// may go on reading that profile in this frame: signing out and going back both return false.
bool AccountScreen::drawProfileCard(float x, float y, float G, float height) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    const auto server = app->networkController.serverClient();
    const net::srv::AccountProfile& profile = *server->profile;
    // Two buttons share a row with 20 units at each side and 10 between them. A card of 460 gives
    // 205 each, and the second runs from 235 to 440.
    const float Q = (G - 50) / 2;
    ui.panel(box(x, y, G, height));
    drawStatus(x + 20, y + 10, G - 40);
    drawAvatarDisc(ui, Vector2{(x + 60) * s, (y + 100) * s}, 36 * s, profile.avatar, profile.color);
    ui.text(profile.displayName, box(x + 110, y + 70, G - 130, 34), 24 * s, ui::palette::InkDark, ui::Align::Left,
            true);
    if (profile.guest) {
        ui.text(app->tr("account.guest_badge"), box(x + 110, y + 104, G - 130, 24), 16 * s, ui::palette::InkMuted,
                ui::Align::Left, false);
    } else {
        ui.text("@" + profile.username, box(x + 110, y + 104, G - 130, 24), 16 * s, ui::palette::InkMuted,
                ui::Align::Left, false);
    }
    label("account.display_name", x + 20, y + 150, G - 40, 22, 15);
    ui.textField(box(x + 20, y + 172, G - 40, 38), displayName, 48, {}, 39, false);

    label("account.color", x + 20, y + 218, 120, 30, 15);
    // One request carries name, colour and avatar together, so both start from the current values
    // and a click replaces just one of them. The typed name goes along as well, even if the save
    // button was not pressed.
    std::uint8_t colour = profile.color;
    std::uint8_t avatar = profile.avatar;
    bool picked = false;
    for (std::uint8_t i = 0; i < 6; ++i) {
        const Rectangle r = box(x + 130 + 40.0f * i, y + 218, 32, 32);
        DrawRectangleRounded(r, 0.3f, 6, ui.playerColor(i));
        // The outline follows the profile and not the click, so it moves once the profile itself
        // holds the new colour. The avatar's frame below works alike.
        if (i == profile.color) DrawRectangleRoundedLinesEx(r, 0.3f, 6, 3 * s, ui::palette::InkDark);
        if (ui.clicked(r)) {
            colour = i;
            picked = true;
        }
    }
    label("account.avatar", x + 20, y + 260, 120, 30, 15);
    for (std::uint8_t i = 0; i < 12; ++i) {
        // Two rows of six: avatar 7 stands in column 1 of row 1, at x + 170 and y + 300. The
        // second row ends at y + 334, clear of the save button at y + 346.
        const Rectangle r = box(x + 130 + 40.0f * (i % 6), y + 260 + 40.0f * (i / 6), 34, 34);
        // The rectangle is already in window pixels, so its centre is not scaled again; the radius
        // still is.
        drawAvatarDisc(ui, Vector2{r.x + r.width / 2, r.y + r.height / 2}, 17 * s, i, profile.color);
        if (i == profile.avatar) DrawRectangleLinesEx(r, 2 * s, ui::palette::InkDark);
        if (ui.clicked(r)) {
            avatar = i;
            picked = true;
        }
    }
    const bool changed = displayName != profile.displayName;
    // The three rows of buttons need 142 units below the save button's top; a panel shorter than that
    // (a large interface size) narrows their pitch and height alike, so that they stay inside it.
    const float squeeze = std::clamp((height - 8 - 346) / 142, 0.6f, 1.0f);
    // The 142 units are 52 and 50 for the two steps down plus 40 for the last button. A height of
    // 460.5 gives a squeeze of 0.75: buttons 30 high, rows at 385 and 422.5, and an end at 452.5,
    // 8 units inside the panel.
    const float B = 40 * squeeze;
    const float row1 = 346 + 52 * squeeze;
    const float row2 = row1 + 50 * squeeze;
    if (ui.button(box(x + 20, y + 346, G - 40, B), app->tr("account.save_profile"), ui::palette::HoverGreen, changed, {})) picked = true;
    // The save button and both pickers meet here, so one frame sends one update at most. The name
    // is also stored in the local settings at once, without waiting for the server's answer.
    if (picked) {
        clearStatus();
        server->updateProfile(displayName, colour, avatar);
        app->settings.player_name = displayName;
        app->saveSettings();
    }
    if (ui.wrappingButton(box(x + 20, y + row1, Q, B), app->tr("account.leaderboard"), ui::palette::ButtonStandard, true,
                          {})) {
        // Asks for the rows before the page opens. The page draws whatever the network controller
        // holds by then, so it can show its empty text or earlier rows at first.
        server->requestLeaderboard();
        mode = Leaderboard;
    }
    // The same place holds the upgrade for a guest and the password change for a full account.
    if (profile.guest) {
        if (ui.wrappingButton(box(x + 30 + Q, y + row1, Q, B), app->tr("account.upgrade"), ui::palette::HoverGreen, true,
                              app->tr("account.upgrade_tip"))) {
            mode = Upgrade;
        }
    } else if (ui.wrappingButton(box(x + 30 + Q, y + row1, Q, B), app->tr("account.change_password"),
                                 ui::palette::ButtonStandard, true, {})) {
        mode = ChangePassword;
    }
    if (ui.wrappingButton(box(x + 20, y + row2, Q, B), app->tr("account.sign_out"), kRed, true, {})) {
        clearStatus();
        server->logout();
        // Makes the next profile fill the name field again; otherwise the previous account's name
        // would stay in it.
        profileLoaded = false;
        return false;  // the profile is gone
    }
    if (ui.standardButton(box(x + 30 + Q, y + row2, Q, B), app->tr("menu.back"), true, {})) {
        leave_ = true;
        return false;
    }
    // Asked of the server again rather than assumed, since requests were made above after the
    // caller's own test.
    return server->profile.has_value();
}

// Needs a server with a profile, as do the two methods after it; drawProfile calls them only after
// the card has confirmed it.
void AccountScreen::drawProfileStats(float U, float y, float S) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    const net::srv::AccountProfile& profile = *app->networkController.serverClient()->profile;
    ui.text(app->tr("account.stats"), box(U, y + 12, S, 30), 21 * s, ui::palette::InkDark, ui::Align::Left, true);
    const std::uint64_t games = profile.games;
    // Paired by index with kStatKeys below, so both lists must keep the same order. The win rate
    // is rounded to the nearest whole number, while the average of victory points is cut: 29
    // points in 10 games show as 2. No games give 0 for both.
    const std::string values[8] = {
        std::to_string(static_cast<std::int32_t>(profile.rating)),
        std::to_string(profile.games),
        std::to_string(profile.wins),
        std::to_string(percentOf(profile.wins, games)),
        std::to_string(games == 0 ? 0 : static_cast<std::uint64_t>(profile.victoryPoints) / games),
        std::to_string(profile.bestStreak),
        std::to_string(profile.longestRoads),
        std::to_string(profile.largestArmies),
    };
    static constexpr std::string_view kStatKeys[8] = {"stat.rating",   "stat.games",       "stat.wins",
                                                      "stat.win_rate", "stat.vp_avg",      "stat.best_streak",
                                                      "stat.longest_roads", "stat.largest_armies"};
    for (int i = 0; i < 8; ++i) {
        // Two columns and four rows: i = 5 stands in the right column at y + 100. The last row
        // ends at y + 150, above the achievements' heading at y + 160.
        const Rectangle cell = box(U + (i % 2) * S / 2, y + 48 + (i / 2) * 26.0f, S / 2, 24);
        // Translated with and without the value: if both come out the same, the text has no place
        // for it and the value must be drawn separately.
        std::string text = app->textTable.translateArgs(kStatKeys[i], {values[i]});
        if (text == app->tr(kStatKeys[i])) {
            // A text without the value's place: the value goes at the cell's right end. A label too long
            // for its 90 units short of the end takes the room the value leaves, set smaller if it must.
            float room = cell.width - 90 * s;
            // For a cell of 290 at scale 1 the label has 200. A value 30 wide raises that to 290 -
            // 20 - 30 - 12 = 228, so a label of 220 keeps its size and one of 240 shrinks from 16
            // to 15.2. The size stops at 13.
            float size = 16 * s;
            const float wide = ui.measureText(text, size, false).x;
            if (wide > room) {
                room = cell.width - 20 * s - ui.measureText(values[i], size, true).x - 12 * s;
                if (wide > room) size = std::max(size * room / wide, 13 * s);
            }
            ui.text(text, Rectangle{cell.x, cell.y, room, cell.height}, size, ui::palette::InkDark, ui::Align::Left,
                    false);
            ui.text(values[i], Rectangle{cell.x + cell.width - 110 * s, cell.y, 90 * s, cell.height}, 16 * s,
                    ui::palette::InkDark, ui::Align::Right, true);
        } else {
            ui.text(text, cell, 16 * s, ui::palette::InkDark, ui::Align::Left, false);
        }
    }
}

// Walks the client's own list and looks each id up in the profile, so locked ones are shown too
// and an id known only to the server is left out.
void AccountScreen::drawProfileAchievements(float U, float y, float S) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    const net::srv::AccountProfile& profile = *app->networkController.serverClient()->profile;
    ui.text(app->tr("account.achievements"), box(U, y + 160, S, 28), 20 * s, ui::palette::InkDark, ui::Align::Left,
            true);
    for (std::size_t i = 0; i < achievementIds.size(); ++i) {
        const std::string_view id = achievementIds[i];
        const bool unlocked = std::any_of(profile.achievements.begin(), profile.achievements.end(),
                                          [&](const net::srv::AchievementEntry& a) { return a.id == id; });
        const float cx = U + (i % 2) * S / 2;
        // Two per row, 26 units apart. Twelve entries end at y + 346, and a seventh row would run
        // into the recent games' heading at y + 358.
        const float cy = y + 192 + (i / 2) * 26.0f;
        DrawCircleV(Vector2{(cx + 8) * s, (cy + 12) * s}, 6 * s, unlocked ? kUnlocked : kLocked);
        const std::string key = "achievement." + std::string(id);
        ui.text(app->tr(key), box(cx + 20, cy, S / 2 - 30, 24), 15 * s,
                unlocked ? ui::palette::InkDark : ui::palette::InkMuted, ui::Align::Left, unlocked);
        // Each id therefore needs two texts: its name and, under the same key with this ending,
        // its description.
        const std::string tip = key + ".desc";
        ui.tooltip(box(cx, cy, S / 2 - 10, 24), app->tr(tip));
    }
}

// The line's text ends where the result's box begins, at U + C - 160, and the result ends 20 units
// before resultRight. A change to one width has to be matched in the other.
void AccountScreen::drawRecentGames(float U, float y, float C, float height, float resultRight) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    const float S = C - 40;
    const net::srv::AccountProfile& profile = *app->networkController.serverClient()->profile;
    ui.text(app->tr("account.recent"), box(U, y + 358, S, 28), 20 * s, ui::palette::InkDark, ui::Align::Left, true);
    if (profile.recentGames.empty()) {
        ui.text(app->tr("account.no_games"), box(U, y + 390, S, 24), 15 * s, ui::palette::InkMuted, ui::Align::Left,
                false);
        return;
    }
    float row = y + 390;
    for (const net::srv::RecentGame& game : profile.recentGames) {
        // Rows are 24 high, so the last one ends at least 6 units above the panel's edge. With a
        // height of 500 the rows at 390, 414, 438 and 462 are drawn, and the one at 486 is not.
        if (row > y + height - 30) break;
        // The victory points go in twice, as text among the arguments and as a number after them.
        ui.text(
            countedTextWith(app->textTable, "account.recent_line",
                            {recentGameDate(game.finishedAt), decimal(game.playerCount), decimal(game.victoryPoints)},
                            game.victoryPoints),
            box(U, row, C - 160, 24), 15 * s, ui::palette::InkDark, ui::Align::Left, false);
        ui.text(app->tr(game.winner ? "account.won" : "account.lost"), box(resultRight - 140, row, 120, 24), 15 * s,
                game.winner ? ui::palette::HoverGreen : ui::palette::InkMuted, ui::Align::Right, game.winner);
        row += 24;
    }
}

// Works without a signed-in account: the rows come from the network controller, and the profile
// serves only to mark the player's own row.
void AccountScreen::drawLeaderboard(float x, float y, float width, float height) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    NetworkController& network = app->networkController;
    const auto& server = network.serverClient();
    ui.panel(box(x, y, width, height));
    ui.text(app->tr("account.leaderboard"), box(x + 20, y + 12, width - 40, 32), 24 * s, ui::palette::InkDark,
            ui::Align::Left, true);
    const float columns[6] = {x + 20, x + 90, x + 0.55f * width, x + 0.68f * width, x + 0.8f * width,
                              x + 0.9f * width};
    static constexpr std::string_view kHeaders[6] = {"leaderboard.rank",  "leaderboard.name", "leaderboard.rating",
                                                     "leaderboard.games", "leaderboard.wins", "leaderboard.win_rate"};
    for (int i = 0; i < 6; ++i)
        ui.text(app->tr(kHeaders[i]), box(columns[i], y + 56, 160, 24), 15 * s, ui::palette::InkMuted, ui::Align::Left,
                true);
    const auto& rows = network.leaderboard;
    if (rows.empty())
        ui.text(app->tr("leaderboard.empty"), box(x + 20, y + 90, width - 40, 26), 16 * s, ui::palette::InkMuted,
                ui::Align::Left, false);
    // Rows are matched by username, not by the display name they show. Null means that no row is
    // marked.
    const std::string* own = server && server->profile ? &server->profile->username : nullptr;
    float top = y + 86;
    for (std::size_t k = 0; k < rows.size() && top < y + height - 70; ++k, top += 32) {
        const net::srv::LeaderboardEntry& row = rows[k];
        const bool mine = own != nullptr && row.username == *own;
        // Painted before the disc and the texts so that they lie on top. It is 30 high in a pitch
        // of 32, which leaves a gap between neighbours.
        if (mine) DrawRectangleRec(box(x + 10, top - 2, width - 20, 30), kOwnRow);
        drawAvatarDisc(ui, Vector2{(x + 102) * s, (top + 13) * s}, 12 * s, row.avatar, row.color);
        // The rank is the position in the received list, so players with equal ratings still get
        // different numbers.
        ui.text(std::to_string(k + 1), box(x + 20, top, 60, 26), 16 * s, ui::palette::InkDark, ui::Align::Left, true);
        // The name ends 8 units before the rating column: 122 + 0.55 × width - 130.
        ui.text(row.displayName, box(x + 122, top, 0.55f * width - 130, 26), 16 * s, ui::palette::InkDark,
                ui::Align::Left, mine);
        ui.text(std::to_string(static_cast<std::int32_t>(row.rating)), box(x + 0.55f * width, top, 100, 26), 16 * s,
                ui::palette::InkDark, ui::Align::Left, true);
        ui.text(std::to_string(row.games), box(x + 0.68f * width, top, 100, 26), 16 * s, ui::palette::InkDark,
                ui::Align::Left, false);
        ui.text(std::to_string(row.wins), box(x + 0.8f * width, top, 100, 26), 16 * s, ui::palette::InkDark,
                ui::Align::Left, false);
        ui.text(std::to_string(percentOf(row.wins, row.games)) + " %", box(x + 0.9f * width, top, 100, 26), 16 * s,
                ui::palette::InkDark, ui::Align::Left, false);
    }
    if (ui.standardButton(box(x + width / 2 - 100, y + height - 60, 200, 44), app->tr("menu.back"), true, {})) {
        mode = SignIn;
    }
}

}  // namespace pelmora::client

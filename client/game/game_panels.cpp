// The fixed panels of the game screen: status bar, corner buttons, dice, game log, hand, the shared card
// widgets, the pause dialog and the game-over panel.
#include <algorithm>
#include <cmath>

#include "client/app/app.hpp"
#include "client/game/text_format.hpp"
#include "client/game/event_log_text.hpp"
#include "client/game/game_screen.hpp"
#include "client/game/screen_style.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/game/status_line.hpp"
#include "client/session/replay_session.hpp"
#include "client/ui/ui.hpp"
#include "card_art.hpp"

namespace pelmora::client {

using style::kCream;
using style::kGreen;
using style::kInk;
using style::kLight;
using style::kMuted;
using style::kRed;

using engine::Phase;

namespace {

// The clamp comes before the cast because converting a float outside 0 to 255 to a byte is
// undefined in C++. Callers pass a base strength times a fade, so 230 at half fade gives 115.
Color withAlpha(Color c, float alpha) {
    c.a = static_cast<unsigned char>(std::clamp(alpha, 0.0f, 255.0f));
    return c;
}
}  // namespace

// Positions are in UI units and W is the window's width in them. The bar leaves 320 units free on
// each side and stops growing at 660: W = 1280 gives a bar of 640 starting at 320, W = 1600 gives
// 660 starting at 470.
void GameScreen::drawStatusBar(float W) {
    const float c = std::min(W - 640, 660.0f);
    const float x = (W - c) / 2;
    panel({x, 8, c, 44});
    ui().playerMarker(pt(x + 22, 30), 9 * scale(), actingSeat);
    // This call must come before the cache check below, because seatNames() is what raises
    // seatNamesVersion_ when a name has changed.
    const std::vector<std::string>& names = seatNames();
    std::string_view line;
    // A replay skips this line and shows the ordinary status, even for seats its session reports
    // as bots.
    if (state().phase != Phase::GameOver && session->isBotSeat(actingSeat) && replay == nullptr) {
        line = translateArgs("status.bot_thinking", {seatNameOf(names, actingSeat)});
    } else {
        const StatusLineKey key = statusLineKey(state(), actingSeat);
        // The sentence is rebuilt only when something it depends on has changed: the state's key,
        // the acting seat, a seat name, the language or the number of loaded texts. Any new input
        // to statusLine needs its own entry here, or the bar keeps showing the old sentence.
        if (!statusBuilt_ || key != statusKey_ || statusNames_ != seatNamesVersion_ ||
            statusLanguage_ != app.languageCode || statusEntries_ != texts().entries.size()) {
            statusText_ = statusLine(texts(), state(), actingSeat, names);
            statusKey_ = key;
            statusNames_ = seatNamesVersion_;
            statusLanguage_ = app.languageCode;
            statusEntries_ = texts().entries.size();
            statusBuilt_ = true;
        }
        line = statusText_;
    }
    ui().probeKey("#status");
    text(line, {x + 38, 8, c - 46, 44}, 19, kInk, ui::Align::Left, true);
}

// The second operand repeats the bar's width formula from drawStatusBar, so the two must change
// together. W - 268 leaves 8 units between the 52 wide buttons and the dice panel at W - 208. At W
// = 1280 the choice is between 1012 and 968, and 1012 is taken.
float GameScreen::cornerButtonsLeft(float W) { return std::max(W - 268, (W + std::min(W - 640, 660.0f)) / 2 + 8); }

// The buttons only raise flags. draw() calls this before it looks at those flags, so the overlay
// appears in the same frame as the click.
void GameScreen::drawCornerButtons(float W) {
    const float x = cornerButtonsLeft(W);
    if (standardButton({x, 8, 52, 44}, "?", true, texts().translate("rules.open.tip"))) rulesOpen = true;
    if (button({x, kCornerButtonsBottom - 44, 52, 44}, "", ui::palette::ButtonStandard, true,
               texts().translate("menu.settings")))
        settingsOpen = true;
    // The icon is drawn after its button so that it lies on top. Its height is the fixed 67 while
    // the button follows kCornerButtonsBottom, so moving one means moving the other.
    render::drawActionIcon(15, px(x + 13, 67, 26, 26), true);
}

void GameScreen::drawDice(float W) {
    // Two zeros stand for no roll yet, and then the whole panel is left out.
    if (dice.values[0] == 0 && dice.values[1] == 0) return;
    panel({W - 208, 8, 200, 116});
    const Texture2D& tex = dice.target.texture;
    if (tex.id != 0) {
        // The negative source height flips the picture, since a render texture is stored bottom
        // row first.
        DrawTexturePro(tex, {0, 0, static_cast<float>(tex.width), -static_cast<float>(tex.height)},
                       px(W - 198, 10, 180, 90), {0, 0}, 0, WHITE);
    }
    const Rectangle sumBox{W - 208, 94, 200, 28};
    // The sum stays hidden behind an ellipsis while the dice tumble. The limit equals kDiceSettle
    // in game_screen.cpp, which also holds the bots back, so a bot does not move before the sum
    // can be read.
    if (dice.timer < 0.9f) {
        text("\xE2\x80\xA6", sumBox, 22, kInk, ui::Align::Centre, true);
        return;
    }
    const int sum = dice.values[0] + dice.values[1];
    ui().probeKey("#dice-sum");
    text(std::to_string(sum), sumBox, 22, sum == 7 ? kRed : kInk, ui::Align::Centre, true);
    ui().tooltip(px(W - 208, 8, 200, 116), translateArgs("tip.dice", {decimal(sum)}));
}

// The log sits under the player panels, so its top follows the number of players: four give 4 * 62
// + 20 = 268, six give 6 * 48 + 20 = 308. Collapsed it is 92 high and holds four lines; expanded
// it grows to at most 230, which holds ten.
void GameScreen::drawGameLog(float H) {
    if (gameLog.empty()) return;
    const float n = static_cast<float>(state().players.size());
    const float y = n * (n < 5 ? 62.0f : 48.0f) + 20;
    float height = 92;
    if (logExpanded) {
        height = std::min(H - y - 150, 230.0f);
        if (height < 80) return;
    }
    const Rectangle box{8, y, 330, height};
    DrawRectangleRounded(px(box), 0.06f, 8, withAlpha(kCream, logExpanded ? 225.0f : 170.0f));
    ui().addBlockingRect(px(box));
    // The click changes the flag after this frame's height was fixed, so the lines below still fit
    // the box that was drawn and the new size starts with the next frame.
    if (ui().selectable(px(box), texts().translate(logExpanded ? "hud.log_collapse" : "hud.log_expand")))
        logExpanded = !logExpanded;
    const int capacity = static_cast<int>(std::floor((height - 12) / 20));
    if (capacity <= 0) return;
    // The views point into gameLog's strings and are good only until the log changes, which is why
    // the list is refilled on each draw.
    logLines.clear();  // newest first, views of the log's entries
    // Walking backwards through the entries, and through each entry's wrapped lines, keeps the
    // newest text when space runs out. An entry that fits only in part shows its last lines.
    for (auto entry = gameLog.rbegin(); entry != gameLog.rend() && static_cast<int>(logLines.size()) < capacity;
         ++entry) {
        const std::string_view whole(*entry);
        const std::span<const ui::Ui::LineSpan> wrapped = ui().wrapLines(whole, 312 * scale(), 14 * scale());
        for (auto line = wrapped.rbegin(); line != wrapped.rend() && static_cast<int>(logLines.size()) < capacity;
             ++line)
            logLines.push_back(whole.substr(line->start, line->length));
    }
    for (std::size_t i = 0; i < logLines.size(); ++i) {
        // The list is newest first, so it is read from its end: with four lines, row 0 shows
        // logLines[3], the oldest of them.
        text(logLines[logLines.size() - 1 - i], {16, y + 6 + 20 * static_cast<float>(i), 314, 20}, 14, kInk,
             ui::Align::Left, false);
    }
}

// The rectangle is in UI units and every size inside is a share of it, so the same card serves the
// hand, the card row and the picker.
void GameScreen::drawResourceCard(Rectangle r, std::uint8_t kind, std::int32_t count, bool dim) {
    app.cardArt.drawFace(kind, px(r), dim ? Color{255, 255, 255, 90} : WHITE);
    const float w = r.width;
    const float h = r.height;
    // The caption fills the art's band: as large as the band allows, narrowed to its width, in dark ink on
    // the light bands (wool, grain) and light ink on the others.
    const std::string_view caption = texts().translate(resourceKey(kind));
    const Rectangle band{r.x + 0.06f * w, r.y + 0.75f * h, 0.88f * w, 0.17f * h};
    float size = 0.15f * h;
    // Text is measured in pixels at the scaled size and divided back into units to compare with
    // the band. On a 64 by 89.6 card the size starts at 13.44 and the band is 56.32 wide; a
    // caption measuring 80 is reduced to about 9.46.
    const float natural = ui().measureText(caption, size * scale(), true).x / scale();
    if (natural > band.width) size *= band.width / natural;
    Color ink = kind == 2 || kind == 3 ? kInk : kLight;
    if (dim) ink.a = 150;
    text(caption, band, size, ink, ui::Align::Centre, true);
    // A count of zero draws no badge. The badge's radius is larger than its distance from the
    // corner, so it sticks out of the card by 0.04 of the width at the top and right; rows need a
    // gap for it.
    if (count != 0) {
        const Vector2 centre = pt(r.x + 0.84f * w, r.y + 0.16f * w);
        const float radius = 0.2f * w * scale();
        DrawCircleV(centre, radius, Color{40, 30, 22, 240});
        DrawCircleLinesV(centre, radius, Color{250, 236, 200, 255});
        // The centre and radius are already pixels, so this goes straight to the UI; the screen's
        // own text() would scale them a second time.
        ui().text(std::to_string(count), {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius},
                  0.26f * w * scale(), Color{255, 248, 230, 255}, ui::Align::Centre, true);
    }
}

// Kinds with a zero count take no place. Each shown card gets an equal share of the width less a
// gap of 6: five kinds in 300 units give cards of 54, unless maxCardWidth is smaller. With no
// cards at all, the max with 1 avoids a division by zero.
void GameScreen::drawCardRow(float x, float y, const engine::ResourceCounts& counts, float width, float maxCardWidth) {
    int m = 0;
    for (int i = 0; i < engine::kResourceSlots; ++i)
        if (counts[static_cast<std::size_t>(i)] != 0) ++m;
    const float cardWidth =
        std::min((width - 6.0f * static_cast<float>(m)) / static_cast<float>(std::max(m, 1)), maxCardWidth);
    const float cardHeight = 1.4f * cardWidth;
    float cx = x;
    for (int i = 0; i < engine::kResourceSlots; ++i) {
        const std::int32_t count = counts[static_cast<std::size_t>(i)];
        if (count == 0) continue;
        drawResourceCard({cx, y, cardWidth, cardHeight}, static_cast<std::uint8_t>(i), count, false);
        cx += cardWidth + 6;
    }
}

// Edits the caller's counts in place: a click on a card adds one up to its limit, the minus button
// takes one away. A limit stops only further additions; a count that is already above it is not
// lowered here.
void GameScreen::cardPicker(float x, float y, engine::ResourceCounts& counts, const engine::ResourceCounts& limits,
                            std::int32_t kinds) {
    // The value indexes both count arrays and sets the layout, so it is held within the slots that
    // exist.
    kinds = std::clamp(kinds, 0, engine::kResourceSlots);
    const bool narrow = kinds > 5;
    const float w = narrow ? 52.0f : 64.0f;
    const float h = narrow ? 72.8f : 89.6f;
    const float step = narrow ? 60.0f : 92.0f;
    const float x0 = narrow ? x : x + 10;
    for (int i = 0; i < kinds; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const Rectangle card{x0 + step * static_cast<float>(i), y, w, h};
        drawResourceCard(card, static_cast<std::uint8_t>(i), counts[slot], limits[slot] == 0);
        // The card is offered to the UI before the limit is tested, so a card at its limit still
        // shows its tip.
        if (ui().selectable(px(card), resourceTip(texts(), static_cast<std::uint8_t>(i))) &&
            counts[slot] < limits[slot])
            ++counts[slot];
        // The count is tested first, so at zero the minus button is not even drawn.
        if (counts[slot] > 0 && standardButton({card.x + (w - 36) / 2, y + h + 2, 36, 24}, "-", true) &&
            counts[slot] > 0)
            --counts[slot];
    }
}

void GameScreen::drawHand(float H) {
    const std::uint8_t seat = viewSeat();
    if (!state().isSeat(seat)) return;
    const engine::ResourceCounts& counts = state().players[seat].hand;
    const bool keldar = state().config.keldar != 0;
    const int kinds = keldar ? 8 : 5;
    const float cardW = keldar ? 46.0f : 62.0f;
    const float cardH = keldar ? 64.4f : 86.8f;
    const float step = keldar ? 52.0f : 68.0f;
    const float panelW = keldar ? 432.0f : 356.0f;
    const float panelH = keldar ? 94.4f : 116.8f;
    // The panel is 30 units taller than the cards in both layouts, so this top leaves its lower
    // edge 4 units above the bottom of the screen.
    const float top = H - cardH - 34;
    panel({8, top, panelW, panelH});

    const float dt = GetFrameTime();
    // Differences are taken only while the same seat stays in view. After a change of seat they
    // would compare two different hands and show gains and losses that never happened.
    if (app.settings.animations > 0 && seat == handSeat) {
        for (int i = 0; i < engine::kResourceSlots; ++i) {
            const auto slot = static_cast<std::size_t>(i);
            if (counts[slot] == handSnapshot[slot]) continue;
            // A change of a kind whose label is still shown joins that label: a fast replay would otherwise
            // stack one label per step at the same place, or start a new one rising into the fading one. A
            // label that has done rising stays at the top and fades again from full strength.
            const std::int32_t delta = counts[slot] - handSnapshot[slot];
            auto shown = std::find_if(handChanges.begin(), handChanges.end(),
                                      [&](const HandChange& c) { return c.kind == i; });
            if (shown != handChanges.end()) {
                shown->delta += delta;
                shown->age = std::min(shown->age, 0.8f);
            } else {
                handChanges.push_back({static_cast<std::uint8_t>(i), delta, 0.0f});
            }
        }
    }
    // The snapshot is taken on every draw, also with animations off, so switching them on later
    // does not report old changes.
    handSeat = seat;
    handSnapshot = counts;
    // A label lives 1.4 seconds, 0.8 at full strength and 0.6 fading. One whose joined changes
    // cancel out, such as +2 followed by -2, disappears at once.
    for (HandChange& change : handChanges) change.age += dt;
    std::erase_if(handChanges, [](const HandChange& c) { return c.age > 1.4f || c.delta == 0; });

    text(translateArgs("hud.hand_of", {seatNameOf(seatNames(), seat)}), {18, top + 2, 340, 22}, 14, kMuted, ui::Align::Left, false);
    for (int i = 0; i < kinds; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        Rectangle card{18 + static_cast<float>(i) * step, top + 24, cardW, cardH};
        // The tip takes the card's resting rectangle, before the enlargement below, so its area
        // does not move with the animation.
        ui().tooltip(px(card), resourceTip(texts(), static_cast<std::uint8_t>(i)));
        if (app.settings.animations == 2) {
            for (const HandChange& change : handChanges) {
                if (change.kind == i && change.age < 0.35f) {
                    // A changed card starts 14 percent larger and shrinks back within 0.35
                    // seconds, around its own centre: a 62 wide card starts at 70.68. One match is
                    // enough, since changes of a kind are merged into one entry.
                    const float f = 1.0f + 0.14f * (1.0f - change.age / 0.35f);
                    const float nw = card.width * f;
                    const float nh = card.height * f;
                    card = {card.x - (nw - card.width) / 2, card.y - (nh - card.height) / 2, nw, nh};
                    break;
                }
            }
        }
        drawResourceCard(card, static_cast<std::uint8_t>(i), counts[slot], counts[slot] == 0);
    }
    for (const HandChange& change : handChanges) {
        // Changes are tracked for all slots, but a kind beyond those shown has no card to carry
        // its label.
        if (change.kind >= kinds) continue;
        // At age 1.1 the label is halfway through its fade: 1 - 0.3 / 0.6 = 0.5. With full
        // animations it also rises 26 units over the first 0.8 seconds.
        const float fade = change.age < 0.8f ? 1.0f : std::max(0.0f, 1.0f - (change.age - 0.8f) / 0.6f);
        const float x = 18 + static_cast<float>(change.kind) * step;
        float y = top - 6;
        if (app.settings.animations == 2) y -= std::min(26.0f, 26.0f * change.age / 0.8f);
        const Rectangle box{x, y, cardW, 26};
        DrawRectangleRounded(px(box), 0.5f, 6, withAlpha(kCream, 230.0f * fade));
        const std::string label = change.delta > 0 ? "+" + std::to_string(change.delta) : std::to_string(change.delta);
        text(label, box, 18, withAlpha(change.delta > 0 ? Color{46, 140, 70, 255} : kRed, 255.0f * fade),
             ui::Align::Centre, true);
    }
}

// The third button ends at x + 370 and the last starts at x + w - 140, so w must be at least 510
// to keep them apart.
void GameScreen::drawPauseDialog(float x, float y, float w) {
    panel({x, y, w, 300});
    text(texts().translate("dialog.pause.title"), {x + 20, y + 12, w - 40, 32}, 22, kInk, ui::Align::Centre, true);
    ui().wrappedText(texts().translate("dialog.pause.controls"), px(x + 30, y + 56, w - 60, 120), 15 * scale(), kMuted);
    if (app.autosaveActive())
        ui().wrappedText(texts().translate("dialog.pause.autosave"), px(x + 30, y + 184, w - 60, 44), 14 * scale(),
                         kGreen);
    if (button({x + 20, y + 232, 110, 46}, texts().translate("dialog.pause.resume"), kGreen, true)) {
        // Returning at once keeps the later buttons from being drawn, and perhaps pressed, for a
        // dialog that has just closed.
        dialog = kDialogNone;
        return;
    }
    if (standardButton({x + 140, y + 232, 110, 46}, texts().translate("rules.open"), true,
                       texts().translate("rules.open.tip"))) {
        dialog = kDialogNone;
        rulesOpen = true;
        return;
    }
    if (standardButton({x + 260, y + 232, 110, 46}, texts().translate("menu.settings"), true)) {
        dialog = kDialogNone;
        settingsOpen = true;
        return;
    }
    if (button({x + w - 140, y + 232, 120, 46}, texts().translate("dialog.pause.menu"), kRed, true))
        leaveRequested = true;
}

void GameScreen::drawGameOver(float W, float H) {
    const engine::GameState& st = state();
    DrawRectangle(0, 0, GetScreenWidth(), GetScreenHeight(), Color{0, 0, 0, 90});
    // The whole window is blocked, so the board and the panels behind take no mouse input while
    // the result is shown.
    ui().addBlockingRect({0, 0, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight())});
    // Five and six players need one and two more score lines: the panel grows by them, centred as before,
    // so the last lines stay clear of the result line and the buttons.
    const float extra = 30.0f * static_cast<float>(st.players.size() > 4 ? st.players.size() - 4 : 0);
    const float x = (W - 560) / 2;
    const float y = H / 2 - 150 - extra / 2;
    panel({x, y, 560, 300 + extra});
    // The title is written in the panel's ink, whatever the winner's colour (some seat colours are too light
    // to read on the cream panel); the winner's marker before it carries the colour.
    const std::string_view title = translateArgs("gameover.title", {seatNameOf(seatNames(), st.winner)});
    const float titleWidth = ui().measureText(title, 28 * scale(), true).x / scale();
    // The marker stands 18 units left of the centred title but never closer than 24 to the panel's
    // edge: a title 300 wide puts it at x + 112, a title filling the panel at x + 24.
    ui().playerMarker(pt(x + std::max(24.0f, (560 - titleWidth) / 2 - 18), y + 40), 11 * scale(), st.winner);
    ui().probeKey("gameover.title");
    text(title, {x, y + 20, 560, 40}, 28, kInk, ui::Align::Centre, true);
    for (std::size_t i = 0; i < st.players.size(); ++i) {
        const auto seat = static_cast<std::uint8_t>(i);
        ui().probeKey("gameover.score");
        const std::int64_t points = st.totalVictoryPoints(seat);
        // The points are passed twice, once as text to insert and once as the number that selects
        // singular or plural wording.
        text(countedTextWith(texts(), "gameover.score", {seatName(seat), decimal(points)}, points),
             {x + 60, y + 80 + 30 * static_cast<float>(i), 440, 28}, 18, kInk, ui::Align::Left, false);
    }
    if (session->isNetworked()) {
        const auto& server = app.networkController.serverClient();
        if (server && server->state == net::ServerClient::kSignedIn) {
            text(texts().translate(app.networkController.resultRecorded ? "gameover.recorded" : "gameover.sending"),
                 {x, y + 204 + extra, 560, 26}, 15, kMuted, ui::Align::Centre, false);
        }
    }
    if (replay != nullptr) {
        if (standardButton({x + 30, y + 236 + extra, 240, 46}, texts().translate("gameover.replay_again"), true)) {
            replay->seek(0);
            // A replay without actions is already at its end after the seek and therefore stays
            // stopped.
            replay->playing = replay->position() < replay->actionCount();
        }
    } else if (standardButton({x + 30, y + 236 + extra, 240, 46}, texts().translate("gameover.replay"),
                              app.canReplayFinishedGame(), texts().translate("gameover.replay.tip"))) {
        replayRequested = true;
    }
    if (button({x + 290, y + 236 + extra, 240, 46}, texts().translate("dialog.pause.menu"), kGreen, true))
        leaveRequested = true;
}

}  // namespace pelmora::client

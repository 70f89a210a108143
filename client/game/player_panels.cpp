// The seat rows in the top-left corner: marker, name, points, the three counters, awards, connection
// state, the turn timer and the row tooltip.
#include <cmath>

#include "client/app/app.hpp"
#include "client/game/game_screen.hpp"
#include "client/game/screen_style.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/game/text_format.hpp"
#include "client/game/tooltips.hpp"
#include "client/ui/ui.hpp"
#include "card_art.hpp"

namespace pelmora::client {

using style::kGreen;
using style::kInk;
using style::kLight;

namespace {
// Draws one row per player from the game state and the session's seat list, then a chat bubble
// beside each row. Two constant tables hold the row measures, and the number of players picks one
// for the whole panel. Counts, awards and points are worked out again from the state on each call,
// so a row follows the state without being told of changes. Names and connection state come from
// the session, which may list fewer seats than the state has players.
constexpr Color kHighlight{230, 214, 180, 255};
constexpr Color kDevTint{196, 168, 236, 255};
constexpr Color kShield{140, 146, 162, 255};
constexpr Color kTimerFill = ui::palette::Cream;
constexpr Color kTimerWarn = ui::palette::Red;
constexpr Color kOutline = ui::palette::Outline;

struct RowLayout {
    float rowHeight, markerDy, nameDy, nameFont, secondDy, counterFont, awardFont;
};
constexpr RowLayout kNormal{62, 20, 6, 18, 32, 14, 13};
constexpr RowLayout kCompact{48, 16, 2, 16, 25, 13, 12};
}  // namespace

void GameScreen::drawPlayerPanels() {
    const engine::GameState& st = state();
    const std::size_t n = st.players.size();
    // Four normal rows need 4 * 62 + 12 = 260 units and five compact ones 5 * 48 + 12 = 252, so
    // the fifth player does not make the panel taller.
    const RowLayout& L = n <= 4 ? kNormal : kCompact;
    panel({8, 8, 300, static_cast<float>(n) * L.rowHeight + 12});
    const auto& seats = session->seats();
    const bool keldar = st.config.keldar != 0;
    const float s = scale();
    for (std::size_t i = 0; i < n; ++i) {
        const auto seat = static_cast<std::uint8_t>(i);
        const float y = 14 + static_cast<float>(i) * L.rowHeight;
        const float y2 = y + L.secondDy;
        const Rectangle row{12, y, 292, L.rowHeight - 4};
        // The highlight comes first in the row, since whatever is drawn later lies on top of it.
        if (seat == st.currentPlayer) DrawRectangleRounded(px(row), 0.2f, 6, kHighlight);
        ui().playerMarker(pt(30, y + L.markerDy), 10 * s, seat);
        // Null when the session has no entry for this player: the name then reads "?" and the row
        // has neither connection state nor tooltip.
        const SeatInfo* info = seat < seats.size() ? &seats[seat] : nullptr;
        text(info ? std::string_view(info->name) : std::string_view("?"), {46, y + L.nameDy, 190, 28}, L.nameFont, kInk,
             ui::Align::Left, true);
        const bool local = isLocalSeat(seat);
        // At the game's end every hidden victory-point card is revealed, as on the game-over panel.
        const bool revealed = local || st.phase == engine::Phase::GameOver;
        const std::int32_t points = revealed ? st.totalVictoryPoints(seat) : st.publicVictoryPoints(seat);
        ui().probeKey("hud.points");
        text(countedText("hud.points", {decimal(points)}, points), {224, y + L.nameDy, 74, 28}, L.nameFont, kGreen,
             ui::Align::Right, true);

        const engine::PlayerState& p = st.players[i];
        // Known cards and the hidden count are added, so the total holds whether or not this
        // client knows the hand.
        std::int64_t cards = p.hiddenHand;
        for (std::int32_t c : p.hand.counts) cards += c;
        std::int64_t dev = 0;
        if (keldar) {
            for (std::int32_t c : p.progressCards) dev += c;
            dev += p.hiddenProgressCards;
        } else {
            for (std::int32_t c : p.devCards) dev += c;
            for (std::int32_t c : p.newDevCards) dev += c;
            dev += p.hiddenDevCards;
        }
        const std::int64_t army = keldar ? st.activeKnightStrength(seat) : p.playedDevCards[0];
        const std::int64_t values[3] = {cards, dev, army};
        const float xs[3] = {46, 88, 130};
        // Each count ends 40 units after its column starts (16 for the icon, 24 for the number).
        // The last one therefore ends at 130 + 40 = 170, just before the awards at 172.
        for (int k = 0; k < 3; ++k) {
            const float x = xs[k];
            if (k < 2) {
                app.cardArt.drawBack(px(x, y2 + 1, 13, 18), k == 0 ? WHITE : kDevTint);
            } else {
                DrawRectangleRounded(px(x, y2 + 1, 13, 10.8f), 0.3f, 4, kShield);
                // The tip starts at y2 + 10, inside the rectangle that ends at y2 + 11.8, so no
                // seam shows. The corners run left, bottom, right because raylib draws only
                // counter-clockwise triangles.
                DrawTriangle(pt(x, y2 + 10), pt(x + 6.5f, y2 + 19), pt(x + 13, y2 + 10), kShield);
            }
            text(std::to_string(values[k]), {x + 16, y2, 24, 20}, L.counterFont, kInk, ui::Align::Left, true);
        }

        std::string& awards = frameText();
        awards.clear();
        auto addAward = [&](std::string_view key) {
            awards += "  ";
            awards += texts().translate(key);
        };
        if (seat == st.longestRoadHolder) addAward("hud.longest_road");
        if (seat == st.harborMasterHolder) addAward("hud.harbormaster");
        if (seat == st.largestArmyHolder) addAward("hud.largest_army");
        if (info != nullptr) {
            // Bot control is tested first: a seat that is both disconnected and run by a bot shows
            // only the bot text.
            if (info->botControlled != 0) addAward("hud.bot_replaced");
            else if (info->connected == 0) addAward("hud.disconnected");
        }

        // The row's tooltip is composed only while the pointer is over the row.
        if (info != nullptr && ui().hovered(px(row))) {
            // The last argument lets the tooltip tell hidden points, so it is true only for a
            // local seat that no bot plays.
            std::string tip = playerTooltip(texts(), st, seat, local && !session->isBotSeat(seat));
            if (info->kind == SeatInfo::kBot) {
                tip += "\n";
                tip += texts().translateArgs("tip.player.bot",
                                             {std::string(texts().translate(botLevelKey(info->botLevel)))});
            } else if (info->botControlled != 0) {
                tip += "\n";
                tip += texts().translate("tip.player.replaced");
            }
            ui().tooltip(px(row), tip);
        }

        const std::optional<float> timer = turnTimerOf(seat);
        // With a timer the text stops at 172 + 68 = 240, where the timer box begins.
        text(awards, {172, y2, timer ? 68.0f : 128.0f, 20}, L.awardFont, kGreen, ui::Align::Left, true);
        if (timer) {
            // Rounded up, so 0.3 seconds left still reads 1. The warning colours start at exactly
            // 10.0, as 10.2 becomes 11.
            const auto secs = static_cast<long long>(std::ceil(*timer));
            const bool warn = secs <= 10;
            const Rectangle box = px(240, y2, 58, 20);
            DrawRectangleRounded(box, 0.5f, 8, warn ? kTimerWarn : kTimerFill);
            DrawRectangleRoundedLinesEx(box, 0.5f, 8, 1.2f * s, kOutline);
            ui().text(translateArgs("hud.timer", {decimal(secs)}), box, 14 * s, warn ? kLight : kInk, ui::Align::Centre, true);
        }
    }
    // A second loop, so that no later row is painted over a bubble.
    for (std::size_t i = 0; i < n; ++i)
        drawChatBubble(static_cast<std::uint8_t>(i), 316, 14 + static_cast<float>(i) * L.rowHeight);
}

}  // namespace pelmora::client

// The action bar: the two-row button grid at the bottom right of a live game.
#include <algorithm>

#include "client/app/app.hpp"
#include "client/game/event_log_text.hpp"
#include "client/game/game_screen.hpp"
#include "client/game/screen_style.hpp"
#include "client/ui/ui.hpp"
#include "card_art.hpp"

namespace pelmora::client {

using style::alternativeIndex;
using style::kGreen;
using style::kLight;
using style::kMuted;
using style::kRed;
using style::kStandard;

using engine::Action;
using engine::Phase;
namespace act = engine::action;

namespace {

// Draws the button grid and handles its clicks in the same pass: a button reports a click from the
// call that draws it. What a button does is one of three things: submit an action, switch the
// board tool in boardTool, or open a dialog. Enabling combines whose turn it is, the phase and
// whether a matching legal action exists. Positions are worked out in unscaled units and turned
// into window pixels in one place, barCell. Sea and keldar rules add a sixth column and fill it
// differently.
struct BarLayout {
    float x0, y0, w, scale;
};

// Cells are 42 units high with gaps of 8 in both directions. Scaling comes last, so gaps grow
// along with the cells.
Rectangle barCell(const BarLayout& layout, int col, int row) {
    return {(layout.x0 + static_cast<float>(col) * (layout.w + 8)) * layout.scale,
            (layout.y0 + static_cast<float>(row) * (42 + 8)) * layout.scale, layout.w * layout.scale,
            42 * layout.scale};
}

// A button with the action icon and a label; r in window pixels, scale the UI scale.
// The label's size: `size`, or smaller down to three quarters of it when the label is wider than the
// room, so that the long labels of a narrow bar ("Fin du tour") stay whole; below that it is shortened.
float fittingSize(ui::Ui& ui, std::string_view label, float room, float size) {
    // Assumes that width grows in step with size. A label 100 wide at size 16 in a room of 80 gets
    // 12.8; one 160 wide would need 8 and stops at 12. A width of zero returns early and so never
    // reaches the division.
    const float width = ui.measureText(label, size, true).x;
    if (width <= room || width <= 0) return size;
    return std::max(size * room / width, 0.75f * size);
}

// The button underneath is drawn with an empty label and supplies the click; the icon and text are
// laid over it. A narrow button puts the icon above the label, a wide one puts it to the left.
bool iconButton(ui::Ui& ui, Rectangle r, std::uint8_t icon, std::string_view label, Color colour, bool enabled,
                std::string_view tip, float scale) {
    const bool clicked = ui.button(r, "", colour, enabled, tip);
    const Color ink = enabled ? kLight : kMuted;
    // Dividing by the scale makes the choice of layout depend on the bar's own units, so a larger
    // UI scale alone does not switch it.
    const float unitWidth = r.width / scale;
    if (unitWidth < 118) {
        const float side = 0.42f * r.height;
        const Rectangle iconRect{r.x + (r.width - side) / 2, r.y + 3 * scale, side, side};
        render::drawActionIcon(icon, iconRect, enabled);
        // At a height of 42 units the icon is 17.64 high, the label starts at 23.64 and has 16.36
        // units left above the bottom margin.
        const float top = iconRect.y + side + 3 * scale;
        const Rectangle box{r.x + 2 * scale, top, r.width - 4 * scale, r.y + r.height - 2 * scale - top};
        ui.text(label, box, fittingSize(ui, label, box.width, 0.32f * r.height), ink, ui::Align::Centre, true);
    } else {
        const float side = std::min(24 * scale, 0.6f * r.height);
        const Rectangle iconRect{r.x + 8 * scale, r.y + (r.height - side) / 2, side, side};
        render::drawActionIcon(icon, iconRect, enabled);
        const float left = iconRect.x + side + 10 * scale;
        // For a button of 124 by 42 units the icon side is 24, the label starts at 42 and has 78
        // units of room.
        const Rectangle box{left, r.y, r.x + r.width - 4 * scale - left, r.height};
        ui.text(label, box, fittingSize(ui, label, box.width, std::min(0.5f * r.height, 17 * scale)), ink,
                ui::Align::Centre, true);
    }
    return clicked;
}

}  // namespace

void GameScreen::drawActionBar(float W, float H) {
    const engine::GameState& st = state();
    // An acting seat that is not the current player gets no turn buttons, even when canAct holds.
    const bool myTurn = canAct() && actingSeat == st.currentPlayer;
    const bool mainTurn = myTurn && st.phase == Phase::Main;
    const bool specialTurn = myTurn && st.phase == Phase::SpecialBuild;
    const bool sea = st.config.usesSeaRules();
    const bool keldar = st.config.keldar != 0;
    // Five columns hold roll, road, settlement, city and buy. Sea rules add the ship, while keldar
    // adds the knight and puts the wall where buy was.
    const int t = (sea || keldar) ? 6 : 5;
    const float L = keldar ? 440.0f : 364.0f;
    // L is the width kept free on the left. With W 1000 and six columns under sea rules, (1000 -
    // 364 - 12 - 40) / 6 gives about 97, the narrow layout; with W 1280 the result is 144 and is
    // capped at 124.
    const float w = std::min(124.0f, (W - L - 12 - 8.0f * static_cast<float>(t - 1)) / static_cast<float>(t));
    // The 4 here and the gap after the last column leave 12 units at the right edge. Two rows take
    // 92 of the 104 units, which leaves 12 at the bottom too. While the width is below its cap,
    // the bar starts exactly at L.
    const BarLayout layout{W - static_cast<float>(t) * (w + 8) - 4, H - 104, w, scale()};
    const bool building = mainTurn || specialTurn;

    // A tip with the cost is composed only for the button under the pointer, the one that shows it.
    auto costTip = [&](Rectangle cell, std::string_view tipKey, const engine::ResourceCounts& cost) {
        if (!ui().hovered(cell)) return std::string();
        return std::string(texts().translate(tipKey)) + "\n" + resourceListText(texts(), cost);
    };
    // Clicking the active tool puts it away, and clicking another replaces it, so one tool at a
    // time is held. The cost feeds just the tip; whether the button works is decided by the turn
    // and by available.
    auto toolButton = [&](int col, std::uint8_t tool, std::uint8_t icon, std::string_view labelKey,
                          std::string_view tipKey, const engine::ResourceCounts& cost, bool available) {
        const bool active = boardTool == tool;
        const Rectangle cell = barCell(layout, col, 0);
        if (iconButton(ui(), cell, icon, texts().translate(labelKey), active ? kGreen : kStandard,
                       building && available, costTip(cell, tipKey, cost), scale()))
            boardTool = active ? static_cast<std::uint8_t>(kToolNone) : tool;
    };
    auto legal = [&](std::size_t alternative) { return hasLegal(alternative); };

    if (iconButton(ui(), barCell(layout, 0, 0), 0, texts().translate("action.roll"), kGreen,
                   myTurn && legal(alternativeIndex<act::RollDice>()), texts().translate("action.roll.tip"), scale())) {
        submit(Action(actingSeat, act::RollDice{}));
        // The rest of the bar is skipped for this call, so no later button is judged after the
        // action has been submitted.
        return;
    }
    // Either action enables the tool, matching the road prompt on the board, which takes its edges
    // from both.
    toolButton(1, kToolRoad, 1, "action.road", "action.road.tip", engine::makeCounts(1, 1, 0, 0, 0),
               legal(alternativeIndex<act::BuildRoad>()) || legal(alternativeIndex<act::RepairRoad>()));
    int col = 2;
    if (sea) {
        toolButton(col++, kToolShip, 4, "action.ship", "action.ship.tip", engine::makeCounts(0, 1, 1, 0, 0),
                   legal(alternativeIndex<act::BuildShip>()));
    } else if (keldar) {
        // These are the five actions that targetOf accepts for kPromptKnight. A change to one list
        // needs the same change in the other, or the tool opens with no target or stays shut
        // despite one.
        toolButton(col++, kToolKnight, 6, "action.knight", "action.knight.tip", engine::makeCounts(0, 0, 1, 0, 1),
                   legal(alternativeIndex<act::BuildKnight>()) || legal(alternativeIndex<act::ActivateKnight>()) ||
                       legal(alternativeIndex<act::PromoteKnight>()) || legal(alternativeIndex<act::MoveKnight>()) ||
                       legal(alternativeIndex<act::ChaseRobber>()));
    }
    toolButton(col++, kToolSettlement, 2, "action.settlement", "action.settlement.tip",
               engine::makeCounts(1, 1, 1, 1, 0), legal(alternativeIndex<act::BuildSettlement>()));
    toolButton(col++, kToolCity, 3, "action.city", "action.city.tip", engine::makeCounts(0, 0, 0, 2, 3),
               legal(alternativeIndex<act::BuildCity>()));
    // At this point col is the first free column: 4 in the five-column bar, 5 with the ship.
    const Rectangle buyCell = barCell(layout, col, 0);
    if (keldar) {
        toolButton(5, kToolWall, 7, "action.wall", "action.wall.tip", engine::makeCounts(2, 0, 0, 0, 0),
                   legal(alternativeIndex<act::BuildCityWall>()));
    } else if (iconButton(ui(), buyCell, 5, texts().translate("action.buy_card"), kStandard,
                          building && legal(alternativeIndex<act::BuyDevelopmentCard>()),
                          costTip(buyCell, "action.buy_card.tip", engine::makeCounts(0, 0, 1, 1, 1)), scale())) {
        submit(Action(actingSeat, act::BuyDevelopmentCard{}));
        return;
    }

    // Null when the acting seat is not a seat of this game. The held counts then stay at zero and
    // the card buttons are disabled.
    const engine::PlayerState* me = st.isSeat(actingSeat) ? &st.players[actingSeat] : nullptr;
    if (keldar) {
        std::int64_t held = 0;
        if (me != nullptr) {
            for (std::int32_t c : me->progressCards) held += c;
            // Hidden cards count as well, so the button works for a hand whose card kinds are not
            // known.
            held += me->hiddenProgressCards;
        }
        if (iconButton(ui(), barCell(layout, 0, 1), 8, texts().translate("action.progress"), kStandard,
                       myTurn && held > 0, texts().translate("action.progress.tip"), scale()))
            openDialog(12);
        if (iconButton(ui(), barCell(layout, 3, 1), 9, texts().translate("action.improve"), kStandard,
                       building && legal(alternativeIndex<act::ImproveCity>()), texts().translate("action.improve.tip"),
                       scale()))
            openDialog(11);
    } else {
        std::int64_t held = 0;
        if (me != nullptr) {
            for (std::int32_t c : me->devCards) held += c;
            // Both arrays are added, so the dialog can be opened when either of them holds a card.
            for (std::int32_t c : me->newDevCards) held += c;
        }
        if (iconButton(ui(), barCell(layout, 0, 1), 14, texts().translate("action.dev_cards"), kStandard,
                       myTurn && held > 0, texts().translate("action.dev_cards.tip"), scale()))
            openDialog(kDialogDevCards);
    }
    if (iconButton(ui(), barCell(layout, 1, 1), 10, texts().translate("action.bank"), kStandard,
                   mainTurn && legal(alternativeIndex<act::BankTrade>()), texts().translate("action.bank.tip"),
                   scale()))
        openDialog(kDialogBank);

    // Trading is open to a local human seat with cards, on its own turn or towards the current player.
    const std::uint8_t tradeSeat = canAct() ? actingSeat : viewSeat();
    const int status = session->connectionStatus();
    // The isSeat test has to stand before players is indexed. The last part lets another seat
    // trade during the main phase, while the current player also needs mainTurn, and so canAct.
    bool tradeEnabled = status != kConnecting && status != kDisconnected && st.phase == Phase::Main &&
                        isLocalSeat(tradeSeat) && !session->isBotSeat(tradeSeat) && st.isSeat(tradeSeat) &&
                        st.players[tradeSeat].hand.total() > 0 && (tradeSeat != st.currentPlayer || mainTurn);
    if (iconButton(ui(), barCell(layout, 2, 1), 11, texts().translate("action.trade"), kStandard, tradeEnabled,
                   texts().translate("action.trade.tip"), scale()))
        openDialog(kDialogTrade);

    if (sea) {
        const bool active = boardTool == kToolMoveShip;
        if (iconButton(ui(), barCell(layout, 3, 1), 12, texts().translate("action.move_ship"),
                       active ? kGreen : kStandard, mainTurn && legal(alternativeIndex<act::MoveShip>()),
                       texts().translate("action.move_ship.tip"), scale()))
            boardTool = active ? kToolNone : kToolMoveShip;
    }
    // Column 3 of the lower row is taken by the ship move or the city improvement in the
    // six-column bars, so the last two buttons move one to the right.
    const int wide = (sea || keldar) ? 1 : 0;
    if (ui().wrappingButton(barCell(layout, 3 + wide, 1),
                            texts().translate(camera.mode == 1 ? "action.camera_fixed" : "action.camera_orbit"),
                            kStandard, true, texts().translate("action.camera.tip"))) {
        const bool fixedNow = camera.mode == 1;
        app.setCameraFixed(!fixedNow);
        // The mode is taken from the setting after setCameraFixed has run, so the two calls must
        // keep this order.
        camera.setMode(app.settings.orbit_camera ? 0 : 1);
    }
    const bool special = st.phase == Phase::SpecialBuild;
    // Passing and ending the turn submit the same action; just the label and tip differ. It tests
    // myTurn and not mainTurn, so that it also works in the special building phase.
    if (iconButton(ui(), barCell(layout, 4 + wide, 1), 13,
                   texts().translate(special ? "action.pass" : "action.end_turn"), kRed,
                   myTurn && legal(alternativeIndex<act::EndTurn>()),
                   texts().translate(special ? "action.pass.tip" : "action.end_turn.tip"), scale()))
        submit(Action(actingSeat, act::EndTurn{}));
}

}  // namespace pelmora::client

// The modal frame of the game screen and the choice, discard, year-of-plenty, monopoly, bank and gold
// dialogs.
#include <algorithm>

#include "client/app/app.hpp"
#include "client/game/text_format.hpp"
#include "client/game/game_screen.hpp"
#include "client/game/screen_style.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/ui/ui.hpp"

namespace pelmora::client {

using style::kGreen;
using style::kMuted;

using engine::Action;
using engine::Phase;
using engine::Resource;
namespace act = engine::action;

namespace {
// The index is the resource code, 0 to 4. Only the dialogs that offer these five kinds may use it;
// a loop over the eight keldar kinds would read past the end.
constexpr Color kResourceColours[5] = {
    {178, 76, 48, 255}, {46, 112, 54, 255}, {150, 202, 92, 255}, {232, 192, 64, 255}, {122, 128, 144, 255}};

// Gives an empty key for an action not listed here, robber moves included. The choice dialog words
// those itself and leaves the label empty for other kinds.
std::string_view boardActionLabelKey(const Action& a) {
    if (a.is<act::BuildRoad>()) return "action.road";
    if (a.is<act::BuildShip>()) return "action.ship";
    if (a.is<act::BuildKnight>()) return "knight.build";
    if (a.is<act::ActivateKnight>()) return "knight.activate";
    if (a.is<act::PromoteKnight>()) return "knight.promote";
    if (a.is<act::MoveKnight>()) return "knight.move";
    if (a.is<act::ChaseRobber>()) return "knight.chase";
    return {};
}
}  // namespace

// The shade and the blocking rectangle cover the real window in pixels, while W and H are the
// logical size in which the panels are placed. The blocking rectangle is added before the dialog's
// own controls are drawn.
void GameScreen::drawDialog(float W, float H) {
    DrawRectangle(0, 0, GetScreenWidth(), GetScreenHeight(), Color{0, 0, 0, 70});
    ui().addBlockingRect({0, 0, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight())});
    // A code above kDialogLast still gets the shade and the blocking rectangle, but no panel from
    // here.
    if (dialog > kDialogLast) return;
    float x = (W - 520) / 2;
    // The panel starts 190 above the middle, but on a low window it moves up to leave 500 below
    // its top, and never goes higher than 8. A height of 720 gives min(220, 170) = 170, 600 gives
    // min(100, 110) = 100, and 500 gives 0, raised to 8.
    const float y = std::max(8.0f, std::min(H - 500, H / 2 - 190));
    // A dialog that rises to the corner buttons (a short logical window, at a large scale) moves left of
    // their column: they are drawn over it and stay live.
    const float corner = cornerButtonsLeft(W);
    // Example: with W = 900 the centred x is 190 and the right edge 710. If the corner column
    // starts at 700, that passes 692, so x becomes 700 - 8 - 520 = 172. On a very narrow window x
    // stops at 8 and the overlap remains.
    if (y < kCornerButtonsBottom + 8 && x + 520 > corner - 8) x = std::max(8.0f, corner - 8 - 520);
    // The code is read once per call, so when a dialog function closes itself or opens another,
    // the change shows at the next draw.
    switch (dialog) {
        case kDialogDiscard: drawDiscardDialog(x, y, 520); break;
        case kDialogChoice: drawChoiceDialog(x, y, 520); break;
        case kDialogYearOfPlenty: drawYearOfPlentyDialog(x, y, 520); break;
        case kDialogMonopoly: drawMonopolyDialog(x, y, 520); break;
        case kDialogDevCards: drawDevCardsDialog(x, y, 520); break;
        case kDialogBank: drawBankDialog(x, y, 520); break;
        case kDialogTrade: drawTradeDialog(x, y, 520); break;
        case kDialogTradeResponse: drawTradeResponseDialog(x, y, 520); break;
        case kDialogPause: drawPauseDialog(x, y, 520); break;
        case kDialogGold: drawGoldDialog(x, y, 520); break;
        case kDialogImprovement: drawImprovementDialog(x, y, 520); break;
        case kDialogProgressHand: drawProgressHandDialog(x, y, 520); break;
        case kDialogProgressCard: drawProgressCardDialog(x, y, 520); break;
        case kDialogProgressDeck: drawProgressDeckDialog(x, y, 520); break;
        case kDialogProgressPick: drawProgressPickDialog(x, y, 520); break;
        case kDialogGiveCards: drawGiveCardsDialog(x, y, 520); break;
        case kDialogHarbor: drawHarborDialog(x, y, 520); break;
        default: break;
    }
}

// Shows one button for each entry of choices and takes the first that is clicked. The panel grows
// by 50 a row: three choices make it 240 high, with rows at 56, 106 and 156 and the cancel button
// at 206.
void GameScreen::drawChoiceDialog(float x, float y, float w) {
    const float n = static_cast<float>(choices.size());
    panel({x, y, w, 90 + 50 * n});
    // The first entry stands for the whole list, so the title and the missing cancel button are
    // right only when the choices are of one kind. With an empty list the knight title and the
    // cancel button remain.
    const bool robber = !choices.empty() && choices.front().is<act::MoveRobber>();
    std::string_view title = "dialog.knight.title";
    if (robber) title = "dialog.victim.title";
    else if (!choices.empty() && (choices.front().is<act::BuildRoad>() || choices.front().is<act::BuildShip>()))
        title = "dialog.edge.title";
    dialogTitle(x, y, w, texts().translate(title));
    for (std::size_t k = 0; k < choices.size(); ++k) {
        const Action& choice = choices[k];
        std::string label;
        if (const auto* move = choice.as<act::MoveRobber>()) {
            if (move->victim == engine::kNoSeat) {
                label = texts().translate("dialog.victim.nobody");
            } else {
                // The count goes in twice: as text for the line, and as a number by which the
                // singular or plural form is picked.
                const std::int64_t cards = state().cardCount(move->victim);
                label =
                    countedTextWith(texts(), "dialog.victim.player", {seatName(move->victim), decimal(cards)}, cards);
            }
        } else {
            const std::string_view key = boardActionLabelKey(choice);
            if (!key.empty()) label = texts().translate(key);
        }
        if (!standardButton({x + 40, y + 56 + 50 * static_cast<float>(k), 440, 42}, label, true)) continue;
        // Moving a knight still needs a target, so nothing is submitted yet. The click selects the
        // move tool and keeps the knight's place in pendingPick as the start of the move.
        if (const auto* move = choice.as<act::MoveKnight>()) {
            boardTool = kToolMoveKnight;
            pendingPick = move->from;
            dialog = kDialogNone;
            return;
        }
        // The reference points into choices, so the action is copied in case submitting it changes
        // that list. The dialog is closed first, because closing it afterwards would also wipe out
        // a dialog opened by the submit.
        const Action taken = choice;
        dialog = kDialogNone;
        submit(taken);
        // The phase is read after the submit, so it is the one the action led to. Outside the main
        // phase the selected tool is left as it is.
        if (state().phase == Phase::Main) boardTool = kToolNone;
        return;
    }
    // A robber move has no cancel button: one of the offered victims, or nobody, has to be picked.
    if (!robber && standardButton({x + 180, y + 56 + 50 * n, 160, 30}, texts().translate("dialog.cancel"), true))
        dialog = kDialogNone;
}

void GameScreen::drawDiscardDialog(float x, float y, float w) {
    const engine::GameState& st = state();
    // The seat is used as an index into players just below, so a value that is no seat must leave
    // here.
    if (!st.isSeat(actingSeat)) return;
    const engine::PlayerState& me = st.players[actingSeat];
    panel({x, y, w, 286});
    dialogTitle(x, y, w,
                countedTextWith(texts(), "dialog.discard.title", {seatName(actingSeat), decimal(me.discardOwed)},
                                me.discardOwed));
    // The hand is the upper limit of the picker, with eight kinds under the keldar rules and five
    // otherwise. The picked counts stay in dialogCountsA from one draw to the next.
    cardPicker(x + 30, y + 56, dialogCountsA, me.hand, st.config.keldar != 0 ? 8 : 5);
    text(translateArgs("dialog.discard.count", {decimal(dialogCountsA.total()), decimal(me.discardOwed)}),
         {x + 20, y + 182, 480, 28}, 18, kMuted, ui::Align::Centre, false);
    // The action is built anew at each draw from the current counts, and the engine's check of it
    // decides whether the button is live. The dialog thus holds no rule of its own about how many
    // cards must go.
    const Action discard(actingSeat, act::Discard{dialogCountsA});
    if (button({x + 150, y + 222, 220, 44}, texts().translate("dialog.discard.confirm"), kGreen, !st.check(discard))) {
        dialog = kDialogNone;
        submit(discard);
    }
}

// Two rows of the same five kinds, one for each card; the same kind may be picked in both. Nothing
// is sent until the play button is pressed.
void GameScreen::drawYearOfPlentyDialog(float x, float y, float w) {
    panel({x, y, w, 240});
    dialogTitle(x, y, w, texts().translate("dialog.year_of_plenty.title"));
    for (int row = 0; row < 2; ++row) {
        // A reference, so that the one loop body both marks and changes the pick of its own row.
        std::uint8_t& pick = row == 0 ? dialogPick1 : dialogPick2;
        for (int i = 0; i < 5; ++i) {
            const Color colour = pick == i ? kGreen : kResourceColours[i];
            if (button({x + 30 + 92 * static_cast<float>(i), y + 56 + 52 * static_cast<float>(row), 84, 42},
                       texts().translate(resourceKey(static_cast<std::uint8_t>(i))), colour, true))
                pick = static_cast<std::uint8_t>(i);
        }
    }
    // The lower code goes first whichever row it was picked in: picks 4 and 1 give the same action
    // as 1 and 4. The engine therefore sees one form of each pair.
    const auto low = static_cast<Resource>(std::min(dialogPick1, dialogPick2));
    const auto high = static_cast<Resource>(std::max(dialogPick1, dialogPick2));
    const Action play(actingSeat, act::PlayYearOfPlenty{low, high});
    if (button({x + 40, y + 176, 200, 44}, texts().translate("dialog.play"), kGreen, !state().check(play))) {
        dialog = kDialogNone;
        submit(play);
        return;
    }
    if (standardButton({x + 280, y + 176, 200, 44}, texts().translate("dialog.cancel"), true)) dialog = kDialogNone;
}

void GameScreen::drawMonopolyDialog(float x, float y, float w) {
    panel({x, y, w, 190});
    dialogTitle(x, y, w, texts().translate("dialog.monopoly.title"));
    for (int i = 0; i < 5; ++i) {
        // There is no separate confirm button: the click on a kind closes the dialog and plays the
        // card for it.
        if (button({x + 30 + 92 * static_cast<float>(i), y + 60, 84, 48},
                   texts().translate(resourceKey(static_cast<std::uint8_t>(i))), kResourceColours[i], true)) {
            dialog = kDialogNone;
            submit(Action(actingSeat, act::PlayMonopoly{static_cast<Resource>(i)}));
            return;
        }
    }
    if (standardButton({x + 160, y + 126, 200, 44}, texts().translate("dialog.cancel"), true)) dialog = kDialogNone;
}

// The upper row picks the kind to give and the lower row the kind to receive, always one card.
// Both picks are kept between draws, and the exchange is checked as a whole at the end.
void GameScreen::drawBankDialog(float x, float y, float w) {
    const engine::GameState& st = state();
    if (!st.isSeat(actingSeat)) return;
    const engine::PlayerState& me = st.players[actingSeat];
    panel({x, y, w, 384});
    dialogTitle(x, y, w, texts().translate("dialog.bank.title"));
    const bool keldar = st.config.keldar != 0;
    const int kinds = keldar ? 8 : 5;
    const float cw = keldar ? 52.0f : 64.0f;
    // Eight steps of 60 make 480 and five of 92 make 460, so either row fits the panel of 520 from
    // its margin of 30.
    const float step = keldar ? 60.0f : 92.0f;
    const float ch = 1.4f * cw;
    text(texts().translate("dialog.bank.give"), {x + 30, y + 46, 200, 22}, 15, kMuted, ui::Align::Left, false);
    text(texts().translate("dialog.bank.receive"), {x + 30, y + 200, 200, 22}, 15, kMuted, ui::Align::Left, false);
    for (int row = 0; row < 2; ++row) {
        const float top = row == 0 ? 70.0f : 224.0f;
        for (int i = 0; i < kinds; ++i) {
            const auto slot = static_cast<std::size_t>(i);
            const auto resource = static_cast<Resource>(i);
            // Centres the card in its step less a gap of 8: with five kinds (92 - 8 - 64) / 2 =
            // 10, with eight (60 - 8 - 52) / 2 = 0.
            const float cx = x + 30 + step * static_cast<float>(i) + (step - 8 - cw) / 2;
            const Rectangle card{cx, y + top, cw, ch};
            const std::int32_t ratio = st.tradeRatio(actingSeat, resource);
            // A kind can be given when the hand holds the seat's full ratio for it, such as 4
            // cards at 4:1, and received when the bank has at least one.
            const bool available = row == 0 ? me.hand[slot] >= ratio : st.bank[slot] > 0;
            drawResourceCard(card, static_cast<std::uint8_t>(i), 0, !available);
            const std::uint8_t pick = row == 0 ? dialogPick1 : dialogPick2;
            if (pick == i) DrawRectangleRoundedLinesEx(px(card), 0.1f, 8, 4 * scale(), kGreen);
            // The call stands before the test of available on purpose: a dimmed card still takes
            // part and passes its tip, and only its click is ignored. Swapping the two would skip
            // the call for such cards.
            if (ui().selectable(px(card), resourceTipText(texts(), static_cast<std::uint8_t>(i))) && available)
                (row == 0 ? dialogPick1 : dialogPick2) = static_cast<std::uint8_t>(i);
            if (row == 0)
                text(std::to_string(ratio) + ":1", {cx, y + 72 + ch, cw, 22}, 15, ratio <= 3 ? kGreen : kMuted,
                     ui::Align::Centre, true);
        }
    }
    engine::ResourceCounts give;
    engine::ResourceCounts get;
    // Exactly one lot is offered: at a ratio of 3 the action gives 3 of the first kind for 1 of
    // the second. A pick that has since become unavailable stays marked, and it is left to the
    // check below to rule on it.
    give[static_cast<std::size_t>(dialogPick1)] = st.tradeRatio(actingSeat, static_cast<Resource>(dialogPick1));
    get[static_cast<std::size_t>(dialogPick2)] = 1;
    const Action trade(actingSeat, act::BankTrade{give, get});
    if (button({x + 40, y + 326, 200, 44}, texts().translate("dialog.bank.exchange"), kGreen, !st.check(trade))) {
        // The dialog is left open here, so several exchanges can follow one another; the ratio and
        // stocks are read again at the next draw.
        submit(trade);
        return;
    }
    if (standardButton({x + 280, y + 326, 200, 44}, texts().translate("dialog.close"), true)) dialog = kDialogNone;
}

void GameScreen::drawGoldDialog(float x, float y, float w) {
    const engine::GameState& st = state();
    if (!st.isSeat(actingSeat)) return;
    const engine::PlayerState& me = st.players[actingSeat];
    panel({x, y, w, 286});
    // Under the keldar rules the choice may come from the science bonus of a seat that produced nothing
    // rather than from gold: the title names the source that can have given it.
    const std::string name = seatName(actingSeat);
    const std::string owed = decimal(me.goldOwed);
    std::string title = countedTextWith(texts(), "dialog.gold.title", {name, owed}, me.goldOwed);
    if (st.config.keldar != 0) {
        // The board is tested before its hexes are read; without one, gold counts as absent and
        // the science title is used.
        const bool gold = st.board && std::any_of(st.board->hexes.begin(), st.board->hexes.end(),
                                                  [](const auto& hex) { return hex.terrain == engine::Terrain::Gold; });
        // From level 3 of the science track the bonus counts as a possible source. With gold on
        // the board that gives the title naming both; below level 3 the plain gold title set above
        // stays.
        const bool science = me.improvements[static_cast<std::size_t>(engine::Track::Science)] >= 3;
        if (!gold) {
            title = countedTextWith(texts(), "dialog.gold.title_science", {name, owed}, me.goldOwed);
        } else if (science) {
            title = countedTextWith(texts(), "dialog.gold.title_gold_or_science", {name, owed}, me.goldOwed);
        }
    }
    dialogTitle(x, y, w, title);
    engine::ResourceCounts limits;
    // The cards come from the bank, so its stock is the limit here and not the hand. Only the
    // first five kinds are offered, under the keldar rules too.
    for (std::size_t i = 0; i < 5; ++i) limits[i] = st.bank[i];
    cardPicker(x + 30, y + 56, dialogCountsA, limits, 5);
    text(translateArgs("dialog.discard.count", {decimal(dialogCountsA.total()), decimal(me.goldOwed)}),
         {x + 20, y + 182, 480, 28}, 18, kMuted, ui::Align::Centre, false);
    // As with a discard, the engine's check keeps the button off until the picked counts form a
    // choice it accepts.
    const Action choose(actingSeat, act::ChooseGold{dialogCountsA});
    if (button({x + 150, y + 222, 220, 44}, texts().translate("dialog.gold.confirm"), kGreen, !st.check(choose))) {
        dialog = kDialogNone;
        submit(choose);
    }
}

}  // namespace pelmora::client

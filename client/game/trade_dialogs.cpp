// Trading between players: the proposal dialog (fresh, edited or counter-offer), the response dialog and
// the open-offers panel with the author's and the responder's buttons.
#include <algorithm>
#include <span>

#include "client/app/app.hpp"
#include "client/game/event_log_text.hpp"
#include "client/game/game_screen.hpp"
#include "client/game/screen_style.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/ui/ui.hpp"

namespace pelmora::client {

using style::kGreen;
using style::kInk;
using style::kMuted;
using style::kRed;
using style::kSeparator;
using style::kStandard;

using engine::Action;
using engine::Phase;
namespace act = engine::action;

namespace {

// The bit of a seat in the target, accepted and declined masks, so seat 3 gives 8. Shifting by 32
// or more would be undefined, so such a seat gets 0: it matches no mask and sets nothing.
std::uint32_t seatBit(std::uint8_t seat) { return seat < 32 ? (1u << seat) : 0u; }

// The offer's get with the five resources capped at what the hand holds.
engine::ResourceCounts cappedGive(const engine::ResourceCounts& want, const engine::ResourceCounts& hand) {
    // Starts as a full copy, so kinds past the basic resources keep the wanted count. A wish for 3
    // against a hand of 1 gives 1, and a negative hand count is treated as 0 so that the result
    // can't turn negative.
    engine::ResourceCounts out = want;
    for (std::size_t i = 0; i < static_cast<std::size_t>(engine::kBasicResources); ++i)
        out[i] = std::min(out[i], std::max(hand[i], 0));
    return out;
}

// Matches whole actions by their equality, so an accept is found only with the same seat and offer
// id.
bool contains(const std::vector<Action>& list, const Action& a) {
    return std::find(list.begin(), list.end(), a) != list.end();
}
}  // namespace

// Draws the dialog and handles its input in the same call, once per frame. What the user has
// picked lives in the dialog fields between frames: dialogCountsA is the give side, dialogCountsB
// the want side, and a non-zero dialogIndex is the id of the offer being countered.
void GameScreen::drawTradeDialog(float x, float y, float w) {
    const engine::GameState& st = state();
    // Must come before the players are indexed: the dialog stays open across frames while the
    // state may be replaced by one without this seat.
    if (!st.isSeat(dialogSeat)) {
        dialog = kDialogNone;
        return;
    }
    const engine::PlayerState& me = st.players[dialogSeat];
    const int kinds = st.config.keldar != 0 ? 8 : 5;
    panel({x, y, w, 486});
    dialogTitle(x, y, w, texts().translate(dialogIndex != 0 ? "dialog.trade.counter_title" : "dialog.trade.title"));
    text(texts().translate("dialog.trade.give"), {x + 30, y + 46, 300, 22}, 15, kMuted, ui::Align::Left, false);
    cardPicker(x + 30, y + 70, dialogCountsA, me.hand, kinds);
    DrawLineEx(pt(x + 20, y + 196), pt(x + 500, y + 196), scale(), kSeparator);
    text(texts().translate("dialog.trade.want"), {x + 30, y + 200, 300, 22}, 15, kMuted, ui::Align::Left, false);
    // The want side has no hand to draw on, so the picker gets nine of each kind in place of the
    // hand.
    engine::ResourceCounts nine;
    nine.counts.fill(9);
    cardPicker(x + 30, y + 224, dialogCountsB, nine, kinds);
    // An untouched dialog shows neither the summary nor a refusal text. The refusal still disables
    // the propose button.
    const bool anything =
        std::any_of(dialogCountsA.counts.begin(), dialogCountsA.counts.end(), [](int c) { return c > 0; }) ||
        std::any_of(dialogCountsB.counts.begin(), dialogCountsB.counts.end(), [](int c) { return c > 0; });
    if (anything) {
        // An empty side is shown as an ellipsis, so the sentence reads sensibly while only one
        // side is filled.
        auto side = [&](const engine::ResourceCounts& c) {
            return c.total() > 0 ? resourceListText(texts(), c) : std::string("\xE2\x80\xA6");
        };
        text(texts().translateArgs("dialog.trade.summary", {side(dialogCountsA), side(dialogCountsB)}),
             {x + 20, y + 350, 480, 22}, 15, kInk, ui::Align::Centre, true);
    }
    Action action;
    // One of three actions is built: a counter to a given offer, the current player's proposal to
    // the ticked seats, or another seat's proposal, which is addressed to the current player
    // alone.
    if (dialogIndex != 0) {
        action = Action(dialogSeat,
                        act::CounterOffer{static_cast<std::uint32_t>(dialogIndex), dialogCountsA, dialogCountsB});
    } else if (dialogSeat == st.currentPlayer) {
        // One box per other seat on one row; the boxes narrow so that five others still fit the dialog.
        const int others = static_cast<int>(st.players.size()) - 1;
        // Up to three others get a step of 156 and boxes 150 wide. Five others get 460 / 5 = 92
        // and boxes 86 wide.
        const float boxStep = others > 3 ? 460.0f / static_cast<float>(others) : 156.0f;
        const float boxWidth = boxStep - 6;
        int k = 0;
        for (std::size_t seat = 0; seat < st.players.size(); ++seat) {
            const auto s8 = static_cast<std::uint8_t>(seat);
            if (s8 == dialogSeat) continue;
            bool on = (dialogTargets & seatBit(s8)) != 0;
            // The box works on the local copy in on; a reported change is then written back as
            // that one seat's bit, leaving the other targets alone.
            if (ui().checkbox(px(x + 30 + boxStep * static_cast<float>(k), y + 376, boxWidth, 30), seatName(s8), on))
                dialogTargets = on ? (dialogTargets | seatBit(s8)) : (dialogTargets & ~seatBit(s8));
            // Counts boxes drawn, not seats, so skipping the dialog's own seat leaves no gap in
            // the row.
            ++k;
        }
        action = Action(dialogSeat, act::ProposeTrade{dialogCountsA, dialogCountsB, dialogTargets});
    } else {
        action = Action(dialogSeat, act::ProposeTrade{dialogCountsA, dialogCountsB, seatBit(st.currentPlayer)});
    }
    // Checked anew each frame against the current picks, so the button and the reason shown follow
    // every change. An empty result means the engine allows the action.
    const auto refusal = st.check(action);
    if (refusal && anything)
        text(ruleErrorText(texts(), static_cast<std::uint8_t>(*refusal)), {x + 20, y + 410, 480, 22}, 14, kRed,
             ui::Align::Centre, false);
    if (button({x + 40, y + 434, 200, 44}, texts().translate("dialog.trade.propose"), kGreen, !refusal)) {
        // The dialog is closed before the submission, and nothing is drawn after it, because st
        // refers to the live state, which submitting may change.
        dialog = kDialogNone;
        submit(action);
        return;
    }
    if (standardButton({x + 280, y + 434, 200, 44}, texts().translate("dialog.cancel"), true)) dialog = kDialogNone;
}

// Works on the offer named by dialogOfferId and answers it as actingSeat. Accept and reject submit
// and close the dialog; counter turns it into the trade dialog.
void GameScreen::drawTradeResponseDialog(float x, float y, float w) {
    const engine::GameState& st = state();
    // Looked up by id each frame, since the offer may have been withdrawn, traded or replaced
    // since the last one. When it is gone the dialog closes itself.
    const auto found = std::find_if(st.offers.begin(), st.offers.end(),
                                    [&](const engine::TradeOffer& o) { return o.id == dialogOfferId; });
    if (found == st.offers.end()) {
        dialog = kDialogNone;
        return;
    }
    // A copy, so that the offer stays readable whatever happens to the state's list.
    const engine::TradeOffer offer = *found;
    panel({x, y, w, 270});
    dialogTitle(x, y, w, translateArgs("dialog.respond.title", {seatNameOf(seatNames(), actingSeat)}));
    text(translateArgs("dialog.respond.gives", {seatNameOf(seatNames(), offer.author)}), {x + 20, y + 50, 230, 22}, 15,
         kMuted, ui::Align::Left, false);
    text(texts().translate("dialog.respond.wants"), {x + 270, y + 50, 230, 22}, 15, kMuted, ui::Align::Left, false);
    drawCardRow(x + 20, y + 76, offer.give, 230, 56);
    drawCardRow(x + 270, y + 76, offer.get, 230, 56);
    DrawLineEx(pt(x + 260, y + 54), pt(x + 260, y + 160), scale(), kSeparator);
    const Action accept(actingSeat, act::AcceptOffer{offer.id});
    if (button({x + 20, y + 200, 150, 46}, texts().translate("trade.accept"), kGreen, contains(legalActions, accept))) {
        dialog = kDialogNone;
        submit(accept);
        return;
    }
    if (standardButton({x + 185, y + 200, 150, 46}, texts().translate("trade.counter"), true)) {
        // An acting seat without a player record counts as holding nothing, which caps the basic
        // resources of the counter's give side at 0.
        const engine::ResourceCounts hand =
            st.isSeat(actingSeat) ? st.players[actingSeat].hand : engine::ResourceCounts{};
        openDialog(kDialogTrade);
        dialogIndex = static_cast<std::int32_t>(offer.id);
        // The sides swap, as the counter is seen from the responder: the author's give becomes the
        // want. An offer of 2 brick for 3 ore, met with 1 ore in hand, opens as 1 ore for 2 brick.
        // The fields are set after openDialog so that opening can't overwrite them.
        dialogCountsB = offer.give;
        dialogCountsA = cappedGive(offer.get, hand);
        return;
    }
    if (button({x + 350, y + 200, 150, 46}, texts().translate("trade.reject"), kRed, true)) {
        dialog = kDialogNone;
        submit(Action(actingSeat, act::DeclineOffer{offer.id}));
    }
}

// Lists the offers on the right side of the screen, and gives each row at most one set of buttons:
// the author's or a responder's.
void GameScreen::drawOpenOffers(float W) {
    const engine::GameState& st = state();
    if (st.phase != Phase::Main || st.offers.empty()) return;
    const float left = W - 348;
    float top = 8;
    // The panel starts below what is stacked above it. With keldar and dice that is 8 + 72 + 124 =
    // 204; with keldar but no dice, 80 is raised to 110.
    if (st.config.keldar != 0) top += 72;
    if (dice.values[0] != 0 || dice.values[1] != 0) {
        top += 124;
    } else {
        top = std::max(top, 110.0f);  // no dice (after a resume, before a roll): below the corner buttons
    }
    const float H = ui().unitHeight();
    // Each row takes 124 units; the 154 is the panel's own 34 plus 120 kept free below. With H =
    // 900 and top = 132, 614 / 124 gives 4 rows. At least one row is shown however low the window,
    // and offers beyond the fit are not drawn.
    const int fit = std::max(1, static_cast<int>((H - top - 154) / 124));
    const int rows = std::min(static_cast<int>(st.offers.size()), fit);
    panel({left, top, 340, 124 * static_cast<float>(rows) + 34});
    text(texts().translate("trade.open_offers"), {left + 12, top + 4, 316, 26}, 17, kInk, ui::Align::Left, true);
    const int status = session->connectionStatus();
    // Without a working connection the offers stay readable but can't be acted on.
    const bool buttons = status != kConnecting && status != kDisconnected;
    // The rows are drawn from a copy, and a submission ends the drawing: the list may change under it.
    offersShown_.assign(st.offers.begin(), st.offers.begin() + rows);
    const std::vector<engine::TradeOffer>& offers = offersShown_;
    const std::size_t players = st.players.size();
    for (int r = 0; r < rows; ++r) {
        const engine::TradeOffer& offer = offers[static_cast<std::size_t>(r)];
        const float row = top + 32 + 124 * static_cast<float>(r);
        drawOfferSummary(offer, left, row);
        if (r + 1 < rows) DrawLineEx(pt(left + 10, row + 122), pt(left + 330, row + 122), scale(), kSeparator);
        if (!buttons) continue;

        const float by = row + 80;
        // In a hot-seat game the author and the addressed seats can all be local. The seat at the screen
        // answers an offer addressed to it through the responder's buttons (as the current player, who gets
        // no response dialog, must for a counter-offer); the author's buttons are for the author's own moves.
        const std::uint32_t actingBit = seatBit(actingSeat);
        // An offer this seat has already accepted or declined no longer counts, so its row can
        // fall through to the author's buttons. With local seats 0 and 1 and an offer from 0 to 1,
        // seat 1 at the screen sees accept and reject, and seat 0 sees edit and cancel.
        const bool actingAnswers = actingSeat != offer.author && isLocalSeat(actingSeat) &&
                                   !session->isBotSeat(actingSeat) && (offer.targets & actingBit) != 0 &&
                                   (offer.accepted & actingBit) == 0 && (offer.declined & actingBit) == 0;
        if (!actingAnswers && isLocalSeat(offer.author) && !session->isBotSeat(offer.author) && replay == nullptr &&
            st.isSeat(offer.author)) {
            if (drawAuthorButtons(offer, left, by)) return;
            // A row with the author's buttons ends here even without a press, so the responder's
            // buttons can't be drawn over them.
            continue;
        }
        // In a replay the rows are for reading only.
        if (replay != nullptr) continue;
        std::optional<std::uint8_t> responder;
        if (actingAnswers) responder = actingSeat;
        // When the acting seat has nothing to answer, the first local human seat, in seat order,
        // that is addressed and still undecided gets the buttons. The limit of 32 matches the
        // width of the masks.
        for (std::size_t j = 0; j < players && j < 32 && !responder; ++j) {
            const auto seat = static_cast<std::uint8_t>(j);
            const std::uint32_t bit = seatBit(seat);
            if ((offer.targets & bit) == 0 || (offer.accepted & bit) != 0 || (offer.declined & bit) != 0) continue;
            if (!isLocalSeat(seat) || session->isBotSeat(seat)) continue;
            responder = seat;
            break;
        }
        if (!responder) continue;
        if (drawResponderButtons(offer, *responder, left, by)) return;
    }
}

// The part of a row that is the same for everyone: author, both card rows and one status per
// addressed seat. It submits nothing.
void GameScreen::drawOfferSummary(const engine::TradeOffer& offer, float left, float row) {
    const std::size_t players = state().players.size();
    ui().playerMarker(pt(left + 20, row + 11), 7 * scale(), offer.author);
    // A non-zero counters field marks a counter-offer and changes the heading.
    text(translateArgs(offer.counters != 0 ? "trade.counter_from" : "trade.offer_from",
                       {seatNameOf(seatNames(), offer.author)}),
         {left + 34, row, 294, 22}, 15, kInk, ui::Align::Left, true);
    drawCardRow(left + 14, row + 22, offer.give, 136, 24);
    text(">", {left + 156, row + 22, 28, 34}, 18, kMuted, ui::Align::Centre, true);
    drawCardRow(left + 188, row + 22, offer.get, 136, 24);
    const Rectangle cardsArea = px(left + 14, row + 22, 312, 34);
    // The cards are small here, so hovering over either side spells out both in words. The area is
    // converted to pixels to match the mouse position.
    if (ui().inputEnabled && CheckCollisionPointRec(GetMousePosition(), cardsArea))
        ui().tooltip(cardsArea, texts().translateArgs("trade.gives", {resourceListText(texts(), offer.give)}) + "\n" +
                                    texts().translateArgs("trade.wants", {resourceListText(texts(), offer.get)}));
    std::string& statusText = frameText();
    // The string is borrowed from frameText and may still hold earlier text.
    statusText.clear();
    for (std::size_t j = 0; j < players && j < 32; ++j) {
        const auto seat = static_cast<std::uint8_t>(j);
        if ((offer.targets & seatBit(seat)) == 0) continue;
        // Waiting is the default; acceptance is tested before refusal.
        std::string_view key = "trade.status_waiting";
        if ((offer.accepted & seatBit(seat)) != 0) key = "trade.status_accepted";
        else if ((offer.declined & seatBit(seat)) != 0) key = "trade.status_rejected";
        if (!statusText.empty()) statusText += " \xC2\xB7 ";
        statusText += translateArgs(key, {seatNameOf(seatNames(), seat)});
    }
    // One line is drawn at size 12. A longer text is wrapped again at size 11 and shown on two
    // lines at most; anything after the second is left out.
    if (ui().wrapLines(statusText, 312 * scale(), 12 * scale()).size() <= 1) {
        text(statusText, {left + 14, row + 58, 312, 20}, 12, kMuted, ui::Align::Left, false);
    } else {
        // The spans are copied out: drawing a line replaces the toolkit's layout they belong to.
        const std::span<const ui::Ui::LineSpan> wrapped = ui().wrapLines(statusText, 312 * scale(), 11 * scale());
        ui::Ui::LineSpan lines[2]{};
        const std::size_t shown = std::min<std::size_t>(wrapped.size(), 2);
        std::copy_n(wrapped.begin(), shown, lines);
        const std::string_view all = statusText;
        for (std::size_t k = 0; k < shown; ++k)
            text(all.substr(lines[k].start, lines[k].length),
                 {left + 14, row + 55 + 12 * static_cast<float>(k), 312, 13}, 11, kMuted, ui::Align::Left, false);
    }
}

// Returns true once a press has been acted on, which tells drawOpenOffers to stop drawing rows.
// Offers one confirm button per possible partner, then edit and cancel.
bool GameScreen::drawAuthorButtons(const engine::TradeOffer& offer, float left, float by) {
    const engine::GameState& st = state();
    const std::size_t players = st.players.size();
    // The engine's check of each move stands for a search of the seat's legal actions, which the
    // screen computes at most twice a frame.
    std::vector<Action>& confirms = offerConfirms_;
    confirms.clear();
    // Each seat is tried as the partner, and those the engine doesn't refuse are kept. The search
    // stops at two, the most the row has space for.
    for (std::size_t j = 0; j < players && confirms.size() < 2; ++j) {
        const Action confirm(offer.author, act::ConfirmTrade{offer.id, static_cast<std::uint8_t>(j)});
        if (!st.check(confirm)) confirms.push_back(confirm);
    }
    // With two partners the four buttons narrow so that the row stays inside the panel.
    const bool two = confirms.size() == 2;
    const float withW = two ? 80.0f : 104.0f;
    const float editW = two ? 70.0f : 90.0f;
    const float cancelW = two ? 68.0f : 84.0f;
    const float gap = 6;
    float bx = 12;
    for (const Action& confirm : confirms) {
        const std::uint8_t partner = confirm.as<act::ConfirmTrade>()->partner;
        ui().probeKey("trade.with");
        // The partner's whole name, on two lines where needed: a bot's "(bot)" is what tells two names apart.
        if (ui().wrappingButton(px(left + bx, by, withW, 34), translateArgs("trade.with", {seatNameOf(seatNames(), partner)}), kGreen,
                                true, {})) {
            submit(confirm);
            return true;
        }
        bx += withW + gap;
    }
    if (standardButton({left + bx, by, editW, 34}, texts().translate("trade.edit"), true)) {
        const std::uint8_t author = offer.author;
        // Editing withdraws the offer and opens a new proposal filled with its values. They are
        // copied before the submission so that they don't depend on the list. Closing the dialog
        // without proposing doesn't bring the old offer back.
        const engine::TradeOffer edited = offer;
        submit(Action(author, act::WithdrawOffer{edited.id}));
        openDialog(kDialogTrade);
        dialogSeat = author;
        dialogTargets = edited.targets;
        dialogCountsA = edited.give;
        dialogCountsB = edited.get;
        return true;
    }
    bx += editW + gap;
    if (button({left + bx, by, cancelW, 34}, texts().translate("trade.cancel"), kRed, true)) {
        submit(Action(offer.author, act::WithdrawOffer{offer.id}));
        return true;
    }
    return false;
}

// Returns true after a press, like drawAuthorButtons. The responder may be a local seat other than
// the acting one, so the moves are tested with the engine's check and not against legalActions.
bool GameScreen::drawResponderButtons(const engine::TradeOffer& offer, std::uint8_t responder, float left, float by) {
    const engine::GameState& st = state();
    const Action accept(responder, act::AcceptOffer{offer.id});
    const Action decline(responder, act::DeclineOffer{offer.id});
    if (button({left + 12, by, 96, 34}, texts().translate("trade.accept"), kGreen, !st.check(accept))) {
        submit(accept);
        return true;
    }
    if (button({left + 114, by, 96, 34}, texts().translate("trade.reject"), kStandard, !st.check(decline))) {
        submit(decline);
        return true;
    }
    if (standardButton({left + 216, by, 112, 34}, texts().translate("trade.counter"), true)) {
        // The hand is copied before the dialog opens, to cap the give side below.
        const engine::ResourceCounts hand = st.players[responder].hand;
        openDialog(kDialogTrade);
        // Set explicitly because the responder need not be the acting seat. The counts then swap
        // sides as in the response dialog. The offer itself is neither accepted nor declined here;
        // its id goes into dialogIndex for the later CounterOffer.
        dialogSeat = responder;
        dialogIndex = static_cast<std::int32_t>(offer.id);
        dialogCountsB = offer.give;
        dialogCountsA = cappedGive(offer.get, hand);
        return true;
    }
    return false;
}

}  // namespace pelmora::client

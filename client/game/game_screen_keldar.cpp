// The game screen's controls of the keldar rule set: the automatic decision dialogs, the barbarian track,
// the city improvements, the progress deck of a defender's reward, the harbour exchange, and the progress
// cards (the hand, the routing of a played card, the card choices, the progress-card pick and the card
// picker for cards given or taken). Every decision is an engine action through submit.
//
// Codes that come from a host's snapshot (a card, a resource, a seat) are not trusted: names go through the
// guarded key functions and seatName, colours through guarded lookups, and no table is indexed with them.
#include <algorithm>
#include <array>
#include <string>

#include "card_art.hpp"
#include "client/app/app.hpp"
#include "client/game/text_format.hpp"
#include "client/game/game_screen.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/game/screen_style.hpp"
#include "client/ui/ui.hpp"

namespace pelmora::client {

using engine::Action;
using engine::GameState;
using engine::Phase;
using engine::ProgressCard;
using engine::Resource;
using engine::Track;
namespace act = engine::action;

namespace {

constexpr Color kTitleInk = style::kInk;
constexpr Color kMutedInk = style::kMuted;
constexpr Color kConfirm = style::kGreen;
constexpr Color kRefuse = style::kRed;
constexpr Color kStandardColour = style::kStandard;
constexpr Color kCellFilled = style::kRed;
constexpr Color kCellEmpty{230, 220, 200, 255};

// Sets both the number of cells drawn on the track and the total shown in its heading, so the two
// agree.
constexpr int kBarbarianSteps = 7;
// Shown only as the upper number of the level line. It limits nothing: whether a track can still
// be improved is read from the legal actions.
constexpr int kImprovementLevels = 5;
// The rows of the progress-card hand: a heading and a description of up to three lines under it.
constexpr float kProgressRowPitch = 64.0f;

// Brick, lumber, wool, grain, ore, paper, cloth, coin.
constexpr std::array<Color, 8> kResourceColours{{{178, 76, 48, 255},
                                                 {46, 112, 54, 255},
                                                 {150, 202, 92, 255},
                                                 {232, 192, 64, 255},
                                                 {122, 128, 144, 255},
                                                 {120, 150, 196, 255},
                                                 {196, 160, 70, 255},
                                                 {92, 96, 170, 255}}};

// The bounds test lets any byte be passed: an index from 0 to 7 gets its own colour, while 8 or
// 200 falls back to the standard button colour instead of reading past the table.
Color resourceColour(std::uint8_t resource) {
    return resource < kResourceColours.size() ? kResourceColours[resource] : kStandardColour;
}

// The commodity of a track: trade cloth, politics coin, science paper.
std::uint8_t trackCommodity(std::uint8_t track) {
    // Science has no case of its own: track 2 takes the default, as would any larger value, so
    // every input yields a valid resource.
    switch (track) {
        case 0: return static_cast<std::uint8_t>(Resource::Cloth);
        case 1: return static_cast<std::uint8_t>(Resource::Coin);
        default: return static_cast<std::uint8_t>(Resource::Paper);
    }
}

// A track has no colour table of its own. It borrows its commodity's colour, so the deck buttons
// match that commodity's colour elsewhere in these dialogs.
Color trackColour(std::uint8_t track) { return resourceColour(trackCommodity(track)); }

// Indexed by track number without a guard; the improvement dialog's loop keeps the index within 0
// to 2.
constexpr std::array<std::string_view, 3> kImproveDescriptionKeys{"dialog.improve.trade", "dialog.improve.politics",
                                                                  "dialog.improve.science"};

// How a progress card is played from the hand.
enum class CardRoute { BoardPick, ChoiceDialog, Direct };

// Decides what playProgressCard does next. A card whose legal forms differ in a target, resource
// or dice must be listed under BoardPick or ChoiceDialog, because the Direct route submits the
// first legal form without asking the player.
CardRoute cardRoute(std::uint8_t card) {
    switch (static_cast<ProgressCard>(card)) {
        case ProgressCard::Inventor:
        case ProgressCard::Engineer:
        case ProgressCard::Medicine:
        case ProgressCard::Smith:
        case ProgressCard::Bishop:
        case ProgressCard::Diplomat:
        case ProgressCard::Intrigue:
        case ProgressCard::Merchant: return CardRoute::BoardPick;
        case ProgressCard::Alchemist:
        case ProgressCard::Deserter:
        case ProgressCard::Spy:
        case ProgressCard::MasterMerchant:
        case ProgressCard::Fleet:
        case ProgressCard::ResourceMonopoly:
        case ProgressCard::TradeMonopoly: return CardRoute::ChoiceDialog;
        default: return CardRoute::Direct;  // also any code past the 25 cards
    }
}

// Counts hidden cards as well as those known by kind: four known and one hidden give 5, which is
// over the hand limit of four. The sum is 64 bits wide, so large counts in a snapshot do not
// overflow it.
std::int64_t progressCardsHeld(const engine::PlayerState& player) {
    std::int64_t total = player.hiddenProgressCards;
    for (std::int32_t count : player.progressCards) total += count;
    return total;
}

// The hidden part counts too, so a seat whose cards are not itemised for this client does not look
// empty-handed.
std::int64_t handSize(const engine::PlayerState& player) { return player.hand.total() + player.hiddenHand; }

}  // namespace

// Returns copies in the order of legalActions, so the result stays valid if that list is refilled.
// An empty result means the card cannot be played now. The comparison is on the raw byte, so an
// unknown code simply matches nothing.
std::vector<Action> GameScreen::progressCandidates(std::uint8_t card) const {
    std::vector<Action> out;
    for (const Action& a : legalActions)
        if (const auto* play = a.as<act::PlayProgressCard>();
            play != nullptr && static_cast<std::uint8_t>(play->card) == card)
            out.push_back(a);
    return out;
}

// Asks the engine's check, which returns a value only for a refusal, without applying the action.
// Dialogs that build their actions on the spot call it on each frame to enable or disable their
// buttons.
bool GameScreen::accepts(const Action& action) const { return !state().check(action).has_value(); }

// ---- Automatic dialogs ---------------------------------------------------------------------------------

bool GameScreen::syncKeldarDialogs() {
    // Returns true while the acting seat has a decision to make in one of the phases below, with
    // that dialog open. Otherwise it closes what such a phase left behind and returns false.
    const GameState& st = state();
    const std::uint8_t s = actingSeat;
    // Opens a dialog only when it is not already showing. openDialog clears working state such as
    // dialogIndex, so calling it again for an open dialog would wipe what the player has entered.
    auto show = [&](std::int32_t n) {
        if (dialog != n) openDialog(n);
        return true;
    };
    // The first three phases ask who owes a decision, not whose turn it is, since seats other than
    // the current player can owe one. If two local seats owe a reward, the dialog stays open as
    // the acting seat changes.
    if (st.phase == Phase::DefenderReward && st.owesDecision(s)) return show(kDialogProgressDeck);
    if (st.phase == Phase::DiscardProgress && st.owesDecision(s)) return show(kDialogProgressPick);
    if (st.phase == Phase::GiveCards && st.owesDecision(s)) return show(kDialogGiveCards);
    // A peek belongs to the current player. The Spy takes a progress card and so shares the pick
    // dialog; any other pending card leads to the card picker, which then works in its taking
    // form.
    if (st.phase == Phase::Peek && s == st.currentPlayer)
        return show(st.pendingCard == ProgressCard::Spy ? kDialogProgressPick : kDialogGiveCards);
    if (st.phase == Phase::Harbor && s == st.currentPlayer) return show(kDialogHarbor);

    // Reached only when the acting seat owes nothing here. These dialogs have no button that
    // merely closes them, so one left open past its phase would stay on the screen.
    if (dialog == kDialogProgressDeck || dialog == kDialogGiveCards || dialog == kDialogHarbor) {
        dialog = kDialogNone;
    } else if (dialog == kDialogProgressPick) {
        // Back in the main phase the pick dialog still lists the seat's own cards for a discard; it has no way
        // out of its own, so it stays only while such a discard is legal for the acting seat.
        const bool discardLegal =
            st.phase == Phase::Main && std::any_of(legalActions.begin(), legalActions.end(),
                                                   [](const Action& a) { return a.is<act::ChooseProgressCard>(); });
        // For example, with five cards in the main phase the dialog stays; after one discard
        // leaves four, no discard is legal and it closes. In any phase other than Main that
        // reaches this point it closes at once.
        if (!discardLegal) dialog = kDialogNone;
    }
    // False says that no automatic dialog is due; it is returned even when a leftover dialog has
    // just been closed.
    return false;
}

// ---- Barbarian track -----------------------------------------------------------------------------------

std::string GameScreen::barbarianTooltip() const {
    // Builds the text one line at a time: the strengths are always there, and the event and robber
    // lines are added only when they apply. The two strengths are computed as in
    // drawBarbarianTrack, so a change to one belongs in the other.
    const GameState& st = state();
    std::int32_t defence = 0;
    for (std::size_t seat = 0; seat < st.players.size(); ++seat)
        defence += st.activeKnightStrength(static_cast<std::uint8_t>(seat));
    const std::int32_t strength = st.citiesOnBoard();
    std::string tip = texts().translateArgs("tip.barbarians", {std::to_string(strength), std::to_string(defence)});
    if (st.eventDie == 1) {
        tip += "\n";
        tip += texts().translate("tip.event_ship");
    } else if (st.eventDie >= 2 && st.eventDie <= 4) {
        tip += "\n";
        // Faces 2 to 4 stand for tracks 0 to 2, so a 3 names track 1, politics. The range test
        // above keeps the subtraction from giving trackKey a number outside the three tracks; a
        // die of 0 adds no line.
        tip += texts().translateArgs(
            "tip.event_gate", {std::string(texts().translate(trackKey(static_cast<std::uint8_t>(st.eventDie - 2))))});
    }
    if (st.robberActive == 0) {
        tip += "\n";
        tip += texts().translate("tip.robber_inactive");
    }
    return tip;
}

// The track sits at 8 until the first die has a value, then moves down to 132. Drawing takes its
// position from here, so anything placed relative to the track should ask here too.
float GameScreen::barbarianTrackTop() const { return dice.values[0] > 0 ? 132.0f : 8.0f; }

void GameScreen::drawBarbarianTrack(float W) {
    const GameState& st = state();
    const float y0 = barbarianTrackTop();
    // Anchored to the right edge: 200 wide with a margin of 8, whatever the screen width W.
    const Rectangle box{W - 208, y0, 200, 64};
    panel(box);
    std::int32_t defence = 0;
    for (std::size_t seat = 0; seat < st.players.size(); ++seat)
        defence += st.activeKnightStrength(static_cast<std::uint8_t>(seat));
    const std::int32_t strength = st.citiesOnBoard();
    const std::int32_t position = st.barbarianPosition;
    ui().probeKey("hud.barbarians");
    text(translateArgs("hud.barbarians", {decimal(position), decimal(kBarbarianSteps)}), {W - 200, y0 + 4, 184, 22}, 15,
         kTitleInk, ui::Align::Left, true);
    // The loop runs over the cells and not the position, so an odd position cannot draw outside
    // the box: 4 fills cells 0 to 3, a negative value fills none and one above 7 fills all. Cells
    // are 22 wide at a pitch of 26, so the last ends 178 from the first one's left edge.
    for (int j = 0; j < kBarbarianSteps; ++j)
        DrawRectangleRounded(px(W - 200 + 26.0f * static_cast<float>(j), y0 + 28, 22, 10), 0.4f, 4,
                             j < position ? kCellFilled : kCellEmpty);
    // The attack comes first and the defence second: three cities against active knights of levels
    // 2 and 3 pass 3 and 5. Settlements and inactive knights add nothing.
    ui().probeKey("hud.barbarians_strength");
    text(translateArgs("hud.barbarians_strength", {decimal(strength), decimal(defence)}), {W - 200, y0 + 40, 184, 20},
         13, kMutedInk, ui::Align::Left, false);
    // The tooltip is composed only while the pointer is over the track.
    if (ui().hovered(px(box))) ui().tooltip(px(box), barbarianTooltip());
}

// ---- City improvements (dialog 11) ---------------------------------------------------------------------

void GameScreen::drawImprovementDialog(float X, float Y, float w) {
    const GameState& st = state();
    panel({X, Y, w, 330});
    dialogTitle(X, Y, w, texts().translate("dialog.improve.title"));
    // Null when the acting seat is not a seat of this game; the levels then read 0 instead of
    // indexing the player list.
    const engine::PlayerState* me = st.isSeat(actingSeat) ? &st.players[actingSeat] : nullptr;
    // Rows start at 52, 122 and 192. The last description ends at 192 + 24 + 44 = 260, just above
    // the close button at 270, so a taller row or a fourth track needs the panel and that button
    // moved.
    for (std::uint8_t o = 0; o < 3; ++o) {
        const float r = 52.0f + 70.0f * static_cast<float>(o);
        const std::int32_t level = me != nullptr ? me->improvements[o] : 0;
        ui().probeKey("dialog.improve.level");
        text(texts().translateArgs("dialog.improve.level", {std::string(texts().translate(trackKey(o))),
                                                            std::to_string(level), std::to_string(kImprovementLevels)}),
             {X + 20, Y + r, w - 170, 24}, 17, kTitleInk, ui::Align::Left, true);
        ui().probeKey(kImproveDescriptionKeys[o]);
        // Wrapped down to the next track, so that the level's effect is read in full.
        ui().wrappedTextFit(texts().translateArgs(kImproveDescriptionKeys[o],
                                                  {std::to_string(level + 1),
                                                   std::string(texts().translate(resourceKey(trackCommodity(o))))}),
                            px(X + 20, Y + r + 24, w - 170, 44), 13 * scale(), 11 * scale(), kMutedInk);
        // The scan below answers two questions: whether the track can be improved in any form,
        // which enables the button, and whether a form without a metropolis exists, which decides
        // what a click does.
        const Action* plain = nullptr;
        bool any = false;
        for (const Action& a : legalActions) {
            const auto* improve = a.as<act::ImproveCity>();
            if (improve == nullptr || static_cast<std::uint8_t>(improve->track) != o) continue;
            any = true;
            // kNoIndex marks an improvement that places no metropolis. With science at level 3 and
            // four paper, the legal forms may all name a city: any is then true while plain stays
            // null.
            if (improve->metropolisVertex == engine::kNoIndex && plain == nullptr) plain = &a;
        }
        if (!button({X + w - 140, Y + r + 8, 120, 40}, texts().translate("dialog.improve.do"), kConfirm, any)) continue;
        if (plain != nullptr) {
            // Copied first because plain points into legalActions, and a refill of that list
            // during the submit would leave the pointer dangling. The dialog is left open so that
            // another improvement can follow.
            const Action chosen = *plain;
            submit(chosen);
        } else {
            // Only metropolis forms are legal, so the city has to be chosen on the board. The
            // track is remembered for that pick, the dialog closes to uncover the board, and
            // nothing is submitted yet.
            metropolisTrack = o;
            dialog = kDialogNone;
            boardTool = kToolMetropolis;
        }
        // Stops after a handled click, since the remaining rows would mix the old values with the
        // state after the move.
        return;
    }
    if (standardButton({X + w / 2 - 100, Y + 270, 200, 44}, texts().translate("dialog.close"), true))
        dialog = kDialogNone;
}

// ---- Defender's reward (dialog 14) ---------------------------------------------------------------------

void GameScreen::drawProgressDeckDialog(float X, float Y, float w) {
    // There is no close button: the reward has to be chosen, and syncKeldarDialogs takes the
    // dialog away once no decision is owed.
    panel({X, Y, w, 160});
    dialogTitle(X, Y, w, texts().translate("dialog.deck.title"));
    for (std::uint8_t t = 0; t < 3; ++t) {
        // The choice is built for each track and put to the engine, so an empty deck appears as a
        // disabled button and the three positions never shift.
        const act::ChooseProgressDeck choice{static_cast<Track>(t)};
        if (button({X + 30 + 156.0f * static_cast<float>(t), Y + 70, 148, 48}, texts().translate(trackKey(t)),
                   trackColour(t), accepts(Action(actingSeat, choice)))) {
            submit(Action(actingSeat, choice));
            // Leaves at once because the submit may have passed the decision to another seat; the
            // other buttons are drawn for the new state on the next frame.
            return;
        }
    }
}

// ---- Harbour exchange (dialog 17) ----------------------------------------------------------------------

void GameScreen::drawHarborDialog(float X, float Y, float w) {
    const GameState& st = state();
    // Rows for the seats that are both in the game and in the seat list the screen can name.
    const std::size_t named = std::min(st.players.size(), session->seats().size());
    // Holds seat numbers, so a row's position is not its seat: with seat 2 acting in a game of
    // six, the rows are 0, 1, 3, 4, 5 and the fourth is seat 4. Four players with only two named
    // seats leave a single row.
    std::vector<std::uint8_t> rows;
    for (std::size_t i = 0; i < named; ++i)
        if (i != actingSeat) rows.push_back(static_cast<std::uint8_t>(i));
    const auto n = static_cast<float>(rows.size());
    panel({X, Y, w, 56 * n + 120});
    dialogTitle(X, Y, w, texts().translate("dialog.harbor.title"));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::uint8_t seat = rows[k];
        const float r = 54.0f + 56.0f * static_cast<float>(k);
        ui().probeKey("#harbor-seat");
        text(seatName(seat), {X + 20, Y + r, 120, 42}, 16, kTitleInk, ui::Align::Left, true);
        for (std::uint8_t j = 0; j < engine::kBasicResources; ++j) {
            // The seat comes from the row and the resource from the column. The engine's check
            // disables what the acting seat cannot offer, such as a resource missing from its
            // hand.
            const act::HarborExchange exchange{seat, static_cast<Resource>(j)};
            if (button({X + 140 + 74.0f * static_cast<float>(j), Y + r, 68, 42}, texts().translate(resourceKey(j)),
                       resourceColour(j), accepts(Action(actingSeat, exchange)))) {
                submit(Action(actingSeat, exchange));
                return;
            }
        }
    }
    // The first free line under the rows. Six players give five rows: the end is 334, the button
    // spans 340 to 384 and the panel is 400 high.
    const float end = 54 + 56 * n;
    // Always enabled, so the player can stop without any exchange. kNoSeat in place of a partner
    // ends the exchanges, and the dialog then closes through syncKeldarDialogs when the phase has
    // passed.
    if (button({X + w / 2 - 100, Y + end + 6, 200, 44}, texts().translate("dialog.harbor.done"), kConfirm, true))
        submit(Action(actingSeat, act::HarborExchange{engine::kNoSeat, Resource::Brick}));
}

// ---- Progress hand (dialog 12) -------------------------------------------------------------------------

void GameScreen::drawProgressHandDialog(float X, float Y, float w) {
    const GameState& st = state();
    // One entry per kind held, not per card; hidden cards have no kind and get no row, though they
    // count in the total.
    std::vector<std::uint8_t> held;
    std::int64_t total = 0;
    const engine::PlayerState* me = st.isSeat(actingSeat) ? &st.players[actingSeat] : nullptr;
    if (me != nullptr) {
        for (std::size_t c = 0; c < me->progressCards.size(); ++c)
            if (me->progressCards[c] > 0) held.push_back(static_cast<std::uint8_t>(c));
        total = progressCardsHeld(*me);
    }
    // Four cards is the most a hand shows without a warning. Four of one kind and one hidden card
    // make 5: a single row, but with the other title and a discard button.
    const bool tooMany = total > 4;
    const auto n = static_cast<float>(held.size());
    panel({X, Y, w, 110 + kProgressRowPitch * n});
    dialogTitle(X, Y, w, texts().translate(tooMany ? "dialog.progress.too_many" : "dialog.progress.title"));
    for (std::size_t k = 0; k < held.size(); ++k) {
        const std::uint8_t c = held[k];
        const float r = 50.0f + kProgressRowPitch * static_cast<float>(k);
        render::drawActionIcon(8, px(X + 16, Y + r + 6, 30, 30), true);
        ui().probeKey("#progress-held");
        // me can be used without a test here: held has entries only when the acting seat's record
        // was found.
        text(std::string(texts().translate(progressCardKey(c))) + " \xC3\x97" + std::to_string(me->progressCards[c]),
             {X + 54, Y + r, w - 284, 22}, 16, kTitleInk, ui::Align::Left, true);
        ui().wrappedTextFit(texts().translate(std::string(progressCardKey(c)) + ".desc"),
                            px(X + 54, Y + r + 22, w - 284, kProgressRowPitch - 22), 12 * scale(), 10.5f * scale(),
                            kMutedInk);
        if (button({X + w - 226, Y + r + 6, 100, 38}, texts().translate("dialog.play"), kConfirm,
                   !progressCandidates(c).empty())) {
            playProgressCard(c);
            // Ends the drawing because the card may have left the hand, making the collected rows
            // out of date.
            return;
        }
        if (tooMany) {
            // Being over the limit only makes the button appear; the engine still decides whether
            // the discard is allowed at this moment.
            const act::ChooseProgressCard discard{static_cast<ProgressCard>(c)};
            if (button({X + w - 118, Y + r + 6, 100, 38}, texts().translate("dialog.discard_card"), kRefuse,
                       accepts(Action(actingSeat, discard)))) {
                submit(Action(actingSeat, discard));
                return;
            }
        }
    }
    if (standardButton({X + w / 2 - 100, Y + 56 + kProgressRowPitch * n, 200, 44}, texts().translate("dialog.close"),
                       true))
        dialog = kDialogNone;
}

// Looks up the legal forms first, so a card that cannot be played, or an unknown code, returns
// before any field is touched. Otherwise the route decides whether the move is submitted now or
// completed on the board or in a dialog.
void GameScreen::playProgressCard(std::uint8_t card) {
    const std::vector<Action> candidates = progressCandidates(card);
    if (candidates.empty()) return;
    progressCardChoice = card;
    switch (cardRoute(card)) {
        case CardRoute::BoardPick:
            boardTool = kToolProgressCard;
            dialog = kDialogNone;
            // Clears a pick left by another tool; otherwise the card would start with a board
            // position that was never chosen for it.
            pendingPick = engine::kNoIndex;
            break;
        case CardRoute::ChoiceDialog:
            openDialog(kDialogProgressCard);
            // Set again after openDialog, so that the dialog finds its card even if opening it
            // resets the choice.
            progressCardChoice = card;
            break;
        case CardRoute::Direct:
            // Only an action of the legal list is ever submitted, whatever the card's code.
            submit(candidates.front());
            dialog = kDialogNone;
            break;
    }
}

// ---- Card choices (dialog 13) --------------------------------------------------------------------------

void GameScreen::drawProgressCardDialog(float X, float Y, float w) {
    // Gathered afresh on each frame, so the buttons follow the current legal actions. With no
    // candidate left, only the cancel button can end the dialog.
    const std::vector<Action> candidates = progressCandidates(progressCardChoice);
    panel({X, Y, w, 250});
    dialogTitle(X, Y, w, texts().translate(progressCardKey(progressCardChoice)));
    if (progressCardChoice == static_cast<std::uint8_t>(ProgressCard::Alchemist)) {
        text(texts().translate("dialog.alchemist.red"), {X + 30, Y + 56, 160, 30}, 16, kTitleInk, ui::Align::Left,
             false);
        text(texts().translate("dialog.alchemist.yellow"), {X + 30, Y + 100, 160, 30}, 16, kTitleInk, ui::Align::Left,
             false);
        // The steppers edit the screen's own dice fields, not local copies, so the chosen pair
        // survives a cancel and is offered again when the card is next played.
        ui().stepper(px(X + 200, Y + 56, 140, 32), alchemistDice[0], 1, 6, 1);
        ui().stepper(px(X + 200, Y + 100, 140, 32), alchemistDice[1], 1, 6, 1);
        // Looks for the legal form with exactly the chosen pair: with 3 and 5 set, every other
        // combination is passed over. If none matches, no play button is drawn.
        for (const Action& a : candidates) {
            const auto* play = a.as<act::PlayProgressCard>();
            if (play->firstDie != alchemistDice[0] || play->secondDie != alchemistDice[1]) continue;
            if (button({X + 40, Y + 186, 200, 44}, texts().translate("dialog.play"), kConfirm, true)) {
                const Action chosen = a;
                submit(chosen);
                dialog = kDialogNone;
                return;
            }
            break;  // one play button for the chosen dice
        }
    } else {
        // Buttons are laid out at a pitch of 118 and start a new row once the next one would begin
        // beyond w - 120. For a width of 520 that gives starts at 30, 148, 266 and 384, so four to
        // a row.
        float bx = 30;
        float by = 56;
        for (const Action& a : candidates) {
            const auto* play = a.as<act::PlayProgressCard>();
            std::string label;
            Color colour;
            // One dialog serves both kinds of choice: a form that names a target seat is shown by
            // that seat's name and colour, any other by its resource.
            if (play->target != engine::kNoSeat) {
                label = seatName(play->target);
                colour = ui().playerColor(play->target);
            } else {
                const auto resource = static_cast<std::uint8_t>(play->resource);
                label = std::string(texts().translate(resourceKey(resource)));
                colour = resourceColour(resource);
            }
            ui().probeKey("#progress-choice");
            if (button({X + bx, Y + by, 110, 42}, label, colour, true)) {
                const Action chosen = a;
                submit(chosen);
                dialog = kDialogNone;
                return;
            }
            bx += 118;
            if (bx > w - 120) {
                bx = 30;
                by += 50;
            }
        }
    }
    // Submits nothing, so the card stays in the hand and can be played later.
    if (standardButton({X + w - 240, Y + 186, 200, 44}, texts().translate("dialog.cancel"), true)) dialog = kDialogNone;
}

// ---- Progress-card pick (dialog 15) --------------------------------------------------------------------

void GameScreen::drawProgressPickDialog(float X, float Y, float w) {
    const GameState& st = state();
    const bool peek = st.phase == Phase::Peek;
    // In a peek the cards shown belong to the seat being looked at; in a discard they are the
    // acting seat's own.
    const std::uint8_t source = peek ? st.pendingSeat : actingSeat;
    std::vector<std::uint8_t> kinds;
    // The source may come from a snapshot, so it is checked before it indexes the players; an
    // invalid one gives an empty list.
    if (st.isSeat(source)) {
        const auto& cards = st.players[source].progressCards;
        for (std::size_t c = 0; c < cards.size(); ++c)
            if (cards[c] > 0) kinds.push_back(static_cast<std::uint8_t>(c));
    }
    panel({X, Y, w, 70 + 48 * static_cast<float>(kinds.size())});
    ui().probeKey(peek ? "dialog.spy.title" : "dialog.discard_progress.title");
    dialogTitle(X, Y, w,
                peek ? texts().translateArgs("dialog.spy.title", {seatName(source)})
                     : std::string(texts().translate("dialog.discard_progress.title")));
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const std::uint8_t c = kinds[k];
        if (standardButton({X + 40, Y + 54 + 48 * static_cast<float>(k), w - 80, 40},
                           texts().translate(progressCardKey(c)), true)) {
            // The acting seat makes the move even when the card is another seat's. The same action
            // serves both uses, and the phase tells the engine which is meant. The dialog is not
            // closed here: syncKeldarDialogs decides whether it is still needed.
            submit(Action(actingSeat, act::ChooseProgressCard{static_cast<ProgressCard>(c)}));
            return;
        }
    }
}

// ---- Cards given or taken (dialog 16) ------------------------------------------------------------------

void GameScreen::drawGiveCardsDialog(float X, float Y, float w) {
    const GameState& st = state();
    const bool peek = st.phase == Phase::Peek;
    const std::uint8_t source = peek ? st.pendingSeat : actingSeat;
    const engine::PlayerState* record = st.isSeat(source) ? &st.players[source] : nullptr;
    std::int64_t owed = 0;
    std::string title;
    if (peek) {
        // Two cards are taken, or fewer when the hand is smaller: a hand of 5 gives 2, a hand of 1
        // gives 1, and a missing record gives 0.
        owed = std::min<std::int64_t>(2, record != nullptr ? handSize(*record) : 0);
        title = countedTextWith(texts(), "dialog.take.title", {seatName(source), decimal(owed)}, owed);
    } else {
        owed = record != nullptr ? record->giveCardsOwed : 0;
        title =
            countedTextWith(texts(), "dialog.give.title",
                            {decimal(owed), seatName(record != nullptr ? record->giveCardsTo : engine::kNoSeat)}, owed);
    }
    panel({X, Y, w, 286});
    ui().probeKey(peek ? "dialog.take.title" : "dialog.give.title");
    dialogTitle(X, Y, w, title);
    // The picker's upper limits are the source's own cards, so in a peek they come from the other
    // seat's hand. An invalid source leaves them empty.
    const engine::ResourceCounts limits = record != nullptr ? record->hand : engine::ResourceCounts{};
    // The picker edits dialogCountsA, which keeps the selection from one frame to the next.
    // Commodities are offered only with the keldar rules; an event-card game without them shows
    // the five basic resources.
    cardPicker(X + 20, Y + 56, dialogCountsA, limits,
               st.config.keldar != 0 ? engine::kResourceSlots : engine::kBasicResources);
    ui().probeKey("dialog.discard.count");
    text(texts().translateArgs("dialog.discard.count", {std::to_string(dialogCountsA.total()), std::to_string(owed)}),
         {X + 20, Y + 182, w - 40, 28}, 18, kMutedInk, ui::Align::Centre, false);
    // Built after the picker has run, so a card added in this frame is already part of the checked
    // choice.
    const act::ChooseCards choice{dialogCountsA};
    // The engine's check enables the button, not a comparison with owed, which only feeds the
    // title and the counter.
    if (button({X + w / 2 - 110, Y + 222, 220, 44}, texts().translate("dialog.confirm"), kConfirm,
               accepts(Action(actingSeat, choice)))) {
        submit(Action(actingSeat, choice));
        // Closed straight after the submit. If the acting seat still owes such a decision,
        // syncKeldarDialogs opens the dialog again through openDialog, with its working state
        // reset.
        dialog = kDialogNone;
    }
}

}  // namespace pelmora::client

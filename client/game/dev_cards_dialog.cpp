// The development cards dialog: one row per card kind with its count and description, and the play
// buttons (knight and road building at once, year of plenty and monopoly through their own dialogs).
#include "client/app/app.hpp"
#include "client/game/game_screen.hpp"
#include "client/game/screen_style.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/game/text_format.hpp"
#include "client/ui/ui.hpp"
#include "card_art.hpp"

namespace pelmora::client {

using style::alternativeIndex;
using style::kGreen;
using style::kInk;
using style::kMuted;

using engine::Action;
namespace act = engine::action;

// Redraws the dialog from the acting seat's player state on each call and turns a click into an
// action or another dialog. Each row reads its counts, text and play action by the card's number.
// A play button appears for a held card other than the victory point, and hasLegal decides whether
// it can be pressed, so the timing rules stay outside this method.
void GameScreen::drawDevCardsDialog(float x, float y, float w) {
    const engine::GameState& st = state();
    panel({x, y, w, 440});
    dialogTitle(x, y, w, texts().translate("dialog.dev_cards.title"));
    // Without a valid acting seat this is null: the counts read 0, no play button appears, and the
    // descriptions are still shown.
    const engine::PlayerState* me = st.isSeat(actingSeat) ? &st.players[actingSeat] : nullptr;
    // Indexed by card kind, so the order must follow engine::DevCard. The 0 fills the slot of the
    // kind without a play action, which the loop skips before reading the table.
    const std::size_t playAlternative[engine::kDevCardKinds] = {
        alternativeIndex<act::PlayKnight>(), 0, alternativeIndex<act::PlayRoadBuilding>(),
        alternativeIndex<act::PlayYearOfPlenty>(), alternativeIndex<act::PlayMonopoly>()};
    for (int i = 0; i < engine::kDevCardKinds; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const float top = y + 52 + 64 * static_cast<float>(i);
        const std::int32_t fresh = me ? me->newDevCards[slot] : 0;
        // New cards are held in a separate count and added here: two older cards and one new one
        // show as 3, with a note for the 1.
        const std::int32_t total = (me ? me->devCards[slot] : 0) + fresh;
        render::drawActionIcon(5, px(x + 18, top + 6, 34, 34), true);
        const std::string_view key = devCardKey(static_cast<std::uint8_t>(i));
        std::string heading = std::string(texts().translate(key)) + " \xC3\x97" + std::to_string(total);
        if (fresh > 0) heading += " " + countedTextWith(texts(), "dialog.dev_cards.new", {decimal(fresh)}, fresh);
        text(heading, {x + 62, top, w - 212, 24}, 17, kInk, ui::Align::Left, true);
        // The card's rule is read in full: wrapped under the heading, down to the next row.
        ui().wrappedTextFit(texts().translate(std::string(key) + ".desc"), px(x + 62, top + 24, w - 212, 40),
                            13 * scale(), 10.5f * scale(), kMuted);
        if (i == static_cast<int>(engine::DevCard::VictoryPoint) || total <= 0) continue;
        if (!button({x + w - 140, top + 6, 120, 40}, texts().translate("dialog.play"), kGreen,
                    hasLegal(playAlternative[slot])))
            continue;
        switch (static_cast<engine::DevCard>(i)) {
            case engine::DevCard::Knight:
                // Closed before submit, so a dialog that submit might open would not be closed
                // again here.
                dialog = kDialogNone;
                submit(Action(actingSeat, act::PlayKnight{}));
                break;
            case engine::DevCard::RoadBuilding:
                dialog = kDialogNone;
                submit(Action(actingSeat, act::PlayRoadBuilding{}));
                break;
            case engine::DevCard::YearOfPlenty: openDialog(kDialogYearOfPlenty); break;
            case engine::DevCard::Monopoly: openDialog(kDialogMonopoly); break;
            default: break;
        }
        // Stops this frame's drawing, so the remaining rows and the close button do not run after
        // the dialog or the state may have changed.
        return;
    }
    if (standardButton({x + w / 2 - 100, y + 380, 200, 44}, texts().translate("dialog.close"), true))
        dialog = kDialogNone;
}

}  // namespace pelmora::client

// The house-rules dialog: five rows of a label and a value widget in a panel. Under the event-card
// variant balanced dice cannot be chosen, and the flag is cleared on the record in either mode.
#include "client/screens/house_rules_dialog.hpp"

#include <string>
#include <string_view>

#include "client/app/app.hpp"
#include "client/game/game_text_keys.hpp"

namespace pelmora::client {

namespace {

// Draws the dialog and applies its input in one pass: each call rebuilds the five rows from the
// configuration, and a pressed widget writes straight back to it, so nothing is kept between
// frames. The row table supplies the label and tooltip keys while the row index picks the widget
// in the switch, which ties the table's order to the case numbers. A button's new value shows from
// the next call on, since its text is chosen before the press is known.
constexpr Color kInk = ui::palette::InkDark;
constexpr Color kGreen = ui::palette::HoverGreen;

struct Row {
    std::string_view key;
    std::string_view tip;
};
constexpr Row kRows[5] = {
    {"house.points", "house.points.tip"},
    {"house.discard", "house.discard.tip"},
    {"house.balanced_dice", "house.balanced_dice.tip"},
    {"house.no_early_seven", "house.no_early_seven.tip"},
    {"house.ports", "house.ports.tip"},
};

}  // namespace

void houseRulesDialog(App& app, float x, float y, float w, engine::GameConfig& config, bool editable) {
    ui::Ui& ui = app.ui;
    const float s = ui.scale;

    ui.panel(ui.rect(x, y, w, kHouseRulesHeight));
    ui.text(app.tr("house.title"), ui.rect(x + 20, y + 10, w - 40, 30), 22 * s, kInk, ui::Align::Left, true);

    for (int k = 0; k < 5; ++k) {
        // Rows are 46 units apart: the last, k = 4, starts at y + 236 and ends at y + 272, inside
        // the 290-unit panel.
        const float r = y + 52 + 46.0f * static_cast<float>(k);
        ui.text(app.tr(kRows[k].key), ui.rect(x + 20, r, w - 260, 36), 17 * s, kInk, ui::Align::Left, false);
        ui.tooltip(ui.rect(x + 20, r, w - 40, 36), app.tr(kRows[k].tip));
        const Rectangle value = ui.rect(x + w - 236, r, 216, 36);
        switch (k) {
            case 0:
            case 1: {
                std::int32_t& field = k == 0 ? config.victoryPoints : config.discardLimit;
                if (editable) {
                    if (k == 0) {
                        ui.stepper(value, field, 3, 30, 1);
                    } else {
                        // The range limits the presses, not a value already outside it: a limit of
                        // 2 is shown as 2, and one press on plus makes it 3.
                        ui.stepper(value, field, 4, 20, 1);
                    }
                } else {
                    ui.text(std::to_string(field), value, 18 * s, kInk, ui::Align::Centre, true);
                }
                break;
            }
            case 2: {
                // Cleared before the flag is read below, so the button already says no in this
                // same frame.
                if (config.eventCards != 0) config.balancedDice = 0;
                const bool set = config.balancedDice != 0;
                if (ui.button(value, app.tr(set ? "lobby.yes" : "lobby.no"), set ? kGreen : ui::palette::ButtonStandard,
                              editable && config.eventCards == 0, {})) {
                    config.balancedDice = set ? 0 : 1;
                }
                break;
            }
            case 3: {
                const bool set = config.noEarlySeven != 0;
                if (ui.button(value, app.tr(set ? "lobby.yes" : "lobby.no"), set ? kGreen : ui::palette::ButtonStandard,
                              editable, {})) {
                    config.noEarlySeven = set ? 0 : 1;
                }
                break;
            }
            default:
                if (ui.standardButton(value, app.tr(portsModeKey(config.portsMode)), editable, {})) {
                    // Steps through 0, 1 and 2 and wraps: from 2, (2 + 1) % 3 gives 0.
                    config.portsMode = static_cast<std::uint8_t>((config.portsMode + 1) % 3);
                }
                break;
        }
    }
}

}  // namespace pelmora::client

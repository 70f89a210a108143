// The colour roles the game screen's panels and dialogs share, and the index of an action alternative
// (for the searches of the legal actions by alternative).
#pragma once

#include <cstddef>

#include "engine/action.hpp"
#include "client/ui/ui.hpp"
#include "gfx.hpp"

namespace pelmora::client::style {

inline constexpr Color kInk = ui::palette::InkDark;              // titles and values
inline constexpr Color kMuted = ui::palette::InkMuted;           // labels, hints and counts
inline constexpr Color kGreen = ui::palette::HoverGreen;         // confirming, selections, "on"
inline constexpr Color kRed = ui::palette::Red;                  // refusing and leaving, warnings
inline constexpr Color kStandard = ui::palette::ButtonStandard;  // the standard button
inline constexpr Color kLight = ui::palette::InkLight;           // light ink on dark or coloured ground
inline constexpr Color kCream = ui::palette::Cream;
inline constexpr Color kSeparator = ui::palette::Outline;

template <class Alternative>
constexpr std::size_t alternativeIndex() {
    return engine::ActionPayload(Alternative{}).index();
}

}  // namespace pelmora::client::style

// The colour roles the game screen's panels and dialogs share, and the index of an action alternative
// (for the searches of the legal actions by alternative).
#pragma once

#include <cstddef>

#include "engine/action.hpp"
#include "gfx.hpp"

namespace pelmora::client::style {

inline constexpr Color kInk{52, 40, 30, 255};         // titles and values
inline constexpr Color kMuted{120, 104, 88, 255};     // labels, hints and counts
inline constexpr Color kGreen{58, 130, 90, 255};      // confirming, selections, "on"
inline constexpr Color kRed{186, 64, 52, 255};        // refusing and leaving, warnings
inline constexpr Color kStandard{176, 118, 62, 255};  // the standard button
inline constexpr Color kLight{252, 248, 240, 255};    // light ink on dark or coloured ground
inline constexpr Color kCream{250, 244, 228, 255};
inline constexpr Color kSeparator{126, 92, 58, 255};

template <class Alternative>
constexpr std::size_t alternativeIndex() {
    return engine::ActionPayload(Alternative{}).index();
}

}  // namespace pelmora::client::style

// The texts of the saves and replays page of the main menu (MainMenu::openSaves and drawSavesPage in
// saves_page.cpp): the date and the line of one listed save.
#pragma once

#include <cstdint>
#include <string>

#include "client/base/save_store.hpp"

namespace pelmora::client {

class TextTable;

// The creation time as local "%d/%m %H:%M", or "?" when the C library cannot express it as a date.
std::string saveDateText(std::int64_t seconds);

// The text of one row: "saves.line" with the kind, the date, the seat names and the turn, followed by
// the winner part when the winning seat names one of the seats.
std::string saveLineText(const TextTable& texts, const SaveEntry& entry);

// The page's row pitch.
inline constexpr float kSaveRowPitch = 46.0f;

}  // namespace pelmora::client

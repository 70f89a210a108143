// The saves and replays page of the main menu: the games saved automatically (local games and rooms
// this client hosted) to resume, the replays of finished games to watch, and deletion of either.
// The menu calls open when it enters its saves mode and draw every frame while it stays there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/save_store.hpp"

namespace pelmora::client {

class App;
class TextTable;

// The creation time as local "%d/%m %H:%M", or "?" when the C library cannot express it as a date.
std::string saveDateText(std::int64_t seconds);

// The text of one row: "saves.line" with the kind, the date, the seat names and the turn, followed by
// the winner part when the winning seat names one of the seats.
std::string saveLineText(const TextTable& texts, const SaveEntry& entry);

class SavesPage {
public:
    // Loads both lists from disk and forgets the last failure.
    void open(const App& app);
    // Draws the page in the column (x, y, w) and handles its clicks. True when the back button was
    // pressed (the menu then returns to its main panel). A successful resume or watch has switched the
    // application to another screen; the caller draws nothing more of the menu in that frame.
    bool draw(App& app, float x, float y, float w);

    std::vector<SaveEntry> saves;
    std::vector<SaveEntry> replays;
    std::string message;

    static constexpr float kRowPitch = 46.0f;

private:
    enum class Outcome { Shown, Deleted, Left };
    Outcome drawList(App& app, const char* titleKey, const char* emptyKey, const std::vector<SaveEntry>& list,
                     float x, float w, float top, float limit, bool watch);
};

}  // namespace pelmora::client

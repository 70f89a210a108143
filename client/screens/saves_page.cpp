// The saves and replays page of the main menu (its mode 2): the games saved automatically (local games
// and rooms this client hosted) to resume, the replays of finished games to watch, and deletion of
// either. The lists are loaded when the page opens and after every deletion.
#include "client/screens/saves_page.hpp"

#include <ctime>

#include "client/app/app.hpp"
#include "client/screens/main_menu.hpp"
#include "client/screens/menu_backdrop.hpp"

namespace pelmora::client {

// Shows the stored games and replays as rows of text with buttons, and resumes, replays or deletes
// the entry that is clicked. openSaves fills the menu's two lists and selects the page;
// drawSavesPage then draws it frame by frame, passing each list to drawSaveList, which builds its
// rows with saveLineText. The list function only reports an outcome, and the page reloads or stops
// drawing accordingly. A failed start leaves its text in the menu's message, which openSaves
// clears.
std::string saveDateText(std::int64_t seconds) {
    const auto value = static_cast<std::time_t>(seconds);
    // Where time_t has 32 bits, 2147483648 would not survive the cast and would show a wrong date,
    // so it gives "?".
    if (static_cast<std::int64_t>(value) != seconds) return "?";
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &value) != 0) return "?";
#else
    if (localtime_r(&value, &local) == nullptr) return "?";
#endif
    char text[32];
    // strftime returns 0 when the text does not fit, and the buffer's content is then unspecified.
    if (std::strftime(text, sizeof text, "%d/%m %H:%M", &local) == 0) return "?";
    return text;
}

std::string saveLineText(const TextTable& texts, const SaveEntry& entry) {
    const auto& seats = entry.record.resume.seats;
    std::string names;
    for (const auto& seat : seats) {
        if (!names.empty()) names += ", ";
        names += seat.name;
    }
    // The replay label is the fallback for every kind other than Local and Hosted.
    std::string_view kindKey = "saves.kind_replay";
    if (entry.record.kind == SaveKind::Local) kindKey = "saves.kind_local";
    if (entry.record.kind == SaveKind::Hosted) kindKey = "saves.kind_hosted";
    std::string line = texts.translateArgs(
        "saves.line", {std::string(texts.translate(kindKey)), saveDateText(entry.record.time), names,
                       std::to_string(entry.turn)});
    // The bound also protects the index below: with 4 seats, a winner of 4 or more adds nothing.
    if (entry.winner < seats.size()) {
        line += " \u2014 ";
        line += texts.translateArgs("saves.winner", {seats[entry.winner].name});
    }
    return line;
}

namespace {

// Shown also covers a failed start; Deleted asks the caller to reload the lists; Left means a game
// or replay has started.
enum class ListOutcome { Shown, Deleted, Left };

// One section of the page: its title and a row per entry while the rows fit above `limit`.
ListOutcome drawSaveList(MainMenu& menu, std::string_view titleKey, std::string_view emptyKey,
                         const std::vector<SaveEntry>& list, float x, float w, float top, float limit, bool watch) {
    App& app = *menu.app;
    const ui::Ui& u = app.ui;
    ui::Ui& ui = app.ui;
    ui.text(app.tr(titleKey), u.rect(x + 20, top, w - 40, 30), u.size(22), ink::Title, ui::Align::Left, true);
    float r = top + 36;
    if (list.empty()) {
        ui.text(app.tr(emptyKey), u.rect(x + 20, r, w - 40, 26), u.size(16), ink::Muted, ui::Align::Left, false);
        return ListOutcome::Shown;
    }
    bool deleted = false;
    for (const SaveEntry& entry : list) {
        // A row is drawn whole or not at all. For the saves, rows start at y + 52 and the limit is
        // y + 234, so three fit: a fourth would end at y + 236.
        if (r + kSaveRowPitch > limit) break;
        ui.probeKey("saves.line");
        ui.wrappedText(saveLineText(app.textTable, entry), u.rect(x + 20, r + 2, w - 330, 40), u.size(14),
                       ink::Title);
        const std::string_view tip =
            entry.record.kind == SaveKind::Hosted ? app.tr("saves.resume_hosted.tip") : std::string_view{};
        if (ui.button(u.rect(x + w - 300, r, 150, 38), app.tr(watch ? "saves.watch" : "saves.resume"), ink::Green,
                      true, tip)) {
            // A copy: the start may reload or drop the lists.
            const SaveRecord record = entry.record;
            if (watch ? app.watchReplay(record) : app.resumeSave(record)) return ListOutcome::Left;
            menu.message = std::string(app.tr("saves.failed"));
            return ListOutcome::Shown;
        }
        if (ui.button(u.rect(x + w - 140, r, 120, 38), app.tr("saves.delete"), ink::Red, true, "")) {
            entry.remove();
            // Only noted here, because reloading the list inside the loop would invalidate the
            // entry being visited.
            deleted = true;
        }
        r += kSaveRowPitch;
    }
    return deleted ? ListOutcome::Deleted : ListOutcome::Shown;
}

}  // namespace

void MainMenu::openSaves() {
    saves = app->saveStore.list(false);
    replays = app->saveStore.list(true);
    message.clear();
    mode = Mode::Saves;
}

void MainMenu::drawSavesPage(float x, float y, float w) {
    const ui::Ui& u = app->ui;
    ui::Ui& ui = app->ui;
    const float bottom = u.unitHeight() - 20;
    ui.panel(u.rect(x, y, w, bottom - y));

    ListOutcome outcome = drawSaveList(*this, "saves.resumable", "saves.none", saves, x, w, y + 16, y + 234, false);
    if (outcome == ListOutcome::Left) return;
    if (outcome == ListOutcome::Deleted) {
        // The lists have just been replaced, so the rest of the page waits for the next frame.
        openSaves();
        return;
    }
    outcome = drawSaveList(*this, "saves.replays", "saves.no_replays", replays, x, w, y + 244, bottom - 70, true);
    if (outcome == ListOutcome::Left) return;
    if (outcome == ListOutcome::Deleted) {
        openSaves();
        return;
    }
    if (!message.empty()) {
        ui.text(message, u.rect(x + 20, bottom - 100, w - 40, 26), u.size(16), ink::Red, ui::Align::Left, false);
    }
    if (ui.standardButton(u.rect(x + w / 2 - 100, bottom - 60, 200, 44), app->tr("menu.back"), true, "")) {
        mode = Mode::Main;
    }
}

}  // namespace pelmora::client

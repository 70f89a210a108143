// The per-frame probe line: the App's screen and mode around the toolkit's recorded items.
#include "client/app/screen_probe.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/app/app.hpp"
#include "client/app/all_screens.hpp"
#include "client/screens/account_screen.hpp"
#include "client/ui/ui_probe.hpp"
#include "net/server_client.hpp"

namespace pelmora::client {

namespace {

struct ProbeOutput {
    std::FILE* file = nullptr;
    bool failed = false;
    std::string line;
    ui::ProbeKeys keys;
    // What the key index was built from; a change of language or table size rebuilds it.
    int languageLoads = -1;
    std::size_t entries = 0;
    std::size_t fallbackEntries = 0;
};

ProbeOutput& output() {
    static ProbeOutput state;
    return state;
}

const char* screenName(Screen screen) {
    switch (screen) {
        case Screen::MainMenu: return "menu";
        case Screen::Join: return "join";
        case Screen::Lobby: return "lobby";
        case Screen::Game: return "game";
        case Screen::Account: return "account";
        case Screen::Editor: return "editor";
    }
    return "menu";
}

// The account screen's page: its own mode for the pages that have one (1 leaderboard, 2 password,
// 3 guest upgrade, 4 server), and for mode 0, which draws one of three pages, 0 the sign-in form,
// 5 the registration form, 6 the profile.
constexpr std::int32_t kAccountRegisterPage = 5;
constexpr std::int32_t kAccountProfilePage = 6;

std::int32_t accountPage(const App& app, const AccountScreen& account) {
    if (account.mode != AccountScreen::SignIn) return account.mode;
    const auto& server = app.networkController.serverClient();
    if (server && server->state == net::ServerClient::kSignedIn) return kAccountProfilePage;
    return account.registering ? kAccountRegisterPage : AccountScreen::SignIn;
}

std::int32_t screenMode(const App& app, Screen screen, const MainMenu* menu, const AccountScreen* account) {
    if (screen == Screen::MainMenu && menu) return static_cast<std::int32_t>(menu->mode);
    if (screen == Screen::Account && account) return accountPage(app, *account);
    return 0;
}

// `languageLoads` tells a new language from the one indexed.
void indexTexts(ProbeOutput& out, int languageLoads, const TextTable& current, const TextTable& fallback) {
    if (out.languageLoads == languageLoads && out.entries == current.entries.size() &&
        out.fallbackEntries == fallback.entries.size()) {
        return;
    }
    out.keys.clear();
    // The current language first: its texts are the ones shown; the fallback fills the keys it lacks.
    for (const TextTable* table = &current; table != nullptr; table = table->fallback) {
        for (const auto& [key, text] : table->entries) out.keys.add(key, text);
    }
    out.languageLoads = languageLoads;
    out.entries = current.entries.size();
    out.fallbackEntries = fallback.entries.size();
}

}  // namespace

void writeScreenProbe(App& app) {
    if (!app.ui.probing) return;
    ProbeOutput& out = output();
    if (out.failed) return;
    if (out.file == nullptr) {
        const char* path = std::getenv("PELMORA_UI_PROBE");
        out.file = path != nullptr ? std::fopen(path, "a") : nullptr;
        if (out.file == nullptr) {
            std::fprintf(stderr, "pelmora-client: the probe file %s cannot be opened\n", path != nullptr ? path : "");
            out.failed = true;
            return;
        }
    }
    indexTexts(out, app.languageLoads, app.textTable, app.fallbackTextTable);
    ui::ProbeFrame frame;
    frame.frame = app.frameCount;
    frame.clock = GetTime();
    frame.screen = screenName(app.screen);
    frame.mode = screenMode(app, app.screen, app.mainMenu.get(), app.accountScreen.get());
    frame.width = GetScreenWidth();
    frame.height = GetScreenHeight();
    frame.scale = app.ui.scale;
    std::string game;
    if (app.screen == Screen::Game && app.gameScreen) game = app.gameScreen->probeJson();
    frame.game = game;
    out.line.clear();
    ui::appendProbeLine(out.line, frame, app.ui.probedItems(), out.keys);
    std::fwrite(out.line.data(), 1, out.line.size(), out.file);
    std::fflush(out.file);
}

}  // namespace pelmora::client

// Figures for the shell pieces that run every frame or on every save: text lookups, the settings file
// read and written, a save written, and the replays folder listed and pruned after a replay.
//   pelmora-client-base-bench [FOLDER]   (a scratch folder; a temporary one by default)
// Prints, never fails a build.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "client/session/local_session.hpp"
#include "client/base/save_records.hpp"
#include "client/base/save_store.hpp"
#include "client/base/settings.hpp"
#include "client/base/text_table.hpp"

namespace {

using namespace pelmora;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A finished game of four random bots.
client::LocalSession finishedGame(std::uint64_t seed) {
    std::vector<client::SeatInfo> seats(4, client::SeatInfo{client::SeatInfo::kBot, "Bot", 1, 0, 0});
    auto session = client::LocalSession::create(engine::GameConfig{}, seed, seats);
    while (session->stepBot()) {
    }
    return std::move(*session);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path folder = argc > 1 ? fs::path(argv[1])
                                     : fs::temp_directory_path() / ("pelmora-base-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    // Lookups: 400 keys in French, half of them in English; a frame's worth of labels many times over.
    client::TextTable french;
    client::TextTable english;
    std::string frenchText;
    std::string englishText;
    std::vector<std::string> keys;
    for (int i = 0; i < 400; ++i) {
        keys.push_back("screen.section" + std::to_string(i % 20) + ".label" + std::to_string(i));
        frenchText += keys.back() + " = Texte numéro " + std::to_string(i) + " avec {0}\n";
        if (i % 2 == 0) englishText += keys.back() + " = Text number " + std::to_string(i) + " with {0}\n";
    }
    auto start = Clock::now();
    french.parse(frenchText);
    english.parse(englishText);
    const double parseSeconds = secondsSince(start);
    english.fallback = &french;
    const int lookups = 2'000'000;
    std::size_t total = 0;
    start = Clock::now();
    for (int i = 0; i < lookups; ++i) total += english.translate(keys[static_cast<std::size_t>(i) % keys.size()]).size();
    const double lookupSeconds = secondsSince(start);
    start = Clock::now();
    for (int i = 0; i < lookups / 10; ++i) {
        total += english.translateArgs(keys[static_cast<std::size_t>(i) % keys.size()], {"Ana"}).size();
    }
    const double formatSeconds = secondsSince(start);
    std::printf("text: 2 tables of %zu/%zu keys parsed in %.3f ms; %.1f ns per lookup, %.1f ns per lookup with one "
                "argument (checksum %zu)\n",
                french.entries.size(), english.entries.size(), parseSeconds * 1e3, lookupSeconds * 1e9 / lookups,
                formatSeconds * 1e9 / (lookups / 10), total);

    // Settings: parse and write the whole file, as every change does.
    client::Settings settings;
    settings.player_name = "Hélène";
    settings.account_token = std::string(64, 'a');
    const std::string text = settings.serialize();
    const int rounds = 2000;
    start = Clock::now();
    for (int i = 0; i < rounds; ++i) total += client::Settings::parse(text).ui_scale;
    const double settingsParse = secondsSince(start) / rounds;
    const fs::path settingsPath = folder / "settings.ini";
    start = Clock::now();
    for (int i = 0; i < 50; ++i) client::saveSettingsFile(settingsPath, settings);
    const double settingsWrite = secondsSince(start) / 50;
    std::printf("settings: parse %.1f us, write (flushed to the disk, renamed) %.2f ms\n", settingsParse * 1e6,
                settingsWrite * 1e3);

    // Saves: the autosave of a finished game, and a replay with the folder at 20 replays.
    client::SaveStore store;
    store.baseDirectory = folder.string();
    client::LocalSession game = finishedGame(7);
    const client::SaveRecord save = client::makeLocalSaveRecord(game);
    start = Clock::now();
    for (int i = 0; i < 20; ++i) store.saveGame("local", save);
    const double saveSeconds = secondsSince(start) / 20;
    std::printf("save: %zu actions, %zu bytes written in %.2f ms\n", save.actions.size(),
                client::writeSaveFile(save).size(), saveSeconds * 1e3);

    std::vector<client::SeatInfo> seats = game.seats();
    std::vector<client::LobbySeat> lobby;
    for (const client::SeatInfo& seat : seats) lobby.push_back(client::toLobbySeat(seat));
    for (int i = 0; i < 20; ++i) store.saveReplay(client::makeReplayRecord(game.log(), lobby, "", 1000 + i));
    start = Clock::now();
    const std::size_t listed = store.list(true).size();
    const double listSeconds = secondsSince(start);
    start = Clock::now();
    store.saveReplay(client::makeReplayRecord(game.log(), lobby, "", 5000));
    const double replaySeconds = secondsSince(start);
    std::printf("replays: %zu listed (each read and rebuilt) in %.1f ms; a 21st written and the folder pruned in "
                "%.1f ms\n",
                listed, listSeconds * 1e3, replaySeconds * 1e3);

    if (argc <= 1) fs::remove_all(folder);
    return 0;
}

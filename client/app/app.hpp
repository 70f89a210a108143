// The client's application object: it owns, for the whole run, the launch options, the language tables,
// the audio player, the UI fonts and toolkit, the board shader, the model library, the card art, the
// settings, the network controller, the single-instance listener and the six screens, and keeps the
// autosave bookkeeping. Screens and dialogs hold a plain pointer to it and use its public members
// directly; the screen bookkeeping, the autosave state and the loop's own steps are private.
//
// app.cpp: construction, start-up, destruction, settings, UI scale, clipboard and languages.
// app_loop.cpp: run, one frame, advanceScreens, the benchmark, the frame limit and the demonstration game.
// app_transitions.cpp: the screen transitions and game starts.
// app_persistence.cpp: rejoin keys, the account token, the settings file and the server link.
// app_autosave.cpp: the autosave step and the finished-game record.
// notices.cpp: the achievement notices.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/audio/audio_player.hpp"
#include "client/session/game_session.hpp"
#include "client/base/launch_options.hpp"
#include "client/netplay/network_controller.hpp"
#include "client/app/notices.hpp"
#include "client/session/save_file.hpp"
#include "client/base/save_records.hpp"
#include "client/base/save_store.hpp"
#include "client/base/server_link_settings.hpp"
#include "client/base/settings.hpp"
#include "client/base/single_instance.hpp"
#include "client/base/text_table.hpp"
#include "client/ui/ui.hpp"
#include "client/resources/ui_fonts.hpp"
#include "engine/config.hpp"
#include "gfx.hpp"
#include "net/room_code.hpp"
#include "card_art.hpp"
#include "model_library.hpp"
#include "pelmora_version.hpp"

namespace pelmora::client {

// The screen on display.
enum class Screen : std::int32_t { MainMenu = 0, Join = 1, Lobby = 2, Game = 3, Account = 4, Editor = 5 };

class MainMenu;
class JoinScreen;
class LobbyScreen;
class GameScreen;
class AccountScreen;
class EditorScreen;
struct BoardMap;

// The title of the window: the product word and the client version.
inline constexpr const char* kWindowTitle = "Pelmora " PELMORA_VERSION;
// A replay that could not be written is tried this many times, a second apart, before it is given up
// (the autosave of the game then stays in the saves folder).
inline constexpr int kReplayAttempts = 3;

// The UI scale for a window of w × h pixels at the ui_scale setting (percent).
float uiScaleFor(int width, int height, std::int32_t uiScalePercent);

class AppTestAccess;

class App {
public:
    explicit App(LaunchOptions launchOptions);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // --- Start-up and the frame loop ---
    // The whole life of the client: single-instance check, init, start mode, frames, final autosave.
    // 0, or 1 when the frame limit's screenshot could not be written.
    int run();
    // Settings, window, resources, languages, the server link of a stored account and the main menu.
    void init();
    // One frame of the loop; false when the loop ends after it (benchmark done, frame limit reached).
    bool frame();

    // --- Settings ---
    void saveSettings();
    void applyAndSaveSettings();
    float uiScale() const;
    void copyToClipboard(const std::string& text);
    // The current table's text of a key (the key itself when no table knows it).
    std::string_view tr(std::string_view key) const { return textTable.translate(key); }

    // --- Screen transitions ---
    void openAccountScreen();
    // The editor on display, for the caller that fills it.
    EditorScreen& openEditorScreen();
    void openJoinScreen(std::optional<net::JoinLink> link);
    // A join link from the command line, a running client or the platform: the join screen with it,
    // unless a lobby or a game is on display.
    void handleJoinLink(const std::string& text);
    void hostGame();
    void startLocalGame(engine::GameConfig config, std::uint64_t seed, std::vector<SeatInfo> seats);
    void resumeLastNetworkGame();
    bool resumeSave(const SaveRecord& record);
    bool watchReplay(const SaveRecord& record);
    void returnToMenu();
    void leaveToMenu();
    std::string defaultPlayerName() const;

    // --- The camera setting and the server link ---
    void setCameraFixed(bool fixed);
    void connectServer();
    void ensureServerConnection();

    // --- Finished games ---
    bool canReplayFinishedGame() const;
    bool autosaveActive() const;

    // What the screens and dialogs read and change, in construction order (the private members follow).
    LaunchOptions options;
    TextTable textTable;
    std::string languageCode;
    AudioPlayer audio;
    ui::UiFonts fonts;
    ui::Ui ui;
    Shader boardShader{0, nullptr};
    render::ModelLibrary modelLibrary;
    render::CardArt cardArt;
    Settings settings;
    NetworkController networkController;
    // The custom board offered for local games (the newest map file at start); null for none.
    std::shared_ptr<BoardMap> customBoard;
    SaveStore saveStore;
    // Set by the menu's quit button: the loop ends after this frame.
    bool quitRequested = false;

private:
    friend class AppTestAccess;
    friend void writeScreenProbe(App& app);

    void advanceScreens();
    // The single-instance check; true when the join link was handed to a running client.
    bool forwardedToRunningInstance();
    // The demonstration game of the launch options.
    void startDemoGame();
    // Bot seats 1..players named by the default name and the bot suffix (level 1, connected).
    std::vector<SeatInfo> botSeats(std::int32_t players) const;
    void loadSettings();
    void applySettings();
    std::optional<std::string> platformLaunchLink();
    void loadLanguage();
    void pollInstanceLinks(float dt);
    void persistAccountToken();
    void persistRejoinInfo();
    void autosave(bool final);
    std::optional<SaveRecord> makeFinishedGameRecord() const;
    void showNotices();

    TextTable fallbackTextTable;
    std::string settingsPath;
    std::unique_ptr<InstanceListener> instanceListener;
    float launchLinkPollTimer = 0.0f;
    Screen screen = Screen::MainMenu;
    std::unique_ptr<MainMenu> mainMenu;
    std::unique_ptr<JoinScreen> joinScreen;
    std::unique_ptr<LobbyScreen> lobbyScreen;
    std::unique_ptr<GameScreen> gameScreen;
    std::unique_ptr<AccountScreen> accountScreen;
    std::unique_ptr<EditorScreen> editorScreen;
    std::vector<Notice> notices;
    bool networkGameOnScreen = false;
    std::string autosaveName;
    std::int64_t autosavedLogLength = -1;
    double lastAutosaveTime = 0.0;
    bool replayWritten = false;

    // The finished game's replay writes tried so far and the time of the last try.
    int replayAttempts = 0;
    double lastReplayAttemptTime = 0.0;
    // Languages loaded from files since start (a second apply with the same language reads none).
    int languageLoads = 0;
    // Settings files written since start.
    int settingsWrites = 0;
    // The frame counter of the loop and the benchmark's start time.
    std::int64_t frameCount = 0;
    double benchmarkStart = 0.0;
    double benchmarkCpuStart = 0.0;
    // The frame limit's screenshot failed to be written.
    bool screenshotFailed = false;
    // The quality was chosen (the settings file held one, or the command line gave one): no default
    // for the GL replaces it.
    bool qualityChosen = false;
};

}  // namespace pelmora::client

// The application object: construction, start-up in its fixed order, the teardown that releases every
// window resource before the window closes, the settings (load, apply, save), the UI scale, the
// clipboard, the platform launch link and the language tables.
#include "client/app/app.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "board_shader.hpp"
#include "board_theme.hpp"
#include "client/resources/assets.hpp"
#include "client/app/all_screens.hpp"
#include "client/base/board_map.hpp"
#include "platform/services.hpp"

namespace pelmora::client {

float uiScaleFor(int width, int height, std::int32_t uiScalePercent) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    float s = static_cast<float>(uiScalePercent) * std::min(w / 1280.0f * 1.15f, h / 720.0f) / 100.0f;
    s = std::min(s, w / 940.0f);
    return std::clamp(s, 0.5f, 3.0f);
}

App::App(LaunchOptions launchOptions) : options(std::move(launchOptions)) {}

App::~App() {
    accountScreen.reset();
    gameScreen.reset();
    lobbyScreen.reset();
    joinScreen.reset();
    mainMenu.reset();
    // A destructor must not throw: a failure to stop the network play is reported and the rest of the
    // window's resources still go.
    try {
        networkController.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pelmora-client: stopping the network play failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "pelmora-client: stopping the network play failed\n");
    }
    modelLibrary.unloadAll();
    cardArt.unload();
    audio.close();
    if (boardShader.id != 0) {
        UnloadShader(boardShader);
        boardShader = Shader{0, nullptr};
    }
    unloadUiFonts(fonts);
    fonts = ui::UiFonts{};
    // The editor goes with the members, before the listener and the controller; it must not outlive
    // the window's resources either.
    editorScreen.reset();
    if (IsWindowReady()) CloseWindow();
}

void App::init() {
    loadSettings();
    unsigned int flags = FLAG_WINDOW_RESIZABLE;
    if (settings.quality > 1) flags |= FLAG_MSAA_4X_HINT;
    if (options.benchmarkFrames == 0) flags |= FLAG_VSYNC_HINT;
    SetConfigFlags(flags);
    InitWindow(1280, 720, kWindowTitle);
    // Without a window there is nothing to load resources into; run reports it.
    if (!IsWindowReady()) return;
    // A GL that rasterises on the processor cannot keep up with multisampling: a player who never chose
    // a quality starts without it, and keeps that choice in the file. The window draws into a framebuffer
    // of its own, so the multisampling goes before the first frame.
    if (!qualityChosen && IsSoftwareRenderer(GetGlRenderer())) {
        settings.quality = kSoftwareRendererQuality;
        SetWindowMultisampling(settings.quality > 1);
        saveSettings();
    }
    SetWindowMinSize(800, 480);
    SetExitKey(0);
    const std::string assets = assetsDirectory();
    fonts = loadUiFonts(assets);
    boardShader = render::loadBoardShader();
    modelLibrary.build(assets, boardShader);
    cardArt.render();
    audio.init();
    applySettings();
    networkController.rejoinToken = seatTokenFromHex(settings.last_seat_token);
    networkController.rejoinCode = settings.last_room_code;
    networkController.rejoinHost = settings.last_host_address;
    if (!settings.account_token.empty() && !networkController.serverClient()) connectServer();
    mainMenu = std::make_unique<MainMenu>(this);
    if (options.registerUrlScheme)
        platform::registerUrlScheme(kJoinLinkScheme, "Pelmora", platform::executablePath());
}

void App::loadSettings() {
    const std::string dir = platform::appDataDir("pelmora");
    settingsPath = dir + "/settings.ini";
    saveStore.baseDirectory = dir;
    // The custom board of local games: the newest of the board editor's map files, none when it does
    // not load.
    customBoard.reset();
    const std::vector<std::string> maps = listMapFiles();
    if (!maps.empty()) {
        if (std::optional<BoardMap> map = loadMapFile(maps.front())) customBoard = std::make_shared<BoardMap>(std::move(*map));
    }
    qualityChosen = false;
    if (std::optional<Settings> stored = loadSettingsFile(platform::pathFromUtf8(settingsPath), &qualityChosen))
        settings = *stored;
    if (options.orbit) settings.orbit_camera = true;
    if (!options.playerName.empty()) settings.player_name = options.playerName;
    if (options.quality >= 0) {
        settings.quality = options.quality;
        qualityChosen = true;
    }
}

void App::applySettings() {
    settings.normalize();
    if (options.style >= 0) settings.board_style = std::min(options.style, 3);
    loadLanguage();
    SetTargetFPS(options.benchmarkFrames > 0 ? 0 : settings.fps_limit);
    audio.setVolumes(settings.music_volume, settings.effects_volume);
    ui.colorBlindMode = settings.colorblind;
    const render::BoardTheme palette = render::themedPalette(settings.board_theme, settings.board_style);
    if (boardShader.id != 0) render::setShaderLight(boardShader, palette.lightDirection, palette.ambient);
}

void App::applyAndSaveSettings() {
    applySettings();
    saveSettings();
}

float App::uiScale() const { return uiScaleFor(GetScreenWidth(), GetScreenHeight(), settings.ui_scale); }

void App::copyToClipboard(const std::string& text) { SetClipboardText(text.c_str()); }

std::optional<std::string> App::platformLaunchLink() { return std::nullopt; }

void App::loadLanguage() {
    const std::string chosen =
        chooseLanguage(settings.language, settings.language == "auto" ? platform::userLocale() : std::string());
    if (chosen == languageCode) return;
    languageCode = chosen;
    ++languageLoads;
    fallbackTextTable.clear();
    fallbackTextTable.parse(readAssetText(languageFilePath("fr")));
    textTable.clear();
    if (chosen == "fr") {
        textTable.parse(readAssetText(languageFilePath("fr")));
        return;
    }
    textTable.parse(readAssetText(languageFilePath(chosen)));
    textTable.fallback = &fallbackTextTable;
}

}  // namespace pelmora::client

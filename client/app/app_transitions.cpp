// The operations that change the screen on display. Each one that needs a session or a screen builds it
// completely first, so a start that fails leaves networking, the screen and the autosave fields as they
// were.
#include <utility>

#include "client/app/app.hpp"
#include "client/session/local_session.hpp"
#include "client/app/all_screens.hpp"
#include "client/session/replay_session.hpp"
#include "net/player_name.hpp"

namespace pelmora::client {

// The new screen sits in a local until its constructor has finished; if that throws, the previous
// accountScreen and the value of screen are still in place.
void App::openAccountScreen() {
    auto next = std::make_unique<AccountScreen>(this);
    accountScreen = std::move(next);
    screen = Screen::Account;
}

// Replaces the editor with a fresh one and returns it. The reference points at the object
// editorScreen owns, so a later call destroys what an earlier reference refers to.
EditorScreen& App::openEditorScreen() {
    auto next = std::make_unique<EditorScreen>(this);
    editorScreen = std::move(next);
    screen = Screen::Editor;
    return *editorScreen;
}

void App::openJoinScreen(std::optional<net::JoinLink> link) {
    networkController.stop();
    auto next = std::make_unique<JoinScreen>(this, std::move(link));
    joinScreen = std::move(next);
    screen = Screen::Join;
}

// Text that does not parse as a join link changes nothing. A link that arrives in the lobby or in
// a game is dropped as well, because openJoinScreen stops networking and would take the player
// away from the running session.
void App::handleJoinLink(const std::string& text) {
    std::optional<net::JoinLink> link = net::parseJoinLink(kJoinLinkScheme, text);
    if (!link) return;
    if (screen == Screen::Lobby || screen == Screen::Game) return;
    openJoinScreen(std::move(link));
}

void App::pollInstanceLinks(float dt) {
    if (instanceListener) {
        // Links are handled in order, and each accepted one replaces the join screen of the one
        // before, so the last accepted link is the one left on display.
        for (const std::string& link : pollInstanceMessages(*instanceListener)) handleJoinLink(link);
    }
    launchLinkPollTimer += dt;
    // The platform is asked about twice a second instead of on every call: with dt at 0.016 the
    // timer reaches 0.512 on the 32nd call, asks, and starts again from zero.
    if (launchLinkPollTimer >= 0.5f) {
        launchLinkPollTimer = 0.0f;
        if (std::optional<std::string> link = platformLaunchLink()) handleJoinLink(*link);
    }
}

std::string App::defaultPlayerName() const {
    std::string name = net::sanitizePlayerName(settings.player_name);
    if (!name.empty()) return name;
    return std::string(tr("menu.default_name"));
}

void App::hostGame() {
    RoomSettings room;
    room.config = engine::GameConfig{};
    room.hostDeparture = 0;
    room.botTakeover = true;
    room.takeoverDelay = 30;
    room.turnTimer = 0;
    room.takeoverLevel = 1;
    // A refused host call returns before the autosave name, the lobby or the current screen is
    // touched.
    if (!networkController.host(defaultPlayerName(), room, settings.room_listed)) return;
    auto next = std::make_unique<LobbyScreen>(this);
    autosaveName.clear();
    lobbyScreen = std::move(next);
    screen = Screen::Lobby;
}

void App::startLocalGame(engine::GameConfig config, std::uint64_t seed, std::vector<SeatInfo> seats) {
    // The session is validated first and the network stopped only after the game screen exists, so
    // seats or a config that create rejects leave a running connection alone.
    std::optional<LocalSession> session = LocalSession::create(config, seed, std::move(seats));
    if (!session) return;
    auto next = std::make_unique<GameScreen>(this, std::make_unique<LocalSession>(std::move(*session)));
    networkController.stop();
    networkGameOnScreen = false;
    gameScreen = std::move(next);
    autosaveName = "local";
    // No log can have a length of -1, so a new game never looks as if its log had already been
    // saved.
    autosavedLogLength = -1;
    replayWritten = false;
    replayAttempts = 0;
    if (options.fastForward > 0) gameScreen->fastForward(options.fastForward);
    screen = Screen::Game;
}

void App::resumeLastNetworkGame() {
    // A saved address equal to the online marker goes through the server client, which has to
    // exist before join; other addresses need no such connection.
    if (settings.last_host_address == onlineAddressMarker && !networkController.serverClient()) connectServer();
    networkController.rejoinCode = settings.last_room_code;
    networkController.rejoinHost = settings.last_host_address;
    networkController.rejoinToken = seatTokenFromHex(settings.last_seat_token);
    networkController.stop();
    if (!networkController.join(defaultPlayerName(), settings.last_host_address, settings.last_room_code)) return;
    lobbyScreen = std::make_unique<LobbyScreen>(this);
    screen = Screen::Lobby;
}

// Hosted saves reopen in a lobby, local ones in a game, and any other kind is played back by
// watchReplay. False means the session could not be built or hosted, and the screen on display has
// not changed.
bool App::resumeSave(const SaveRecord& record) {
    if (record.kind == SaveKind::Hosted) {
        if (!networkController.serverClient()) connectServer();
        if (!networkController.hostSaved(defaultPlayerName(), record, settings.room_listed)) return false;
        lobbyScreen = std::make_unique<LobbyScreen>(this);
        screen = Screen::Lobby;
        return true;
    }
    if (record.kind == SaveKind::Local) {
        std::optional<LocalSession> session = LocalSession::resumeFromLog(makeGameLog(record), seatsToSavePlayers(record));
        if (!session) return false;
        auto next = std::make_unique<GameScreen>(this, std::make_unique<LocalSession>(std::move(*session)));
        networkController.stop();
        networkGameOnScreen = false;
        gameScreen = std::move(next);
        autosaveName = "local";
        replayWritten = false;
        replayAttempts = 0;
        screen = Screen::Game;
        // The resumed log already holds the record's actions, so a save with 120 of them starts at
        // 120, not at the -1 of a new game.
        autosavedLogLength = static_cast<std::int64_t>(record.actions.size());
        return true;
    }
    return watchReplay(record);
}

bool App::watchReplay(const SaveRecord& record) {
    std::optional<ReplaySession> session = ReplaySession::create(makeGameLog(record), seatsToSavePlayers(record));
    if (!session) return false;
    auto next = std::make_unique<GameScreen>(this, std::make_unique<ReplaySession>(std::move(*session)));
    networkController.stop();
    autosaveName.clear();
    networkGameOnScreen = false;
    gameScreen = std::move(next);
    screen = Screen::Game;
    return true;
}

void App::returnToMenu() {
    // Saving has to come before the resets, which destroy the game screen and the session it owns.
    autosave(true);
    accountScreen.reset();
    gameScreen.reset();
    lobbyScreen.reset();
    joinScreen.reset();
    networkGameOnScreen = false;
    screen = Screen::MainMenu;
}

// Does what returnToMenu does and also shuts down networking and the LAN browser, which
// returnToMenu by itself leaves running.
void App::leaveToMenu() {
    autosave(true);
    gameScreen.reset();
    lobbyScreen.reset();
    networkController.stop();
    networkController.closeLanBrowser();
    returnToMenu();
}

}  // namespace pelmora::client

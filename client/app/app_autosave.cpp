// The autosave of the game on screen and the record of a finished game. A running local or hosted game
// is written under its autosave name whenever its log has grown, at most once a second and once more on
// leaving. At game over the replay is written first; the autosave goes only once the replay is on disk,
// so a failed write never loses the game: it is tried again a second later, a few times, then given up
// with a line on the standard error, the autosave left in place.
#include <cstdio>

#include "client/app/app.hpp"
#include "client/session/local_session.hpp"
#include "client/app/all_screens.hpp"

namespace pelmora::client {

namespace {

std::vector<LobbySeat> lobbySeatsOf(const std::vector<SeatInfo>& seats) {
    std::vector<LobbySeat> out;
    out.reserve(seats.size());
    for (const SeatInfo& seat : seats) out.push_back(toLobbySeat(seat));
    return out;
}

}  // namespace

void App::autosave(bool final) {
    if (options.demo || screen != Screen::Game || !gameScreen || gameScreen->showsReplay()) return;
    GameSession& session = *gameScreen->session;
    if (session.state().phase == engine::Phase::GameOver) {
        if (replayWritten) return;
        const double now = GetTime();
        if (replayAttempts > 0 && now - lastReplayAttemptTime < 1.0) return;
        std::optional<SaveRecord> record = makeFinishedGameRecord();
        if (!record) return;
        lastReplayAttemptTime = now;
        ++replayAttempts;
        if (saveStore.saveReplay(*record)) {
            if (!autosaveName.empty()) saveStore.removeSave(autosaveName);
            replayWritten = true;
        } else if (replayAttempts >= kReplayAttempts) {
            std::fprintf(stderr, "pelmora-client: the replay of the finished game could not be written to %s; %s\n",
                         saveStore.folder(true).c_str(),
                         autosaveName.empty() ? "it is lost" : "its autosave is kept in the saves folder");
            replayWritten = true;
        }
        return;
    }
    if (autosaveName.empty()) return;
    std::int64_t count = 0;
    std::optional<SaveRecord> record;
    auto* local = dynamic_cast<LocalSession*>(&session);
    GameHost* host = networkController.gameHost();
    if (local) {
        count = static_cast<std::int64_t>(local->log().actions.size());
        if (count == autosavedLogLength) return;
        if (!final && GetTime() - lastAutosaveTime < 1.0) return;
        record = makeLocalSaveRecord(*local);
    } else if (host && host->isStarted()) {
        count = static_cast<std::int64_t>(host->gameLog().actions.size());
        if (count == autosavedLogLength) return;
        if (!final && GetTime() - lastAutosaveTime < 1.0) return;
        record = makeHostSaveRecord(*host);
    } else {
        return;
    }
    if (saveStore.saveGame(autosaveName, *record)) {
        autosavedLogLength = count;
        lastAutosaveTime = GetTime();
    }
}

std::optional<SaveRecord> App::makeFinishedGameRecord() const {
    if (!gameScreen || gameScreen->showsReplay()) return std::nullopt;
    if (const auto* local = dynamic_cast<const LocalSession*>(gameScreen->session.get()))
        return makeReplayRecord(local->log(), lobbySeatsOf(local->seats()), "");
    if (const GameHost* host = networkController.gameHost(); host && host->isStarted())
        return makeReplayRecord(host->gameLog(), host->lobby().seats, host->roomCode());
    if (const GameClient* client = networkController.gameClient(); client && client->finalLog)
        return makeReplayRecord(*client->finalLog, client->lobby.seats, client->roomCode);
    return std::nullopt;
}

bool App::canReplayFinishedGame() const {
    if (!gameScreen) return false;
    if (gameScreen->showsReplay()) return true;
    if (dynamic_cast<const LocalSession*>(gameScreen->session.get())) return true;
    if (const GameHost* host = networkController.gameHost()) return host->isStarted();
    if (const GameClient* client = networkController.gameClient()) return client->finalLog.has_value();
    return false;
}

bool App::autosaveActive() const { return !autosaveName.empty() && gameScreen && !gameScreen->showsReplay(); }

}  // namespace pelmora::client

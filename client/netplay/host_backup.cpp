// The game host's backup keeper (the player whose client would take over the game when the host goes),
// the resume data for saves and migration, and the rebuilding of a started host from them.
#include "client/netplay/game_host.hpp"

#include <algorithm>

namespace pelmora::client {

namespace game = protocol;

// Takes the lowest seat index that qualifies: a human other than the host, connected, with a known
// address to host from. Before the start, or when hostDeparture is not 1, the candidate stays
// kNoBackup, which also withdraws an earlier keeper.
void GameHost::chooseBackupKeeper() {
    std::uint8_t candidate = kNoBackup;
    if (isStarted() && settings_.hostDeparture == 1) {
        for (std::size_t i = 0; i < seats_.size(); ++i) {
            const HostSeat& seat = seats_[i];
            if (i != hostSeat_ && seat.kind == kSeatHuman && seat.connected && !seat.peerAddress.empty()) {
                candidate = static_cast<std::uint8_t>(i);
                break;
            }
        }
    }
    // An unchanged keeper ends the call here, so repeated calls do not resend the whole log.
    if (candidate == backupSeat_) return;
    backupSeat_ = candidate;
    lobbyDirty_ = true;
    if (ClientLink* keeper = clientAt(candidate)) sendResumeData(*keeper);
}

game::msg::ResumeData GameHost::resumeData() const {
    game::msg::ResumeData resume;
    resume.roomCode = roomCode_;
    resume.settings = settings_;
    resume.seed = sessionSeed_;
    resume.seats = lobbySeats();
    for (const HostSeat& seat : seats_) resume.seatTokens.push_back(seat.token);
    return resume;
}

// The resume data goes first because its receiver starts a new copy with it; the log follows in
// order. For 4500 actions, firstIndex runs 0, 2000, 4000 and the last chunk holds 500. An empty
// log sends no chunk, and a failed send ends the backup.
void GameHost::sendResumeData(ClientLink& client) {
    if (!sendTo(client, resumeData())) return;
    const std::vector<engine::Action>& actions = log_.actions;
    for (std::size_t first = 0; first < actions.size(); first += kBackupChunk) {
        game::msg::ResumeActions chunk;
        chunk.firstIndex = static_cast<std::uint32_t>(first);
        const std::size_t last = std::min(actions.size(), first + kBackupChunk);
        chunk.actions.assign(actions.begin() + static_cast<std::ptrdiff_t>(first),
                             actions.begin() + static_cast<std::ptrdiff_t>(last));
        if (!sendTo(client, std::move(chunk))) return;
    }
}

GameHost::ResumePoint GameHost::makeResumeData() const {
    ResumePoint point;
    point.resume = resumeData();
    point.actions = log_.actions;
    point.seat = hostSeat_;
    return point;
}

std::unique_ptr<GameHost> GameHost::fromSave(Options options, game::msg::ResumeData resume,
                                             std::vector<engine::Action> actions, std::uint8_t seat) {
    // Resume data comes from a file or from a peer: it must describe the game it claims, as a save file
    // must, before anything is built from it.
    const std::size_t count = resume.seats.size();
    // The negative check must come before the cast, which would turn -1 into a huge count. With no
    // seats at all, seat >= count refuses every seat number. Fewer tokens than seats are accepted.
    if (count > kMaxSeats || resume.settings.config.players < 0 ||
        count != static_cast<std::size_t>(resume.settings.config.players) || resume.seatTokens.size() > count ||
        seat >= count)
        return nullptr;

    // The saved room code and settings replace the caller's; the delays, timeouts and player name
    // in options stay.
    options.roomCode = resume.roomCode;
    options.settings = resume.settings;
    auto host = std::make_unique<GameHost>(std::move(options));
    host->hostSeat_ = seat;
    host->seats_.clear();
    host->seats_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        HostSeat& entry = host->seats_[i];
        entry.kind = resume.seats[i].kind;
        entry.name = resume.seats[i].name;
        entry.botLevel = resume.seats[i].botLevel;
        // No connection survives a rebuild, so only the new host's own seat begins connected.
        entry.connected = i == seat ? 1 : 0;
        if (i < resume.seatTokens.size()) entry.token = resume.seatTokens[i];
    }
    host->sessionSeed_ = resume.seed;
    host->log_ = engine::GameLog{};
    host->log_.config = resume.settings.config;
    host->log_.seed = resume.seed;
    host->log_.actions = std::move(actions);
    // The state comes solely from replaying the log, so one refused action discards the half-built
    // host.
    auto replayed = engine::replayGameLog(host->log_);
    if (!replayed) return nullptr;
    host->state_ = std::move(replayed.value());
    host->hostView_ = host->state_.viewFor(seat);
    host->lobby_.started = 1;
    host->lobbyDirty_ = true;
    host->refreshLobby();
    return host;
}

}  // namespace pelmora::client

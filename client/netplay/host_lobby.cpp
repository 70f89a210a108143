// The game host's room before and at the start: construction, seats, the lobby record and its
// broadcast, the lobby operations and start. Connections are host_connections.cpp, play host_play.cpp.
#include "client/netplay/game_host.hpp"

#include <algorithm>

#include "ai/bot_factory.hpp"
#include "net/player_name.hpp"
#include "platform/services.hpp"

namespace pelmora::client {

namespace game = protocol;

namespace {

SeatToken freshToken() {
    SeatToken token{};
    platform::randomBytes(token.data(), token.size());
    return token;
}

// Room options the lobby message cannot carry: every player's decoder would refuse the room.
bool carriable(const RoomSettings& settings) {
    return settings.hostDeparture <= 1 && settings.takeoverLevel <= 2 &&
           (settings.turnTimer == 0 || (settings.turnTimer >= 15 && settings.turnTimer <= 600));
}

}  // namespace

GameHost::GameHost(Options options)
    : roomCode_(std::move(options.roomCode)),
      playerName_(std::move(options.playerName)),
      settings_(std::move(options.settings)),
      botDelay_(options.botDelay),
      joinTimeout_(options.joinTimeout),
      silenceTimeout_(options.silenceTimeout),
      pingInterval_(options.pingInterval),
      maxActionsPerSecond_(options.maxActionsPerSecond) {
    lobby_.started = 0;
    resizeSeats();
    HostSeat& host = seats_[hostSeat_];
    host.kind = kSeatHuman;
    host.name = net::sanitizePlayerName(playerName_);
    host.connected = 1;
    host.botControlled = 0;
    host.botLevel = 1;
    host.token = freshToken();
    refreshLobby();
}

GameHost::~GameHost() = default;

void GameHost::listen(std::unique_ptr<net::Listener> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

GameHost::ClientLink* GameHost::clientAt(std::uint8_t seat) {
    for (auto& client : clients_)
        if (joined(*client) && client->seat == seat) return client.get();
    return nullptr;
}

void GameHost::freeSeat(HostSeat& seat) {
    seat.kind = kSeatOpen;
    seat.name.clear();
    seat.connected = 0;
    seat.botControlled = 0;
    seat.botLevel = 1;
}

void GameHost::resizeSeats() {
    // Between the host's own seat and the most a lobby message carries, whatever the settings say: the
    // engine refuses such a game at the start anyway.
    const std::size_t count = std::clamp<std::int64_t>(settings_.config.players, 1, kMaxSeats);
    if (seats_.size() > count) {
        for (std::size_t seat = count; seat < seats_.size(); ++seat) {
            if (ClientLink* client = clientAt(static_cast<std::uint8_t>(seat))) {
                sendTo(*client, game::msg::Reject{RejectReason::Kicked});
                markClosed(*client);
            }
        }
        seats_.resize(count);
    }
    while (seats_.size() < count) seats_.emplace_back();
    lobbyDirty_ = true;
}

std::vector<LobbySeat> GameHost::lobbySeats() const {
    std::vector<LobbySeat> seats;
    seats.reserve(seats_.size());
    for (const HostSeat& seat : seats_) {
        LobbySeat entry;
        entry.kind = seat.kind;
        entry.name = seat.name;
        entry.connected = seat.connected != 0;
        entry.botControlled = seat.botControlled != 0;
        entry.botLevel = seat.botLevel;
        seats.push_back(std::move(entry));
    }
    return seats;
}

void GameHost::refreshLobby() {
    lobby_.roomCode = roomCode_;
    lobby_.settings = settings_;
    lobby_.seats = lobbySeats();
    lobby_.hostSeat = hostSeat_;
    lobby_.backupSeat = backupSeat_;
    lobby_.backupAddress = isSeat(backupSeat_) ? seats_[backupSeat_].peerAddress : std::string();
    lobbyDirty_ = false;
}

void GameHost::broadcastLobby() {
    if (lobbyDirty_) refreshLobby();
    for (auto& client : clients_)
        if (joined(*client)) sendTo(*client, lobby_);
}

bool GameHost::setSettings(const RoomSettings& settings) {
    if (isStarted() || settings.config.validate() || !carriable(settings)) return false;
    settings_ = settings;
    resizeSeats();
    refreshLobby();
    broadcastLobby();
    return true;
}

bool GameHost::setSeatKind(std::uint8_t seat, std::uint8_t kind) {
    if (isStarted() || !isSeat(seat) || seat == hostSeat_ || kind > kSeatBot || kind == kSeatHuman) return false;
    HostSeat& entry = seats_[seat];
    if (entry.kind == kSeatHuman) return false;
    entry.kind = kind;
    entry.name = kind == kSeatBot ? "Bot " + std::to_string(seat + 1) : std::string();
    entry.connected = kind == kSeatBot ? 1 : 0;
    entry.botControlled = 0;
    entry.bot.reset();
    lobbyDirty_ = true;
    refreshLobby();
    broadcastLobby();
    return true;
}

bool GameHost::setBotLevel(std::uint8_t seat, std::uint8_t level) {
    if (isStarted() || !isSeat(seat) || seats_[seat].kind != kSeatBot || level > 2) return false;
    seats_[seat].botLevel = level;
    seats_[seat].bot.reset();
    lobbyDirty_ = true;
    refreshLobby();
    broadcastLobby();
    return true;
}

void GameHost::kick(std::uint8_t seat) {
    if (!isSeat(seat) || seat == hostSeat_) return;
    if (ClientLink* client = clientAt(seat)) {
        sendTo(*client, game::msg::Reject{RejectReason::Kicked});
        markClosed(*client);
    }
    HostSeat& entry = seats_[seat];
    if (!isStarted()) {
        freeSeat(entry);
    } else if (entry.kind == kSeatHuman) {
        // The kicked player's token must not bring it back: the seat gets one nobody holds, and counts
        // as left from now, so the takeover plays it.
        entry.token = freshToken();
        if (entry.connected) {
            entry.connected = 0;
            entry.disconnectedAt = clock_;
        }
        // The keeper's copy must not let the kicked player back in after a host change either.
        if (ClientLink* keeper = clientAt(backupSeat_)) sendResumeData(*keeper);
    }
    lobbyDirty_ = true;
}

bool GameHost::canStart() const {
    if (isStarted()) return false;
    for (const HostSeat& seat : seats_)
        if (seat.kind == kSeatOpen) return false;
    return true;
}

bool GameHost::start(std::uint64_t seed) {
    if (!canStart()) return false;
    if (seed == 0) seed = platform::randomU64();
    sessionSeed_ = seed;
    auto created = engine::GameState::newGame(settings_.config, seed);
    if (!created) return false;
    state_ = std::move(created.value());
    log_ = engine::GameLog{};
    log_.config = settings_.config;
    log_.seed = sessionSeed_;
    hostView_ = state_.viewFor(hostSeat_);
    for (std::size_t seat = 0; seat < seats_.size(); ++seat)
        if (seats_[seat].kind == kSeatBot) ensureBot(static_cast<std::uint8_t>(seat));
    lobby_.started = 1;
    lobbyDirty_ = true;
    refreshLobby();
    broadcastLobby();
    for (auto& client : clients_)
        if (joined(*client)) sendStateUpdate(*client, {});
    chooseBackupKeeper();
    return true;
}

void GameHost::ensureBot(std::uint8_t seat) {
    if (!isSeat(seat) || seats_[seat].bot) return;
    HostSeat& entry = seats_[seat];
    const std::uint8_t level = entry.kind == kSeatBot ? entry.botLevel : settings_.takeoverLevel;
    // The seed depends only on the session seed and the seat, so a host rebuilt from a save seeds alike.
    entry.bot = ai::makeBot(level, sessionSeed_ * 7919u + seat);
}

}  // namespace pelmora::client

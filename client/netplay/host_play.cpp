// The game host's play: applying an action of any seat and mirroring it to every participant, the
// queued actions of players under their rate, the hosting player's submissions, the bots, the takeover
// of absent players and the turn timer with its forced default actions.
#include "client/netplay/game_host.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/snapshot.hpp"

namespace pelmora::client {

namespace game = protocol;

// The one way into the game state for players, bots and forced actions. It returns 0 on success,
// else 0x100 plus the rule error, so that even an error numbered 0 differs from success; error 3
// gives 0x103.
std::uint16_t GameHost::applyAction(const engine::Action& action) {
    auto result = state_.apply(action);
    if (!result) return static_cast<std::uint16_t>(0x100 | static_cast<std::uint8_t>(result.error()));
    const engine::EventList& events = result.value();
    // Logged only after the engine accepted it, so the log holds no refused action and can be
    // replayed from the seed.
    log_.actions.push_back(action);
    hostView_ = state_.viewFor(hostSeat_);
    for (const engine::Event& event : events) hostEvents_.push_back(engine::redactEvent(event, hostSeat_));
    for (auto& client : clients_)
        if (joined(*client)) sendStateUpdate(*client, events);
    if (backupSeat_ != kNoBackup) {
        // The index is that of the action just logged: after the fifth one it is 4, which tells
        // the keeper where the action belongs in its copy.
        if (ClientLink* keeper = clientAt(backupSeat_))
            sendTo(*keeper, game::msg::ResumeActions{static_cast<std::uint32_t>(log_.actions.size() - 1), {action}});
    }
    if (state_.phase == engine::Phase::GameOver && !gameLogSent_) {
        gameLogSent_ = true;
        for (auto& client : clients_)
            if (joined(*client)) sendGameLog(*client);
    }
    return 0;
}

// The player field is overwritten, so whatever the caller put there, a local action counts for the
// host's seat alone.
std::uint16_t GameHost::submitLocal(engine::Action action) {
    if (!isStarted()) return 0x100 | static_cast<std::uint8_t>(engine::RuleError::WrongPhase);
    action.player = hostSeat_;
    return applyAction(action);
}

// The exchange empties the queue, so each event is handed out once.
std::vector<engine::Event> GameHost::takeEvents() { return std::exchange(hostEvents_, {}); }

// A window of at least one second limits each client. With a limit of 10, 25 waiting actions go
// out as 10, 10 and 5 over three windows; the rest stay queued in order. Refused actions use up
// the limit too.
void GameHost::pumpActions(ClientLink& client) {
    if (clock_ - client.actionWindowStart >= 1.0) {
        client.actionsInWindow = 0;
        client.actionWindowStart = clock_;
    }
    while (!client.pendingActions.empty() && client.actionsInWindow < maxActionsPerSecond_ && !client.closed) {
        engine::Action action = std::move(client.pendingActions.front());
        client.pendingActions.pop_front();
        ++client.actionsInWindow;
        const std::uint16_t result = applyAction(action);
        // The low byte is the rule error without the 0x100 marker.
        if (result != 0) sendTo(client, game::msg::ActionRejected{static_cast<engine::RuleError>(result & 0xFF)});
    }
}

// Events and snapshot are both cut to what this seat may see. The snapshot is complete each time,
// so a call with no events, as at the start, still brings a client up to date.
void GameHost::sendStateUpdate(ClientLink& client, const engine::EventList& events) {
    if (!isStarted() || !isSeat(client.seat)) return;
    game::msg::StateUpdate update;
    update.events.reserve(events.size());
    for (const engine::Event& event : events) update.events.push_back(engine::redactEvent(event, client.seat));
    update.snapshot = engine::writeSnapshot(state_.viewFor(client.seat));
    sendTo(client, std::move(update));
}

void GameHost::sendGameLog(ClientLink& client) {
    game::msg::GameLog message;
    message.log = engine::writeGameLog(log_);
    // The tag and the blob's length go in the same frame as the log.
    if (message.log.size() + 6 > game::kMaxFrameBytes) {
        // The players get no replay of a game this long; dropping them at every join would be worse.
        if (!gameLogTooLargeLogged_) {
            std::fprintf(stderr, "game log of %zu actions too large to send (%zu bytes)\n", log_.actions.size(),
                         message.log.size());
            // This runs for each client, so the flag keeps the message to one line per host.
            gameLogTooLargeLogged_ = true;
        }
        return;
    }
    sendTo(client, std::move(message));
}

// The seat stays human and is only marked as bot-controlled, so ensureBot picks the takeover
// level, not the seat's bot level. With a delay of 30, a player gone at clock 100 is replaced from
// 130 on.
void GameHost::takeOverAbsentPlayers() {
    if (!isStarted() || !settings_.botTakeover) return;
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        HostSeat& seat = seats_[i];
        if (i == hostSeat_ || seat.kind != kSeatHuman || seat.connected || seat.botControlled) continue;
        if (clock_ - seat.disconnectedAt < static_cast<double>(settings_.takeoverDelay)) continue;
        seat.botControlled = 1;
        ensureBot(static_cast<std::uint8_t>(i));
        lobbyDirty_ = true;
    }
}

// At most one bot acts per call, the lowest seat first. The bot clock is reset only when one acts,
// so after a long human turn the next bot moves without a further delay.
void GameHost::runBots(float dt) {
    if (!isStarted() || state_.phase == engine::Phase::GameOver) return;
    botClock_ += dt;
    if (botClock_ < botDelay_) return;
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        const auto seat = static_cast<std::uint8_t>(i);
        if (seats_[i].kind != kSeatBot && !seats_[i].botControlled) continue;
        if (!state_.canSeatAct(seat)) continue;
        ensureBot(seat);
        const engine::GameState view = state_.viewFor(seat);
        const std::vector<engine::Action> legal = state_.legalActions(seat);
        const engine::Action choice = seats_[i].bot->chooseAction(view, seat, legal);
        // If the engine refuses the bot's choice, the first legal action is tried instead, so that
        // the game does not stall on that seat.
        if (applyAction(choice) != 0 && !legal.empty()) applyAction(legal[0]);
        botClock_ = 0;
        return;
    }
}

// Each timer is kept as the clock time it started, for the current player and for others who may
// act out of turn. At most one overdue seat is forced per call.
void GameHost::runTurnTimers() {
    if (!isStarted() || settings_.turnTimer == 0 || state_.phase == engine::Phase::GameOver) {
        // Clients are told once that the timers are gone; with the list now empty, later calls
        // send nothing.
        if (!timers_.empty()) {
            timers_.clear();
            for (auto& client : clients_)
                if (joined(*client)) sendTo(*client, game::msg::TurnTimers{});
        }
        return;
    }
    waitingSince_.resize(seats_.size(), -1.0);
    // Turn and player in one number: turn 3 with player 2 gives 50. A change in either restarts
    // the turn's clock.
    const auto key = static_cast<std::int32_t>(state_.turn * 16u + state_.currentPlayer);
    if (key != turnKey_) {
        turnKey_ = key;
        turnStartedAt_ = clock_;
    }
    std::vector<TimerEntry> entries;
    std::optional<std::uint8_t> candidate;
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        const auto seat = static_cast<std::uint8_t>(i);
        const bool canAct = state_.canSeatAct(seat);
        double since = 0;
        // The current player's time runs from the start of the turn, even while it can't act. The
        // others' time starts when they first can, and is dropped as soon as they can't.
        if (seat == state_.currentPlayer) {
            since = turnStartedAt_;
            if (!canAct) waitingSince_[i] = -1.0;
        } else {
            if (!canAct) {
                waitingSince_[i] = -1.0;
                continue;
            }
            if (waitingSince_[i] < 0) waitingSince_[i] = clock_;
            since = waitingSince_[i];
        }
        if (seats_[i].kind == kSeatBot || seats_[i].botControlled) continue;
        entries.push_back(TimerEntry{seat, since});
        if (canAct && !candidate && clock_ - since >= static_cast<double>(settings_.turnTimer)) candidate = seat;
    }
    // The gap applies to the whole room, so several overdue seats are played one after another. A
    // human seat may have no bot yet, and defaultAction needs one, hence ensureBot first.
    if (candidate && clock_ - lastForcedAt_ >= 0.4) {
        lastForcedAt_ = clock_;
        ensureBot(*candidate);
        const std::vector<engine::Action> legal = state_.legalActions(*candidate);
        const engine::GameState view = state_.viewFor(*candidate);
        const engine::Action action = engine::defaultAction(view, *candidate, legal, *seats_[*candidate].bot);
        if (applyAction(action) != 0 && !legal.empty()) applyAction(legal[0]);
    }
    // Entries hold start times, not seconds left, so they stay equal while time merely passes and
    // clients hear only of real changes.
    if (entries != timers_) {
        timers_ = std::move(entries);
        const std::vector<SeatTimer> left = turnTimers();
        for (auto& client : clients_)
            if (joined(*client)) sendTo(*client, game::msg::TurnTimers{left});
    }
}

std::vector<SeatTimer> GameHost::turnTimers() const {
    std::vector<SeatTimer> left;
    left.reserve(timers_.size());
    for (const TimerEntry& entry : timers_) {
        // With a 15 s timer started at 100 and the clock at 103.5, 11.5 s remain, sent as 115
        // tenths. An overdue seat shows 0, and the cap keeps the value within 16 bits.
        const double seconds = static_cast<double>(settings_.turnTimer) - (clock_ - entry.since);
        SeatTimer timer{};
        timer.seat = entry.seat;
        timer.tenthsLeft = seconds > 0 ? static_cast<std::uint16_t>(std::min(seconds * 10.0, 65535.0)) : 0;
        left.push_back(timer);
    }
    return left;
}

}  // namespace pelmora::client

// LocalSession: creation, resumption from a log, submission and the bots' moves.
#include "client/session/local_session.hpp"

#include <utility>

#include "ai/bot_factory.hpp"

namespace pelmora::client {

// Keeps an engine state, the log of accepted actions and the uncollected events in step. Creation
// builds the state from configuration and seed and gives each bot seat its own seeded bot;
// resumption starts from that same creation and replays the log. During play, human and bot moves
// alike pass through submit, which extends the log and the events only after the engine accepts.
std::uint64_t botSeed(std::uint64_t gameSeed, std::uint8_t seat) { return gameSeed * 1000003ULL + seat; }

std::optional<LocalSession> LocalSession::create(const engine::GameConfig& config, std::uint64_t seed,
                                                 std::vector<SeatInfo> seats) {
    // The sign test must come first: a negative count cast to size_t would become a huge number.
    if (config.players < 0 || seats.size() != static_cast<std::size_t>(config.players)) return std::nullopt;
    auto created = engine::GameState::newGame(config, seed);
    if (!created) return std::nullopt;

    LocalSession session;
    session.state_ = std::move(*created);
    session.log_.version = engine::kGameLogVersion;
    session.log_.config = config;
    session.log_.seed = seed;
    session.seats_ = std::move(seats);
    // Human entries stay null, which is how isBotSeat tells them from bots.
    session.bots_.resize(session.seats_.size());
    for (std::size_t i = 0; i < session.seats_.size(); ++i) {
        const SeatInfo& seat = session.seats_[i];
        if (seat.kind == SeatInfo::kBot) {
            session.bots_[i] = ai::makeBot(seat.botLevel, botSeed(seed, static_cast<std::uint8_t>(i)));
        }
    }
    return session;
}

std::optional<LocalSession> LocalSession::resumeFromLog(const engine::GameLog& log, std::vector<SeatInfo> seats) {
    auto session = create(log.config, log.seed, std::move(seats));
    if (!session) return std::nullopt;
    for (const engine::Action& action : log.actions) {
        // Applied directly instead of through submit, so the events of past moves never become
        // pending. The log is copied once, after the last action is accepted.
        if (!session->state_.apply(action)) return std::nullopt;
    }
    session->log_.actions = log.actions;
    return session;
}

std::uint16_t LocalSession::submit(const engine::Action& action) {
    auto applied = state_.apply(action);
    if (!applied) return refusal(applied.error());
    log_.actions.push_back(action);
    for (engine::Event& event : *applied) pendingEvents_.push_back(std::move(event));
    return kSubmitAccepted;
}

bool LocalSession::stepBot() {
    if (state_.phase == engine::Phase::GameOver) return false;
    const std::uint8_t seat = state_.seatToAct();
    // Also guards bots_[seat] below, which must be neither out of range nor null.
    if (!isBotSeat(seat)) return false;
    // The bot chooses from its seat's view, while the legal actions come from the full state.
    const engine::GameState view = state_.viewFor(seat);
    const std::vector<engine::Action> legal = state_.legalActions(seat);
    const engine::Action choice = bots_[seat]->chooseAction(view, seat, legal);
    if (submit(choice) == kSubmitAccepted) return true;
    // The bot's own refused choice is not reported; the first legal action stands in for it.
    if (legal.empty()) return false;
    return submit(legal.front()) == kSubmitAccepted;
}

std::vector<std::uint8_t> LocalSession::localSeats() const {
    std::vector<std::uint8_t> local;
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        if (seats_[i].kind == SeatInfo::kHuman) local.push_back(static_cast<std::uint8_t>(i));
    }
    return local;
}

std::optional<std::uint8_t> LocalSession::firstLocalSeat() const {
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        if (seats_[i].kind == SeatInfo::kHuman) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

}  // namespace pelmora::client

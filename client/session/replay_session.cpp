// ReplaySession: keyframes made at creation, forward steps with their events, and seeks.
#include "client/session/replay_session.hpp"

#include <algorithm>
#include <utility>

namespace pelmora::client {

// Plays a log back from stored copies of the state. Creation applies the whole log once, which
// both checks each action and fills the keyframes. After that a step advances state_ by one action
// and queues its events, while a seek copies a keyframe and replays the rest silently. position_
// counts the actions already applied to state_.
std::optional<ReplaySession> ReplaySession::create(const engine::GameLog& log, std::vector<SeatInfo> seats) {
    if (log.config.players < 0 || seats.size() != static_cast<std::size_t>(log.config.players)) return std::nullopt;
    if (log.actions.size() > kMaxRecordedActions) return std::nullopt;
    auto created = engine::GameState::newGame(log.config, log.seed);
    if (!created) return std::nullopt;

    ReplaySession session;
    session.log_ = log;
    session.seats_ = std::move(seats);
    // For 130 actions this reserves 130 / 64 + 1 = 3 entries: the states after 0, 64 and 128
    // actions.
    session.keyframes_.reserve(log.actions.size() / keyframeInterval + 1);
    session.keyframes_.push_back(*created);
    engine::GameState working = std::move(*created);
    for (std::size_t i = 0; i < log.actions.size(); ++i) {
        if (!working.apply(log.actions[i])) return std::nullopt;
        if ((i + 1) % keyframeInterval == 0) session.keyframes_.push_back(working);
    }
    session.state_ = session.keyframes_.front();
    return session;
}

bool ReplaySession::stepForward() {
    if (position_ >= actionCount()) {
        playing = false;
        return false;
    }
    auto applied = state_.apply(log_.actions[position_]);
    if (!applied) return false;
    ++position_;
    for (engine::Event& event : *applied) pendingEvents_.push_back(std::move(event));
    if (position_ == actionCount()) playing = false;
    return true;
}

void ReplaySession::seek(std::uint64_t target) {
    const std::uint64_t stop = std::min(target, actionCount());
    if (stop == position_ + 1) {
        stepForward();
        return;
    }
    // Seeking to 100 picks keyframe 1, the state after 64 actions, and replays indexes 64 to 99.
    const std::uint64_t keyframe = std::min<std::uint64_t>(stop / keyframeInterval, keyframes_.size() - 1);
    state_ = keyframes_[keyframe];
    // create proved that every recorded action is accepted, so no refusal can come here.
    for (std::uint64_t i = keyframe * keyframeInterval; i < stop; ++i) (void)state_.apply(log_.actions[i]);
    position_ = stop;
    // The pending events led to the position just left, so they would not match the new state.
    pendingEvents_.clear();
    jumped_ = true;
    if (stop == actionCount()) playing = false;
}

std::uint8_t ReplaySession::currentPlayer() {
    // Once the game is over, the winner's seat is reported instead of the seat to act.
    if (state_.phase == engine::Phase::GameOver) return state_.winner;
    return state_.seatToAct();
}

}  // namespace pelmora::client

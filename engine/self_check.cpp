// The engine self-check. Playing stops at the first problem, so at most one message comes from the play
// (or several invariant messages of one action); the round trips run only on a clean game.
#include "engine/self_check.hpp"

#include <string>

#include "engine/event_codec.hpp"
#include "engine/snapshot.hpp"

namespace pelmora::engine {

namespace {

// Adds the place in the game to a message: index is the number of actions applied before this one,
// so the first action is 0 and "x" becomes "x (action 0)".
std::string atAction(std::string text, std::uint64_t index) {
    return text + " (action " + std::to_string(index) + ")";
}

// Every event reads back as itself, and every seat's redacted copy as the same bytes: a redacted record
// keeps its secret, which the encoding drops.
bool eventsRoundTrip(const EventList& events, std::size_t seats) {
    // Writes, reads and writes again; the second bytes must equal the first. The record itself is
    // compared only when compareRecord is set, since a redacted event still holds in memory what
    // its encoding leaves out.
    auto roundTrip = [](const Event& event, bool compareRecord) {
        ByteWriter writer;
        writeEvent(writer, event);
        ByteReader reader(writer.out);
        Event back = readEvent(reader);
        // Bytes left over count as a failure too: a reader that stops short of what was written
        // would otherwise pass.
        if (reader.error || !reader.atEnd() || (compareRecord && !(back == event))) return false;
        ByteWriter again;
        writeEvent(again, back);
        return again.out == writer.out;
    };
    for (const Event& event : events) {
        if (!roundTrip(event, true)) return false;
        // One more trip per seat: with four seats an event makes five trips, and the first failure
        // ends the test.
        for (std::size_t seat = 0; seat < seats; ++seat)
            if (!roundTrip(redactEvent(event, static_cast<std::uint8_t>(seat)), false)) return false;
    }
    return true;
}

}  // namespace

SelfCheckResult selfCheckGame(const GameConfig& config, std::uint64_t seed, std::span<SeatPlayer* const> bots,
                              const SelfCheckOptions& options) {
    SelfCheckResult result;
    result.log.version = kGameLogVersion;
    result.log.config = config;
    result.log.seed = seed;

    auto created = GameState::newGame(config, seed);
    if (!created) {
        result.messages.push_back("configuration refusée");
        return result;
    }
    GameState state = std::move(*created);
    // Tested only now because the seat count comes from the created game. From here on bots has
    // one entry per seat.
    if (bots.size() != state.players.size()) {
        result.messages.push_back("nombre de bots incorrect");
        return result;
    }

    if (state.phase != Phase::GameOver) {
        std::uint32_t turn = state.turn;
        std::int64_t sameTurn = 0;
        std::vector<Action> legal;
        std::vector<Action> viewLegal;
        // The cast keeps the comparison signed: with maxTurns at -1, turn 0 is already past the
        // limit and nothing is played.
        while (static_cast<std::int64_t>(state.turn) <= options.maxTurns) {
            const std::uint64_t index = result.log.actions.size();
            const std::uint8_t seat = state.seatToAct();
            // The bot is given this view, while its legal list comes from the full state;
            // compareViews checks that both give the same actions in the same order.
            GameState view = state.viewFor(seat);
            state.legalActions(seat, legal);
            if (options.compareViews) {
                view.legalActions(seat, viewLegal);
                if (viewLegal != legal) {
                    result.messages.push_back(atAction("actions légales différentes depuis la vue", index));
                    break;
                }
            }
            SeatPlayer* bot = bots[seat < bots.size() ? seat : 0];
            Action chosen = bot->chooseAction(view, seat, std::span<const Action>(legal));
            auto applied = state.apply(chosen);
            // A refused action is not logged, so the log holds only applied actions and can be
            // replayed.
            if (!applied) {
                result.messages.push_back(
                    atAction("action refusée : " + std::string(ruleErrorName(applied.error())), index));
                break;
            }
            result.log.actions.push_back(chosen);
            if (options.roundTrips && !eventsRoundTrip(*applied, state.players.size())) {
                result.messages.push_back(atAction("aller-retour des événements incorrect", index));
                break;
            }
            if (options.checkInvariants) {
                std::vector<std::string> broken = state.checkInvariants();
                // Moving the strings out leaves the vector's size unchanged, so the test below
                // still sees that something was broken.
                for (std::string& message : broken) result.messages.push_back(atAction(std::move(message), index));
                if (!broken.empty()) break;
            }
            if (state.turn == turn) {
                // Counts actions that leave the turn unchanged; the one that changes it resets the
                // count. With a limit of 14, the fifteenth such action in a row stops the game.
                if (++sameTurn > options.maxActionsPerTurn) {
                    result.messages.push_back("tour bloqué (trop d'actions)");
                    break;
                }
            } else {
                sameTurn = 0;
            }
            if (state.phase == Phase::GameOver) break;
            turn = state.turn;
        }
    }
    result.finished = state.phase == Phase::GameOver;

    if (options.roundTrips && result.messages.empty()) {
        // Taken once and compared with both the replayed and the reread state, so a difference in
        // the written bytes shows up as a different digest.
        const std::uint64_t digest = snapshotDigest(state);
        auto replayed = replayGameLog(result.log, kAllActions);
        if (!replayed || snapshotDigest(*replayed) != digest) result.messages.push_back("replay non déterministe");

        // A state whose counters do not fit their wire widths would read back as another state.
        std::vector<std::uint8_t> bytes = writeSnapshot(state);
        auto read = readSnapshot(bytes);
        if (!snapshotFits(state) || !read || snapshotDigest(*read) != digest)
            result.messages.push_back("aller-retour de l'état incorrect");

        auto log = readGameLog(writeGameLog(result.log));
        if (!log || log->actions != result.log.actions || !(log->config == config) || log->seed != seed)
            result.messages.push_back("aller-retour du journal incorrect");
    }
    // Moved out last, because the digest and the snapshot above still read the state.
    result.state = std::move(state);
    return result;
}

}  // namespace pelmora::engine

// Fuzzes the rules on states read from outside: any snapshot that readSnapshot accepts goes through the
// views, the legal actions, check and apply, the state queries and the invariant check without a fault.
// Input: snapshot bytes, then K action bytes (the first picks a reshaping of the state), then K as a
// little-endian u16 (the last two bytes).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/action_codec.hpp"
#include "engine/fuzz/fuzz_check.hpp"
#include "engine/snapshot.hpp"

namespace {

using namespace pelmora::engine;

constexpr int kMaxSteps = 24;

// Every query over the seats (and one seat past them, and "no seat"), the robber's hex and a few hexes
// and vertices named by the action bytes.
void runQueries(const GameState& state, ByteReader& extra) {
    const int seats = static_cast<int>(state.players.size());
    std::vector<std::uint8_t> probe;
    for (int seat = 0; seat <= seats; ++seat) probe.push_back(static_cast<std::uint8_t>(seat));
    probe.push_back(kNoSeat);
    for (std::uint8_t seat : probe) {
        (void)state.publicVictoryPoints(seat);
        (void)state.totalVictoryPoints(seat);
        (void)state.longestRoad(seat);
        for (int resource = 0; resource < 8; ++resource) (void)state.tradeRatio(seat, static_cast<Resource>(resource));
        (void)state.activeKnightStrength(seat);
        (void)state.handLimit(seat);
        (void)state.nextSeat(seat);
        (void)state.mustDiscard(seat);
        (void)state.mustChooseGold(seat);
        (void)state.owesDecision(seat);
        (void)state.cardCount(seat);
        (void)state.canSeatAct(seat);
        (void)state.robberVictims(state.robberHex, seat);
    }
    (void)state.citiesOnBoard();
    (void)state.seaRules();
    (void)state.seatToAct();
    for (int i = 0; i < 2 && !extra.atEnd(); ++i) {
        const std::uint16_t index = extra.readU16();
        (void)state.hexNumber(index);
        (void)state.robberVictims(index, static_cast<std::uint8_t>(index >> 8));
    }
    (void)state.hexNumber(kNoIndex);
}

// check must agree with apply: an accepted action applies, a refused one is refused again and changes
// nothing.
void checkAndApply(GameState& state, const Action& action) {
    const auto verdict = state.check(action);
    if (verdict) {
        GameState before = state;
        auto result = state.apply(action);
        PELMORA_FUZZ_CHECK(!result.hasValue());
        PELMORA_FUZZ_CHECK(state == before);
        return;
    }
    auto result = state.apply(action);
    PELMORA_FUZZ_CHECK(result.hasValue());
}

// Changes that a mutation of the snapshot bytes rarely makes, chosen by the first action byte: tables
// emptied, rule flags turned, player records added up to the reader's limit of eight. The result is used
// only if it survives a write and a read, so that every state fuzzed is one the reader accepts.
bool reshape(GameState& state, std::uint8_t mode) {
    if (mode == 0) return true;
    if (mode & 0x01) {
        state.knightOwner.clear();
        state.knightLevel.clear();
        state.knightFlags.clear();
        state.cityWall.clear();
    }
    if (mode & 0x02) {
        const std::size_t records = (mode & 0x04) ? 8 : 7;
        while (state.players.size() < records) state.players.push_back(state.players.back());
        state.config.players = static_cast<std::int32_t>(state.players.size());
    }
    if (mode & 0x08) state.numberOverride.assign(state.board->hexes.size(), static_cast<std::uint8_t>(mode >> 4));
    if (mode & 0x10) state.config.keldar ^= 1;
    if (mode & 0x20) state.config.eventCards ^= 1;
    if (mode & 0x40) state.config.harborMaster ^= 1;
    if (mode & 0x80) state.config.friendlyRobber ^= 1;
    auto again = readSnapshot(writeSnapshot(state));
    if (!again) return false;
    state = std::move(*again);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t trailer = size - 2;
    const std::size_t actionBytes = std::min<std::size_t>(data[trailer] | (data[trailer + 1] << 8), trailer);
    const std::size_t snapshotBytes = trailer - actionBytes;
    auto read = readSnapshot(data, snapshotBytes);
    if (!read) return 0;
    GameState state = std::move(*read);
    ByteReader extra(data + snapshotBytes, actionBytes, 0);
    if (!extra.atEnd() && !reshape(state, extra.readU8())) return 0;

    (void)state.checkInvariants();
    runQueries(state, extra);
    std::vector<Action> legal;
    for (int seat = 0; seat < static_cast<int>(state.players.size()); ++seat) {
        const auto viewer = static_cast<std::uint8_t>(seat);
        GameState view = state.viewFor(viewer);
        state.legalActions(viewer, legal);
        view.legalActions(viewer, legal);
        for (const Action& action : legal) (void)view.check(action);
        (void)view.checkInvariants();
        runQueries(view, extra);
    }

    // Alternately a legal action of the seat to act (chosen by a byte of the input) and an action decoded
    // from the input, applied to the state and to the acting seat's view.
    for (int step = 0; step < kMaxSteps && state.phase != Phase::GameOver; ++step) {
        Action action;
        const std::uint8_t seat = state.seatToAct();
        if (step % 2 == 0 || extra.atEnd()) {
            state.legalActions(seat, legal);
            if (legal.empty()) {
                if (extra.atEnd()) break;
                continue;
            }
            const std::uint8_t pick = extra.atEnd() ? 0 : extra.readU8();
            action = legal[pick % legal.size()];
        } else {
            action = readAction(extra);
            if (extra.error) {
                extra.error = false;
                extra.pos = extra.size;
                continue;
            }
        }
        if (state.isSeat(action.player)) {
            GameState view = state.viewFor(action.player);
            (void)view.check(action);
            (void)view.apply(action);
            (void)view.checkInvariants();
        }
        checkAndApply(state, action);
        (void)state.checkInvariants();
        runQueries(state, extra);
    }
    (void)state.resultDigest();
    (void)writeSnapshot(state);
    return 0;
}

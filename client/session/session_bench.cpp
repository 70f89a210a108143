// Figures for the replay and the save file: ReplaySession::create time and memory per keyframe on a long
// bot game, seek time, and the time to read a save file and replay its game. Prints, never fails a build.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <random>

#include "client/session/atomic_file.hpp"
#include "client/session/local_session.hpp"
#include "client/session/replay_session.hpp"
#include "client/session/save_file.hpp"

namespace {

using namespace pelmora;
using Clock = std::chrono::steady_clock;

// Bytes the allocator has handed out and not had back.
std::size_t heapInUse() { return mallinfo2().uordblks; }

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<client::SeatInfo> bots(int count, std::uint8_t level) {
    std::vector<client::SeatInfo> seats;
    for (int i = 0; i < count; ++i) seats.push_back(client::SeatInfo{client::SeatInfo::kBot, "Bot", 1, 0, level});
    return seats;
}

// The first game of random bots, six players to 30 points, whose log reaches `wanted` actions, cut there.
engine::GameLog longLog(std::size_t wanted) {
    engine::GameConfig config;
    config.players = 6;
    config.victoryPoints = 30;
    config.discardLimit = 50;
    for (std::uint64_t seed = 1; seed < 200; ++seed) {
        auto session = client::LocalSession::create(config, seed, bots(6, 0));
        if (!session) break;
        while (session->log().actions.size() < wanted && session->stepBot()) {
        }
        if (session->log().actions.size() >= wanted) {
            engine::GameLog log = session->log();
            log.actions.resize(wanted);
            return log;
        }
    }
    std::fprintf(stderr, "no bot game reached %zu actions\n", wanted);
    std::exit(1);
}

client::SaveRecord replayRecord(const engine::GameLog& log) {
    client::SaveRecord record;
    record.kind = client::SaveKind::Replay;
    record.resume.settings.config = log.config;
    record.resume.seed = log.seed;
    record.resume.seats.resize(6, client::LobbySeat{client::LobbySeat::kBot, "Bot", true, false, 0});
    record.actions = log.actions;
    return record;
}

}  // namespace

// pelmora-session-bench [ACTIONS] [--save-file PATH]: the figures for a log of ACTIONS actions (10,000 by
// default); with --save-file, only writes the replay file of that log to PATH (a fuzzing seed).
int main(int argc, char** argv) {
    std::size_t actions = 10000;
    const char* savePath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--save-file") == 0 && i + 1 < argc) {
            savePath = argv[++i];
        } else {
            actions = std::strtoul(argv[i], nullptr, 10);
        }
    }
    const engine::GameLog log = longLog(actions);
    if (savePath != nullptr) {
        const std::vector<std::uint8_t> bytes = client::writeSaveFile(replayRecord(log));
        if (auto error = client::writeFileAtomic(savePath, bytes, client::FileAccess::Shared)) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return 1;
        }
        return 0;
    }

    const std::size_t heapBefore = heapInUse();
    auto start = Clock::now();
    auto replay = client::ReplaySession::create(log, bots(6, 0));
    const double createSeconds = secondsSince(start);
    const std::size_t heapAfter = heapInUse();
    if (!replay) {
        std::fprintf(stderr, "the replay refused its log\n");
        return 1;
    }
    // The session's heap is its copy of the log, its seats and its states (keyframes and the shown one);
    // the board is shared by all of them.
    const std::size_t sessionBytes = heapAfter - heapBefore;
    const std::size_t logBytes = log.actions.capacity() * sizeof(engine::Action);
    const std::size_t states = replay->keyframeCount() + 1;
    std::printf("replay create: %zu actions, %zu keyframes, %.4f s (%.0f actions/s)\n", log.actions.size(),
                replay->keyframeCount(), createSeconds, static_cast<double>(log.actions.size()) / createSeconds);
    std::printf("replay memory: %.2f MB in all, %zu bytes per keyframe\n", static_cast<double>(sessionBytes) / 1e6,
                (sessionBytes - std::min(sessionBytes, logBytes)) / states);

    std::mt19937_64 random(7);
    constexpr int kSeeks = 2000;
    start = Clock::now();
    for (int i = 0; i < kSeeks; ++i) replay->seek(random() % (log.actions.size() + 1));
    std::printf("seek: %.1f us each (%d random seeks)\n", secondsSince(start) / kSeeks * 1e6, kSeeks);

    const std::vector<std::uint8_t> file = client::writeSaveFile(replayRecord(log));
    constexpr int kReads = 20;
    start = Clock::now();
    for (int i = 0; i < kReads; ++i) {
        engine::GameState final;
        if (!client::readSaveFile(file, &final)) {
            std::fprintf(stderr, "the save file did not read back\n");
            return 1;
        }
    }
    std::printf("save read and replay: %zu bytes, %.4f s each\n", file.size(), secondsSince(start) / kReads);
    return 0;
}

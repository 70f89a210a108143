// pelmora-selfcheck: runs selfCheckGame over a range of seeds in parallel, replays a PMLG file, dumps
// snapshots and logs, and prints the engine benchmark figures.
#if defined(_WIN32)
#include <filesystem>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ai/bot_factory.hpp"
#include "ai/strategic_stats.hpp"
#include "engine/bytes.hpp"
#include "engine/config_codec.hpp"
#include "engine/game_log.hpp"
#include "engine/self_check.hpp"
#include "engine/snapshot.hpp"

namespace {

using namespace pelmora;
using namespace pelmora::engine;

// Turns the command line into Options and hands them to one of three runners: a log replay, a
// benchmark, or one self-checked bot game per seed. parse rejects bad values and combinations
// first, so the runners rely on its limits. Checks and benchmark share makeBots, jobCount and
// parallelFor; a game builds its own bots from its seed, so games can run on different threads
// without sharing players. The exit status is 0 for success, 1 for a failed check, replay or file,
// and 2 for a command line error.
constexpr const char* kUsage =
    "usage: pelmora-selfcheck [--config HEX] [--seeds FIRST:COUNT] [--bots L,L,...] [--max-turns N]\n"
    "                         [--max-actions-per-turn N] [--jobs N] [--dump-snapshot FILE] [--dump-log FILE]\n"
    "                         [--dump-final FILE] [--bench] [--stats]\n"
    "       pelmora-selfcheck --replay LOG [--dump-snapshot FILE]\n"
    "       pelmora-selfcheck --help\n";

// The defaults describe a run without arguments: 100 seeds from 0. An empty path means that the
// output or replay was not asked for.
struct Options {
    GameConfig config;
    std::uint64_t firstSeed = 0;
    std::uint64_t seedCount = 100;
    // Unset gives a level 0 bot to each of the configuration's seats; when set, the list's length
    // decides the number of bots.
    std::optional<std::vector<std::uint8_t>> botLevels;
    SelfCheckOptions check;
    // 0 means one thread per hardware thread, see jobCount; parse never stores 0 from the command
    // line.
    unsigned jobs = 0;
    std::string dumpSnapshot;
    std::string dumpLog;
    std::string dumpFinal;
    std::string replay;
    bool bench = false;
    bool stats = false;  // wins per seat, game length and decision times per level
    bool help = false;
};

// Returns 2 so that a caller can tell a wrong command line from a failed run, which gives 1.
int usage(const std::string& problem) {
    std::fprintf(stderr, "pelmora-selfcheck: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// Accepts decimal digits only, with no sign or spaces, and leaves `value` untouched on failure.
// The largest 64-bit number has 20 digits, so longer text is refused, leading zeros included.
bool parseUnsigned(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since the product could wrap unnoticed. With result
        // 1844674407370955161, a digit 5 gives exactly the 64-bit maximum and passes; for a digit
        // 6 the bound drops to 1844674407370955160 and the text is refused.
        if (result > (~std::uint64_t{0} - digit) / 10) return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

// Reads the sign here and the digits through parseUnsigned, so "-" alone and "+5" are refused. The
// magnitude limit is the same for both signs: -2147483647 is the lowest value accepted, and the
// negation cannot overflow.
bool parseInt32(std::string_view text, std::int32_t& value) {
    bool negative = !text.empty() && text.front() == '-';
    std::uint64_t magnitude = 0;
    if (!parseUnsigned(negative ? text.substr(1) : text, magnitude) || magnitude > 0x7FFFFFFFu) return false;
    value = negative ? -static_cast<std::int32_t>(magnitude) : static_cast<std::int32_t>(magnitude);
    return true;
}

// Parses the command line; an empty string on success, else the problem.
std::string parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the next argument and moves i onto it, so the loop's own increment then steps past
        // the value. At the end of the line it yields nothing and leaves i alone.
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string_view(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            // Returns at once: later arguments are not looked at and the checks on combinations
            // are skipped.
            return {};
        }
        if (arg == "--bench") {
            options.bench = true;
            continue;
        }
        if (arg == "--stats") {
            options.stats = true;
            continue;
        }
        // The options without a value have been dealt with above, so from here on an argument is
        // always consumed.
        auto text = value();
        if (!text) return std::string(arg) + " needs a value";
        if (arg == "--config") {
            auto bytes = engine::parseHexBytes(*text);
            if (!bytes) return "--config takes hex digits";
            ByteReader reader(*bytes);
            options.config = readConfig(reader);
            // Bytes left over are refused as well as a failed read, so the hex must hold one
            // configuration and nothing more.
            if (reader.error || !reader.atEnd()) return "--config is not a configuration";
        } else if (arg == "--seeds") {
            std::size_t colon = text->find(':');
            if (colon == std::string_view::npos || !parseUnsigned(text->substr(0, colon), options.firstSeed) ||
                !parseUnsigned(text->substr(colon + 1), options.seedCount) || options.seedCount == 0)
                return "--seeds takes FIRST:COUNT with a COUNT from 1";
        } else if (arg == "--bots") {
            std::vector<std::uint8_t> levels;
            std::string_view rest = *text;
            while (true) {
                std::size_t comma = rest.find(',');
                std::uint64_t level = 0;
                // When no comma is left, substr(0, npos) takes the whole rest. For "0,2" the first
                // round reads 0 and leaves "2", the second reads 2 and stops. An empty entry, as
                // in "0,", fails in parseUnsigned.
                if (!parseUnsigned(rest.substr(0, comma), level) || level > 2) return "--bots takes levels 0 to 2";
                levels.push_back(static_cast<std::uint8_t>(level));
                if (comma == std::string_view::npos) break;
                rest = rest.substr(comma + 1);
            }
            options.botLevels = levels;
        } else if (arg == "--max-turns") {
            if (!parseInt32(*text, options.check.maxTurns) || options.check.maxTurns < 0)
                return "--max-turns takes a number from 0";
        } else if (arg == "--max-actions-per-turn") {
            if (!parseInt32(*text, options.check.maxActionsPerTurn) || options.check.maxActionsPerTurn < 0)
                return "--max-actions-per-turn takes a number from 0";
        } else if (arg == "--jobs") {
            std::uint64_t jobs = 0;
            if (!parseUnsigned(*text, jobs) || jobs == 0 || jobs > 1024) return "--jobs takes a number from 1";
            options.jobs = static_cast<unsigned>(jobs);
        } else if (arg == "--dump-snapshot") {
            options.dumpSnapshot = *text;
        } else if (arg == "--dump-log") {
            options.dumpLog = *text;
        } else if (arg == "--dump-final") {
            options.dumpFinal = *text;
        } else if (arg == "--replay") {
            options.replay = *text;
        } else {
            return "unknown option " + std::string(arg);
        }
    }
    // Dumps are for a single game. As the default is 100 seeds, a dump without --seeds S:1 is
    // refused.
    const bool dumps = !options.dumpSnapshot.empty() || !options.dumpLog.empty() || !options.dumpFinal.empty();
    if (!options.replay.empty()) {
        // Counts arguments instead of testing each option: program, --replay and LOG make 3, and
        // --dump-snapshot FILE makes 5. Any further option changes the count and is refused.
        if (argc != (options.dumpSnapshot.empty() ? 3 : 5)) return "--replay takes only --dump-snapshot";
    } else if (dumps && options.seedCount != 1) {
        return "the dump options need exactly one seed (--seeds S:1)";
    }
    // Unsigned addition wraps, so a sum below the first seed means overflow. Past this check,
    // firstSeed + index cannot wrap for any index of the run.
    if (options.firstSeed + options.seedCount < options.firstSeed) return "--seeds runs past the last seed";
    return {};
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Tested after close, because buffered bytes may reach the disk only then. A failed open or
    // write leaves its error set on the stream, so this one test covers them too.
    if (!file) {
        std::fprintf(stderr, "pelmora-selfcheck: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The whole of a regular file of at most `limit` bytes; none for anything else (a directory, a device, a
// FIFO, which is opened without waiting for a writer) or a longer file.
#if defined(_WIN32)
// Windows has no FIFOs to wait on: a regular file is read whole, through the same size limit. The path
// comes from the command line, in the code page the arguments were given in.
std::optional<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::uint64_t limit) {
    std::error_code error;
    const std::filesystem::path file(path);
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    // The last block is usually short: read then reports failure although gcount is above 0, and
    // its bytes still count. The next read gets nothing and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > limit) return std::nullopt;
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}
#else
std::optional<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::uint64_t limit) {
    // O_NONBLOCK is what makes opening a FIFO return at once. The type and size are then taken
    // from the open descriptor, not the path, so the file examined is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> result;
    struct stat info {};
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= limit) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
        std::size_t filled = 0;
        bool failed = false;
        // Up to one byte past the size seen, so that a file growing past the limit is still refused.
        std::uint8_t extra = 0;
        while (true) {
            // Fills the buffer first, then asks for single bytes through `extra` until read
            // reports the end. A file of 5 bytes that grows to 6 is returned with 6 if the limit
            // allows it; at a limit of 5 it is refused.
            std::uint8_t* into = filled < bytes.size() ? bytes.data() + filled : &extra;
            const std::size_t want = filled < bytes.size() ? bytes.size() - filled : 1;
            const ssize_t got = ::read(fd, into, want);
            // A signal interrupted the read before any byte arrived; that is no error, so it is
            // tried again.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0) break;
            if (into == &extra) {
                if (bytes.size() >= limit) {
                    failed = true;
                    break;
                }
                bytes.push_back(extra);
            }
            filled += static_cast<std::size_t>(got);
        }
        // Cuts off the unfilled tail when the file became shorter after its size was taken.
        bytes.resize(filled);
        if (!failed) result = std::move(bytes);
    }
    ::close(fd);
    return result;
}
#endif

const char* gameLogErrorName(GameLogError error) {
    switch (error) {
        case GameLogError::ReadFailed: return "ReadFailed";
        case GameLogError::TrailingBytes: return "TrailingBytes";
        case GameLogError::BadMagic: return "BadMagic";
        case GameLogError::BadVersion: return "BadVersion";
    }
    // Reached for a value outside the enumerators. Keeping it out of the switch, with no default
    // case, lets compilers warn when a new enumerator is not handled.
    return "Unknown";
}

// Returns 0 only when the log is readable, its whole replay is accepted and a requested snapshot
// was written. Refusals go to stdout as the result of the run, file errors to stderr.
int runReplay(const Options& options) {
    auto bytes = readRegularFile(options.replay, kMaxGameLogBytes);
    if (!bytes) {
        std::fprintf(stderr, "pelmora-selfcheck: cannot read %s\n", options.replay.c_str());
        return 1;
    }
    auto log = readGameLog(*bytes);
    if (!log) {
        std::printf("log refused: %s\n", gameLogErrorName(log.error()));
        return 1;
    }
    auto state = replayGameLog(*log, kAllActions);
    if (state) {
        std::printf("ok %zu actions\n", log->actions.size());
        if (!options.dumpSnapshot.empty() && !writeFile(options.dumpSnapshot, writeSnapshot(*state))) return 1;
        return 0;
    }
    const ReplayError error = state.error();
    // Tested first because there is no action to name and no earlier state to dump when the
    // configuration itself is refused.
    if (error.configRefused) {
        std::printf("replay refused: configuration refused (action 0)\n");
        return 1;
    }
    std::printf("replay refused at action %llu: %s\n", static_cast<unsigned long long>(error.actionIndex),
                std::string(ruleErrorName(error.error)).c_str());
    if (!options.dumpSnapshot.empty()) {
        // The state before the refused action.
        auto before = replayGameLog(*log, error.actionIndex);
        if (before && !writeFile(options.dumpSnapshot, writeSnapshot(*before))) return 1;
    }
    // Stays 1 even when the dump succeeded, since the replay was refused.
    return 1;
}

// Makes one bot per seat, at most 64, and treats a negative player count as no seats. The number
// may differ from the game's player count when --bots is given; playGame checks for that.
std::vector<std::unique_ptr<ai::Bot>> makeBots(const Options& options, std::uint64_t seed) {
    std::vector<std::unique_ptr<ai::Bot>> bots;
    const std::size_t seats =
        options.botLevels ? options.botLevels->size() : static_cast<std::size_t>(std::max(options.config.players, 0));
    for (std::size_t seat = 0; seat < seats && seat < 64; ++seat) {
        std::uint8_t level = options.botLevels ? (*options.botLevels)[seat] : 0;
        // Derives a seed per seat, so the same game seed gives the same bot seeds again. Game seed
        // 2 gives 2000006, 2000007 and so on; the factor far exceeds 64 seats, so neighbouring
        // games do not overlap. Overflow wraps harmlessly in unsigned arithmetic.
        bots.push_back(ai::makeBot(level, seed * 1000003u + seat));
    }
    return bots;
}

unsigned jobCount(const Options& options) {
    if (options.jobs) return options.jobs;
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs body(index) for every index below count on `jobs` threads.
template <class Body>
void parallelFor(std::uint64_t count, unsigned jobs, Body body) {
    // Threads draw the next index from this counter, so a slow game does not hold up the others.
    // Indices start in rising order but may finish in any order, and `body` must be able to run on
    // several threads at once.
    std::atomic<std::uint64_t> next{0};
    auto worker = [&]() {
        for (std::uint64_t index = next++; index < count; index = next++) body(index);
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too. With 3 indices and 8 jobs, two threads are
    // started and the caller is the third.
    for (unsigned j = 1; j < jobs && j < count; ++j) threads.emplace_back(worker);
    worker();
    // The workers use `next` and `body` by reference, so they must have ended before this function
    // returns.
    for (std::thread& thread : threads) thread.join();
}

int runChecks(const Options& options) {
    // Sized in advance: each game writes to its own element, so the threads need no lock here.
    std::vector<std::vector<std::string>> messages(options.seedCount);
    std::vector<SelfCheckResult> single;
    // A full result is kept for a one-seed run only, the case in which parse allows dumps; longer
    // runs keep just the messages.
    if (options.seedCount == 1) single.resize(1);
    std::vector<std::uint8_t> seatLevels = options.botLevels.value_or(
        std::vector<std::uint8_t>(static_cast<std::size_t>(std::max(options.config.players, 0)), 0));
    ai::TournamentTally tally(seatLevels);
    std::mutex tallyLock;
    parallelFor(options.seedCount, jobCount(options), [&](std::uint64_t index) {
        const std::uint64_t seed = options.firstSeed + index;
        auto bots = makeBots(options, seed);
        // With --stats every bot is timed; the timing wrapper passes each choice on unchanged.
        std::vector<std::unique_ptr<ai::TimedBot>> timed;
        std::vector<const ai::TimedBot*> timedSeats;
        std::vector<SeatPlayer*> seats;
        for (auto& bot : bots) {
            if (options.stats) {
                // The wrapper takes over the bot. The raw pointers stay valid while `timed` grows,
                // because the vector moves its unique_ptrs and not the bots they point to.
                timed.push_back(std::make_unique<ai::TimedBot>(std::move(bot)));
                timedSeats.push_back(timed.back().get());
                seats.push_back(timed.back().get());
            } else {
                seats.push_back(bot.get());
            }
        }
        SelfCheckResult result = selfCheckGame(options.config, seed, seats, options.check);
        if (options.stats) {
            // The tally is shared by the worker threads, so games are added one at a time; the
            // game itself was played outside the lock.
            std::lock_guard<std::mutex> hold(tallyLock);
            tally.addGame(result.state.winner, result.finished, result.state.turn, timedSeats);
        }
        // The messages are moved out before the result goes to `single`, so the report below must
        // read them from `messages`.
        messages[index] = std::move(result.messages);
        if (!single.empty()) single[0] = std::move(result);
    });

    bool written = true;
    if (!single.empty()) {
        if (!options.dumpSnapshot.empty()) {
            // The result holds the state at the end of the game, so the starting state is built
            // again from the configuration and seed.
            auto fresh = GameState::newGame(options.config, options.firstSeed);
            if (fresh) written = writeFile(options.dumpSnapshot, writeSnapshot(*fresh)) && written;
            else std::fprintf(stderr, "pelmora-selfcheck: no new game to dump: the configuration is refused\n");
        }
        // writeFile stands before `written` in the condition, so a dump is still attempted after
        // an earlier one failed, while the failure is remembered.
        if (!options.dumpLog.empty()) written = writeFile(options.dumpLog, writeGameLog(single[0].log)) && written;
        if (!options.dumpFinal.empty())
            written = writeFile(options.dumpFinal, writeSnapshot(single[0].state)) && written;
    }

    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    // Reports after the threads have joined and in seed order, so the lines come out in the same
    // order however the games were spread.
    for (std::uint64_t index = 0; index < options.seedCount; ++index) {
        if (messages[index].empty()) {
            ++passed;
            continue;
        }
        ++failed;
        for (const std::string& message : messages[index])
            std::printf("seed %llu: %s\n", static_cast<unsigned long long>(options.firstSeed + index), message.c_str());
    }
    std::printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(passed),
                static_cast<unsigned long long>(failed));
    if (options.stats) std::fputs(ai::formatTournament(tally).c_str(), stdout);
    return failed == 0 && written ? 0 : 1;
}

// One game played for the benchmark: the bot of the seat to act chooses on the full state; a refused
// choice falls back to the first legal action. Returns the number of actions applied.
std::uint64_t playGame(const Options& options, std::uint64_t seed, GameState* last) {
    auto created = GameState::newGame(options.config, seed);
    if (!created) return 0;
    GameState state = std::move(*created);
    auto bots = makeBots(options, seed);
    // Bots are indexed by seat below, so a --bots list of another length than the player count
    // plays nothing and counts 0 actions. `last` is not written in that case.
    if (bots.size() != state.players.size()) return 0;
    std::vector<Action> legal;
    std::uint64_t steps = 0;
    // A game also stops once its turn number exceeds the limit, which bounds games that would not
    // end by themselves.
    while (state.phase != Phase::GameOver && static_cast<std::int64_t>(state.turn) <= options.check.maxTurns) {
        const std::uint8_t seat = state.seatToAct();
        state.legalActions(seat, legal);
        Action chosen = bots[seat]->chooseAction(state, seat, std::span<const Action>(legal));
        if (!state.apply(chosen)) {
            // Ends the game when the fallback is missing or refused as well; without this the loop
            // could repeat the same position forever.
            if (legal.empty() || !state.apply(legal.front())) break;
        }
        ++steps;
    }
    if (last) *last = std::move(state);
    return steps;
}

// steady_clock never goes back, so a change of the system time cannot distort a measured interval.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int runBench(const Options& options) {
    const std::uint64_t games = std::max<std::uint64_t>(options.seedCount, 1);
    GameState sample;
    auto start = std::chrono::steady_clock::now();
    std::uint64_t steps = 0;
    // Plays the games one after another and keeps the first one's last state as the sample for the
    // snapshot timing.
    for (std::uint64_t i = 0; i < games; ++i) steps += playGame(options, options.firstSeed + i, i == 0 ? &sample : nullptr);
    double single = secondsSince(start);

    const unsigned jobs = jobCount(options);
    std::atomic<std::uint64_t> parallelSteps{0};
    start = std::chrono::steady_clock::now();
    // Plays the same seeds again, so both passes do the same games and their rates can be
    // compared. The sum is atomic because the threads add to it together.
    parallelFor(games, jobs, [&](std::uint64_t i) { parallelSteps += playGame(options, options.firstSeed + i, nullptr); });
    double parallel = secondsSince(start);

    // Snapshot speed on the state of the first game's end.
    std::vector<std::uint8_t> bytes = writeSnapshot(sample);
    const int rounds = 2000;
    std::size_t written = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) written += writeSnapshot(sample).size();
    double writeTime = secondsSince(start);
    std::size_t read = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        if (readSnapshot(bytes)) read += bytes.size();
    double readTime = secondsSince(start);

    // Gives 0 instead of dividing by zero when an interval is too short for the clock to measure.
    auto rate = [](double amount, double seconds) { return seconds > 0 ? amount / seconds : 0.0; };
    std::printf("games_per_second_1_thread: %.1f games/s\n", rate(static_cast<double>(games), single));
    std::printf("steps_per_second_1_thread: %.0f steps/s\n", rate(static_cast<double>(steps), single));
    std::printf("threads: %u threads\n", jobs);
    std::printf("games_per_second_all_cores: %.1f games/s\n", rate(static_cast<double>(games), parallel));
    std::printf("steps_per_second_all_cores: %.0f steps/s\n",
                rate(static_cast<double>(parallelSteps.load()), parallel));
    std::printf("mean_actions_per_game: %.1f actions\n", static_cast<double>(steps) / static_cast<double>(games));
    std::printf("snapshot_bytes: %zu bytes\n", bytes.size());
    // A megabyte is 1,000,000 bytes here. A snapshot of 5,000 bytes written 2000 times makes 10
    // MB; in 0.05 seconds that is 200 MB/s.
    std::printf("snapshot_write: %.1f MB/s\n", rate(static_cast<double>(written) / 1e6, writeTime));
    std::printf("snapshot_read: %.1f MB/s\n", rate(static_cast<double>(read) / 1e6, readTime));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string problem = parse(argc, argv, options);
    // Problems come before everything else, so no game is played and no file written on a faulty
    // command line.
    if (!problem.empty()) return usage(problem);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A replay cannot meet --bench or --stats here, because parse refuses those combinations. With
    // --bench, runBench is used and runChecks never runs, so no self-check takes place.
    if (!options.replay.empty()) return runReplay(options);
    if (options.bench) return runBench(options);
    return runChecks(options);
}

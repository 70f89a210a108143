// Figures for the game texts and the board-map format: time per log line, status line, board tooltip and
// board prompt over the events and states of random games, and per map encode, decode and share-text
// round trip of the largest map. Prints, asserts nothing.
//   pelmora-game-text-bench [LANGUAGE_FILE]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/game/board_prompt.hpp"
#include "client/game/event_log_text.hpp"
#include "client/game/status_line.hpp"
#include "client/game/tooltips.hpp"
#include "client/base/board_map.hpp"
#include "client/base/text_table.hpp"
#include "engine/random_play.hpp"
#include "hex_geometry.hpp"

using namespace pelmora;

namespace {

// Times the whole loop with a monotonic clock and divides by the call count, so the figure is a
// mean that also holds the loop's own cost and whatever else the body does. The body gets the
// running index, which callers use to pick a different input for each call. With zero calls the
// division gives no usable number.
template <class Body>
double nanosecondsPerCall(std::size_t calls, Body&& body) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < calls; ++i) body(i);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(calls);
}

std::size_t sink = 0;  // printed at the end, so that no timed call is optimised away

}  // namespace

int main(int argc, char** argv) {
    client::TextTable texts;
    // Without an argument the table stays as constructed and the benchmark still runs. Binary mode
    // hands the file's bytes to the parser without newline translation.
    if (argc > 1) {
        std::ifstream file(argv[1], std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        std::printf("language file: %zu entries\n", texts.parse(content.str()));
    }

    std::vector<engine::Event> events;
    std::vector<engine::GameState> states;
    // Game 0 plays to 10 points on a random board, game 1 sets keldar and plays to 13, and game 2
    // uses the Tolvane board. Fixed seeds (7, 8 and 9 for the games) keep the inputs repeatable.
    for (int game = 0; game < 3; ++game) {
        engine::GameConfig config;
        config.keldar = game == 1 ? 1 : 0;
        config.victoryPoints = game == 1 ? 13 : 10;
        config.boardKind = game == 2 ? engine::BoardKind::Tolvane : engine::BoardKind::Random;
        auto made = engine::GameState::newGame(config, 7 + static_cast<std::uint64_t>(game));
        if (!made) continue;
        engine::GameState state = *made;
        engine::Pcg32 rng(11, static_cast<std::uint64_t>(game));
        // The cap ends games that random play does not finish. A rejected action also uses up a
        // step, so repeated rejections cannot loop forever.
        for (int step = 0; step < 3000 && state.phase != engine::Phase::GameOver; ++step) {
            auto action = engine::randomplay::randomAction(state, rng);
            if (!action) break;
            auto applied = state.apply(*action);
            if (!applied) continue;
            // The events can be moved out because the applied result is dropped at the end of this
            // step.
            for (auto& event : *applied) events.push_back(std::move(event));
            // Sampling only steps 0, 10, 20 and so on limits the number of full state copies kept.
            if (step % 10 == 0) states.push_back(state);
        }
    }
    const std::vector<std::string> names{"Ann", "Ben", "Cleo", "Dan"};
    std::printf("%zu events, %zu states from three random games (base, keldar, tolvane)\n", events.size(), states.size());

    // The modulo walks the collected events in order, so 20 times their number visits each one
    // exactly 20 times.
    const double logLine = nanosecondsPerCall(events.size() * 20, [&](std::size_t i) {
        sink += client::eventLogText(texts, events[i % events.size()], names).size();
    });
    const double status = nanosecondsPerCall(states.size() * 50, [&](std::size_t i) {
        const engine::GameState& state = states[i % states.size()];
        sink += client::statusLine(texts, state, state.seatToAct(), names).size();
    });
    // Needs at least one collected state. The reference points into the vector, so nothing may be
    // added to it from here on.
    const engine::GameState& last = states.back();
    const client::geom::BoardBounds bounds = client::geom::boardBounds(*last.board);
    // Probes a grid of 100 columns by 200 rows over the square around the board, one point per
    // call: i = 250 gives column 50, row 2, so x lies at the centre and y at 0.98 radius below
    // centre.y.
    const double tooltip = nanosecondsPerCall(20000, [&](std::size_t i) {
        const float x = bounds.centre.x - bounds.radius + 2 * bounds.radius * static_cast<float>(i % 100) / 100;
        const float y = bounds.centre.y - bounds.radius + 2 * bounds.radius * static_cast<float>(i / 100 % 200) / 200;
        sink += client::boardTooltip(texts, last, {x, y}, names).size();
    });
    // Legal actions are listed before the clock starts, so the prompt figure leaves out the cost
    // of generating them.
    std::vector<std::vector<engine::Action>> legal;
    for (const engine::GameState& state : states) legal.push_back(state.legalActions(state.seatToAct()));
    const double prompt = nanosecondsPerCall(states.size() * 20, [&](std::size_t i) {
        const engine::GameState& state = states[i % states.size()];
        sink += client::makeBoardPrompt(state, static_cast<std::uint8_t>(i % 11), legal[i % states.size()], -1)
                    .targets.size();
    });
    std::printf("log line %.0f ns, status line %.0f ns, board tooltip %.0f ns (%zu hexes), board prompt %.0f ns\n",
                logLine, status, tooltip, last.board->hexCount(), prompt);

    client::BoardMap largest;
    largest.name = std::string(40, 'n');
    // Each hex gets its own coordinates, (0, 0), (1, -1) up to (1999, -1999), so no two share a
    // place.
    for (int i = 0; i < 2000; ++i) largest.hexes.push_back({i, -i, engine::Terrain::Fields, 9});
    largest.ports.assign(200, engine::PortSpec{1, 2, 3, engine::PortType::Ore});
    // Both encoded forms are built once up front, so the two reading loops time only the reading.
    const std::vector<std::uint8_t> bytes = client::encodeMap(largest);
    const std::string share = client::mapToShareText(largest);
    const double encode = nanosecondsPerCall(200, [&](std::size_t) { sink += client::encodeMap(largest).size(); });
    const double decode = nanosecondsPerCall(200, [&](std::size_t) { sink += client::decodeMap(bytes)->hexes.size(); });
    const double fromShare =
        nanosecondsPerCall(200, [&](std::size_t) { sink += client::mapFromShareText(share)->hexes.size(); });
    // Builds a hexagon of radius 2, whose columns hold 3, 4, 5, 4 and 3 hexes, 19 in all. The
    // limits on r keep q + r between -2 and 2, and the terrain value cycles through 1 to 5.
    std::vector<engine::HexSpec> board;
    for (int q = -2; q <= 2; ++q)
        for (int r = std::max(-2, -q - 2); r <= std::min(2, 2 - q); ++r)
            board.push_back({q, r, static_cast<engine::Terrain>(1 + board.size() % 5), 0});
    // The same board is passed in again on each call, with the index as the changing second
    // argument.
    const double number = nanosecondsPerCall(2000, [&](std::size_t i) {
        client::autoNumber(board, i);
        sink += static_cast<std::size_t>(board[0].number);
    });
    // The helper returns nanoseconds, hence the division by 1000 for microseconds.
    std::printf("largest map (%zu bytes): encode %.1f us, decode %.1f us, share text read %.1f us; autoNumber on 19 hexes %.1f us\n",
                bytes.size(), encode / 1000, decode / 1000, fromShare / 1000, number / 1000);
    std::printf("(checksum %zu)\n", sink);
    return 0;
}

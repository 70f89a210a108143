// The client's command line: one record of every switch and the positional join link, and its parser.
// The parser checks no value; the code that uses a field applies its bounds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::client {

struct LaunchOptions {
    std::int32_t frames = 0;       // frame limit of the loop; 0 or below: none
    std::string screenshotPath;    // written when the frame limit ends the loop
    bool demo = false;             // an all-bot local game at once; no autosave
    std::uint64_t seed = 0;        // 0: the current time in seconds
    std::int32_t fastForward = 0;  // bot steps played at once after a local game starts
    float botDelay = 0.45f;        // seconds between two bot moves
    bool orbit = false;            // forces orbit_camera on when the settings are loaded
    bool verbose = false;          // game-log lines echoed to standard output
    bool debug = false;            // frames-per-second counter
    bool registerUrlScheme = true;
    std::string joinLink;          // the positional argument
    std::string playerName;        // replaces player_name when the settings are loaded
    bool host = false;             // host a network game at once
    bool newInstance = false;      // skip the single-instance check
    std::int32_t players = 4;      // player count of the demonstration game
    std::uint8_t board = 0;        // BoardKind of the demonstration game
    bool keldar = false;
    bool variants = false;
    std::int32_t style = -1;            // at or above 0: board_style forced at every apply
    std::int32_t benchmarkFrames = 0;   // not 0: no vertical sync; above 0: N timed frames, then exit
    bool noBatch = false;
    std::int32_t quality = -1;          // at or above 0: replaces the quality setting at load

    friend bool operator==(const LaunchOptions&, const LaunchOptions&) = default;
};

// The arguments after the program name, in order.
LaunchOptions parseLaunchOptions(const std::vector<std::string_view>& args);
// argv[0] is the program and is skipped.
LaunchOptions parseLaunchOptions(int argc, const char* const* argv);

// The number conversions of the switches: leading blanks skipped, the longest number at the start read,
// the rest ignored; no number gives 0. Signed values beyond 32 bits saturate; the unsigned one takes a
// minus sign and wraps modulo 2^64.
std::int32_t parseLaunchInt(std::string_view text);
std::uint64_t parseLaunchU64(std::string_view text);
float parseLaunchFloat(std::string_view text);
// "beginner" 1, "tolvane" 3, "brisquel" 4, "archipelago" 5, anything else 0.
std::uint8_t parseBoardName(std::string_view name);

}  // namespace pelmora::client

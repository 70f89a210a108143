// Sound synthesis: the ten sound effects and the music loop, computed at start-up from fixed recipes
// and seeds as 16-bit mono samples at 22050 Hz. Pure functions; playing them is the audio player's job.
#pragma once

#include <cstdint>
#include <vector>

namespace pelmora::client {

// The ten effects, in the order of their recipes; the value is the effect's number.
enum class SoundEffect : std::uint8_t {
    Click = 0,
    Dice = 1,
    Build = 2,
    DevelopmentCard = 3,
    Trade = 4,
    Robber = 5,
    YourTurn = 6,
    Victory = 7,
    Chat = 8,
    Error = 9,
};

inline constexpr int kSampleRate = 22050;
inline constexpr std::size_t kMusicSamples = 1008000;  // 16 bars at 84 beats per minute

// The samples of sound effect n (a SoundEffect value, 0 Click .. 9 Error); empty for any n outside 0..9.
std::vector<std::int16_t> synthesizeEffect(int n);

// The music loop, kMusicSamples samples that wrap around without a seam.
std::vector<std::int16_t> synthesizeMusic();

// Scales the samples so that the largest magnitude becomes gain of full scale, rounding halves away
// from zero and clamping to +-32767.
std::vector<std::int16_t> toPcm16(const std::vector<double>& samples, double gain);

}  // namespace pelmora::client

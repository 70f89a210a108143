// Sound synthesis: the ten sound effects and the music loop, computed at start-up from fixed recipes
// and seeds as 16-bit mono samples at 22050 Hz. Pure functions; playing them is the audio player's job.
#pragma once

#include <cstdint>
#include <vector>

namespace pelmora::client {

inline constexpr int kSampleRate = 22050;
inline constexpr std::size_t kMusicSamples = 1008000;  // 16 bars at 84 beats per minute

// The samples of sound effect n (0 Click .. 9 Error); empty for any n outside 0..9.
std::vector<std::int16_t> synthesizeEffect(int n);

// The music loop, kMusicSamples samples that wrap around without a seam.
std::vector<std::int16_t> synthesizeMusic();

// Scales the samples so that the largest magnitude becomes gain of full scale, rounding halves away
// from zero and clamping to +-32767.
std::vector<std::int16_t> toPcm16(const std::vector<double>& samples, double gain);

}  // namespace pelmora::client

// The audio player: owns the audio device, the ten synthesised effects and the music stream. Used from
// the frame loop only; the graphics layer mixes on its own audio thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "client/audio/sound_synthesis.hpp"
#include "gfx.hpp"

namespace pelmora::client {

class AudioPlayer {
public:
    static constexpr int kEffectCount = 10;
    static constexpr int kStreamChunk = 4096;

    AudioPlayer() = default;
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;
    ~AudioPlayer();

    // Opens the device and builds every sound; without a device the player stays silent for good.
    void init();
    // Both in percent, clamped into 0..100; the gains are the squares of the fractions.
    void setVolumes(std::int32_t music, std::int32_t effects);
    // An effect outside the table plays nothing.
    void playEffect(SoundEffect n);
    // `active` is the window's focus: the music pauses while it is false or the music volume is 0.
    void updateMusic(bool active);
    void close();

    bool ready = false;
    std::array<Sound, kEffectCount> effects{};
    std::vector<std::int16_t> musicSamples;
    std::uint64_t musicCursor = 0;
    AudioStream musicStream{};
    float musicGain = 0.0f;
    float effectsGain = 0.0f;
    bool musicPaused = false;
};

}  // namespace pelmora::client

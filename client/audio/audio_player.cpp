// The audio player: loads the synthesised effects into sounds, streams the music loop in chunks and
// pauses it while the window is not focused.
#include "client/audio/audio_player.hpp"

#include <algorithm>

#include "client/audio/sound_synthesis.hpp"

namespace pelmora::client {

// Everything hangs on ready, which init sets once the device opens: playEffect, updateMusic and
// close return at once while it is false. setVolumes keeps the gains even without a device;
// playEffect applies its gain at each call, while the music's goes straight to the stream.
// updateMusic has to be called repeatedly, since nothing else refills the stream.
AudioPlayer::~AudioPlayer() {
    close();
    musicSamples.clear();
    musicSamples.shrink_to_fit();
}

void AudioPlayer::init() {
    InitAudioDevice();
    if (!IsAudioDeviceReady()) return;
    ready = true;
    for (int n = 0; n < kEffectCount; ++n) {
        std::vector<std::int16_t> samples = synthesizeEffect(n);
        Wave wave{};
        wave.frameCount = static_cast<unsigned int>(samples.size());
        wave.sampleRate = kSampleRate;
        wave.sampleSize = 16;
        wave.channels = 1;
        wave.data = samples.data();
        effects[static_cast<std::size_t>(n)] = LoadSoundFromWave(wave);
    }
    musicSamples = synthesizeMusic();
    // Has to come before LoadAudioStream, which takes its buffer size from this default;
    // updateMusic hands over chunks of the same size.
    SetAudioStreamBufferSizeDefault(kStreamChunk);
    musicStream = LoadAudioStream(kSampleRate, 16, 1);
    PlayAudioStream(musicStream);
}

void AudioPlayer::setVolumes(std::int32_t music, std::int32_t effects) {
    const float musicFraction = static_cast<float>(std::clamp(music, 0, 100)) / 100.0f;
    const float effectsFraction = static_cast<float>(std::clamp(effects, 0, 100)) / 100.0f;
    // Squaring turns 80 percent into a gain of 0.64 and 10 percent into 0.01.
    musicGain = musicFraction * musicFraction;
    effectsGain = effectsFraction * effectsFraction;
    if (ready) SetAudioStreamVolume(musicStream, musicGain);
}

void AudioPlayer::playEffect(SoundEffect n) {
    const auto index = static_cast<std::size_t>(n);
    if (!ready || effectsGain <= 0.0f || index >= effects.size()) return;
    SetSoundVolume(effects[index], effectsGain);
    PlaySound(effects[index]);
}

void AudioPlayer::updateMusic(bool active) {
    if (!ready || musicSamples.empty()) return;
    if (!active || musicGain <= 0.0f) {
        // Pauses once, on the change; musicCursor stays put, so the music later goes on with the
        // next unread sample.
        if (!musicPaused) {
            musicPaused = true;
            PauseAudioStream(musicStream);
        }
        return;
    }
    if (musicPaused) {
        musicPaused = false;
        ResumeAudioStream(musicStream);
    }
    while (IsAudioStreamProcessed(musicStream)) {
        std::int16_t chunk[kStreamChunk];
        for (std::int16_t& sample : chunk) {
            sample = musicSamples[musicCursor];
            // Wraps inside a chunk, so one chunk can hold the end of the loop and its beginning.
            if (++musicCursor >= musicSamples.size()) musicCursor = 0;
        }
        UpdateAudioStream(musicStream, chunk, kStreamChunk);
    }
}

void AudioPlayer::close() {
    if (!ready) return;
    // Cleared first, so a second call, such as the destructor's after an explicit close, unloads
    // nothing twice.
    ready = false;
    for (Sound& sound : effects) UnloadSound(sound);
    UnloadAudioStream(musicStream);
    CloseAudioDevice();
}

}  // namespace pelmora::client

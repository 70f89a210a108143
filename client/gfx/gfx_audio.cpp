// The audio device and our mixer. Sounds and streams are voices in one list; SDL's audio thread calls
// mixCallback under the device lock, which sums the playing voices at 22,050 Hz mono into a float
// block and converts it to the device's format through an SDL_AudioStream. Every change of a voice
// that the mixer reads happens under that lock on the caller's thread; the callback allocates nothing.
#include <SDL.h>
#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx.hpp"
#include "gfx_testing_3d.hpp"

struct AudioBuffer {
    bool isStream = false;
    bool playing = false;
    bool paused = false;
    float volume = 1.0f;
    // A sound: its samples and the next one to mix.
    std::vector<std::int16_t> samples;
    std::size_t cursor = 0;
    // A stream: two sub-buffers played in turn; `filled` frames of a full one are due.
    std::vector<std::int16_t> sub[2];
    unsigned int filled[2] = {0, 0};
    bool full[2] = {false, false};
    int readIndex = 0;
    int writeIndex = 0;
    unsigned int readCursor = 0;
};

namespace {

constexpr int kMixRate = 22050;
constexpr int kBlockFrames = 256;
constexpr int kDefaultStreamFrames = 4096;

struct AudioDevice {
    SDL_AudioDeviceID id = 0;
    SDL_AudioStream* convert = nullptr;
    SDL_AudioSpec spec{};
    std::vector<AudioBuffer*> voices;  // read by the callback; changed only under the device lock
    float block[kBlockFrames];
};

AudioDevice gDevice;
int gStreamFrames = kDefaultStreamFrames;

float clampVolume(float volume) {
    if (!(volume > 0.0f)) return 0.0f;
    return volume > 1.0f ? 1.0f : volume;
}

void mixVoice(AudioBuffer& voice, float* out, int frames) {
    const float gain = voice.volume / 32768.0f;
    if (!voice.isStream) {
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(frames), voice.samples.size() - voice.cursor);
        const std::int16_t* in = voice.samples.data() + voice.cursor;
        for (std::size_t i = 0; i < n; ++i) out[i] += static_cast<float>(in[i]) * gain;
        voice.cursor += n;
        if (voice.cursor >= voice.samples.size()) voice.playing = false;
        return;
    }
    int done = 0;
    while (done < frames && voice.full[voice.readIndex]) {
        int index = voice.readIndex;
        unsigned int n =
            std::min<unsigned int>(static_cast<unsigned int>(frames - done), voice.filled[index] - voice.readCursor);
        const std::int16_t* in = voice.sub[index].data() + voice.readCursor;
        for (unsigned int i = 0; i < n; ++i) out[done + static_cast<int>(i)] += static_cast<float>(in[i]) * gain;
        done += static_cast<int>(n);
        voice.readCursor += n;
        if (voice.readCursor >= voice.filled[index]) {
            voice.full[index] = false;
            voice.readCursor = 0;
            voice.readIndex = 1 - index;
        }
    }
}

void mixBlock(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    for (AudioBuffer* voice : gDevice.voices)
        if (voice->playing && !voice->paused) mixVoice(*voice, out, frames);
    for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void mixCallback(void*, Uint8* out, int length) {
    while (SDL_AudioStreamAvailable(gDevice.convert) < length) {
        mixBlock(gDevice.block, kBlockFrames);
        if (SDL_AudioStreamPut(gDevice.convert, gDevice.block, sizeof gDevice.block) != 0) break;
    }
    int got = SDL_AudioStreamGet(gDevice.convert, out, length);
    if (got < 0) got = 0;
    if (got < length) std::memset(out + got, gDevice.spec.silence, static_cast<std::size_t>(length - got));
}

// Runs f on the voice under the device lock; nothing without a device or a voice.
template <typename F>
void withVoice(AudioBuffer* voice, F&& f) {
    if (!voice || gDevice.id == 0) return;
    SDL_LockAudioDevice(gDevice.id);
    f(*voice);
    SDL_UnlockAudioDevice(gDevice.id);
}

AudioBuffer* addVoice(AudioBuffer* voice) {
    SDL_LockAudioDevice(gDevice.id);
    gDevice.voices.push_back(voice);
    SDL_UnlockAudioDevice(gDevice.id);
    return voice;
}

// Removes the voice from the mix before it is freed, so the callback never sees freed memory.
void removeVoice(AudioBuffer* voice) {
    if (!voice) return;
    if (gDevice.id != 0) {
        SDL_LockAudioDevice(gDevice.id);
        gDevice.voices.erase(std::remove(gDevice.voices.begin(), gDevice.voices.end(), voice), gDevice.voices.end());
        SDL_UnlockAudioDevice(gDevice.id);
    }
    delete voice;
}

bool mixerFormat(unsigned int sampleRate, unsigned int sampleSize, unsigned int channels) {
    if (sampleRate == kMixRate && sampleSize == 16 && channels == 1) return true;
    std::fprintf(stderr, "gfx: audio of %u Hz, %u bits, %u channels is not supported (22050 Hz mono 16-bit only)\n",
                 sampleRate, sampleSize, channels);
    return false;
}

#if defined(__linux__)
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

// ALSA writes a line to stderr for each step of its configuration that fails (eight when the machine
// has no sound card) before SDL gives up on it, and SDL's own error already says why. The handler is
// process-wide and SDL loads the same library, so setting it here keeps those lines off the terminal.
// The library stays loaded so the handler outlives SDL's own loading and unloading of it.
void quietAlsa() {
#if defined(__linux__)
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;  // then SDL cannot use ALSA either
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaMessage);
#endif
}

void reportNoDevice(const char* why) {
    std::fprintf(stderr, "gfx: no audio device (%s): running without sound\n", why);
}

}  // namespace

void InitAudioDevice() {
    if (gDevice.id != 0) return;
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reportNoDevice(SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = mixCallback;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &gDevice.spec, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (id == 0) {
        reportNoDevice(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    gDevice.convert =
        SDL_NewAudioStream(AUDIO_F32SYS, 1, kMixRate, gDevice.spec.format, gDevice.spec.channels, gDevice.spec.freq);
    if (!gDevice.convert) {
        std::fprintf(stderr, "gfx: no audio conversion to the device: %s\n", SDL_GetError());
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    gDevice.voices.reserve(32);
    gDevice.id = id;
    SDL_PauseAudioDevice(id, 0);
}

bool IsAudioDeviceReady() { return gDevice.id != 0; }

void CloseAudioDevice() {
    if (gDevice.id == 0) return;
    SDL_CloseAudioDevice(gDevice.id);  // joins the audio thread
    gDevice.id = 0;
    SDL_FreeAudioStream(gDevice.convert);
    gDevice.convert = nullptr;
    gDevice.voices.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Sound LoadSoundFromWave(Wave wave) {
    Sound sound{};
    if (gDevice.id == 0 || !wave.data || wave.frameCount == 0 ||
        !mixerFormat(wave.sampleRate, wave.sampleSize, wave.channels))
        return sound;
    auto* voice = new AudioBuffer;
    const auto* samples = static_cast<const std::int16_t*>(wave.data);
    voice->samples.assign(samples, samples + wave.frameCount);
    sound.stream = {addVoice(voice), wave.sampleRate, wave.sampleSize, wave.channels};
    sound.frameCount = wave.frameCount;
    return sound;
}

void UnloadSound(Sound sound) { removeVoice(sound.stream.buffer); }

void PlaySound(Sound sound) {
    withVoice(sound.stream.buffer, [](AudioBuffer& voice) {
        voice.cursor = 0;
        voice.playing = true;
        voice.paused = false;
    });
}

void SetSoundVolume(Sound sound, float volume) {
    withVoice(sound.stream.buffer, [volume](AudioBuffer& voice) { voice.volume = clampVolume(volume); });
}

void SetAudioStreamBufferSizeDefault(int size) { gStreamFrames = size > 0 ? size : kDefaultStreamFrames; }

AudioStream LoadAudioStream(unsigned int sampleRate, unsigned int sampleSize, unsigned int channels) {
    AudioStream stream{nullptr, sampleRate, sampleSize, channels};
    if (gDevice.id == 0 || !mixerFormat(sampleRate, sampleSize, channels)) return stream;
    auto* voice = new AudioBuffer;
    voice->isStream = true;
    for (auto& sub : voice->sub) sub.assign(static_cast<std::size_t>(gStreamFrames), 0);
    stream.buffer = addVoice(voice);
    return stream;
}

void UnloadAudioStream(AudioStream stream) { removeVoice(stream.buffer); }

void UpdateAudioStream(AudioStream stream, const void* data, int frameCount) {
    if (!data || frameCount <= 0) return;
    withVoice(stream.buffer, [data, frameCount](AudioBuffer& voice) {
        int index = voice.writeIndex;
        if (voice.full[index]) return;
        // Only what the sub-buffer holds is taken.
        unsigned int n =
            std::min(static_cast<unsigned int>(frameCount), static_cast<unsigned int>(voice.sub[index].size()));
        std::memcpy(voice.sub[index].data(), data, n * sizeof(std::int16_t));
        voice.filled[index] = n;
        voice.full[index] = true;
        voice.writeIndex = 1 - index;
    });
}

bool IsAudioStreamProcessed(AudioStream stream) {
    bool processed = false;
    withVoice(stream.buffer, [&processed](AudioBuffer& voice) { processed = !voice.full[0] || !voice.full[1]; });
    return processed;
}

void PlayAudioStream(AudioStream stream) {
    withVoice(stream.buffer, [](AudioBuffer& voice) {
        voice.playing = true;
        voice.paused = false;
    });
}

void PauseAudioStream(AudioStream stream) {
    withVoice(stream.buffer, [](AudioBuffer& voice) { voice.paused = true; });
}

void ResumeAudioStream(AudioStream stream) {
    withVoice(stream.buffer, [](AudioBuffer& voice) { voice.paused = false; });
}

void SetAudioStreamVolume(AudioStream stream, float volume) {
    withVoice(stream.buffer, [volume](AudioBuffer& voice) { voice.volume = clampVolume(volume); });
}

namespace gfxtest {

AudioDeviceFormat GetAudioDeviceFormat() {
    AudioDeviceFormat format{};
    if (gDevice.id == 0) return format;
    format.frequency = gDevice.spec.freq;
    format.channels = gDevice.spec.channels;
    format.sdlFormat = gDevice.spec.format;
    return format;
}

bool IsSoundPlaying(Sound sound) {
    bool playing = false;
    withVoice(sound.stream.buffer, [&playing](AudioBuffer& voice) { playing = voice.playing; });
    return playing;
}

}  // namespace gfxtest

// Audio of the graphics layer: one output device, sounds from in-memory waves and streams fed by the
// caller, mixed by our own mixer on SDL's audio thread. Sounds and streams are 22,050 Hz mono 16-bit;
// the mix is converted to whatever the device opened. Gains are linear and clamped to 0..1.
// Without a device every call is a no-op and IsAudioDeviceReady is false.
#pragma once

struct AudioBuffer;  // the mixer's voice, owned by the layer

struct Wave {
    unsigned int frameCount;
    unsigned int sampleRate;
    unsigned int sampleSize;  // bits
    unsigned int channels;
    void* data;
};

// buffer null: nothing to play (no device, or a format the mixer does not take).
struct AudioStream {
    AudioBuffer* buffer;
    unsigned int sampleRate;
    unsigned int sampleSize;
    unsigned int channels;
};

struct Sound {
    AudioStream stream;
    unsigned int frameCount;
};

void InitAudioDevice();
bool IsAudioDeviceReady();
// Stops the mixer and closes the device; sounds and streams stay valid for their Unload calls.
void CloseAudioDevice();

// Copies the samples; the wave stays the caller's.
Sound LoadSoundFromWave(Wave wave);
// Stops the sound first if it is playing.
void UnloadSound(Sound sound);
// Plays from the start; a sound already playing restarts.
void PlaySound(Sound sound);
void SetSoundVolume(Sound sound, float volume);

// Frames per sub-buffer of streams loaded from now on (4096 when never set).
void SetAudioStreamBufferSizeDefault(int size);
// Two sub-buffers, both free at load; the stream is "processed" while one of them is free.
AudioStream LoadAudioStream(unsigned int sampleRate, unsigned int sampleSize, unsigned int channels);
void UnloadAudioStream(AudioStream stream);
// Fills the next free sub-buffer with at most its size of frames; does nothing when none is free.
void UpdateAudioStream(AudioStream stream, const void* data, int frameCount);
bool IsAudioStreamProcessed(AudioStream stream);
void PlayAudioStream(AudioStream stream);
// A paused stream outputs silence and keeps its place.
void PauseAudioStream(AudioStream stream);
void ResumeAudioStream(AudioStream stream);
void SetAudioStreamVolume(AudioStream stream, float volume);

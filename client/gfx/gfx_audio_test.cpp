// The mixer through SDL's disk driver: what reaches the output file is read back and measured
// (segments of sound between silences, their length and peak). The tests wait on the file's content,
// never on a clock, so a loaded machine only makes them slower.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "gfx.hpp"
#include "disk_audio_fixture.hpp"
#include "gfx_testing_3d.hpp"

namespace {

using gfxtest::GetAudioDeviceFormat;
using gfxtest::IsSoundPlaying;

constexpr int kRate = 22050;

struct Segment {
    std::size_t start;
    std::size_t end;  // exclusive
    float peak;
};

// Runs of |sample| above the threshold, split where silence lasts at least minGap frames.
std::vector<Segment> segments(const std::vector<float>& samples, std::size_t minGap = 400, float threshold = 0.01f) {
    std::vector<Segment> out;
    std::size_t quiet = minGap;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        float level = std::fabs(samples[i]);
        if (level > threshold) {
            if (quiet >= minGap || out.empty()) out.push_back({i, i + 1, 0.0f});
            out.back().end = i + 1;
            out.back().peak = std::max(out.back().peak, level);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return out;
}

std::vector<std::int16_t> sine(int frames, float amplitude, float hertz) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(amplitude * 32767.0f * std::sin(2.0f * PI * hertz * i / kRate)));
    return samples;
}

std::vector<std::int16_t> constant(int frames, float level) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(frames),
                                     static_cast<std::int16_t>(std::lround(level * 32767)));
}

Wave waveOf(std::vector<std::int16_t>& samples) {
    return Wave{static_cast<unsigned int>(samples.size()), kRate, 16, 1, samples.data()};
}

class DiskAudio : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(disk_.folder.empty());
        InitAudioDevice();
        ASSERT_TRUE(IsAudioDeviceReady());
        format_ = GetAudioDeviceFormat();
        ASSERT_GT(format_.frequency, 0);
        ASSERT_TRUE(format_.sdlFormat == AUDIO_F32SYS || format_.sdlFormat == AUDIO_S16SYS) << format_.sdlFormat;
    }

    void TearDown() override { CloseAudioDevice(); }

    std::vector<float> output() const { return gfxtest::readDiskOutput(disk_.path, format_); }
    std::vector<float> waitFor(const std::function<bool(const std::vector<float>&)>& done,
                               const std::function<void()>& meanwhile = {}) const {
        return gfxtest::waitForDiskOutput(disk_.path, format_, done, meanwhile);
    }

    // True when there are `count` segments and the last one is followed by `silence` frames of quiet.
    std::function<bool(const std::vector<float>&)> finished(std::size_t count, double silenceSeconds = 0.1) const {
        std::size_t silence = static_cast<std::size_t>(silenceSeconds * format_.frequency);
        return [count, silence](const std::vector<float>& samples) {
            std::vector<Segment> found = segments(samples);
            return found.size() == count && samples.size() >= found.back().end + silence;
        };
    }

    std::size_t frames(double seconds) const { return static_cast<std::size_t>(seconds * format_.frequency); }

    gfxtest::DiskOutput disk_;
    gfxtest::AudioDeviceFormat format_{};
};

TEST_F(DiskAudio, ToneKeepsItsDurationAndPeak) {
    std::vector<std::int16_t> tone = sine(1102, 1.0f, 441.0f);
    Sound sound = LoadSoundFromWave(waveOf(tone));
    ASSERT_NE(sound.stream.buffer, nullptr);
    EXPECT_EQ(sound.frameCount, 1102u);
    SetSoundVolume(sound, 0.5f);
    PlaySound(sound);
    std::vector<Segment> found = segments(waitFor(finished(1)));
    ASSERT_EQ(found.size(), 1u);
    double seconds = static_cast<double>(found[0].end - found[0].start) / format_.frequency;
    EXPECT_NEAR(seconds, 1102.0 / kRate, 0.02 * 1102.0 / kRate);
    EXPECT_NEAR(found[0].peak, 0.5f, 0.01f);
    UnloadSound(sound);
}

TEST_F(DiskAudio, VolumeScalesLinearlyAndIsClamped) {
    std::vector<std::int16_t> tone = sine(2205, 0.8f, 441.0f);
    Sound sound = LoadSoundFromWave(waveOf(tone));
    // -1 acts as 0 (nothing heard), 2 as 1.
    const float volumes[] = {1.0f, 0.25f, 2.0f, -1.0f, 0.5f};
    std::size_t heard = 0;
    for (float volume : volumes) {
        SetSoundVolume(sound, volume);
        PlaySound(sound);
        if (volume > 0.0f) {
            waitFor(finished(++heard));
        } else {
            waitFor([&](const std::vector<float>&) { return !IsSoundPlaying(sound); });
        }
    }
    std::vector<Segment> found = segments(waitFor(finished(4)));
    ASSERT_EQ(found.size(), 4u);
    const float full = found[0].peak;
    EXPECT_NEAR(full, 0.8f, 0.016f);
    EXPECT_NEAR(found[1].peak / full, 0.25f, 0.005f);
    EXPECT_NEAR(found[2].peak / full, 1.0f, 0.02f);
    EXPECT_NEAR(found[3].peak / full, 0.5f, 0.01f);
    UnloadSound(sound);
}

// A level held for four seconds (long enough that the second call always finds it playing): a second
// PlaySound starts it over (one voice, the same level, the end moved) instead of adding a second copy,
// which would double the level.
TEST_F(DiskAudio, SecondPlayRestartsInsteadOfDoubling) {
    std::vector<std::int16_t> level = constant(4 * kRate, 0.4f);
    Sound sound = LoadSoundFromWave(waveOf(level));
    PlaySound(sound);
    waitFor([&](const std::vector<float>& samples) {
        std::vector<Segment> found = segments(samples);
        return found.size() == 1 && samples.size() >= found[0].start + frames(0.1);
    });
    PlaySound(sound);
    std::vector<float> samples = waitFor(finished(1));
    std::vector<Segment> found = segments(samples);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GE(found[0].end - found[0].start, frames(4.09));
    // Past the edges (where the resampler rings) the level is the sound's own.
    float interior = 0.0f;
    for (std::size_t i = found[0].start + 200; i + 200 < found[0].end; ++i)
        interior = std::max(interior, std::fabs(samples[i]));
    EXPECT_NEAR(interior, 0.4f, 0.01f);
    UnloadSound(sound);
}

// The stream's signal never comes near zero, so the only silence is the pause. It must be silent and
// the signal must go on where it stopped: nothing dropped, nothing repeated.
TEST_F(DiskAudio, PausedStreamWritesSilenceAndResumesWhereItStopped) {
    constexpr int kBuffers = 20, kFrames = 4096;
    AudioStream stream = LoadAudioStream(kRate, 16, 1);
    ASSERT_NE(stream.buffer, nullptr);
    auto signal = [](long n) { return 0.25f + 0.2f * std::sin(2.0f * PI * 3.0f * static_cast<float>(n) / kRate); };
    int fed = 0;
    auto feed = [&] {
        while (fed < kBuffers && IsAudioStreamProcessed(stream)) {
            std::int16_t buffer[kFrames];
            for (int i = 0; i < kFrames; ++i)
                buffer[i] =
                    static_cast<std::int16_t>(std::lround(signal(static_cast<long>(fed) * kFrames + i) * 32767));
            UpdateAudioStream(stream, buffer, kFrames);
            ++fed;
        }
    };
    feed();
    PlayAudioStream(stream);
    waitFor(
        [&](const std::vector<float>& samples) {
            std::vector<Segment> found = segments(samples);
            return found.size() == 1 && samples.size() >= found[0].start + frames(0.3);
        },
        feed);
    PauseAudioStream(stream);
    waitFor(finished(1, 0.3), feed);
    ResumeAudioStream(stream);
    std::vector<float> samples =
        waitFor([&](const std::vector<float>& s) { return fed == kBuffers && finished(2)(s); }, feed);
    std::vector<Segment> found = segments(samples);
    ASSERT_EQ(found.size(), 2u);
    // Silence in the gap (away from the resampler's edges).
    float gapPeak = 0.0f;
    for (std::size_t i = found[0].end + 100; i + 100 < found[1].start; ++i)
        gapPeak = std::max(gapPeak, std::fabs(samples[i]));
    EXPECT_LT(gapPeak, 1e-3f);
    // Every fed frame played once.
    double played =
        static_cast<double>((found[0].end - found[0].start) + (found[1].end - found[1].start)) / format_.frequency;
    const double fedSeconds = static_cast<double>(kBuffers) * kFrames / kRate;
    EXPECT_NEAR(played, fedSeconds, 0.02 * fedSeconds);
    // The joint: the level 64 frames before the pause and 64 frames after the resume differ by at most
    // what the signal moves in 128 frames (and far less than a jump of the skipped pause would make).
    float before = samples[found[0].end - 64], after = samples[found[1].start + 64];
    float slope = 0.2f * 2.0f * PI * 3.0f / static_cast<float>(format_.frequency);
    EXPECT_LT(std::fabs(after - before), slope * 128 + 0.01f);
    UnloadAudioStream(stream);
}

TEST_F(DiskAudio, StreamSubBuffersTakeOnlyWhatFits) {
    SetAudioStreamBufferSizeDefault(1024);
    AudioStream stream = LoadAudioStream(kRate, 16, 1);
    SetAudioStreamBufferSizeDefault(4096);
    ASSERT_NE(stream.buffer, nullptr);
    std::vector<std::int16_t> level = constant(5000, 0.3f);
    // Both sub-buffers are free at load; not yet playing, nothing drains them.
    EXPECT_TRUE(IsAudioStreamProcessed(stream));
    UpdateAudioStream(stream, level.data(), 5000);
    EXPECT_TRUE(IsAudioStreamProcessed(stream));
    UpdateAudioStream(stream, level.data(), 5000);
    EXPECT_FALSE(IsAudioStreamProcessed(stream));
    UpdateAudioStream(stream, level.data(), 5000);  // no free sub-buffer: ignored
    PlayAudioStream(stream);
    std::vector<Segment> found = segments(waitFor(finished(1)));
    ASSERT_EQ(found.size(), 1u);
    double seconds = static_cast<double>(found[0].end - found[0].start) / format_.frequency;
    EXPECT_NEAR(seconds, 2048.0 / kRate, 0.02 * 2048.0 / kRate);
    EXPECT_TRUE(IsAudioStreamProcessed(stream));
    UnloadAudioStream(stream);
}

// Unloading while the mixer plays: the voices leave the mix under the device lock before they are
// freed (a use after free here is what the sanitizer builds catch).
TEST_F(DiskAudio, UnloadingWhilePlayingStopsFirst) {
    std::vector<std::int16_t> level = constant(10 * kRate, 0.3f);
    std::size_t atLastUnload = 0;
    for (int round = 0; round < 20; ++round) {
        Sound sound = LoadSoundFromWave(waveOf(level));
        AudioStream stream = LoadAudioStream(kRate, 16, 1);
        UpdateAudioStream(stream, level.data(), 4096);
        PlaySound(sound);
        PlayAudioStream(stream);
        std::size_t before = output().size();
        waitFor([&](const std::vector<float>& samples) { return samples.size() > before + frames(0.01); });
        atLastUnload = output().size();
        UnloadSound(sound);
        UnloadAudioStream(stream);
    }
    // The ten-second sound stops with its unload: what follows is the device's latency, then silence.
    std::vector<float> samples = waitFor([&](const std::vector<float>& s) {
        std::vector<Segment> found = segments(s);
        return !found.empty() && s.size() >= found.back().end + frames(0.2);
    });
    std::vector<Segment> found = segments(samples);
    ASSERT_FALSE(found.empty());
    EXPECT_LT(found.back().end, atLastUnload + frames(1.0));
}

TEST(Audio, UnopenableDriverLeavesTheDeviceNotReadyAndEveryCallANoOp) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    InitAudioDevice();
    EXPECT_FALSE(IsAudioDeviceReady());
    std::vector<std::int16_t> tone = sine(100, 0.5f, 441.0f);
    Sound sound = LoadSoundFromWave(waveOf(tone));
    EXPECT_EQ(sound.stream.buffer, nullptr);
    SetSoundVolume(sound, 0.5f);
    PlaySound(sound);
    UnloadSound(sound);
    SetAudioStreamBufferSizeDefault(4096);
    AudioStream stream = LoadAudioStream(kRate, 16, 1);
    EXPECT_EQ(stream.buffer, nullptr);
    EXPECT_FALSE(IsAudioStreamProcessed(stream));
    UpdateAudioStream(stream, tone.data(), 100);
    PlayAudioStream(stream);
    PauseAudioStream(stream);
    ResumeAudioStream(stream);
    SetAudioStreamVolume(stream, 1.0f);
    UnloadAudioStream(stream);
    CloseAudioDevice();
    EXPECT_EQ(GetAudioDeviceFormat().frequency, 0);
    // The program runs on, and a later start with a working driver opens the device.
    gfxtest::DiskOutput disk;
    InitAudioDevice();
    EXPECT_TRUE(IsAudioDeviceReady());
    CloseAudioDevice();
    EXPECT_FALSE(IsAudioDeviceReady());
}

// What the calls write to the process's stderr, caught through a scratch file in its place.
std::string stderrOf(const std::function<void()>& calls) {
    char name[] = "/tmp/pelmora-stderr-XXXXXX";
    const int file = mkstemp(name);
    if (file < 0) return "<no scratch file>";
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(file, 2);
    calls();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    std::ifstream in(name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(name);
    return text;
}

// ALSA with a configuration whose default device is on a card that no machine has, looked up by name
// as the stock configuration does: its library would write its own line for each step that fails; the
// layer says it once and runs on silent.
TEST(Audio, WithoutASoundCardOneLineAndNothingFromTheLibraries) {
    char folder[] = "/tmp/pelmora-alsa-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string config = std::string(folder) + "/asound.conf";
    std::ofstream(config) << "pcm.!default { type hw card { @func card_inum card nosuchcard } }\n";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    bool ready = true;
    std::vector<std::int16_t> tone = sine(100, 0.5f, 441.0f);
    const std::string said = stderrOf([&] {
        InitAudioDevice();
        ready = IsAudioDeviceReady();
        PlaySound(LoadSoundFromWave(waveOf(tone)));
        CloseAudioDevice();
    });
    unsetenv("ALSA_CONFIG_PATH");
    std::remove(config.c_str());
    rmdir(folder);
    EXPECT_FALSE(ready);
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    EXPECT_EQ(said.rfind("gfx: no audio device", 0), 0u) << said;
}

TEST(Audio, FormatsOtherThanTheMixersAreRefused) {
    gfxtest::DiskOutput disk;
    InitAudioDevice();
    ASSERT_TRUE(IsAudioDeviceReady());
    std::vector<std::int16_t> samples(64, 0);
    struct Case {
        unsigned int rate, bits, channels;
    };
    for (Case c : {Case{44100, 16, 1}, Case{22050, 8, 1}, Case{22050, 16, 2}}) {
        EXPECT_EQ(LoadSoundFromWave(Wave{32, c.rate, c.bits, c.channels, samples.data()}).stream.buffer, nullptr);
        EXPECT_EQ(LoadAudioStream(c.rate, c.bits, c.channels).buffer, nullptr);
    }
    EXPECT_EQ(LoadSoundFromWave(Wave{0, kRate, 16, 1, samples.data()}).stream.buffer, nullptr);
    EXPECT_EQ(LoadSoundFromWave(Wave{32, kRate, 16, 1, nullptr}).stream.buffer, nullptr);
    CloseAudioDevice();
}

}  // namespace

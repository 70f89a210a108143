// The audio player through SDL's disk driver: what reaches the output file is read back and its peaks
// compared with the gains the settings give. The tests wait on the file's content, never on a clock.
#include "client/audio/audio_player.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "client/audio/sound_synthesis.hpp"
#include "disk_audio_fixture.hpp"
#include "gfx_testing_3d.hpp"

namespace pelmora::client {
namespace {

float peakOf(const std::vector<float>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float peak = 0.0f;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

std::size_t firstSound(const std::vector<float>& samples, std::size_t from = 0) {
    for (std::size_t i = from; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) > 0.002f) return i;
    }
    return samples.size();
}

class PlayerOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(disk_.folder.empty());
        player_.init();
        ASSERT_TRUE(player_.ready);
        format_ = gfxtest::GetAudioDeviceFormat();
        ASSERT_GT(format_.frequency, 0);
    }
    void TearDown() override { player_.close(); }

    std::vector<float> output() const { return gfxtest::readDiskOutput(disk_.path, format_); }
    std::vector<float> waitFor(const std::function<bool(const std::vector<float>&)>& done,
                               const std::function<void()>& meanwhile = {}) const {
        return gfxtest::waitForDiskOutput(disk_.path, format_, done, meanwhile);
    }

    std::size_t frames(double seconds) const { return static_cast<std::size_t>(seconds * format_.frequency); }

    // Plays the click and returns the output from its first sound on.
    float clickPeak(int effectsVolume) {
        player_.setVolumes(0, effectsVolume);
        const std::size_t before = output().size();
        player_.playEffect(SoundEffect::Click);
        const std::vector<float> samples =
            waitFor([&](const std::vector<float>& s) { return s.size() >= before + frames(0.3); });
        return peakOf(samples, before);
    }

    gfxtest::DiskOutput disk_;
    gfxtest::AudioDeviceFormat format_{};
    AudioPlayer player_;
};

TEST_F(PlayerOnDisk, EffectsPlayAtTheSquareOfTheirVolume) {
    const float full = 14745.0f / 32767.0f;  // the click's own peak
    // The device's rate conversion can overshoot a peak by a couple of per cent.
    EXPECT_NEAR(clickPeak(80), full * 0.64f, 0.03f * full);
    EXPECT_NEAR(clickPeak(150), full, 0.03f * full);  // clamped to 100
    EXPECT_EQ(clickPeak(0), 0.0f);
    EXPECT_NEAR(clickPeak(10), full * 0.01f, 0.002f);
    // A code past the table plays nothing.
    player_.setVolumes(0, 100);
    const std::size_t before = output().size();
    player_.playEffect(static_cast<SoundEffect>(10));
    const std::vector<float> samples =
        waitFor([&](const std::vector<float>& s) { return s.size() >= before + frames(0.2); });
    EXPECT_EQ(peakOf(samples, before), 0.0f);
}

TEST_F(PlayerOnDisk, MusicStreamsInChunksPausesAndResumesWhereItStopped) {
    player_.setVolumes(40, 0);
    const auto feed = [&] { player_.updateMusic(true); };
    std::vector<float> samples = waitFor(
        [&](const std::vector<float>& s) {
            const std::size_t start = firstSound(s);
            return start < s.size() && s.size() >= start + frames(1.0);
        },
        feed);
    // Every refill hands over 4096 samples.
    EXPECT_GT(player_.musicCursor, 0u);
    EXPECT_EQ(player_.musicCursor % AudioPlayer::kStreamChunk, 0u);
    // The output is the loop at a gain of 0.16: the peaks of the first second agree.
    const std::size_t start = firstSound(samples);
    const float heard = peakOf(samples, start, start + frames(1.0));
    std::int16_t loopPeak = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kSampleRate); ++i) {
        loopPeak = std::max<std::int16_t>(loopPeak, static_cast<std::int16_t>(std::abs(player_.musicSamples[i])));
    }
    EXPECT_NEAR(heard, 0.16f * loopPeak / 32767.0f, 0.03f * 0.16f * loopPeak / 32767.0f);

    // Unfocused: the stream pauses (silence follows) and the cursor keeps its place.
    const std::uint64_t cursor = player_.musicCursor;
    const auto unfocused = [&] { player_.updateMusic(false); };
    unfocused();
    EXPECT_TRUE(player_.musicPaused);
    const std::size_t pausedAt = output().size();
    samples = waitFor([&](const std::vector<float>& s) { return s.size() >= pausedAt + frames(0.4); }, unfocused);
    EXPECT_EQ(player_.musicCursor, cursor);
    // Allow the device's own buffer to drain before the silence.
    EXPECT_EQ(peakOf(samples, pausedAt + frames(0.2)), 0.0f);

    // Focused again: the music goes on from where it stopped.
    const std::size_t resumedAt = samples.size();
    samples = waitFor(
        [&](const std::vector<float>& s) {
            const std::size_t again = firstSound(s, resumedAt);
            return again < s.size() && s.size() >= again + frames(0.3);
        },
        feed);
    EXPECT_FALSE(player_.musicPaused);
    EXPECT_GT(player_.musicCursor, cursor);

    // Volume 0 pauses it too.
    player_.setVolumes(0, 0);
    player_.updateMusic(true);
    EXPECT_TRUE(player_.musicPaused);
}

TEST(AudioPlayerWithoutDevice, StaysSilentAndEveryCallIsANoOp) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioPlayer player;
    player.init();
    EXPECT_FALSE(player.ready);
    player.setVolumes(100, 100);
    player.playEffect(SoundEffect::Victory);
    player.updateMusic(true);
    EXPECT_EQ(player.musicCursor, 0u);
    player.close();
    player.close();
}

}  // namespace
}  // namespace pelmora::client

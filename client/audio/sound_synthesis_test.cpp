// Sound synthesis: buffer lengths, peaks, the end ramp, determinism and the seamless music loop; Click
// and Chat are recomputed here from their closed formulas, independently of the tone builder.
#include "client/audio/sound_synthesis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelmora::client {
namespace {

constexpr double kPi = 3.14159265358979323846;

int peakOf(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (const std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

TEST(SoundSynthesis, EffectLengthsPeaksAndEndRamp) {
    struct Case {
        int n;
        std::size_t length;
        int peak;
    };
    const Case cases[] = {{0, 1102, 14745},  {1, 16537, 26214}, {2, 9261, 26214},  {3, 4410, 26214}, {4, 15434, 26214},
                          {5, 13230, 26214}, {6, 22050, 26214}, {7, 41895, 26214}, {8, 1984, 14745}, {9, 6615, 26214}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const std::vector<std::int16_t> samples = synthesizeEffect(c.n);
        ASSERT_EQ(samples.size(), c.length);
        EXPECT_EQ(peakOf(samples), c.peak);
        EXPECT_EQ(samples.back(), 0);
        EXPECT_EQ(samples, synthesizeEffect(c.n));
    }
}

TEST(SoundSynthesis, EffectsOutsideTheTableAreEmpty) {
    for (const int n : {-1, 10, 255}) EXPECT_TRUE(synthesizeEffect(n).empty()) << n;
}

// The closed forms of the two effects that need no tone builder, finished and scaled as the player
// receives them.
std::vector<std::int16_t> closedForm(std::size_t length, double gain, double (*value)(double t)) {
    std::vector<double> buffer(length);
    for (std::size_t i = 0; i < length; ++i) buffer[i] = value(static_cast<double>(i) / 22050.0);
    for (std::size_t j = 0; j < 220; ++j) buffer[length - 1 - j] *= static_cast<double>(j) / 220.0;
    double peak = 0;
    for (const double v : buffer) peak = std::max(peak, std::fabs(v));
    std::vector<std::int16_t> out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<std::int16_t>(std::lround(buffer[i] / peak * gain * 32767));
    return out;
}

TEST(SoundSynthesis, ClickAndChatMatchTheirClosedFormulas) {
    const std::vector<std::int16_t> click = closedForm(1102, 0.45, [](double t) {
        double envelope = std::exp(-90 * t) * (t < 0.001 ? t / 0.001 : std::min(1.0, (0.05 - t) * 50));
        return envelope * (std::sin(2 * kPi * 1400 * t) + 0.3 * std::sin(2 * kPi * 2800 * t));
    });
    const std::vector<std::int16_t> chat = closedForm(1984, 0.45, [](double t) {
        return std::sin(2 * kPi * (600 * t + 1700 * t * t)) * std::exp(-30 * t) * std::min(1.0, 400 * t);
    });
    const std::vector<std::int16_t> gotClick = synthesizeEffect(0);
    const std::vector<std::int16_t> gotChat = synthesizeEffect(8);
    ASSERT_EQ(gotClick.size(), click.size());
    ASSERT_EQ(gotChat.size(), chat.size());
    for (std::size_t i = 0; i < click.size(); ++i) ASSERT_NEAR(gotClick[i], click[i], 1) << i;
    for (std::size_t i = 0; i < chat.size(); ++i) ASSERT_NEAR(gotChat[i], chat[i], 1) << i;
}

TEST(SoundSynthesis, MusicLoopsWithoutASeam) {
    const std::vector<std::int16_t> music = synthesizeMusic();
    ASSERT_EQ(music.size(), 1008000u);
    EXPECT_EQ(peakOf(music), 19660);
    int largestStep = 0;
    for (std::size_t i = 1; i < music.size(); ++i) {
        largestStep = std::max(largestStep, std::abs(music[i] - music[i - 1]));
    }
    EXPECT_LE(std::abs(music.front() - music.back()), largestStep);
    // Not silent at the seam: the notes of the last bars run on into the first.
    EXPECT_NE(music.front(), 0);
    EXPECT_EQ(music, synthesizeMusic());
}

TEST(SoundSynthesis, Pcm16RoundsHalvesAwayFromZeroAndClamps) {
    EXPECT_EQ(toPcm16({0.5, -0.5, 1.0, -1.0, 0.0}, 1.0), (std::vector<std::int16_t>{16384, -16384, 32767, -32767, 0}));
    // A gain above one clamps at full scale.
    EXPECT_EQ(toPcm16({1.0, -1.0}, 2.0), (std::vector<std::int16_t>{32767, -32767}));
    // All zeros stay zeros (the peak floor avoids a division by zero).
    EXPECT_EQ(toPcm16({0.0, 0.0}, 0.8), (std::vector<std::int16_t>{0, 0}));
    EXPECT_TRUE(toPcm16({}, 0.8).empty());
}

}  // namespace
}  // namespace pelmora::client

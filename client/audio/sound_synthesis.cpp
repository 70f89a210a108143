// Sound synthesis: tone and noise-burst building blocks, the effect recipes and the music loop.
// Every random choice comes from a seeded 32-bit LCG, so each run gives the same samples.
#include "client/audio/sound_synthesis.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::client {
namespace {

// Builds each sound as a buffer of doubles and turns it into 16-bit samples as the last step.
// Tones and noise are added to what the buffer already holds, and their amplitudes matter only
// relative to one another, because toPcm16 divides by the peak before applying the gain. Effects
// pass through finish, which fades their end to zero; the music skips it, since its notes wrap
// round and its end has to meet its start. Draws come in a fixed order from a generator local to
// each recipe, so an extra draw changes the ones after it.
constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kSampleRate;

struct Lcg {
    std::uint32_t state;
    // Divides the upper 24 bits of the new state by 2^24, so the result lies in [0, 1) and floor(6
    // * next()) is at most 5.
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    }
};

// Frequency is in hertz, duration and attack in seconds, decay per second; h2 to h4 are the
// strengths of the harmonics relative to the fundamental. The recipes fill the fields by position,
// so their order matters.
struct Tone {
    double frequency;
    double duration;
    double amplitude;
    double decay;
    double attack;
    double h2 = 0, h3 = 0, h4 = 0;
};

double midiFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

std::size_t sampleAt(double seconds) { return static_cast<std::size_t>(std::floor(seconds * kRate)); }

// Exponential decay, shaped by a linear attack and by a release over the last 20 ms: with duration
// 0.05 and t = 0.04 the release factor is 0.01 * 50 = 0.5. Past the duration that factor would
// turn negative, so callers keep i below the duration in samples.
double toneValue(const Tone& tone, std::size_t i) {
    const double t = static_cast<double>(i) / kRate;
    double envelope = std::exp(-tone.decay * t);
    if (t < tone.attack) {
        envelope *= t / tone.attack;
    } else {
        envelope *= std::min(1.0, (tone.duration - t) * 50.0);
    }
    const double w = 2.0 * kPi * tone.frequency * t;
    return tone.amplitude * envelope *
           (std::sin(w) + tone.h2 * std::sin(2.0 * w) + tone.h3 * std::sin(3.0 * w) + tone.h4 * std::sin(4.0 * w));
}

// Adds a tone from `start`, cut at the end of the buffer.
void addTone(std::vector<double>& buffer, std::size_t start, const Tone& tone) {
    const std::size_t count = sampleAt(tone.duration);
    for (std::size_t i = 0; i < count && start + i < buffer.size(); ++i) { buffer[start + i] += toneValue(tone, i); }
}

// Adds a tone from `start` with wrap-around, so a note running past the end continues at the start.
void addToneWrapped(std::vector<double>& buffer, std::size_t start, const Tone& tone, std::size_t count) {
    const std::size_t size = buffer.size();
    for (std::size_t i = 0; i < count; ++i) buffer[(start + i) % size] += toneValue(tone, i);
}

// Smoothed noise under a half-sine window of `count` samples; draws only while inside the buffer.
void addNoise(std::vector<double>& buffer, std::size_t start, std::size_t count, double amplitude, double smoothing,
              Lcg& generator) {
    double y = 0.0;
    for (std::size_t i = 0; i < count && start + i < buffer.size(); ++i) {
        const double u = generator.next();
        // A one-pole low-pass: y moves by the fraction smoothing towards a fresh value in [-1, 1),
        // so a smaller smoothing sounds duller.
        y += (2.0 * u - 1.0 - y) * smoothing;
        buffer[start + i] += amplitude * std::sin(kPi * static_cast<double>(i) / static_cast<double>(count)) * y;
    }
}

// Fades the last 220 samples so that the final one is exactly 0 and the sound ends without a
// click. This precedes the scaling, so the peak is measured on the faded buffer.
std::vector<std::int16_t> finish(std::vector<double>& buffer, double gain) {
    const std::size_t ramp = std::min<std::size_t>(220, buffer.size());
    for (std::size_t j = 0; j < ramp; ++j) buffer[buffer.size() - 1 - j] *= static_cast<double>(j) / 220.0;
    return toPcm16(buffer, gain);
}

std::vector<double> dice() {
    std::vector<double> buffer(16537, 0.0);
    Lcg generator{24302};
    double clackTime = 0.0;
    for (int j = 0; j < 9; ++j) {
        const double strength = 1.0 - 0.09 * j;
        const std::size_t start = sampleAt(clackTime);
        // The start only moves later, by at least 0.035 + 0.02 * j seconds each time, so after one
        // clack misses the buffer the rest do too. The ninth starts at 0.84 s or later, beyond the
        // 0.75 s that 16537 samples last.
        if (start < buffer.size()) {
            addNoise(buffer, start, 396, strength, 0.55, generator);
            const double u = generator.next();
            addTone(buffer, start, {900.0 + 500.0 * u, 0.04, 0.25 * strength, 120.0, 0.001});
        } else {
            generator.next();
        }
        const double u = generator.next();
        clackTime += 0.035 + 0.02 * j + 0.03 * j * u;
    }
    return buffer;
}

std::vector<double> build() {
    std::vector<double> buffer(9261, 0.0);
    Lcg generator{24303};
    // The same knock twice, 0.16 s apart; the generator runs on, so the noise differs between
    // them.
    for (const std::size_t start : {std::size_t{0}, sampleAt(0.16)}) {
        addNoise(buffer, start, 264, 0.6, 0.35, generator);
        addTone(buffer, start, {190.0, 0.22, 1.0, 22.0, 0.002, 0.5, 0.15});
    }
    return buffer;
}

std::vector<double> robber() {
    std::vector<double> buffer(13230, 0.0);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The phase is the integral of a falling frequency: its slope at t = 0 is 1196.54 * ln 2 /
        // 0.6, about 1382 rad/s or 220 Hz, and it halves to 110 Hz by 0.6 s, the length of the
        // buffer.
        const double phase = 1196.5430774423792 * (1.0 - std::pow(0.5, t / 0.6));
        buffer[i] = (std::sin(phase) + 0.3 * std::sin(3.0 * phase)) * std::exp(-3.0 * t) * std::min(1.0, 100.0 * t);
    }
    return buffer;
}

std::vector<double> victory() {
    std::vector<double> buffer(41895, 0.0);
    const int steps[4] = {3, 7, 10, 15};
    const double starts[4] = {0.0, 0.14, 0.28, 0.42};
    // The notes enter 0.14 s apart and overlap; steps are semitones above 440 Hz, so step 3 is
    // about 523 Hz. The second loop strikes all four together.
    for (int i = 0; i < 4; ++i) {
        addTone(buffer, sampleAt(starts[i]), {440.0 * std::pow(2.0, steps[i] / 12.0), 0.5, 0.7, 6.0, 0.004, 0.3});
    }
    for (int i = 0; i < 4; ++i) {
        addTone(buffer, sampleAt(0.62), {440.0 * std::pow(2.0, steps[i] / 12.0), 1.25, 0.5, 2.6, 0.01, 0.3, 0.1});
    }
    return buffer;
}

std::vector<double> chat() {
    std::vector<double> buffer(1984, 0.0);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // With t squared in the phase the pitch rises as 600 + 3400 * t, from 600 Hz to about 906
        // Hz at the end.
        buffer[i] = std::sin(2.0 * kPi * (600.0 * t + 1700.0 * t * t)) * std::exp(-30.0 * t) * std::min(1.0, 400.0 * t);
    }
    return buffer;
}

}  // namespace

std::vector<std::int16_t> toPcm16(const std::vector<double>& samples, double gain) {
    double peak = 1e-9;
    for (const double sample : samples) peak = std::max(peak, std::fabs(sample));
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double v = samples[i] / peak * gain;
        if (v < -1.0) {
            out[i] = -32767;
        } else if (v > 1.0) {
            out[i] = 32767;
        } else {
            out[i] = static_cast<std::int16_t>(std::round(32767.0 * v));
        }
    }
    return out;
}

std::vector<std::int16_t> synthesizeEffect(int n) {
    std::vector<double> buffer;
    double gain = 0.8;
    // Checked before the cast, so the switch only sees named values.
    if (n < 0 || n > static_cast<int>(SoundEffect::Error)) return {};
    switch (static_cast<SoundEffect>(n)) {
        case SoundEffect::Click:
            buffer.assign(1102, 0.0);
            addTone(buffer, 0, {1400.0, 0.05, 1.0, 90.0, 0.001, 0.3});
            gain = 0.45;
            break;
        case SoundEffect::Dice: buffer = dice(); break;
        case SoundEffect::Build: buffer = build(); break;
        case SoundEffect::DevelopmentCard: {
            buffer.assign(4410, 0.0);
            Lcg generator{24304};
            addNoise(buffer, 0, 3969, 1.0, 0.25, generator);
            break;
        }
        case SoundEffect::Trade: {
            buffer.assign(15434, 0.0);
            addTone(buffer, 0, {midiFrequency(88), 0.6, 0.8, 7.0, 0.004, 0.25, 0.1});
            addTone(buffer, sampleAt(0.11), {midiFrequency(95), 0.55, 0.8, 7.0, 0.004, 0.25, 0.1});
            break;
        }
        case SoundEffect::Robber: buffer = robber(); break;
        case SoundEffect::YourTurn:
            buffer.assign(22050, 0.0);
            // Separate tones let each partial decay at its own rate, and 2.76 is no whole
            // multiple, so h2 to h4 could not express it.
            addTone(buffer, 0, {660.0, 1.0, 1.0, 4.5, 0.002});
            addTone(buffer, 0, {1320.0, 0.8, 0.45, 6.0, 0.002});
            addTone(buffer, 0, {2.76 * 660.0, 0.5, 0.25, 9.0, 0.002});
            break;
        case SoundEffect::Victory: buffer = victory(); break;
        case SoundEffect::Chat:
            buffer = chat();
            gain = 0.45;
            break;
        case SoundEffect::Error:
            buffer.assign(6615, 0.0);
            addTone(buffer, 0, {150.0, 0.1, 1.0, 8.0, 0.004, 0.5, 0.33, 0.25});
            addTone(buffer, sampleAt(0.15), {140.0, 0.12, 1.0, 8.0, 0.004, 0.5, 0.33, 0.25});
            break;
    }
    return finish(buffer, gain);
}

std::vector<std::int16_t> synthesizeMusic() {
    constexpr double kBeat = 0.7142857142857143;
    constexpr double kBar = 2.857142857142857;
    constexpr int kChords[8][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                                   {52, 55, 59}, {57, 60, 64}, {50, 53, 57}, {55, 59, 62}};
    constexpr int kScale[6] = {72, 74, 76, 79, 81, 84};

    std::vector<double> music(kMusicSamples, 0.0);
    Lcg melody{2026};
    for (int bar = 0; bar < 16; ++bar) {
        const double barStart = bar * kBar;
        const int* chord = kChords[bar % 8];
        for (int i = 0; i < 3; ++i) {
            // A chord rings for 80640 samples while a bar has 63000, so it overlaps the next bar
            // by 17640 samples, 0.8 s; from the last bar that tail wraps into the first.
            addToneWrapped(music, sampleAt(barStart),
                           {midiFrequency(chord[i]), 3.6571428571428575, 0.16, 0.45, 0.7, 0.0, 0.12}, 80640);
        }
        for (const int beat : {0, 2}) {
            addToneWrapped(music, sampleAt(barStart + beat * kBeat),
                           {midiFrequency(chord[0] - 24), 1.2857142857142858, 0.35, 2.2, 0.02, 0.2}, 28350);
        }
        for (int slot = 0; slot < 8; ++slot) {
            const double u1 = melody.next();
            // Even slots sound for u1 up to 0.45, odd ones up to 0.2. The note's own draws happen
            // only when the slot sounds, so a changed threshold alters the melody from there on.
            if (u1 > (slot % 2 == 0 ? 0.45 : 0.2)) continue;
            const int scaleIndex = static_cast<int>(std::floor(6.0 * melody.next())) % 6;
            const double u3 = melody.next();
            int note = kScale[scaleIndex];
            // Half of the notes take one more draw and use a chord note an octave up: 60 becomes
            // 72.
            if (u3 < 0.5) note = chord[static_cast<int>(std::floor(3.0 * melody.next())) % 3] + 12;
            addToneWrapped(music, sampleAt(barStart + slot * kBeat * 0.5),
                           {midiFrequency(note), 1.2, 0.22, 3.2, 0.006, 0.35, 0.08}, 26460);
        }
    }

    // Echo about three quarters of a beat behind, fed back at 0.32; two passes let the feedback wrap.
    constexpr std::size_t kEchoOffset = 996188;
    std::vector<double> echo(kMusicSamples, 0.0);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < kMusicSamples; ++i) {
            // Reading 996188 ahead in a ring of 1008000 means reading 11812 behind, about 0.536 s.
            // In the first pass the first 11812 samples find the end of echo still zero; the
            // second pass gives them the filled tail.
            const std::size_t from = (i + kEchoOffset) % kMusicSamples;
            echo[i] = 0.32 * (music[from] + echo[from]);
        }
    }
    for (std::size_t i = 0; i < kMusicSamples; ++i) music[i] += echo[i];
    std::vector<std::int16_t> out = toPcm16(music, 0.6);
    return out;
}

}  // namespace pelmora::client

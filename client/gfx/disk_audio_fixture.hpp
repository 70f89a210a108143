// Test support for audio through SDL's disk driver: a scratch output file chosen before the device
// opens, its first channel read back in -1..1, and a wait on its content (never on a clock, so a loaded
// machine only makes a test slower).
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "gfx_testing_3d.hpp"

namespace gfxtest {

// SDL's disk driver chosen, writing to a file of a scratch folder; both removed with the object.
struct DiskOutput {
    std::string folder, path;
    DiskOutput() {
        char name[] = "/tmp/pelmora-audio-XXXXXX";
        if (mkdtemp(name)) folder = name;
        path = folder + "/out.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    }
    ~DiskOutput() {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

// The first channel of everything the device wrote to `path` so far, in -1..1.
inline std::vector<float> readDiskOutput(const std::string& path, const AudioDeviceFormat& format) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<float> samples;
    const bool isFloat = format.sdlFormat == AUDIO_F32SYS;
    const std::size_t frameBytes = static_cast<std::size_t>(format.channels) * (isFloat ? 4 : 2);
    for (std::size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        if (isFloat) {
            float value;
            std::memcpy(&value, bytes.data() + at, 4);
            samples.push_back(value);
        } else {
            std::int16_t value;
            std::memcpy(&value, bytes.data() + at, 2);
            samples.push_back(static_cast<float>(value) / 32768.0f);
        }
    }
    return samples;
}

// Polls the output until done() holds (a minute at most), calling `meanwhile` between polls as a frame
// loop would; returns what satisfied it.
inline std::vector<float> waitForDiskOutput(const std::string& path, const AudioDeviceFormat& format,
                                            const std::function<bool(const std::vector<float>&)>& done,
                                            const std::function<void()>& meanwhile = {}) {
    for (int attempt = 0; attempt < 6000; ++attempt) {
        if (meanwhile) meanwhile();
        std::vector<float> samples = readDiskOutput(path, format);
        if (done(samples)) return samples;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the output never reached the expected state";
    return readDiskOutput(path, format);
}

}  // namespace gfxtest

// The dice of the last roll: two 3D dice that tumble and bounce into place, drawn into their own render
// texture, which the game screen shows as a 2D image.
#pragma once

#include <cstdint>

#include "gfx.hpp"
#include "model_library.hpp"

namespace pelmora::client::render {

struct DiceView {
    const ModelLibrary* models = nullptr;
    RenderTexture2D target{};
    std::int32_t values[2] = {0, 0};  // 1..6; 0 hides that die
    Vector3 axes[2] = {{0, 1, 0}, {0, 1, 0}};
    float timer = 0.0f;

    void create(const ModelLibrary* library, int width, int height);
    void release();
    void roll(std::int32_t first, std::int32_t second, std::uint32_t seed);
    void draw() const;
};

// The rotation of a die showing value v after the tumble of progress e about the axis, as axis and
// angle in degrees.
void dieRotation(std::int32_t value, Vector3 axis, float eased, Vector3& outAxis, float& outDegrees);

}  // namespace pelmora::client::render

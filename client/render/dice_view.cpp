// The two 3D dice of the last roll, tumbling into place in their own render texture.
#include "dice_view.hpp"

#include <cmath>

namespace pelmora::client::render {

namespace {

// Sine and cosine of 45 degrees, the half angle a quaternion needs for a quarter turn.
constexpr float kHalfRoot = 0.70710678f;

// Turns the model's +x side up for 2, +z for 3, -z for 4, -x for 5 and -y for 6. Other values
// leave it unturned.
Quaternion faceQuaternion(std::int32_t value) {
    switch (value) {
        case 2: return {0, 0, kHalfRoot, kHalfRoot};
        case 3: return {-kHalfRoot, 0, 0, kHalfRoot};
        case 4: return {kHalfRoot, 0, 0, kHalfRoot};
        case 5: return {0, 0, -kHalfRoot, kHalfRoot};
        case 6: return {1, 0, 0, 0};
        default: return {0, 0, 0, 1};
    }
}

}  // namespace

// The face turn applies first, then the tumble, which shrinks from two full turns to none, so
// eased = 1 leaves exactly the face.
void dieRotation(std::int32_t value, Vector3 axis, float eased, Vector3& outAxis, float& outDegrees) {
    Quaternion tumble = QuaternionFromAxisAngle(axis, (1.0f - eased) * 4.0f * PI);
    Quaternion q = QuaternionMultiply(tumble, faceQuaternion(value));
    float angle = 0.0f;
    QuaternionToAxisAngle(q, &outAxis, &angle);
    outDegrees = angle * RAD2DEG;
}

void DiceView::create(const ModelLibrary* library, int width, int height) {
    // Borrowed, not owned: the library must outlive its use in draw().
    models = library;
    target = LoadRenderTexture(width, height);
}

void DiceView::release() {
    if (target.id != 0) UnloadRenderTexture(target);
    target = RenderTexture2D{};
}

void DiceView::roll(std::int32_t first, std::int32_t second, std::uint32_t seed) {
    values[0] = first;
    values[1] = second;
    timer = 0.0f;
    // Maps the seed to 0..6.27, about one circle, so equal seeds tumble alike.
    const float c = static_cast<float>(seed % 628u) / 100.0f;
    axes[0] = Vector3Normalize({std::cos(c), 0.6f, std::sin(c)});
    axes[1] = Vector3Normalize({std::sin(1.7f * c), 0.4f, std::cos(1.3f * c)});
}

void DiceView::draw() const {
    // Run this outside any other texture mode, since EndTextureMode returns to the window.
    if (!models || target.id == 0) return;
    BeginTextureMode(target);
    ClearBackground({0, 0, 0, 0});
    BeginMode3D(Camera3D{{0.0f, 5.0f, 3.2f}, {0, 0, 0}, {0, 1, 0}, 34.0f, CAMERA_PERSPECTIVE});
    const float a = std::fmin(timer / 0.9f, 1.0f);
    // Cubic ease-out: a = 0.5 already gives 0.875.
    const float e = a >= 1.0f ? 1.0f : 1.0f - (1.0f - a) * (1.0f - a) * (1.0f - a);
    for (int i = 0; i < 2; ++i) {
        if (values[i] == 0) continue;
        Vector3 axis{1, 0, 0};
        float degrees = 0.0f;
        dieRotation(values[i], axes[i], e, axis, degrees);
        // Two hops of shrinking height, touching down at a = 0.5 and 1.
        Vector3 position{i == 0 ? -0.75f : 0.75f, 0.5f + 0.8f * (1.0f - a) * std::fabs(std::sin(2.0f * PI * a)), 0.0f};
        DrawModelEx(models->die, position, axis, degrees, {1, 1, 1}, {0xfa, 0xf6, 0xec, 255});
        DrawModelEx(models->die_pips, position, axis, degrees, {1, 1, 1}, {0x28, 0x22, 0x1e, 255});
    }
    EndMode3D();
    EndTextureMode();
}

}  // namespace pelmora::client::render

// A 200 x 280 picture that uses every 2D call at known places, with the colours expected at chosen pixels;
// the probe program shows it and the tests check it on the window and in a render texture.
#pragma once

#include <vector>

#include "gfx.hpp"

namespace probe {

inline constexpr int kSceneWidth = 200;
inline constexpr int kSceneHeight = 280;
inline constexpr Color kBackground{20, 24, 32, 255};

struct Expected {
    const char* what;
    int x;
    int y;
    Color color;
    int slack;  // the colour may be found this many pixels away (edges of thin or curved shapes)
};

// Things the scene needs drawn beforehand (a small texture), made once per window.
struct SceneResources {
    RenderTexture2D stripes{};  // top half red, bottom half blue
};

SceneResources prepareScene();
void releaseScene(SceneResources& resources);
// Clears to kBackground and draws the scene with its top-left corner at the target's origin.
void drawScene(const SceneResources& resources);
// Pixels of the scene and their colours (relative to the scene's top-left corner).
std::vector<Expected> expectations();

}  // namespace probe

// Test hooks of the graphics layer: a fixed frame clock, input injected on the path of the window's own
// events, read-back of what was drawn, and per-frame draw counters.
#pragma once

#include <vector>

#include "gfx.hpp"

namespace gfxtest {

// Pixels in drawing orientation: row 0 is the top (y = 0) of what was drawn.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    Color at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return Color{0, 0, 0, 0};
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return Color{p[0], p[1], p[2], p[3]};
    }
};

struct FrameStats {
    int drawCalls = 0;
    int vertices = 0;
    int flushes = 0;
};

// > 0: GetTime steps this many seconds per frame, GetFrameTime gives it, EndDrawing never waits.
// 0: the real clock. Set before or after InitWindow, it holds until changed, over later windows too;
// the environment variable PELMORA_GFX_FIXED_FRAME_TIME, when set, replaces it at InitWindow.
void SetFixedFrameTime(double seconds);

// Whether large runs of shapes in the 2D batch take the untextured program (on by default); off, every
// run samples the white texel as before. The two must give the same pixels.
void SetShapeRuns(bool enabled);

// Whether a texture change lets the 2D batch move the draws since the last change ahead, to an earlier
// run of their texture, when they come near nothing drawn in between (on by default); off, every
// change of texture ends a draw call. The two must give the same pixels.
void SetBatchReordering(bool enabled);

// Counters of the frame the last EndDrawing showed, and of the frame being drawn.
FrameStats GetLastFrameStats();
FrameStats GetCurrentFrameStats();

// The window's frame: the one last shown after EndDrawing, what is drawn so far before it.
Pixels ReadScreenPixels();
Pixels ReadRenderTexturePixels(RenderTexture2D target);

// Input queued as window events; the next EndDrawing takes them like the window's own.
void InjectKey(int key, bool down, bool repeat = false);
void InjectText(const char* utf8);
void InjectMouseMove(float x, float y);
void InjectMouseButton(int button, bool down);
void InjectMouseWheel(float amount);
void InjectTouch(int finger, float x, float y, bool down);
void InjectFocus(bool focused);
void InjectClose();

}  // namespace gfxtest

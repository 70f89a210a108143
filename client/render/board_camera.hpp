// The board camera: orbits a focus point at a yaw, pitch and distance, turns keys, mouse and two-finger
// touch into pan, zoom and turn, reports a click that was not a drag, and casts the picking ray.
#pragma once

#include <cstdint>
#include <optional>

#include "gfx.hpp"

namespace pelmora::client::render {

struct BoardCamera {
    std::int32_t mode = 1;  // 1 fixed, 0 orbit
    Camera3D camera{{0.0f, 10.574402f, 7.96188f}, {0.0f, 0.0f, 0.4f}, {0.0f, 1.0f, 0.0f}, 40.0f, CAMERA_PERSPECTIVE};
    Vector3 focus{0.0f, 0.0f, 0.4f};
    float yaw = 0.0f;
    float pitch = 0.95f;
    float distance = 13.0f;
    Vector2 panCenter{0.0f, 0.0f};
    float panRadius = 6.0f;
    bool dragging = false;
    bool dragMoved = false;
    Vector2 dragStart{0.0f, 0.0f};
    float pinchDistance = 0.0f;
    float pinchAngle = 0.0f;
    Vector2 pinchCenter{0.0f, 0.0f};
    std::int32_t lastTouchCount = 0;

    void reset();
    void setMode(std::int32_t newMode);
    void update();
    // True when a left click without drag ended in this frame.
    bool handleInput(float dt, bool mouseOnBoard);
    std::optional<Vector2> pickGround(Vector2 screen, float height) const;
    void fitToBoard(Vector2 centre, float radius);
};

}  // namespace pelmora::client::render

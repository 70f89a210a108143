// The board camera's orbit, its key, mouse and touch controls, the click test and the picking ray.
#include "board_camera.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::client::render {

// Turns keys, mouse and touches into changes of yaw, pitch, distance and focus, and derives the
// raylib camera from them. handleInput() changes these values freely and ends in update(), which
// clamps them and places the camera, so code that sets them elsewhere must call update() too.
// Panning picks ground points with the camera as the last update() left it. The drag and pinch
// fields carry state from one call to the next.
void BoardCamera::reset() { *this = BoardCamera{}; }

void BoardCamera::setMode(std::int32_t newMode) {
    if (newMode == 1) {
        yaw = 0.0f;
        pitch = 0.95f;
    }
    mode = newMode;
    update();
}

void BoardCamera::update() {
    // panCenter and pickGround() results are Vector2 values whose y holds the world z.
    focus.x = std::clamp(focus.x, panCenter.x - panRadius, panCenter.x + panRadius);
    focus.z = std::clamp(focus.z, panCenter.y - panRadius, panCenter.y + panRadius);
    distance = std::clamp(distance, 5.0f, 24.0f);
    // The upper limit stays below a right angle (about 1.57), where the view would run parallel to
    // the camera's up vector.
    pitch = std::clamp(pitch, 0.35f, 1.45f);
    const float c = std::cos(pitch) * distance;
    camera.target = focus;
    camera.position = {focus.x + std::sin(yaw) * c, focus.y + std::sin(pitch) * distance, focus.z + std::cos(yaw) * c};
}

std::optional<Vector2> BoardCamera::pickGround(Vector2 screen, float height) const {
    Ray ray = GetScreenToWorldRay(screen, camera);
    // A ray almost level with the ground would divide by nearly zero; a plane behind the ray's
    // start gives t <= 0 and also no point.
    if (std::fabs(ray.direction.y) < 0.0001f) return std::nullopt;
    float t = (height - ray.position.y) / ray.direction.y;
    if (t <= 0.0f) return std::nullopt;
    return Vector2{ray.position.x + ray.direction.x * t, ray.position.z + ray.direction.z * t};
}

void BoardCamera::fitToBoard(Vector2 centre, float radius) {
    // Radius 8.4 doubles panRadius to 12, and the distance of 26 is cut to 24; up to 4.6 the
    // defaults hold.
    if (radius > 4.6f) {
        panRadius = radius / 4.2f * 6.0f;
        distance = std::fmin(radius / 4.2f * 13.0f, 24.0f);
    } else {
        panRadius = 6.0f;
        distance = 13.0f;
    }
    panCenter = centre;
    focus = {centre.x, 0.0f, centre.y + 0.4f};
    update();
}

bool BoardCamera::handleInput(float dt, bool mouseOnBoard) {
    const bool orbit = mode != 1;
    if (orbit) {
        if (IsKeyDown(KEY_LEFT)) yaw -= 1.6f * dt;
        if (IsKeyDown(KEY_RIGHT)) yaw += 1.6f * dt;
        if (IsKeyDown(KEY_UP)) pitch += dt;
        if (IsKeyDown(KEY_DOWN)) pitch -= dt;
    }
    if (IsKeyDown(KEY_EQUAL) || IsKeyDown(KEY_KP_ADD)) distance -= 10.0f * dt;
    if (IsKeyDown(KEY_MINUS) || IsKeyDown(KEY_KP_SUBTRACT)) distance += 10.0f * dt;

    bool click = false;
    const int touches = GetTouchPointCount();
    if (touches < 2) {
        const Vector2 m = GetMousePosition();
        if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT) && mouseOnBoard) {
            dragging = true;
            dragMoved = false;
            dragStart = m;
        }
        if (dragging) {
            if (IsMouseButtonDown(MOUSE_BUTTON_LEFT)) {
                // Up to 8 pixels of travel still count as a click; once passed, the drag stays a
                // drag even if the pointer returns.
                if (!dragMoved && Vector2Distance(m, dragStart) > 8.0f) dragMoved = true;
                if (dragMoved) {
                    auto before = pickGround(Vector2Subtract(m, GetMouseDelta()), 0.0f);
                    auto now = pickGround(m, 0.0f);
                    if (before && now) {
                        // The focus moves against the pointer's ground travel, so the grabbed
                        // point stays under the pointer.
                        focus.x -= now->x - before->x;
                        focus.z -= now->y - before->y;
                    }
                }
            }
            if (IsMouseButtonReleased(MOUSE_BUTTON_LEFT)) {
                click = !dragMoved && lastTouchCount < 2;
                dragging = false;
                dragMoved = false;
            }
        }
        const float wheel = GetMouseWheelMove();
        if (orbit && IsMouseButtonDown(MOUSE_BUTTON_RIGHT)) {
            if (mouseOnBoard) {
                Vector2 delta = GetMouseDelta();
                yaw -= delta.x * 0.006f;
                pitch += delta.y * 0.004f;
                distance *= 1.0f - wheel * 0.1f;
            }
        } else if (mouseOnBoard) {
            distance *= 1.0f - wheel * 0.1f;
        }
    } else {
        const Vector2 p0 = GetTouchPosition(0), p1 = GetTouchPosition(1);
        const float a = std::atan2(p1.y - p0.y, p1.x - p0.x);
        const float d = Vector2Distance(p0, p1);
        const Vector2 k{(p0.x + p1.x) / 2.0f, (p0.y + p1.y) / 2.0f};
        if (lastTouchCount >= 2) {
            // Fingers spreading from 100 to 200 pixels halve the distance. The first two-finger
            // frame only records the values to compare with.
            if (pinchDistance > 1.0f) distance *= pinchDistance / std::fmax(d, 1.0f);
            // A jump of a full turn in atan2 does no harm, since yaw is used only through sine and
            // cosine.
            if (orbit) yaw -= a - pinchAngle;
            auto before = pickGround(pinchCenter, 0.0f);
            auto now = pickGround(k, 0.0f);
            if (before && now) {
                focus.x -= now->x - before->x;
                focus.z -= now->y - before->y;
            }
        }
        pinchDistance = d;
        pinchAngle = a;
        pinchCenter = k;
        dragging = false;
        dragMoved = true;
    }
    lastTouchCount = touches;
    update();
    return click;
}

}  // namespace pelmora::client::render

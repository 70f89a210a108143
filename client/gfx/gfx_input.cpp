// Keyboard, typed text, mouse, touch and focus: the window's events of one frame turned into states and
// per-frame edges, and the test hooks that queue such events.
#include <SDL.h>

#include <cstring>

#include "gfx_internal.hpp"
#include "gfx_testing.hpp"

namespace pelmora::gfx {

namespace {

constexpr int kKeyCount = 256;  // above every key code
constexpr int kButtonCount = 3;
constexpr int kMaxTouches = 10;
// Events taken per frame; the rest wait for the next frame, so a flood never stalls one.
constexpr int kMaxEventsPerFrame = 2048;
// Typed code points waiting, and how many one frame hands out; a huge paste is spread over frames and
// what does not fit the queue is dropped.
constexpr int kCodepointQueue = 4096;
constexpr int kCodepointsPerFrame = 64;

// One finger on the screen, its position already scaled to screen units. The id ties later motion
// and lift events to the same entry.
struct Touch {
    SDL_FingerID finger;
    Vector2 position;
};

// Two kinds of state live here: what lasts until an event changes it (keyDown, buttonDown, mouse,
// touches, focused) and what pollInputEvents clears at the start of each poll (pressed, repeated
// and released flags, wheel). closeRequested is cleared only by initInput, so a close request
// persists.
struct Input {
    bool keyDown[kKeyCount] = {};
    bool keyPressed[kKeyCount] = {};
    bool keyRepeated[kKeyCount] = {};
    bool closeRequested = false;
    bool focused = true;

    // Ring buffer: queueHead is the oldest entry, and the next free slot is (queueHead +
    // queueCount) % kCodepointQueue.
    int queue[kCodepointQueue] = {};
    int queueHead = 0;
    int queueCount = 0;
    // The code points handed to the current frame; frameCharNext is GetCharPressed's read position
    // in them.
    int frameChars[kCodepointsPerFrame] = {};
    int frameCharCount = 0;
    int frameCharNext = 0;

    Vector2 mouse{0, 0};
    Vector2 previousMouse{0, 0};
    float wheel = 0.0f;
    bool buttonDown[kButtonCount] = {};
    bool buttonPressed[kButtonCount] = {};
    bool buttonReleased[kButtonCount] = {};

    // Entries 0 to touchCount - 1 are in use, without gaps, oldest touch first.
    Touch touches[kMaxTouches] = {};
    int touchCount = 0;
};

Input gInput;
int gExitKey = KEY_ESCAPE;     // kept across windows, and settable before the first
// Kept apart from gInput.mouse because an injected move is still waiting in SDL's queue when the
// next button event is built.
Vector2 gInjectedMouse{0, 0};  // where injected button events happen

struct ScancodeKey {
    SDL_Scancode scancode;
    int key;
};

// Keys outside the letter and F1 to F12 runs; both lookup directions search this table, so one
// entry serves them both.
const ScancodeKey kKeys[] = {
    {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},
    {SDL_SCANCODE_RETURN, KEY_ENTER},
    {SDL_SCANCODE_TAB, KEY_TAB},
    {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    {SDL_SCANCODE_RIGHT, KEY_RIGHT},
    {SDL_SCANCODE_LEFT, KEY_LEFT},
    {SDL_SCANCODE_DOWN, KEY_DOWN},
    {SDL_SCANCODE_UP, KEY_UP},
    {SDL_SCANCODE_MINUS, KEY_MINUS},
    {SDL_SCANCODE_EQUALS, KEY_EQUAL},
    {SDL_SCANCODE_KP_MINUS, KEY_KP_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, KEY_KP_ADD},
    {SDL_SCANCODE_KP_ENTER, KEY_KP_ENTER},
};

// Scancodes name physical positions, not printed letters: on a French layout the key labelled A
// reports SDL_SCANCODE_Q and so gives the code for Q. Typed characters come through queueText
// instead. The offset arithmetic needs the KEY_ letter and function codes to be consecutive, as
// SDL's scancodes are.
int keyFromScancode(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return KEY_A + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return KEY_F1 + (scancode - SDL_SCANCODE_F1);
    for (const ScancodeKey& entry : kKeys)
        if (entry.scancode == scancode) return entry.key;
    return KEY_NULL;
}

// Inverse of keyFromScancode. A key without a match becomes SDL_SCANCODE_UNKNOWN, which
// handleEvent maps to KEY_NULL and ignores.
SDL_Scancode scancodeFromKey(int key) {
    if (key >= KEY_A && key <= KEY_Z) return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - KEY_A));
    if (key >= KEY_F1 && key <= KEY_F12) return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (key - KEY_F1));
    for (const ScancodeKey& entry : kKeys)
        if (entry.key == key) return entry.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

// SDL numbers its buttons differently from the MOUSE_BUTTON_ indices of the state arrays; -1 tells
// handleEvent to ignore extra buttons.
int buttonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return MOUSE_BUTTON_LEFT;
        case SDL_BUTTON_RIGHT: return MOUSE_BUTTON_RIGHT;
        case SDL_BUTTON_MIDDLE: return MOUSE_BUTTON_MIDDLE;
        default: return -1;
    }
}

Uint8 sdlButton(int button) {
    switch (button) {
        case MOUSE_BUTTON_RIGHT: return SDL_BUTTON_RIGHT;
        case MOUSE_BUTTON_MIDDLE: return SDL_BUTTON_MIDDLE;
        default: return SDL_BUTTON_LEFT;
    }
}

// A full queue drops the new code point and keeps the older ones, so text already accepted stays
// in order. The index wraps: with head 4090 and 10 waiting, the next goes to slot 4100 % 4096 = 4.
void queueCodepoint(int codepoint) {
    Input& in = gInput;
    if (in.queueCount >= kCodepointQueue) return;
    in.queue[(in.queueHead + in.queueCount) % kCodepointQueue] = codepoint;
    ++in.queueCount;
}

// Decodes UTF-8 typed text; malformed bytes are skipped.
void queueText(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char b = *p;
        // The leading bits of the first byte give the sequence length; 0 marks a stray
        // continuation byte or a value from 0xF8 up, neither of which can start a character.
        int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0) {
            ++p;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. For E2 82 AC that leaves 2, then 0x82, then 0x20AC, the euro sign.
        int codepoint = length == 1 ? b : b & (0x7F >> length);
        bool ok = true;
        for (int i = 1; i < length; ++i) {
            // The terminating zero fails this test too, so a sequence cut off at the end of the
            // string is never read past it.
            if ((p[i] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            codepoint = (codepoint << 6) | (p[i] & 0x3F);
        }
        // Skip only the lead byte, so a good character after it survives: C3 41 drops C3 and still
        // yields 'A'.
        if (!ok) {
            ++p;
            continue;
        }
        p += length;
        // Control characters and DEL are not text; Enter, Tab and Backspace reach callers through
        // the key states.
        if (codepoint >= 32 && codepoint != 127 && codepoint <= 0x10FFFF) queueCodepoint(codepoint);
    }
}

// Adds, moves or removes a finger. A down for a known finger only updates its position, so press
// and motion events can share this path; a new finger beyond kMaxTouches is ignored.
void setTouch(SDL_FingerID finger, Vector2 position, bool down) {
    Input& in = gInput;
    for (int i = 0; i < in.touchCount; ++i) {
        if (in.touches[i].finger != finger) continue;
        if (down) {
            in.touches[i].position = position;
        } else {
            // Closing the gap keeps the order but shifts indices: when B lifts from A, B, C,
            // finger C moves from index 2 to 1. Callers cannot use an index as a finger's identity
            // across frames.
            for (int j = i + 1; j < in.touchCount; ++j) in.touches[j - 1] = in.touches[j];
            --in.touchCount;
        }
        return;
    }
    if (down && in.touchCount < kMaxTouches) in.touches[in.touchCount++] = {finger, position};
}

void handleEvent(const SDL_Event& event) {
    Input& in = gInput;
    State& s = state();
    switch (event.type) {
        case SDL_QUIT: in.closeRequested = true; break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: in.closeRequested = true; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    // Window size in screen units, not framebuffer pixels. Touch positions are
                    // scaled by these values, so they must follow every resize.
                    if (s.window) SDL_GetWindowSize(s.window, &s.screenWidth, &s.screenHeight);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: in.focused = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: in.focused = false; break;
                default: break;
            }
            break;
        case SDL_KEYDOWN: {
            int key = keyFromScancode(event.key.keysym.scancode);
            if (key == KEY_NULL || key >= kKeyCount) break;
            // Auto-repeat sets only the repeat flag, so IsKeyPressed reports the first press alone
            // and a held exit key does not ask to close again.
            if (event.key.repeat) {
                in.keyRepeated[key] = true;
            } else {
                in.keyPressed[key] = true;
                // SetExitKey(KEY_NULL) turns closing by key off.
                if (gExitKey != KEY_NULL && key == gExitKey) in.closeRequested = true;
            }
            in.keyDown[key] = true;
            break;
        }
        case SDL_KEYUP: {
            int key = keyFromScancode(event.key.keysym.scancode);
            if (key == KEY_NULL || key >= kKeyCount) break;
            // The pressed flag stays set, so a key tapped and let go within one frame is still
            // reported as pressed although it is no longer down.
            in.keyDown[key] = false;
            break;
        }
        case SDL_TEXTINPUT: queueText(event.text.text); break;
        case SDL_MOUSEMOTION:
            in.mouse = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Taking the position from the button event puts the pointer where the click happened,
            // even without a motion event before it.
            in.mouse = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
            int button = buttonIndex(event.button.button);
            if (button < 0) break;
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // Both edges can be set in one frame: a fast click reports pressed and released while
            // buttonDown ends up false.
            if (down) in.buttonPressed[button] = true;
            else in.buttonReleased[button] = true;
            in.buttonDown[button] = down;
            break;
        }
        case SDL_MOUSEWHEEL: {
            // preciseY carries fractions of a notch; the whole-number y stands in when it is zero.
            // Several wheel events in a frame add up.
            float amount = event.wheel.preciseY != 0.0f ? event.wheel.preciseY : static_cast<float>(event.wheel.y);
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
            in.wheel += amount;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger coordinates as fractions of the window: 0.5 on an 800 wide window
            // becomes 400.
            Vector2 position{event.tfinger.x * static_cast<float>(s.screenWidth),
                             event.tfinger.y * static_cast<float>(s.screenHeight)};
            setTouch(event.tfinger.fingerId, position, event.type != SDL_FINGERUP);
            break;
        }
        default: break;
    }
}

Uint32 windowId() { return state().window ? SDL_GetWindowID(state().window) : 0; }

}  // namespace

void initInput() {
    // Drops everything left from an earlier window; gExitKey lies outside the struct and therefore
    // survives.
    gInput = Input{};
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    // Equal current and previous positions make the first mouse delta zero instead of a jump from
    // the origin.
    gInput.mouse = gInput.previousMouse = gInjectedMouse = {static_cast<float>(x), static_cast<float>(y)};
    // SDL sends SDL_TEXTINPUT events only while text input is active.
    SDL_StartTextInput();
}

// The edges must be cleared before events are taken, since handleEvent only ever sets them; what
// it sets then holds until the next call.
void pollInputEvents() {
    Input& in = gInput;
    std::memset(in.keyPressed, 0, sizeof in.keyPressed);
    std::memset(in.keyRepeated, 0, sizeof in.keyRepeated);
    std::memset(in.buttonPressed, 0, sizeof in.buttonPressed);
    std::memset(in.buttonReleased, 0, sizeof in.buttonReleased);
    in.wheel = 0.0f;
    in.previousMouse = in.mouse;

    SDL_Event event;
    // The count is tested before polling, so at the limit no event is taken from SDL's queue and
    // lost.
    for (int n = 0; n < kMaxEventsPerFrame && SDL_PollEvent(&event); ++n) handleEvent(event);

    // Characters the last frame did not read are discarded here. With 200 code points queued,
    // successive frames receive 64, 64, 64 and 8.
    in.frameCharCount = 0;
    in.frameCharNext = 0;
    while (in.queueCount > 0 && in.frameCharCount < kCodepointsPerFrame) {
        in.frameChars[in.frameCharCount++] = in.queue[in.queueHead];
        in.queueHead = (in.queueHead + 1) % kCodepointQueue;
        --in.queueCount;
    }
}

}  // namespace pelmora::gfx

using namespace pelmora::gfx;

namespace {
// Guards the array index; 0 is refused as well, so it never counts as a key.
bool validKey(int key) { return key > 0 && key < kKeyCount; }
bool validButton(int button) { return button >= 0 && button < kButtonCount; }
}  // namespace

bool WindowShouldClose() { return state().ready && gInput.closeRequested; }
bool IsWindowFocused() { return state().ready && gInput.focused; }
void SetExitKey(int key) { gExitKey = key; }

bool IsKeyPressed(int key) { return validKey(key) && gInput.keyPressed[key]; }
bool IsKeyPressedRepeat(int key) { return validKey(key) && gInput.keyRepeated[key]; }
bool IsKeyDown(int key) { return validKey(key) && gInput.keyDown[key]; }

// Each call consumes one character, so callers loop until 0. That value cannot be a real
// character, as queueText admits nothing below 32.
int GetCharPressed() {
    Input& in = gInput;
    if (in.frameCharNext >= in.frameCharCount) return 0;
    return in.frameChars[in.frameCharNext++];
}

Vector2 GetMousePosition() { return gInput.mouse; }
// Movement over the last poll only; it does not change however often it is read in a frame.
Vector2 GetMouseDelta() { return {gInput.mouse.x - gInput.previousMouse.x, gInput.mouse.y - gInput.previousMouse.y}; }
float GetMouseWheelMove() { return gInput.wheel; }
bool IsMouseButtonPressed(int button) { return validButton(button) && gInput.buttonPressed[button]; }
bool IsMouseButtonDown(int button) { return validButton(button) && gInput.buttonDown[button]; }
bool IsMouseButtonReleased(int button) { return validButton(button) && gInput.buttonReleased[button]; }

int GetTouchPointCount() { return gInput.touchCount; }
Vector2 GetTouchPosition(int index) {
    if (index < 0 || index >= gInput.touchCount) return {0, 0};
    return gInput.touches[index].position;
}

// Left and top edges are inside, right and bottom ones outside, so a point on the shared edge of
// two neighbours hits just one. A rectangle from x 10 with width 20 takes 10 but not 30.
bool CheckCollisionPointRec(Vector2 point, Rectangle rec) {
    return point.x >= rec.x && point.x < rec.x + rec.width && point.y >= rec.y && point.y < rec.y + rec.height;
}

// ---- Injected input ------------------------------------------------------------------------------------

namespace gfxtest {

// Like the other hooks, this queues a real SDL event, so the result shows only after the next
// pollInputEvents and passes through handleEvent.
void InjectKey(int key, bool down, bool repeat) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancodeFromKey(key);
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    SDL_PushEvent(&event);
}

void InjectText(const char* utf8) {
    // One event holds up to 31 bytes; cut between code points.
    const char* p = utf8;
    while (*p) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId();
        size_t length = std::strlen(p);
        // With 30 ASCII bytes followed by a two-byte character, 31 would split it; the step back
        // gives 30 and the next event starts with the whole character.
        size_t take = length < sizeof event.text.text - 1 ? length : sizeof event.text.text - 1;
        while (take < length && (static_cast<unsigned char>(p[take]) & 0xC0) == 0x80) --take;
        std::memcpy(event.text.text, p, take);
        event.text.text[take] = '\0';
        SDL_PushEvent(&event);
        p += take;
    }
}

void InjectMouseMove(float x, float y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId();
    event.motion.x = static_cast<Sint32>(x);
    event.motion.y = static_cast<Sint32>(y);
    // Remembered at once, because handleEvent overwrites the mouse position with that of a button
    // event: a click injected right after this move must carry the new place.
    gInjectedMouse = {x, y};
    SDL_PushEvent(&event);
}

void InjectMouseButton(int button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId();
    event.button.button = sdlButton(button);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = static_cast<Sint32>(gInjectedMouse.x);
    event.button.y = static_cast<Sint32>(gInjectedMouse.y);
    SDL_PushEvent(&event);
}

void InjectMouseWheel(float amount) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = windowId();
    // The cast drops fractions, so 0.5 gives 0 here; handleEvent then uses preciseY and still sees
    // 0.5.
    event.wheel.y = static_cast<Sint32>(amount);
    event.wheel.preciseY = amount;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

void InjectTouch(int finger, float x, float y, bool down) {
    State& s = state();
    SDL_Event event{};
    bool known = false;
    // Looks at touches already polled. Two downs queued before a poll both go out as
    // SDL_FINGERDOWN, which setTouch handles as a press and then a move.
    for (int i = 0; i < gInput.touchCount; ++i) known = known || gInput.touches[i].finger == finger;
    event.type = !down ? SDL_FINGERUP : known ? SDL_FINGERMOTION : SDL_FINGERDOWN;
    event.tfinger.fingerId = finger;
    // Undoes the scaling in handleEvent: 400 on an 800 wide window is sent as 0.5. A size of zero,
    // as before a window exists, gives 0 instead of a division by zero.
    event.tfinger.x = s.screenWidth > 0 ? x / static_cast<float>(s.screenWidth) : 0.0f;
    event.tfinger.y = s.screenHeight > 0 ? y / static_cast<float>(s.screenHeight) : 0.0f;
    event.tfinger.pressure = down ? 1.0f : 0.0f;
    SDL_PushEvent(&event);
}

void InjectFocus(bool focused) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId();
    event.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
}

void InjectClose() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId();
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
}

}  // namespace gfxtest

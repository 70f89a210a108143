// The client's graphics layer: one window with an OpenGL 3.3 context, input, frame timing, files and
// clipboard, 2D shapes, text, render textures and screenshots, under the flat global names the client
// draws with. 3D, shaders, models and audio live in their own headers of this library.
#pragma once

#include "gfx_math.hpp"  // Vector2 and the rest of the vector and matrix records

// ---- Plain records -------------------------------------------------------------------------------------

struct Color {
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};

struct Rectangle {
    float x;
    float y;
    float width;
    float height;
};

struct Texture2D {
    unsigned int id;  // 0: no texture
    int width;
    int height;
    int mipmaps;
    int format;
};
using Texture = Texture2D;

struct RenderTexture2D {
    unsigned int id;  // framebuffer object; 0: none
    Texture2D texture;
    Texture2D depth;
};
using RenderTexture = RenderTexture2D;

struct GlyphInfo {
    int value;     // code point
    int offsetX;   // ink offset from the pen position, at the font's base size
    int offsetY;   // ink offset from the top of the line
    int advanceX;  // pen advance at the base size
};

struct Font {
    int baseSize;  // pixel size the glyphs were rasterised at
    int glyphCount;
    int glyphPadding;
    Texture2D texture;  // atlas; id 0 when the font did not load
    Rectangle* recs;    // atlas rectangle of each glyph
    GlyphInfo* glyphs;
};

enum ConfigFlags : unsigned int {
    FLAG_WINDOW_RESIZABLE = 1u << 0,
    FLAG_MSAA_4X_HINT = 1u << 1,
    FLAG_VSYNC_HINT = 1u << 2,
};

enum TextureFilter {
    TEXTURE_FILTER_POINT = 0,
    TEXTURE_FILTER_BILINEAR = 1,
    TEXTURE_FILTER_TRILINEAR = 2,
};

enum PixelFormat {
    PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 = 1,
};

enum MouseButton {
    MOUSE_BUTTON_LEFT = 0,
    MOUSE_BUTTON_RIGHT = 1,
    MOUSE_BUTTON_MIDDLE = 2,
};

// Key codes (letters and the two signs are their characters); keys are read from physical scancodes, so
// a keyboard layout never moves them.
enum KeyboardKey {
    KEY_NULL = 0,
    KEY_BACK = 1,  // a phone's back button: exists for callers, never reported on the desktop
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_ESCAPE = 27,
    KEY_MINUS = '-',
    KEY_EQUAL = '=',
    KEY_A = 'A',
    KEY_B,
    KEY_C,
    KEY_D,
    KEY_E,
    KEY_F,
    KEY_G,
    KEY_H,
    KEY_I,
    KEY_J,
    KEY_K,
    KEY_L,
    KEY_M,
    KEY_N,
    KEY_O,
    KEY_P,
    KEY_Q,
    KEY_R,
    KEY_S,
    KEY_T,
    KEY_U,
    KEY_V,
    KEY_W,
    KEY_X,
    KEY_Y,
    KEY_Z,
    KEY_RIGHT = 128,
    KEY_LEFT,
    KEY_DOWN,
    KEY_UP,
    KEY_F1 = 140,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_F9,
    KEY_F10,
    KEY_F11,
    KEY_F12,
    KEY_KP_SUBTRACT = 160,
    KEY_KP_ADD,
    KEY_KP_ENTER,
};

// ---- Window and frame ----------------------------------------------------------------------------------

void SetConfigFlags(unsigned int flags);  // before InitWindow
void InitWindow(int width, int height, const char* title);
void CloseWindow();
bool IsWindowReady();
bool IsWindowFocused();
bool WindowShouldClose();
void SetWindowMinSize(int width, int height);
void SetExitKey(int key);  // 0: no key closes the window
int GetScreenWidth();
int GetScreenHeight();
// The GL renderer's name as the driver gives it (empty without a window).
const char* GetGlRenderer();
// Whether the renderer is a software rasteriser (one of the names in kSoftwareRenderers).
bool IsSoftwareRenderer(const char* renderer);
// 4x multisampling of the window's scene framebuffer: FLAG_MSAA_4X_HINT gives the first value, this
// changes it between frames (the next BeginDrawing draws into the new framebuffer). On false from
// IsWindowMultisampled after asking for it, the GL has none.
void SetWindowMultisampling(bool on);
bool IsWindowMultisampled();

void SetTargetFPS(int fps);  // 0: no cap
float GetFrameTime();
double GetTime();
int GetFPS();
void DrawFPS(int x, int y);

void BeginDrawing();
void EndDrawing();
// Writes the frame last shown as a PNG file (path as given, relative to the working directory or absolute);
// false, with a log line naming the path, when it cannot be written.
bool TakeScreenshot(const char* fileName);

// ---- Input ---------------------------------------------------------------------------------------------

bool IsKeyPressed(int key);
bool IsKeyPressedRepeat(int key);
bool IsKeyDown(int key);
int GetCharPressed();  // next typed code point of this frame, 0 when none is left

Vector2 GetMousePosition();
Vector2 GetMouseDelta();
float GetMouseWheelMove();
bool IsMouseButtonPressed(int button);
bool IsMouseButtonDown(int button);
bool IsMouseButtonReleased(int button);

int GetTouchPointCount();
Vector2 GetTouchPosition(int index);

bool CheckCollisionPointRec(Vector2 point, Rectangle rec);

// ---- Files and clipboard -------------------------------------------------------------------------------

const char* GetApplicationDirectory();     // with a trailing separator
char* LoadFileText(const char* fileName);  // NUL-terminated; null when it cannot be read
void UnloadFileText(char* text);
bool FileExists(const char* fileName);
void* MemAlloc(unsigned int size);  // zeroed
void MemFree(void* ptr);
const char* CodepointToUTF8(int codepoint, int* utf8Size);
void SetClipboardText(const char* text);
const char* GetClipboardText();  // valid until the next call; empty when the clipboard holds no text

// ---- 2D ------------------------------------------------------------------------------------------------

void ClearBackground(Color color);
void DrawLineEx(Vector2 start, Vector2 end, float thick, Color color);
void DrawRectangle(int x, int y, int width, int height, Color color);
void DrawRectangleRec(Rectangle rec, Color color);
void DrawRectangleLinesEx(Rectangle rec, float lineThick, Color color);  // inside the rectangle
void DrawRectangleRounded(Rectangle rec, float roundness, int segments, Color color);
// The outline lies outside the rectangle: its inner edge follows the filled shape.
void DrawRectangleRoundedLinesEx(Rectangle rec, float roundness, int segments, float lineThick, Color color);
void DrawRectangleGradientV(int x, int y, int width, int height, Color top, Color bottom);
void DrawCircleV(Vector2 center, float radius, Color color);
void DrawCircleLinesV(Vector2 center, float radius, Color color);
void DrawRing(Vector2 center, float innerRadius, float outerRadius, float startAngle, float endAngle, int segments,
              Color color);
void DrawEllipse(int centerX, int centerY, float radiusH, float radiusV, Color color);
void DrawEllipseLines(int centerX, int centerY, float radiusH, float radiusV, Color color);
void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color);  // counter-clockwise on screen
void DrawTriangleLines(Vector2 v1, Vector2 v2, Vector2 v3, Color color);
void DrawPoly(Vector2 center, int sides, float radius, float rotation, Color color);
void DrawPolyLinesEx(Vector2 center, int sides, float radius, float rotation, float lineThick, Color color);

void BeginScissorMode(int x, int y, int width, int height);
void EndScissorMode();

// ---- Text ----------------------------------------------------------------------------------------------

Font GetFontDefault();
Font LoadFontEx(const char* fileName, int fontSize, const int* codepoints, int codepointCount);
void UnloadFont(Font font);
Vector2 MeasureTextEx(Font font, const char* text, float fontSize, float spacing);
void DrawTextEx(Font font, const char* text, Vector2 position, float fontSize, float spacing, Color tint);
void DrawText(const char* text, int posX, int posY, int fontSize, Color color);
int GetGlyphIndex(Font font, int codepoint);  // the '?' glyph (or 0) for code points the font lacks
// A line measured piece by piece: MeasureTextRun adds the advances of `length` bytes of UTF-8 text (with
// no line feed) to the run, in the order and arithmetic of MeasureTextEx, and stops for good at a NUL
// byte; TextRunWidth gives what MeasureTextEx reports for the run's whole text as one line. Pieces must
// be cut between code points (a sequence cut at a piece's end reads as its NUL-terminated copy would).
struct TextRun {
    float advance = 0.0f;
    int codepoints = 0;
    bool ended = false;  // a NUL was met
};
void MeasureTextRun(Font font, const char* text, int length, float fontSize, TextRun* run);
float TextRunWidth(const TextRun& run, float spacing);

// ---- Textures and render textures ----------------------------------------------------------------------

RenderTexture2D LoadRenderTexture(int width, int height);
void UnloadRenderTexture(RenderTexture2D target);
void UnloadTexture(Texture2D texture);
void BeginTextureMode(RenderTexture2D target);
void EndTextureMode();
void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint);
void GenTextureMipmaps(Texture2D* texture);
void SetTextureFilter(Texture2D texture, int filter);

// Draws what the 2D batch holds now.
void rlDrawRenderBatchActive();

// ---- Colours -------------------------------------------------------------------------------------------

inline constexpr Color BLANK{0, 0, 0, 0};
inline constexpr Color WHITE{255, 255, 255, 255};
inline constexpr Color BLACK{0, 0, 0, 255};
inline constexpr Color RED{220, 40, 40, 255};
inline constexpr Color GREEN{40, 200, 60, 255};
inline constexpr Color LIME{70, 170, 50, 255};
inline constexpr Color BLUE{40, 100, 230, 255};
inline constexpr Color ORANGE{240, 150, 20, 255};

// ---- 3D and audio -------------------------------------------------------------------------------------

#include "gfx_3d.hpp"
#include "gfx_audio.hpp"

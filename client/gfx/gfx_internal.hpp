// State the sources of the graphics layer share: the window and its GL context, the current render
// target, the 2D batch and its flush rule, the default shader, per-frame counters and test-hook slots.
// Not for callers outside client/gfx.
//
// Drawing of one's own (3D) goes: flushBatch(); set the GL state one needs (program, depth test, culling,
// blending); draw into the bound framebuffer, which is state().target.fbo; countDrawCall(). Every flush
// of the 2D batch sets its own state again (blending on, depth test off, back faces culled, its program,
// vertex array and texture), so nothing needs restoring for it afterwards. `projection` is the 2D
// projection of the target; code that replaces it (a 3D mode) calls bindTarget(state().target) to get it
// back.
#pragma once

#include "gfx_gl.hpp"

#include <cstddef>
#include <cstdint>

#include "gfx.hpp"

struct SDL_Window;

namespace pelmora::gfx {

// One vertex of the 2D batch: position, texture coordinate, colour.
struct Vertex2D {
    float x, y, z;
    float u, v;
    unsigned char r, g, b, a;
};

// Capacity of the 2D batch; a full batch is drawn and refilled, the only flush outside the rule below.
inline constexpr int kBatchVertices = 1 << 18;

// The default shader. Attribute locations are bound before linking, so every shader of the layer uses the
// same ones and one vertex array serves all of them.
inline constexpr GLuint kAttribPosition = 0;
inline constexpr GLuint kAttribTexCoord = 1;
inline constexpr GLuint kAttribColor = 2;
inline constexpr GLuint kAttribNormal = 3;

struct DefaultShader {
    GLuint program = 0;
    GLint mvp = -1;         // mat4, column-major
    GLint colDiffuse = -1;  // vec4 tint, multiplied with texture and vertex colour
    GLint texture0 = -1;    // sampler2D, unit 0
};

// Where drawing goes now: the window's frame or a render texture.
struct Target {
    GLuint fbo = 0;
    int width = 0;  // drawing units (window: screen size; render texture: its size)
    int height = 0;
    int pixelWidth = 0;  // framebuffer pixels (differs from width on a high-density window)
    int pixelHeight = 0;
    bool isTexture = false;
};

struct FrameCounters {
    int drawCalls = 0;
    int vertices = 0;
    int flushes = 0;
};

enum class BatchMode { Shapes2D, Mode3D };

struct DrawLog;  // filled by the 3D code's test hooks when set

struct State {
    // Window and context.
    SDL_Window* window = nullptr;
    void* glContext = nullptr;
    bool ready = false;
    unsigned int configFlags = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int minWidth = 0;
    int minHeight = 0;
    bool msaa = false;

    // The window's frame is drawn into this framebuffer and copied to the window at EndDrawing, so the frame
    // shown stays readable for screenshots after the swap.
    GLuint sceneFbo = 0;
    GLuint sceneColor = 0;  // renderbuffer
    GLuint sceneDepth = 0;  // renderbuffer
    GLuint resolveFbo = 0;  // multisampled scene resolved here
    GLuint resolveColor = 0;
    int scenePixelWidth = 0;
    int scenePixelHeight = 0;

    Target target;
    float projection[16] = {};  // orthographic projection of the current target, column-major
    bool drawing = false;

    // 2D batch.
    DefaultShader shader;
    GLuint vao = 0;
    GLuint vbo = 0;
    Vertex2D* vertices = nullptr;  // kBatchVertices
    int vertexCount = 0;
    GLuint batchTexture = 0;
    GLuint batchShader = 0;
    BatchMode mode = BatchMode::Shapes2D;
    bool scissor = false;
    int scissorRect[4] = {};  // framebuffer pixels, GL orientation
    GLuint whiteTexture = 0;  // 1x1 white
    float shapeU = 0.5f;      // white texel of the texture the batch holds
    float shapeV = 0.5f;

    // Face culling of 3D drawing (0 back faces, 1 front faces); 2D always culls back faces.
    int cullFace = 0;
    // Whether mesh draws blend (rlDisableColorBlend turns it off for opaque draws).
    bool meshBlend = true;
    // Whether the depth test of mesh draws is strict (less) rather than less or equal.
    bool depthStrict = false;

    FrameCounters counters;      // frame being drawn
    FrameCounters lastCounters;  // frame last shown
    DrawLog* drawLog = nullptr;
};

State& state();

// Draws and empties the 2D batch. Call before any GL work of one's own.
void flushBatch();
// Counts a draw call made outside the batch.
void countDrawCall(int vertexCount);
// Makes the batch draw with this texture and shader (flushing when either changes).
void useTexture(GLuint texture);
// Room for n more vertices in the batch; flushes when it is full. Returns the first free vertex.
Vertex2D* reserveVertices(int count);
// Textures holding a white texel at a known place; shapes drawn while such a texture is in the batch use
// that texel, so shapes and text of one font share draw calls.
void registerWhiteTexel(GLuint texture, float u, float v);
void forgetWhiteTexel(GLuint texture);
// The white texel of a registered texture; false for any other.
bool whiteTexelOf(GLuint texture, float* u, float* v);
// Sets the batch up for shapes: keeps a texture with a white texel, else takes the white texture.
void beginShapes();
// Points the drawing at the window's frame or a render texture and sets viewport and projection.
void bindTarget(const Target& target);
// Compiles a vertex and fragment shader with the layer's attribute locations; 0 and a log line on failure.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource);

// Points the drawing at the window's frame.
void bindSceneTarget();
// The framebuffer that holds the window's last finished frame (resolved when multisampled).
GLuint sceneReadFbo();

// Set-up and tear-down of the parts, called by InitWindow and CloseWindow.
bool initBatch();
void shutdownBatch();
void initInput();
void shutdownText();
// Takes the window's events of the frame that ended; called by EndDrawing.
void pollInputEvents();

void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pelmora::gfx

// The window, its OpenGL 3.3 context and the frame: the scene framebuffer the window's frame is drawn
// into, presenting, the frame clock and its cap, and screenshots of the frame shown.
#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stb_image_write.h>

#include "gfx_internal.hpp"
#include "gfx_testing.hpp"

namespace pelmora::gfx {

namespace {

// Holds both the real clock, in performance counter ticks, and the fixed test clock. fixedStep
// decides which one runs: advanceClock and GetTime both look at it first.
struct Clock {
    Uint64 start = 0;
    Uint64 frameStart = 0;
    // Stays at 1 until InitWindow stores the real counter frequency, so secondsNow does not divide
    // by zero.
    double frequency = 1.0;
    int targetFps = 0;
    float frameTime = 0.0f;
    double fixedStep = 0.0;  // > 0: the test clock, which steps this much per frame and never waits
    double fixedNow = 0.0;
    // Ring of the last 32 frame times for GetFPS. historyNext is the slot to overwrite next;
    // historyCount stops growing at 32.
    float history[32] = {};
    int historyCount = 0;
    int historyNext = 0;
};

Clock gClock;
// True while this code holds an SDL video start that abandonWindow must give back, exactly once.
bool gSdlVideoStarted = false;

double secondsNow() { return static_cast<double>(SDL_GetPerformanceCounter() - gClock.start) / gClock.frequency; }

// Works on a half-built scene too, since each name is checked before it is deleted. Zeroing the
// names and sizes is what makes ensureScene build a new one. The GL context must still exist.
void deleteScene() {
    State& s = state();
    if (s.sceneFbo) glDeleteFramebuffers(1, &s.sceneFbo);
    if (s.sceneColor) glDeleteRenderbuffers(1, &s.sceneColor);
    if (s.sceneDepth) glDeleteRenderbuffers(1, &s.sceneDepth);
    if (s.resolveFbo) glDeleteFramebuffers(1, &s.resolveFbo);
    if (s.resolveColor) glDeleteRenderbuffers(1, &s.resolveColor);
    s.sceneFbo = s.sceneColor = s.sceneDepth = s.resolveFbo = s.resolveColor = 0;
    s.scenePixelWidth = s.scenePixelHeight = 0;
}

GLuint renderbuffer(GLenum format, int width, int height, int samples) {
    GLuint id = 0;
    glGenRenderbuffers(1, &id);
    glBindRenderbuffer(GL_RENDERBUFFER, id);
    if (samples > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    return id;
}

// Builds the framebuffer and, with more than one sample, a second single-sampled one to resolve
// into. On failure everything made so far is deleted, so the caller can try again with fewer
// samples. On success the scene framebuffer is left bound.
bool createScene(int width, int height, int samples) {
    State& s = state();
    s.sceneColor = renderbuffer(GL_RGBA8, width, height, samples);
    s.sceneDepth = renderbuffer(GL_DEPTH_COMPONENT24, width, height, samples);
    glGenFramebuffers(1, &s.sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s.sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.sceneDepth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // glReadPixels cannot read a multisampled framebuffer, and a blit from one cannot scale, so
    // screenshots and presenting go through this plain copy.
    if (ok && samples > 1) {
        s.resolveColor = renderbuffer(GL_RGBA8, width, height, 1);
        glGenFramebuffers(1, &s.resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, s.resolveFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.resolveColor);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!ok) {
        deleteScene();
        return false;
    }
    s.scenePixelWidth = width;
    s.scenePixelHeight = height;
    glBindFramebuffer(GL_FRAMEBUFFER, s.sceneFbo);
    // New renderbuffer storage has undefined contents, and an active scissor test would confine
    // the clear to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

// Keeps the scene framebuffer at the window's drawable size; multisampled when asked and possible.
bool ensureScene() {
    State& s = state();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(s.window, &width, &height);
    // Falls back to the window size, and to at least 1x1, because a framebuffer with a zero-sized
    // attachment is never complete.
    if (width <= 0 || height <= 0) {
        width = s.screenWidth > 0 ? s.screenWidth : 1;
        height = s.screenHeight > 0 ? s.screenHeight : 1;
    }
    // The usual case on each frame: the size is unchanged, so the scene and its contents are kept.
    if (s.sceneFbo && width == s.scenePixelWidth && height == s.scenePixelHeight) return true;
    // Draws queued for the old framebuffer must be issued before it is deleted.
    flushBatch();
    deleteScene();
    if (s.msaa) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        if (maxSamples >= 4 && createScene(width, height, 4)) return true;
        logWarning("GFX: 4x multisampling not available, drawing without it");
        // Remembered, so that later resizes do not try and log again, and IsWindowMultisampled
        // reports what is really in use.
        s.msaa = false;
    }
    return createScene(width, height, 1);
}

// Copies the multisampled colour into the plain framebuffer; without multisampling there is
// nothing to do. It must run before each read through sceneReadFbo, or the reader gets an older
// picture.
void resolveScene() {
    State& s = state();
    if (!s.resolveFbo) return;
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolveFbo);
    glBlitFramebuffer(0, 0, s.scenePixelWidth, s.scenePixelHeight, 0, 0, s.scenePixelWidth, s.scenePixelHeight,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, s.target.fbo);
}

void present() {
    State& s = state();
    resolveScene();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(s.window, &width, &height);
    // The scissor test also clips blits. resolveScene turns it off only when it has something to
    // resolve, so it is turned off here as well.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneReadFbo());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The two sizes differ if the window was resized after the scene was last sized; the frame is
    // then stretched to fit, and the next BeginDrawing rebuilds the scene.
    glBlitFramebuffer(0, 0, s.scenePixelWidth, s.scenePixelHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    SDL_GL_SwapWindow(s.window);
    glBindFramebuffer(GL_FRAMEBUFFER, s.target.fbo);
}

void advanceClock() {
    Clock& c = gClock;
    if (c.fixedStep > 0.0) {
        c.fixedNow += c.fixedStep;
        c.frameTime = static_cast<float>(c.fixedStep);
    } else {
        // Measured from the end of the previous call, so the frame time covers the work, the
        // buffer swap and the wait below.
        double begin = static_cast<double>(c.frameStart - c.start) / c.frequency;
        double now = secondsNow();
        if (c.targetFps > 0) {
            double until = begin + 1.0 / c.targetFps;
            // Sleep most of the wait, then yield the last millisecond or two for an even pace.
            while (now < until) {
                double left = until - now;
                // A sleep may overrun, hence the 1.5 ms kept back. At 60 frames per second with 5
                // ms of work, about 11.7 ms are left: it sleeps 10 ms, then yields in a loop for
                // the rest.
                if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.0015) * 1000.0));
                else SDL_Delay(0);
                now = secondsNow();
            }
        }
        c.frameTime = static_cast<float>(now - begin);
        c.frameStart = SDL_GetPerformanceCounter();
    }
    c.history[c.historyNext] = c.frameTime;
    c.historyNext = (c.historyNext + 1) % 32;
    if (c.historyCount < 32) ++c.historyCount;
}

// Undoes a partial InitWindow after its one log line.
void abandonWindow() {
    State& s = state();
    // The context goes before its window, and the video subsystem last. Each step is skipped if
    // InitWindow did not get that far.
    if (s.glContext) SDL_GL_DeleteContext(s.glContext);
    if (s.window) SDL_DestroyWindow(s.window);
    s.window = nullptr;
    s.glContext = nullptr;
    if (gSdlVideoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    gSdlVideoStarted = false;
}

// Reads a framebuffer into rows from the top (GL keeps the bottom row first).
gfxtest::Pixels readFramebuffer(GLuint fbo, int width, int height) {
    gfxtest::Pixels out;
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<size_t>(width) * height * 4);
    std::vector<unsigned char> rows(out.rgba.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, state().target.fbo);
    size_t stride = static_cast<size_t>(width) * 4;
    // With a height of 3, output row 0 is taken from GL row 2, row 1 from row 1 and row 2 from row
    // 0.
    for (int y = 0; y < height; ++y) std::memcpy(&out.rgba[y * stride], &rows[(height - 1 - y) * stride], stride);
    return out;
}

// Writes a temporary file beside the target and renames it into place, so a failed write leaves an
// existing file at path as it was.
bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::string temp = path + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is called first in the expression, so the file is closed even after a short write.
    // Its result counts because buffered data may only reach the disk, or fail to, at this point.
    ok = (std::fclose(file) == 0) && ok;
    std::error_code error;
    if (ok) std::filesystem::rename(temp, path, error);
    if (!ok || error) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// Callback for stb_image_write; context is the vector that collects the encoded bytes.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

GLuint sceneReadFbo() {
    State& s = state();
    return s.resolveFbo ? s.resolveFbo : s.sceneFbo;
}

// Drawing coordinates use the window size while the framebuffer has the drawable size, and the two
// can differ. The Target is a copy, so this must be called again whenever the scene has been
// rebuilt.
void bindSceneTarget() {
    State& s = state();
    Target t;
    t.fbo = s.sceneFbo;
    t.width = s.screenWidth;
    t.height = s.screenHeight;
    t.pixelWidth = s.scenePixelWidth;
    t.pixelHeight = s.scenePixelHeight;
    t.isTexture = false;
    bindTarget(t);
}

}  // namespace pelmora::gfx

using namespace pelmora::gfx;

// InitWindow reads the flags, so set them before it. CloseWindow keeps them for the next window.
void SetConfigFlags(unsigned int flags) { state().configFlags = flags; }

// Reports failure only through the log and by leaving IsWindowReady false. Each failing step
// undoes the ones before it, so the call can be repeated.
void InitWindow(int width, int height, const char* title) {
    State& s = state();
    if (s.ready) {
        logWarning("GFX: the window is already open");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        logWarning("GFX: no window: %s", SDL_GetError());
        return;
    }
    gSdlVideoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // Without a display SDL falls back to its offscreen driver by itself; a window nobody can see is only
    // wanted when asked for by name.
    if (driver != nullptr && std::strcmp(driver, "offscreen") == 0 &&
        (asked == nullptr || std::strcmp(asked, "offscreen") != 0)) {
        logWarning("GFX: no window: no display (set DISPLAY, or SDL_VIDEODRIVER=offscreen to draw without one)");
        abandonWindow();
        return;
    }

    // SDL applies these attributes when the window and context are created, so they must all be
    // set before SDL_CreateWindow.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Depth and multisampling live in the scene framebuffer, so any visual will do for the window itself.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

    Uint32 windowFlags = SDL_WINDOW_OPENGL;
    if (s.configFlags & FLAG_WINDOW_RESIZABLE) windowFlags |= SDL_WINDOW_RESIZABLE;
    s.window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                windowFlags);
    if (s.window == nullptr) {
        logWarning("GFX: no window: %s", SDL_GetError());
        abandonWindow();
        return;
    }
    s.glContext = SDL_GL_CreateContext(s.window);
    const char* missingFunction = nullptr;
    // GL functions can be looked up only once a context exists. The same order picks the log text
    // below: no context, then version, then the missing function.
    const bool loaded = s.glContext != nullptr && loadGlFunctions(&missingFunction);
    if (s.glContext == nullptr || glContextVersion() < 33 || !loaded) {
        logWarning("GFX: no window: no OpenGL 3.3 context: %s", s.glContext == nullptr    ? SDL_GetError()
                                                                : glContextVersion() < 33 ? "version too old"
                                                                                          : missingFunction);
        abandonWindow();
        return;
    }
    SDL_GL_MakeCurrent(s.window, s.glContext);
    SDL_GL_SetSwapInterval((s.configFlags & FLAG_VSYNC_HINT) ? 1 : 0);
    // The window system may not grant the size asked for, so the real one is read back.
    SDL_GetWindowSize(s.window, &s.screenWidth, &s.screenHeight);
    // SetWindowMinSize may have been called before there was a window; its stored values are
    // applied now.
    if (s.minWidth > 0 || s.minHeight > 0) SDL_SetWindowMinimumSize(s.window, s.minWidth, s.minHeight);

    s.msaa = (s.configFlags & FLAG_MSAA_4X_HINT) != 0;
    // The batch comes first because ensureScene flushes it. On failure the GL objects are released
    // before abandonWindow destroys the context they live in.
    if (!initBatch() || !ensureScene()) {
        logWarning("GFX: no window: the OpenGL set-up failed");
        shutdownBatch();
        deleteScene();
        abandonWindow();
        return;
    }
    // Set only once the context, batch and scene all exist, since the public functions take it as
    // leave to call GL.
    s.ready = true;
    bindSceneTarget();
    initInput();

    // The clock starts afresh with the window; a fixed step set before stays, unless the environment
    // gives one.
    const double keptStep = gClock.fixedStep;
    gClock = Clock{};
    gClock.frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    gClock.start = SDL_GetPerformanceCounter();
    gClock.frameStart = gClock.start;
    gClock.fixedStep = keptStep;
    if (const char* fixed = std::getenv("PELMORA_GFX_FIXED_FRAME_TIME")) {
        // atof gives 0 for text that is not a number, which leaves the kept step in force. A value
        // of 0.02 makes each frame advance the time by 20 ms.
        double step = std::atof(fixed);
        if (step > 0.0) gClock.fixedStep = step;
    }
    logInfo("GFX: window %dx%d on %s, %s%s", s.screenWidth, s.screenHeight, driver ? driver : "?",
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)), s.msaa ? ", 4x multisampling" : "");
}

void CloseWindow() {
    State& s = state();
    if (!s.ready) return;
    // Text, batch and scene go while the GL context is still alive. The state then returns to its
    // defaults, minimum size included, with only the configuration flags carried over.
    shutdownText();
    shutdownBatch();
    deleteScene();
    abandonWindow();
    unsigned int flags = s.configFlags;
    s = State{};
    s.configFlags = flags;
}

bool IsWindowReady() { return state().ready; }

// Returns an empty string rather than null when there is no window or no name. Otherwise the text
// belongs to GL and should not be kept after CloseWindow.
const char* GetGlRenderer() {
    if (!state().ready) return "";
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

namespace {
// Renderers that rasterise on the processor, by a word of their GL_RENDERER string (compared without case).
constexpr const char* kSoftwareRenderers[] = {"llvmpipe",    "softpipe",
                                              "swiftshader", "swrast",
                                              "lavapipe",    "software rasterizer",
                                              "gdi generic", "microsoft basic render"};
}  // namespace

bool IsSoftwareRenderer(const char* renderer) {
    if (renderer == nullptr) return false;
    std::string lower(renderer);
    // The words in the table are lower case, and new ones must be too. The cast matters because
    // tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : kSoftwareRenderers)
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

void SetWindowMultisampling(bool on) {
    State& s = state();
    // Not allowed between BeginDrawing and EndDrawing, because rebuilding the scene would lose
    // what the frame has drawn so far.
    if (!s.ready || s.drawing || s.msaa == on) return;
    flushBatch();
    // ensureScene compares only sizes, so without this deletion it would keep the framebuffer with
    // the old sample count.
    deleteScene();
    s.msaa = on;
    if (!ensureScene()) logWarning("GFX: the scene framebuffer could not be made again");
    bindSceneTarget();
    // Reads the state again instead of the argument, since ensureScene may have turned
    // multisampling back off.
    logInfo("GFX: %s", s.msaa ? "4x multisampling" : "no multisampling");
}

bool IsWindowMultisampled() { return state().ready && state().msaa; }

void SetWindowMinSize(int width, int height) {
    State& s = state();
    s.minWidth = width;
    s.minHeight = height;
    if (s.window) SDL_SetWindowMinimumSize(s.window, width, height);
}

int GetScreenWidth() { return state().screenWidth; }
int GetScreenHeight() { return state().screenHeight; }

// Zero or a negative number removes the cap. InitWindow resets the clock, cap included, so this
// belongs after it.
void SetTargetFPS(int fps) { gClock.targetFps = fps > 0 ? fps : 0; }

float GetFrameTime() { return gClock.frameTime; }

// The fixed clock moves only in EndDrawing, so calls within one frame return the same value, and
// it answers even without a window. The real clock counts from InitWindow and is 0 while no window
// is open.
double GetTime() {
    if (gClock.fixedStep > 0.0) return gClock.fixedNow;
    if (!state().ready) return 0.0;
    return secondsNow();
}

int GetFPS() {
    const Clock& c = gClock;
    if (c.historyCount == 0) return 0;
    float sum = 0.0f;
    for (int i = 0; i < c.historyCount; ++i) sum += c.history[i];
    if (sum <= 0.0f) return 0;
    // Frames divided by their total time, rounded to nearest: 32 frames of 0.0167 s give about
    // 59.9, so 60, where plain truncation would give 59.
    return static_cast<int>(static_cast<float>(c.historyCount) / sum + 0.5f);
}

void BeginDrawing() {
    State& s = state();
    if (!s.ready) return;
    // Window size changes are picked up here, before anything of the new frame is drawn.
    ensureScene();
    s.drawing = true;
    s.scissor = false;
    bindSceneTarget();
}

void EndDrawing() {
    State& s = state();
    if (!s.ready) return;
    flushBatch();
    // A texture mode left open ends with the frame, so that present and the next frame start from
    // the scene.
    if (s.target.isTexture) bindSceneTarget();
    s.scissor = false;
    present();
    s.drawing = false;
    // Copied after the last flush, so GetLastFrameStats covers the whole frame, and cleared before
    // the next one starts counting.
    s.lastCounters = s.counters;
    s.counters = FrameCounters{};
    // The clock runs after the swap, so time spent waiting for vertical sync counts toward the
    // frame. Input is polled after the cap's wait, so the next frame sees the newest events.
    advanceClock();
    pollInputEvents();
}

bool TakeScreenshot(const char* fileName) {
    State& s = state();
    if (fileName == nullptr || fileName[0] == '\0') {
        logWarning("GFX: screenshot not written: no file name");
        return false;
    }
    if (!s.ready) {
        logWarning("GFX: screenshot not written: %s: no window", fileName);
        return false;
    }
    // Taken at the scene's pixel size, which may differ from the window size. In the middle of a
    // frame it shows what has been drawn so far.
    gfxtest::Pixels pixels = gfxtest::ReadScreenPixels();
    for (size_t i = 3; i < pixels.rgba.size(); i += 4) pixels.rgba[i] = 255;  // the window shows no alpha
    std::vector<unsigned char> png;
    // Only a first guess at the compressed size; the vector grows if the PNG needs more.
    png.reserve(pixels.rgba.size() / 4);
    int ok =
        stbi_write_png_to_func(appendBytes, &png, pixels.width, pixels.height, 4, pixels.rgba.data(), pixels.width * 4);
    if (!ok || !writeFileAtomically(fileName, png)) {
        logWarning("GFX: screenshot not written: %s", fileName);
        return false;
    }
    logInfo("GFX: screenshot written: %s", fileName);
    return true;
}

// ---- Test hooks of the clock and the frame -------------------------------------------------------------

namespace gfxtest {

void SetFixedFrameTime(double seconds) {
    gClock.fixedStep = seconds > 0.0 ? seconds : 0.0;
    // The fixed clock does not move frameStart. Without this restart, the first real frame would
    // count all the time since it was last set.
    if (seconds <= 0.0) { gClock.frameStart = SDL_GetPerformanceCounter(); }
}

FrameStats GetLastFrameStats() {
    const FrameCounters& c = state().lastCounters;
    return {c.drawCalls, c.vertices, c.flushes};
}

FrameStats GetCurrentFrameStats() {
    const FrameCounters& c = state().counters;
    return {c.drawCalls, c.vertices, c.flushes};
}

Pixels ReadScreenPixels() {
    State& s = state();
    if (!s.ready || !s.sceneFbo) return Pixels{};
    // Flush before resolve: the resolve copies only what has already been drawn into the scene.
    flushBatch();
    resolveScene();
    return readFramebuffer(sceneReadFbo(), s.scenePixelWidth, s.scenePixelHeight);
}

// Render textures are single-sampled, so no resolve is needed. An id of 0 or a closed window gives
// an empty result.
Pixels ReadRenderTexturePixels(RenderTexture2D target) {
    if (!state().ready || target.id == 0) return Pixels{};
    flushBatch();
    // Drawing put y = 0 at the top of the texture's storage, as on the window.
    return readFramebuffer(target.id, target.texture.width, target.texture.height);
}

}  // namespace gfxtest

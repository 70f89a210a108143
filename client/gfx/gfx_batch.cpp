// The 2D batch (one vertex array drawn in as few calls as the texture, shader, blend, scissor and mode
// changes allow), the default shader and the binding of render targets. Shapes, text and textures fill
// the batch elsewhere.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "gfx_internal.hpp"
#include "gfx_testing.hpp"

namespace pelmora::gfx {

namespace {

State gState;

struct WhiteTexel {
    GLuint texture;
    float u;
    float v;
};
constexpr int kMaxWhiteTexels = 64;
WhiteTexel gWhiteTexels[kMaxWhiteTexels];
int gWhiteTexelCount = 0;

const char* kVertexShader = R"(#version 330 core
in vec3 vertexPosition;
in vec2 vertexTexCoord;
in vec4 vertexColor;
uniform mat4 mvp;
out vec2 fragTexCoord;
out vec4 fragColor;
void main() {
  fragTexCoord = vertexTexCoord;
  fragColor = vertexColor;
  gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D texture0;
uniform vec4 colDiffuse;
out vec4 finalColor;
void main() {
  finalColor = texture(texture0, fragTexCoord) * colDiffuse * fragColor;
}
)";

// Shapes sample the white texel of the bound texture, which gives exactly 1: large runs of them go to
// this program instead, which leaves the same pixels without the texture fetch.
const char* kShapeFragmentShader = R"(#version 330 core
in vec2 fragTexCoord;
in vec4 fragColor;
uniform vec4 colDiffuse;
out vec4 finalColor;
void main() {
  finalColor = colDiffuse * fragColor;
}
)";

// Pixels a run of untextured triangles must cover to be drawn on its own: below it the extra draw
// costs more than the texture fetches it spares.
constexpr float kShapeRunArea = 24000.0f;

struct ShapeProgram {
    GLuint program = 0;
    GLint mvp = -1;
    GLint colDiffuse = -1;
};
ShapeProgram gShapes;
bool gShapeRuns = true;

void vlog(const char* level, const char* format, va_list args) {
    std::fprintf(stderr, "%s: ", level);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}

bool compileStage(GLuint shader, const char* source) {
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024];
        GLsizei length = 0;
        glGetShaderInfoLog(shader, sizeof text, &length, text);
        logWarning("GFX: shader did not compile: %.*s", static_cast<int>(length), text);
    }
    return ok != 0;
}

void ortho(float* m, float width, float height) {
    for (int i = 0; i < 16; ++i) m[i] = 0.0f;
    m[0] = 2.0f / width;
    m[5] = -2.0f / height;
    m[10] = -1.0f;
    m[12] = -1.0f;
    m[13] = 1.0f;
    m[15] = 1.0f;
}

// Reordering. A texture change need not end the batch: the vertices since the last change (a segment)
// may join the latest earlier run of the same texture when they come near no segment of the runs in
// between, for then they cover other pixels than everything they move ahead of, and blending gives the
// same result in either order. A flush draws the runs in order, each in one call (or a few, with the
// shape runs). A segment's area is a few boxes in target units that hold its triangles (one for each
// stretch of triangles drawn side by side), and boxes closer than a unit count as overlapping, so that
// no pixel or sample is ever shared by a moved segment and what it passes.
constexpr int kMaxRuns = 64;
constexpr int kMaxSegments = 256;
constexpr int kBoxesPerSegment = 8;

struct Box {
    float x0, y0, x1, y1;
};

bool near(const Box& a, const Box& b) {
    return a.x0 <= b.x1 + 1.0f && b.x0 <= a.x1 + 1.0f && a.y0 <= b.y1 + 1.0f && b.y0 <= a.y1 + 1.0f;
}

void grow(Box& a, const Box& b) {
    a = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

struct Area {
    Box boxes[kBoxesPerSegment];
    int count = 0;
};

bool near(const Area& a, const Area& b) {
    for (int i = 0; i < a.count; ++i)
        for (int j = 0; j < b.count; ++j)
            if (near(a.boxes[i], b.boxes[j])) return true;
    return false;
}

struct Segment {
    int begin;
    int end;
    Area area;
    int next;  // the run's next segment, -1 after its last
};

struct Run {
    GLuint texture;
    int first;  // segments, in drawing order
    int last;
};

struct Reorder {
    bool enabled = true;
    int openBegin = 0;  // where the segment being filled begins
    Run runs[kMaxRuns];
    int runCount = 0;
    Segment segments[kMaxSegments];
    int segmentCount = 0;
    bool moved = false;           // some segment joined an earlier run: the runs are drawn from `ordered`
    Vertex2D* ordered = nullptr;  // kBatchVertices, the runs' vertices in drawing order
};
Reorder gReorder;

// The boxes of triangles [begin, end): a triangle near the last box grows it, another starts a box, and
// once the boxes are all taken the last one grows to hold the rest. False for a position that is not a
// number, or vertices that are not whole triangles.
bool areaOf(const Vertex2D* v, int begin, int end, Area& area) {
    area.count = 0;
    if ((end - begin) % 3 != 0) return false;
    for (int i = begin; i + 2 < end; i += 3) {
        Box t{v[i].x, v[i].y, v[i].x, v[i].y};
        for (int k = 1; k < 3; ++k) grow(t, {v[i + k].x, v[i + k].y, v[i + k].x, v[i + k].y});
        if (!(t.x0 <= t.x1 && t.y0 <= t.y1)) return false;
        if (area.count > 0 && (area.count == kBoxesPerSegment || near(area.boxes[area.count - 1], t)))
            grow(area.boxes[area.count - 1], t);
        else area.boxes[area.count++] = t;
    }
    return area.count > 0;
}

bool runComesNear(const Reorder& r, const Run& run, const Area& area) {
    for (int k = run.first; k >= 0; k = r.segments[k].next)
        if (near(r.segments[k].area, area)) return true;
    return false;
}

// Ends the segment being filled: it joins a run, or starts one. False when the tables are full (or its
// area cannot be told): the segment stays open, and the batch must be drawn before anything else goes in.
bool closeSegment() {
    State& s = gState;
    Reorder& r = gReorder;
    const int begin = r.openBegin;
    const int end = s.vertexCount;
    if (end == begin) return true;
    if (r.segmentCount == kMaxSegments) return false;
    Segment& segment = r.segments[r.segmentCount];
    if (!areaOf(s.vertices, begin, end, segment.area)) return false;
    int target = -1;
    for (int j = r.runCount - 1; j >= 0; --j) {
        if (r.runs[j].texture == s.batchTexture) {
            target = j;
            break;
        }
        if (runComesNear(r, r.runs[j], segment.area)) break;
    }
    const int k = r.segmentCount;
    if (target < 0) {
        if (r.runCount == kMaxRuns) return false;
        target = r.runCount++;
        r.runs[target] = {s.batchTexture, k, k};
    } else {
        r.segments[r.runs[target].last].next = k;
        r.runs[target].last = k;
        if (target != r.runCount - 1) r.moved = true;
    }
    segment.begin = begin;
    segment.end = end;
    segment.next = -1;
    ++r.segmentCount;
    r.openBegin = end;
    return true;
}

void resetReorder() {
    Reorder& r = gReorder;
    r.openBegin = 0;
    r.runCount = 0;
    r.segmentCount = 0;
    r.moved = false;
}

// Draws vertices [begin, end) of the uploaded array, all with one texture, with the batch's program;
// large runs of shapes go to the shape program. Returns the draw calls made.
int drawRange(const Vertex2D* vertices, int begin, int end, GLuint texture, GLuint program, bool& programBound) {
    State& s = gState;
    glBindTexture(GL_TEXTURE_2D, texture);
    auto useBatchProgram = [&] {
        if (programBound) return;
        programBound = true;
        glUseProgram(program);
        if (program == s.shader.program) {
            glUniformMatrix4fv(s.shader.mvp, 1, GL_FALSE, s.projection);
            glUniform4f(s.shader.colDiffuse, 1.0f, 1.0f, 1.0f, 1.0f);
            glUniform1i(s.shader.texture0, 0);
        }
    };
    // With the default program, large runs of shapes (panels, backgrounds) are drawn by the shape
    // program; the runs keep their order, so what overlaps blends as in one draw.
    int drawn = begin;
    int draws = 0;
    float whiteU = 0.0f, whiteV = 0.0f;
    const bool split =
        gShapeRuns && program == s.shader.program && gShapes.program != 0 && whiteTexelOf(texture, &whiteU, &whiteV);
    if (split) {
        const auto untextured = [&](int t) {
            const Vertex2D* v = vertices + 3 * t;
            return v[0].u == whiteU && v[0].v == whiteV && v[1].u == whiteU && v[1].v == whiteV && v[2].u == whiteU &&
                   v[2].v == whiteV;
        };
        const int first = begin / 3;
        const int triangles = end / 3;
        for (int t = first; t < triangles;) {
            if (!untextured(t)) {
                ++t;
                continue;
            }
            int stop = t;
            float area = 0.0f;
            for (; stop < triangles && untextured(stop); ++stop) {
                const Vertex2D* v = vertices + 3 * stop;
                area += 0.5f * std::fabs((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y));
            }
            if (area >= kShapeRunArea) {
                if (3 * t > drawn) {
                    useBatchProgram();
                    glDrawArrays(GL_TRIANGLES, drawn, 3 * t - drawn);
                    ++draws;
                }
                glUseProgram(gShapes.program);
                programBound = false;
                glUniformMatrix4fv(gShapes.mvp, 1, GL_FALSE, s.projection);
                glUniform4f(gShapes.colDiffuse, 1.0f, 1.0f, 1.0f, 1.0f);
                glDrawArrays(GL_TRIANGLES, 3 * t, 3 * (stop - t));
                ++draws;
                drawn = 3 * stop;
            }
            t = stop;
        }
    }
    if (drawn < end) {
        useBatchProgram();
        glDrawArrays(GL_TRIANGLES, drawn, end - drawn);
        ++draws;
    }
    return draws;
}

}  // namespace

State& state() { return gState; }

void logInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog("INFO", format, args);
    va_end(args);
}

void logWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog("WARNING", format, args);
    va_end(args);
}

GLuint buildProgram(const char* vertexSource, const char* fragmentSource) {
    GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
    bool ok = compileStage(vs, vertexSource) && compileStage(fs, fragmentSource);
    GLuint program = 0;
    if (ok) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glBindAttribLocation(program, kAttribPosition, "vertexPosition");
        glBindAttribLocation(program, kAttribTexCoord, "vertexTexCoord");
        glBindAttribLocation(program, kAttribColor, "vertexColor");
        glBindAttribLocation(program, kAttribNormal, "vertexNormal");
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            char text[1024];
            GLsizei length = 0;
            glGetProgramInfoLog(program, sizeof text, &length, text);
            logWarning("GFX: shader program did not link: %.*s", static_cast<int>(length), text);
            glDeleteProgram(program);
            program = 0;
        }
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

// Called by InitWindow once the context exists.
bool initBatch() {
    State& s = gState;
    s.shader.program = buildProgram(kVertexShader, kFragmentShader);
    if (s.shader.program == 0) return false;
    s.shader.mvp = glGetUniformLocation(s.shader.program, "mvp");
    s.shader.colDiffuse = glGetUniformLocation(s.shader.program, "colDiffuse");
    s.shader.texture0 = glGetUniformLocation(s.shader.program, "texture0");

    gShapes.program = buildProgram(kVertexShader, kShapeFragmentShader);
    gShapes.mvp = gShapes.program ? glGetUniformLocation(gShapes.program, "mvp") : -1;
    gShapes.colDiffuse = gShapes.program ? glGetUniformLocation(gShapes.program, "colDiffuse") : -1;

    s.vertices = static_cast<Vertex2D*>(std::calloc(kBatchVertices, sizeof(Vertex2D)));
    if (s.vertices == nullptr) return false;
    // Without room for the reordered copy the batch draws in submission order.
    gReorder.ordered = static_cast<Vertex2D*>(std::calloc(kBatchVertices, sizeof(Vertex2D)));
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vbo);
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, kBatchVertices * sizeof(Vertex2D), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          reinterpret_cast<void*>(offsetof(Vertex2D, x)));
    glEnableVertexAttribArray(kAttribTexCoord);
    glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          reinterpret_cast<void*>(offsetof(Vertex2D, u)));
    glEnableVertexAttribArray(kAttribColor);
    glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D),
                          reinterpret_cast<void*>(offsetof(Vertex2D, r)));
    glBindVertexArray(0);

    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &s.whiteTexture);
    glBindTexture(GL_TEXTURE_2D, s.whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    registerWhiteTexel(s.whiteTexture, 0.5f, 0.5f);
    s.batchTexture = s.whiteTexture;
    s.batchShader = s.shader.program;
    s.vertexCount = 0;
    return true;
}

void shutdownBatch() {
    State& s = gState;
    if (s.vbo) glDeleteBuffers(1, &s.vbo);
    if (s.vao) glDeleteVertexArrays(1, &s.vao);
    if (s.whiteTexture) glDeleteTextures(1, &s.whiteTexture);
    if (s.shader.program) glDeleteProgram(s.shader.program);
    if (gShapes.program) glDeleteProgram(gShapes.program);
    gShapes = ShapeProgram{};
    std::free(s.vertices);
    s.vertices = nullptr;
    std::free(gReorder.ordered);
    gReorder.ordered = nullptr;
    resetReorder();
    s.vbo = s.vao = s.whiteTexture = 0;
    s.shader = DefaultShader{};
    s.vertexCount = 0;
    gWhiteTexelCount = 0;
}

void flushBatch() {
    State& s = gState;
    Reorder& r = gReorder;
    if (s.vertexCount == 0 || !s.ready) {
        resetReorder();
        return;
    }
    // The open segment closes like any other. What the tables could not take (the tail) was drawn after
    // every segment they hold, all with the batch's texture, and is drawn last.
    if (r.runCount > 0) closeSegment();
    const int covered = r.segmentCount > 0 ? r.segments[r.segmentCount - 1].end : 0;
    const Vertex2D* uploaded = s.vertices;
    if (r.moved) {
        // Each run's segments, run after run, then the tail.
        Vertex2D* out = r.ordered;
        for (int j = 0; j < r.runCount; ++j) {
            for (int k = r.runs[j].first; k >= 0; k = r.segments[k].next) {
                const Segment& g = r.segments[k];
                std::memcpy(out, s.vertices + g.begin, static_cast<std::size_t>(g.end - g.begin) * sizeof(Vertex2D));
                out += g.end - g.begin;
            }
        }
        std::memcpy(out, s.vertices + covered, static_cast<std::size_t>(s.vertexCount - covered) * sizeof(Vertex2D));
        uploaded = r.ordered;
    }
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    // A fresh store of just the used size: the driver need not wait for the previous draw to finish
    // reading the old one, and a small flush does not pay for the whole batch's capacity.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.vertexCount * sizeof(Vertex2D)), uploaded, GL_STREAM_DRAW);

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha accumulates as coverage, so a render texture cleared to transparent composites correctly later.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (s.scissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(s.scissorRect[0], s.scissorRect[1], s.scissorRect[2], s.scissorRect[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }

    GLuint program = s.batchShader ? s.batchShader : s.shader.program;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(s.vao);
    int draws = 0;
    bool programBound = false;
    // Unmoved, each run is one stretch of the array; moved, the runs lie one after another in the copy.
    int begin = 0;
    for (int j = 0; j < r.runCount; ++j) {
        const Run& run = r.runs[j];
        int end = 0;
        if (r.moved) {
            end = begin;
            for (int k = run.first; k >= 0; k = r.segments[k].next) end += r.segments[k].end - r.segments[k].begin;
        } else {
            begin = r.segments[run.first].begin;
            end = r.segments[run.last].end;
        }
        draws += drawRange(uploaded, begin, end, run.texture, program, programBound);
        begin = end;
    }
    if (covered < s.vertexCount)
        draws += drawRange(uploaded, covered, s.vertexCount, s.batchTexture, program, programBound);
    glBindVertexArray(0);

    s.counters.drawCalls += draws;
    s.counters.vertices += s.vertexCount;
    s.counters.flushes += 1;
    s.vertexCount = 0;
    resetReorder();
}

void countDrawCall(int vertexCount) {
    gState.counters.drawCalls += 1;
    gState.counters.vertices += vertexCount;
}

void registerWhiteTexel(GLuint texture, float u, float v) {
    for (int i = 0; i < gWhiteTexelCount; ++i) {
        if (gWhiteTexels[i].texture == texture) {
            gWhiteTexels[i].u = u;
            gWhiteTexels[i].v = v;
            return;
        }
    }
    if (gWhiteTexelCount < kMaxWhiteTexels) gWhiteTexels[gWhiteTexelCount++] = {texture, u, v};
}

bool whiteTexelOf(GLuint texture, float* u, float* v) {
    for (int i = 0; i < gWhiteTexelCount; ++i) {
        if (gWhiteTexels[i].texture == texture) {
            *u = gWhiteTexels[i].u;
            *v = gWhiteTexels[i].v;
            return true;
        }
    }
    return false;
}

void forgetWhiteTexel(GLuint texture) {
    for (int i = 0; i < gWhiteTexelCount; ++i) {
        if (gWhiteTexels[i].texture == texture) {
            gWhiteTexels[i] = gWhiteTexels[--gWhiteTexelCount];
            return;
        }
    }
}

void useTexture(GLuint texture) {
    State& s = gState;
    if (texture == 0) texture = s.whiteTexture;
    if (s.batchTexture != texture || s.batchShader != s.shader.program) {
        // Only the default program's 2D draws are reordered: another program may read uniforms set between
        // its draws.
        const bool keep = gReorder.enabled && gReorder.ordered != nullptr && s.batchShader == s.shader.program &&
                          s.mode == BatchMode::Shapes2D && s.vertexCount > 0 && closeSegment();
        if (!keep) flushBatch();
        s.batchTexture = texture;
        s.batchShader = s.shader.program;
    }
}

void beginShapes() {
    State& s = gState;
    if (s.batchShader == s.shader.program) {
        for (int i = 0; i < gWhiteTexelCount; ++i) {
            if (gWhiteTexels[i].texture == s.batchTexture) {
                s.shapeU = gWhiteTexels[i].u;
                s.shapeV = gWhiteTexels[i].v;
                return;
            }
        }
    }
    useTexture(s.whiteTexture);
    s.shapeU = 0.5f;
    s.shapeV = 0.5f;
}

Vertex2D* reserveVertices(int count) {
    State& s = gState;
    if (s.vertexCount + count > kBatchVertices) flushBatch();
    Vertex2D* first = s.vertices + s.vertexCount;
    s.vertexCount += count;
    return first;
}

void bindTarget(const Target& target) {
    State& s = gState;
    s.target = target;
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, target.pixelWidth, target.pixelHeight);
    ortho(s.projection, static_cast<float>(target.width), static_cast<float>(target.height));
}

}  // namespace pelmora::gfx

using namespace pelmora::gfx;

void rlDrawRenderBatchActive() { flushBatch(); }

void gfxtest::SetShapeRuns(bool enabled) { gShapeRuns = enabled; }

void gfxtest::SetBatchReordering(bool enabled) {
    flushBatch();
    gReorder.enabled = enabled;
}

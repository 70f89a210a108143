// The 2D batch (one vertex array drawn in as few calls as the texture, shader, blend, scissor and mode
// changes allow), the default shader and the binding of render targets. Shapes, text and textures fill
// the batch elsewhere.
#include <cmath>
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
  s.vbo = s.vao = s.whiteTexture = 0;
  s.shader = DefaultShader{};
  s.vertexCount = 0;
  gWhiteTexelCount = 0;
}

void flushBatch() {
  State& s = gState;
  if (s.vertexCount == 0 || !s.ready) return;
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  // A fresh store of just the used size: the driver need not wait for the previous draw to finish
  // reading the old one, and a small flush does not pay for the whole batch's capacity.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.vertexCount * sizeof(Vertex2D)), s.vertices, GL_STREAM_DRAW);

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
  glBindTexture(GL_TEXTURE_2D, s.batchTexture);
  glBindVertexArray(s.vao);
  auto useBatchProgram = [&] {
    glUseProgram(program);
    if (program == s.shader.program) {
      glUniformMatrix4fv(s.shader.mvp, 1, GL_FALSE, s.projection);
      glUniform4f(s.shader.colDiffuse, 1.0f, 1.0f, 1.0f, 1.0f);
      glUniform1i(s.shader.texture0, 0);
    }
  };
  // With the default program, large runs of shapes (panels, backgrounds) are drawn by the shape
  // program; the runs keep their order, so what overlaps blends as in one draw.
  int drawn = 0;
  int draws = 0;
  bool batchProgramBound = false;
  float whiteU = 0.0f, whiteV = 0.0f;
  const bool split = gShapeRuns && program == s.shader.program && gShapes.program != 0 &&
                     whiteTexelOf(s.batchTexture, &whiteU, &whiteV);
  if (split) {
    const auto untextured = [&](int t) {
      const Vertex2D* v = s.vertices + 3 * t;
      return v[0].u == whiteU && v[0].v == whiteV && v[1].u == whiteU && v[1].v == whiteV && v[2].u == whiteU &&
             v[2].v == whiteV;
    };
    const int triangles = s.vertexCount / 3;
    for (int t = 0; t < triangles;) {
      if (!untextured(t)) {
        ++t;
        continue;
      }
      int end = t;
      float area = 0.0f;
      for (; end < triangles && untextured(end); ++end) {
        const Vertex2D* v = s.vertices + 3 * end;
        area += 0.5f * std::fabs((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y));
      }
      if (area >= kShapeRunArea) {
        if (3 * t > drawn) {
          if (!batchProgramBound) useBatchProgram();
          batchProgramBound = true;
          glDrawArrays(GL_TRIANGLES, drawn, 3 * t - drawn);
          ++draws;
        }
        glUseProgram(gShapes.program);
        batchProgramBound = false;
        glUniformMatrix4fv(gShapes.mvp, 1, GL_FALSE, s.projection);
        glUniform4f(gShapes.colDiffuse, 1.0f, 1.0f, 1.0f, 1.0f);
        glDrawArrays(GL_TRIANGLES, 3 * t, 3 * (end - t));
        ++draws;
        drawn = 3 * end;
      }
      t = end;
    }
  }
  if (drawn < s.vertexCount) {
    if (!batchProgramBound) useBatchProgram();
    glDrawArrays(GL_TRIANGLES, drawn, s.vertexCount - drawn);
    ++draws;
  }
  glBindVertexArray(0);

  s.counters.drawCalls += draws;
  s.counters.vertices += s.vertexCount;
  s.counters.flushes += 1;
  s.vertexCount = 0;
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
    flushBatch();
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

// The board shader's GLSL text and its uniform setters. Uniforms are looked up by name at every call:
// the setters run a few times a frame, and a program without a uniform simply skips the write.
#include "board_shader.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace pelmora::client::render {

namespace {

// The vertex stage in parts, so that a companion program (below) can leave out the steps that its
// uniforms make no-ops.
const char* const kVertexHead = R"(#version 330
in vec3 vertexPosition;
in vec3 vertexNormal;
in vec4 vertexColor;
uniform mat4 mvp;
uniform mat4 matNormal;
uniform vec4 colDiffuse;
uniform float outline;
uniform float time;
uniform float sway;
uniform float waves;
// A model drawn on its own stands where the merged board would put it: placed = 1 and the three rows
// of its model-to-board transform. Sway, pen and outline then work on board coordinates, as they do for
// the merged board (placed = 0, whose vertices are board coordinates already).
uniform float placed;
uniform vec4 placeRow0;
uniform vec4 placeRow1;
uniform vec4 placeRow2;
// Rows of the inverse of its 3 x 3 part: a board displacement back to the model's own coordinates.
uniform vec3 unplaceRow0;
uniform vec3 unplaceRow1;
uniform vec3 unplaceRow2;
out vec3 fragNormal;
out vec4 fragColor;
void main() {
  vec3 p = vertexPosition;
  vec3 n = vertexNormal;
  fragColor = vertexColor;
)";

const char* const kVertexPlaced = R"(  if (placed > 0.5) {
    vec4 q = vec4(vertexPosition, 1.0);
    p = vec3(dot(placeRow0, q), dot(placeRow1, q), dot(placeRow2, q));
    n = vec3(dot(placeRow0.xyz, vertexNormal), dot(placeRow1.xyz, vertexNormal), dot(placeRow2.xyz, vertexNormal));
    float size = dot(n, n);
    if (size > 0.0) n *= inversesqrt(size);
  }
)";

const char* const kVertexBoard = R"(  vec3 board = p;
)";

const char* const kVertexSway =
    R"(  // Alpha 250 marks a decoration vertex that sways, in the merged board's vertex colour or in the tint of
  // a model drawn on its own; its foot at the tile top (0.22) stays put.
  if (sway > 0.0 && abs(vertexColor.a * colDiffuse.a * 255.0 - 250.0) < 2.0) {
    float h = max(p.y - 0.22, 0.0);
    p.x += sin(time * 1.7 + p.x * 3.1 + p.z * 1.7) * sway * h;
    p.z += cos(time * 1.3 + p.z * 2.9) * sway * 0.6 * h;
    // Opaque whichever of the two carried the mark.
    fragColor.a = 1.0 / colDiffuse.a;
  }
)";

const char* const kVertexNormal = R"(  vec3 normal = vertexNormal;
)";

const char* const kVertexWaves = R"(  if (waves > 0.0) {
    float a = time * 1.1 + p.x * 1.6;
    float b = time * 0.8 + p.z * 2.2;
    p.y += (sin(a) * 0.022 + sin(b) * 0.016) * waves;
    n = normalize(vec3(-cos(a) * 0.035 * waves, 1.0, -cos(b) * 0.035 * waves));
    normal = n;
  }
)";

const char* const kVertexFragNormal = R"(  fragNormal = normalize((matNormal * vec4(normal, 0.0)).xyz);
)";

const char* const kVertexOutline = R"(  if (outline > 0.0) {
    // An uneven pen: the outline's width varies between 0.7 and 1.3 times the set width.
    float pen = 0.7 + 0.6 * fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
    p += n * outline * pen;
  }
)";

const char* const kVertexUnplace =
    R"(  // Back to the model's own coordinates for mvp: only the displacement needs the inverse.
  if (placed > 0.5) {
    vec3 d = p - board;
    p = vertexPosition + vec3(dot(unplaceRow0, d), dot(unplaceRow1, d), dot(unplaceRow2, d));
  }
)";

const char* const kVertexTail = R"(  gl_Position = mvp * vec4(p, 1.0);
}
)";

// The fragment stage in three parts: the lit colour, the cartoon shading, the output. The board shader
// has all three; its companions (below) leave the cartoon part out.
const char* const kFragmentLit = R"(#version 330
in vec3 fragNormal;
in vec4 fragColor;
uniform vec4 colDiffuse;
uniform vec3 lightDir;
uniform float ambient;
uniform float toon;
uniform float outline;
out vec4 finalColor;
void main() {
  float d = max(dot(normalize(fragNormal), -lightDir), 0.0);
  vec4 base = colDiffuse * fragColor;
  vec3 col = base.rgb * (ambient + (1.0 - ambient) * d);
)";

const char* const kFragmentCartoon = R"(  if (toon > 0.5) {
    float band = d > 0.6 ? 1.0 : (d > 0.25 ? 0.75 : 0.5);
    col = mix(base.rgb * (ambient + (1.0 - ambient) * band), vec3(0.97, 0.94, 0.86), 0.1);
    vec2 f = gl_FragCoord.xy;
    float grain = fract(sin(dot(floor(f / 2.0), vec2(12.9898, 78.233))) * 43758.5453);
    col *= 0.95 + 0.07 * grain;
    float h1 = mod(f.x + f.y, 7.0) < 1.3 ? 1.0 : 0.0;
    float h2 = mod(f.x - f.y, 7.0) < 1.3 ? 1.0 : 0.0;
    float ink = d < 0.25 ? max(h1, h2) : (d < 0.6 ? h1 : 0.0);
    col = mix(col, vec3(0.12, 0.09, 0.08), ink * 0.5);
  }
)";

const char* const kFragmentOutput =
    R"(  finalColor = outline > 0.0 ? vec4(0.08, 0.06, 0.06, base.a) : vec4(col, base.a);
}
)";

// Companion programs of each board shader: the same stages less the ones that the current uniforms
// make no-ops (the cartoon shading while `toon` is 0 or the outline is drawn, the placement, the sway,
// the swell, the outline), which give the same pixels then and spare their work (a software
// rasteriser runs both sides of a uniform branch). The setters write the board shader and record the
// values, so `boardShaderFor` knows which companion is exact and writes the values into the one it hands
// out; a companion is compiled the first time it is asked for. They live until another board shader takes their board's
// program name, or until the GL context goes.
enum : int { kSway = 1, kWaves = 2, kOutline = 4, kVariants = 8 };

struct Companions {
    unsigned int board = 0;
    Shader variants[kVariants] = {};
    bool tried[kVariants] = {};
    Vector3 lightDir{};
    float ambient = 0.0f, toon = 0.0f, outline = 0.0f, time = 0.0f, sway = 0.0f, waves = 0.0f;
};

// Never destroyed: a board shader may be used until the very end of the process.
std::vector<Companions>& companions() {
    static auto* list = new std::vector<Companions>;
    return *list;
}

Companions* companionsOf(Shader board) {
    if (board.id == 0) return nullptr;
    for (Companions& c : companions())
        if (c.board == board.id) return &c;
    return nullptr;
}

void writeFloat(Shader shader, const char* name, float value) {
    SetShaderValue(shader, GetShaderLocation(shader, name), &value, SHADER_UNIFORM_FLOAT);
}

void writeAll(Shader shader, const Companions& c) {
    if (shader.id == 0) return;
    SetShaderValue(shader, GetShaderLocation(shader, "lightDir"), &c.lightDir, SHADER_UNIFORM_VEC3);
    writeFloat(shader, "ambient", c.ambient);
    writeFloat(shader, "toon", c.toon);
    writeFloat(shader, "outline", c.outline);
    writeFloat(shader, "time", c.time);
    writeFloat(shader, "sway", c.sway);
    writeFloat(shader, "waves", c.waves);
}

Shader compileVariant(int steps) {
    std::string vertex = std::string(kVertexHead) + kVertexBoard;
    if (steps & kSway) vertex += kVertexSway;
    vertex += kVertexNormal;
    if (steps & kWaves) vertex += kVertexWaves;
    vertex += kVertexFragNormal;
    if (steps & kOutline) vertex += kVertexOutline;
    vertex += kVertexTail;
    const std::string fragment = std::string(kFragmentLit) + kFragmentOutput;
    return LoadShaderFromMemory(vertex.c_str(), fragment.c_str());
}

}  // namespace

Shader loadBoardShader() {
    const std::string vertex = std::string(kVertexHead) + kVertexPlaced + kVertexBoard + kVertexSway + kVertexNormal +
                               kVertexWaves + kVertexFragNormal + kVertexOutline + kVertexUnplace + kVertexTail;
    const std::string fragment = std::string(kFragmentLit) + kFragmentCartoon + kFragmentOutput;
    Shader board = LoadShaderFromMemory(vertex.c_str(), fragment.c_str());
    if (board.id == 0) return board;
    std::vector<Companions>& list = companions();
    for (std::size_t i = 0; i < list.size();) {
        if (list[i].board == board.id) {
            // A program name taken again belongs to an unloaded shader or a closed context: only the CPU side
            // of its record is freed.
            for (const Shader& v : list[i].variants) MemFree(v.locs);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    Companions added;
    added.board = board.id;
    list.push_back(added);
    return board;
}

Shader boardShaderFor(Shader board) {
    Companions* c = companionsOf(board);
    if (c == nullptr || (c->toon > 0.5f && !(c->outline > 0.0f))) return board;
    const int steps =
        (c->sway > 0.0f ? kSway : 0) | (c->waves > 0.0f ? kWaves : 0) | (c->outline > 0.0f ? kOutline : 0);
    if (!c->tried[steps]) {
        c->tried[steps] = true;
        c->variants[steps] = compileVariant(steps);
    }
    if (c->variants[steps].id == 0) return board;
    writeAll(c->variants[steps], *c);
    return c->variants[steps];
}

// A shader that failed to compile (id 0) is skipped outright: there is no program to write to.
void setShaderLight(Shader shader, Vector3 direction, float ambient) {
    if (shader.id == 0) return;
    float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    Vector3 light = direction;
    if (length > 0.0f) light = {direction.x / length, direction.y / length, direction.z / length};
    SetShaderValue(shader, GetShaderLocation(shader, "lightDir"), &light, SHADER_UNIFORM_VEC3);
    writeFloat(shader, "ambient", ambient);
    if (Companions* c = companionsOf(shader)) {
        c->lightDir = light;
        c->ambient = ambient;
    }
}

void setShaderToon(Shader shader, bool toon, float outline) {
    if (shader.id == 0) return;
    writeFloat(shader, "toon", toon ? 1.0f : 0.0f);
    writeFloat(shader, "outline", outline);
    if (Companions* c = companionsOf(shader)) {
        c->toon = toon ? 1.0f : 0.0f;
        c->outline = outline;
    }
}

void setShaderAnimation(Shader shader, float time, float sway, float waves) {
    if (shader.id == 0) return;
    writeFloat(shader, "time", time);
    writeFloat(shader, "sway", sway);
    writeFloat(shader, "waves", waves);
    if (Companions* c = companionsOf(shader)) {
        c->time = time;
        c->sway = sway;
        c->waves = waves;
    }
}

ShaderPlacement::ShaderPlacement(Shader board) : shader(board) {
    if (shader.id == 0) return;
    placed = GetShaderLocation(shader, "placed");
    const char* const names[6] = {"placeRow0", "placeRow1", "placeRow2", "unplaceRow0", "unplaceRow1", "unplaceRow2"};
    for (int i = 0; i < 6; ++i) rows[i] = GetShaderLocation(shader, names[i]);
}

void ShaderPlacement::set(const Matrix& m) {
    if (shader.id == 0 || placed < 0) return;
    if (!on) {
        const float one = 1.0f;
        SetShaderValue(shader, placed, &one, SHADER_UNIFORM_FLOAT);
        on = true;
    }
    const Matrix u = MatrixInvert(m);
    const float place[3][4] = {{m.m0, m.m4, m.m8, m.m12}, {m.m1, m.m5, m.m9, m.m13}, {m.m2, m.m6, m.m10, m.m14}};
    const float unplace[3][3] = {{u.m0, u.m4, u.m8}, {u.m1, u.m5, u.m9}, {u.m2, u.m6, u.m10}};
    for (int i = 0; i < 3; ++i) {
        SetShaderValue(shader, rows[i], place[i], SHADER_UNIFORM_VEC4);
        SetShaderValue(shader, rows[3 + i], unplace[i], SHADER_UNIFORM_VEC3);
    }
}

void ShaderPlacement::clear() {
    if (shader.id == 0 || placed < 0) return;
    const float zero = 0.0f;
    SetShaderValue(shader, placed, &zero, SHADER_UNIFORM_FLOAT);
    on = false;
}

}  // namespace pelmora::client::render

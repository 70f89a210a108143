// Drawing meshes and models, the 3D camera mode, projection of world points to pixels and picking
// rays, face culling, and the mesh draw log. Meshes draw at once (not batched): the pending 2D batch
// is flushed first so that draw order is kept.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx_3d_internal.hpp"
#include "gfx_testing_3d.hpp"

// The mesh draw log the test hooks fill while State::drawLog is set.
struct pelmora::gfx::DrawLog {
    std::vector<gfxtest::MeshDraw> draws;
};

namespace pelmora::gfx {

namespace {

struct Mode3D {
    bool active = false;
    Matrix view = MatrixIdentity();
    Matrix projection = MatrixIdentity();
};

Mode3D gMode;
DrawLog gDrawLog;

// A software rasteriser (llvmpipe) transforms and bins a draw on the calling thread and rasterises it on
// its own threads only once the commands are flushed. A large mesh is therefore handed on in parts of
// this many triangles, each flushed at once, so that those threads rasterise one part while the next is
// transformed; the parts keep their order, so the pixels are the same. A hardware driver merely
// submits its work a little earlier.
constexpr int kMeshPartTriangles = 40000;
int gMeshPartTriangles = kMeshPartTriangles;

// glDrawElements or glDrawArrays of the triangles from `first` (in vertices) on, `count` vertices.
void drawTriangles(bool indexed, bool wide, int first, int count) {
    if (indexed)
        glDrawElements(GL_TRIANGLES, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * (wide ? 4u : 2u)));
    else glDrawArrays(GL_TRIANGLES, first, count);
}

Matrix cameraProjection(const Camera3D& camera, int width, int height) {
    double aspect = height > 0 ? static_cast<double>(width) / height : 1.0;
    return MatrixPerspective(camera.fovy * DEG2RAD, aspect, kNearPlane, kFarPlane);
}

Matrix cameraView(const Camera3D& camera) { return MatrixLookAt(camera.position, camera.target, camera.up); }

// The size of the current target in drawing units: the render texture in texture mode, else the window.
void targetSize(int* width, int* height) {
    const State& s = state();
    *width = s.target.isTexture ? s.target.width : s.screenWidth;
    *height = s.target.isTexture ? s.target.height : s.screenHeight;
}

void setMatrix(int location, const Matrix& m) {
    if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, &m.m0);
}

// The program, its three uniform locations and whether it is the layer's default (which samples
// texture0 and so needs the white texture bound).
struct Program {
    GLuint id;
    GLint mvp, matNormal, colDiffuse;
    bool isDefault;
};

Program programFor(const Shader& shader) {
    if (shader.id != 0 && shader.locs != nullptr)
        return {shader.id, shader.locs[SHADER_LOC_MATRIX_MVP], shader.locs[SHADER_LOC_MATRIX_NORMAL],
                shader.locs[SHADER_LOC_COLOR_DIFFUSE], false};
    const DefaultShader& fallback = state().shader;
    return {fallback.program, fallback.mvp, -1, fallback.colDiffuse, true};
}

}  // namespace

}  // namespace pelmora::gfx

void gfxtest::SetMeshPartTriangles(int triangles) {
    using namespace pelmora::gfx;
    gMeshPartTriangles = triangles < 0 ? kMeshPartTriangles : std::min(triangles, 1 << 28);
}

void gfxtest::SetMeshDrawLog(bool enabled) {
    using namespace pelmora::gfx;
    gDrawLog.draws.clear();
    state().drawLog = enabled ? &gDrawLog : nullptr;
}

const std::vector<gfxtest::MeshDraw>& gfxtest::GetMeshDrawLog() { return pelmora::gfx::gDrawLog.draws; }

void BeginMode3D(Camera3D camera) {
    using namespace pelmora::gfx;
    flushBatch();
    int width = 0, height = 0;
    targetSize(&width, &height);
    gMode.active = true;
    gMode.view = cameraView(camera);
    gMode.projection = cameraProjection(camera, width, height);
    state().mode = BatchMode::Mode3D;
}

void EndMode3D() {
    using namespace pelmora::gfx;
    flushBatch();
    gMode = Mode3D{};
    state().mode = BatchMode::Shapes2D;
    // The batch turns the depth test off again at its next draw; meshes drawn now are 2D too.
    if (state().ready) glDisable(GL_DEPTH_TEST);
}

void rlSetCullFace(int mode) {
    using namespace pelmora::gfx;
    flushBatch();
    state().cullFace = mode == RL_CULL_FACE_FRONT ? 1 : 0;
}

void rlEnableColorBlend() {
    using namespace pelmora::gfx;
    flushBatch();
    state().meshBlend = true;
}

void rlDisableColorBlend() {
    using namespace pelmora::gfx;
    flushBatch();
    state().meshBlend = false;
}

void rlSetDepthStrict(bool strict) {
    using namespace pelmora::gfx;
    flushBatch();
    state().depthStrict = strict;
}

void DrawMesh(Mesh mesh, Material material, Matrix transform) {
    using namespace pelmora::gfx;
    State& s = state();
    if (!s.ready || mesh.vaoId == 0 || mesh.vertexCount <= 0) return;
    flushBatch();
    // A shader that failed (id 0) or has no location table draws as the default shader.
    Program program = programFor(material.shader);
    if (program.id == 0) return;
    // Outside 3D mode a mesh is drawn in the 2D pixel space of the current target.
    Matrix view = gMode.active ? gMode.view : MatrixIdentity();
    Matrix projection = MatrixIdentity();
    if (gMode.active) {
        projection = gMode.projection;
    } else {
        std::memcpy(&projection, s.projection, sizeof projection);
    }
    Matrix mvp = MatrixMultiply(MatrixMultiply(transform, view), projection);
    Matrix normalMatrix = MatrixTranspose(MatrixInvert(transform));
    Color diffuse = material.maps ? material.maps[MATERIAL_MAP_DIFFUSE].color : Color{255, 255, 255, 255};
    Vector4 colDiffuse = {diffuse.r / 255.0f, diffuse.g / 255.0f, diffuse.b / 255.0f, diffuse.a / 255.0f};

    if (gMode.active) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(s.depthStrict ? GL_LESS : GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(s.cullFace == 1 ? GL_FRONT : GL_BACK);
    if (s.meshBlend) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    if (s.scissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(s.scissorRect[0], s.scissorRect[1], s.scissorRect[2], s.scissorRect[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }

    glUseProgram(program.id);
    setMatrix(program.mvp, mvp);
    setMatrix(program.matNormal, normalMatrix);
    if (program.colDiffuse >= 0)
        glUniform4f(program.colDiffuse, colDiffuse.x, colDiffuse.y, colDiffuse.z, colDiffuse.w);
    if (program.isDefault) {
        glUniform1i(s.shader.texture0, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, s.whiteTexture);
    }
    glBindVertexArray(mesh.vaoId);
    // Absent arrays read constants: white colour, an up normal.
    if (!mesh.colors) glVertexAttrib4f(kAttribColor, 1.0f, 1.0f, 1.0f, 1.0f);
    if (!mesh.normals) glVertexAttrib3f(kAttribNormal, 0.0f, 1.0f, 0.0f);
    bool indexed = (mesh.indices || mesh.wideIndices) && mesh.vboId && mesh.vboId[kBufferIndices] != 0;
    int vertices = indexed ? mesh.triangleCount * 3 : mesh.vertexCount - mesh.vertexCount % 3;
    const bool wide = !mesh.indices;
    const int part = gMeshPartTriangles > 0 ? 3 * gMeshPartTriangles : vertices;
    if (vertices <= part) {
        drawTriangles(indexed, wide, 0, vertices);
    } else {
        for (int first = 0; first < vertices; first += part) {
            drawTriangles(indexed, wide, first, std::min(part, vertices - first));
            glFlush();
        }
    }
    glBindVertexArray(0);
    glUseProgram(0);
    countDrawCall(vertices);
    if (s.drawLog)
        s.drawLog->draws.push_back({mesh.vaoId, mesh.vertexCount, transform, colDiffuse, program.id, s.meshBlend});
}

void DrawModelEx(Model model, Vector3 position, Vector3 rotationAxis, float rotationAngle, Vector3 scale, Color tint) {
    Matrix placement = MatrixMultiply(
        MatrixMultiply(MatrixScale(scale.x, scale.y, scale.z), MatrixRotate(rotationAxis, rotationAngle * DEG2RAD)),
        MatrixTranslate(position.x, position.y, position.z));
    Matrix transform = MatrixMultiply(model.transform, placement);
    for (int i = 0; i < model.meshCount; ++i) {
        int index = model.meshMaterial ? model.meshMaterial[i] : 0;
        if (index < 0 || index >= model.materialCount) index = 0;
        Material material =
            model.materialCount > 0 && model.materials ? model.materials[index] : Material{{0, nullptr}, nullptr};
        // The tint multiplies the diffuse colour for this draw only.
        MaterialMap map{{255, 255, 255, 255}, 0.0f};
        if (material.maps) map = material.maps[MATERIAL_MAP_DIFFUSE];
        map.color = {static_cast<unsigned char>(map.color.r * tint.r / 255),
                     static_cast<unsigned char>(map.color.g * tint.g / 255),
                     static_cast<unsigned char>(map.color.b * tint.b / 255),
                     static_cast<unsigned char>(map.color.a * tint.a / 255)};
        material.maps = &map;
        DrawMesh(model.meshes[i], material, transform);
    }
}

void DrawModel(Model model, Vector3 position, float scale, Color tint) {
    DrawModelEx(model, position, {0.0f, 1.0f, 0.0f}, 0.0f, {scale, scale, scale}, tint);
}

Vector2 GetWorldToScreen(Vector3 position, Camera3D camera) {
    using namespace pelmora::gfx;
    int width = 0, height = 0;
    targetSize(&width, &height);
    Matrix viewProjection = MatrixMultiply(cameraView(camera), cameraProjection(camera, width, height));
    const Matrix& m = viewProjection;
    float x = position.x * m.m0 + position.y * m.m4 + position.z * m.m8 + m.m12;
    float y = position.x * m.m1 + position.y * m.m5 + position.z * m.m9 + m.m13;
    float w = position.x * m.m3 + position.y * m.m7 + position.z * m.m11 + m.m15;
    if (w == 0.0f) w = 1e-6f;
    return {(x / w + 1.0f) * 0.5f * static_cast<float>(width), (1.0f - y / w) * 0.5f * static_cast<float>(height)};
}

Ray GetScreenToWorldRay(Vector2 position, Camera3D camera) {
    using namespace pelmora::gfx;
    int width = 0, height = 0;
    targetSize(&width, &height);
    float ndcX = width > 0 ? 2.0f * position.x / static_cast<float>(width) - 1.0f : 0.0f;
    float ndcY = height > 0 ? 1.0f - 2.0f * position.y / static_cast<float>(height) : 0.0f;
    Matrix inverse = MatrixInvert(MatrixMultiply(cameraView(camera), cameraProjection(camera, width, height)));
    auto unproject = [&inverse](float x, float y, float z) {
        const Matrix& m = inverse;
        float w = x * m.m3 + y * m.m7 + z * m.m11 + m.m15;
        Vector3 p = {x * m.m0 + y * m.m4 + z * m.m8 + m.m12, x * m.m1 + y * m.m5 + z * m.m9 + m.m13,
                     x * m.m2 + y * m.m6 + z * m.m10 + m.m14};
        return Vector3Scale(p, 1.0f / w);
    };
    Vector3 nearPoint = unproject(ndcX, ndcY, -1.0f);
    Vector3 farPoint = unproject(ndcX, ndcY, 1.0f);
    return {camera.position, Vector3Normalize(Vector3Subtract(farPoint, nearPoint))};
}

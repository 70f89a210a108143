// The per-frame batch: models taken in board space with their tints baked into the vertex colours, one
// dynamic mesh that grows to the largest pass and is refilled in place, and the scope that routes the
// single-model draws into it.
#include "frame_batch.hpp"

#include <algorithm>
#include <cstring>

namespace pelmora::client::render {

namespace {

// Gathers the triangles of many models into one list and draws them with a single mesh call. A
// BatchScope publishes its batch and board shader in these two globals, takeIntoOpenBatch offers
// models to that batch, and flush draws what was gathered. A flush happens when a model is refused
// and again when the scope closes, which keeps the drawing order equal to the order of the calls.
// The globals have room for one batch, so one scope may be open at a time.
FrameBatch* gOpenBatch = nullptr;
Shader gOpenBoard{};

}  // namespace

FrameBatch::~FrameBatch() {
    if (mesh_.vaoId != 0 || mesh_.vertices) UnloadMesh(mesh_);
}

bool FrameBatch::take(const Model& model, const Matrix& transform, Color tint, unsigned int board) {
    if (board == 0 || model.meshCount <= 0 || !model.meshes) return false;
    for (int i = 0; i < model.meshCount; ++i) {
        const Mesh& mesh = model.meshes[i];
        if (!mesh.vertices || mesh.vertexCount <= 0) return false;
        int index = model.meshMaterial ? model.meshMaterial[i] : 0;
        // A material index out of range falls back to material 0 instead of refusing the model.
        if (index < 0 || index >= model.materialCount) index = 0;
        if (model.materialCount <= 0 || !model.materials) return false;
        const Material& material = model.materials[index];
        if (material.shader.id != board) return false;
        if (material.maps && material.maps[MATERIAL_MAP_DIFFUSE].color.a != 255) return false;
    }
    // Appending waits until each mesh has passed, so a refused model leaves no partial geometry
    // behind.
    vertices_.appendPlaced(model, transform, tint);
    return true;
}

void FrameBatch::flush(Shader program) {
    // Rounds down to whole triangles: 8 positions would give 6.
    const std::size_t count = vertices_.positions.size() - vertices_.positions.size() % 3;
    if (count == 0) {
        vertices_.positions.clear();
        vertices_.normals.clear();
        vertices_.colors.clear();
        return;
    }
    const int n = static_cast<int>(count);
    if (n > capacity_ || mesh_.vaoId == 0) {
        if (mesh_.vaoId != 0 || mesh_.vertices) UnloadMesh(mesh_);
        mesh_ = Mesh{};
        // Doubling keeps reallocations rare: 15000 vertices against a capacity of 12288 give
        // 24576. The three candidates are multiples of 3, so the triangle count below is exact.
        capacity_ = std::max({n, 2 * capacity_, 3 * 4096});
        const auto vertices = static_cast<unsigned>(capacity_);
        mesh_.vertexCount = capacity_;
        mesh_.triangleCount = capacity_ / 3;
        mesh_.vertices = static_cast<float*>(MemAlloc(vertices * 3 * sizeof(float)));
        mesh_.normals = static_cast<float*>(MemAlloc(vertices * 3 * sizeof(float)));
        mesh_.colors = static_cast<unsigned char*>(MemAlloc(vertices * 4));
        std::memcpy(mesh_.vertices, vertices_.positions.data(), count * sizeof(Vector3));
        std::memcpy(mesh_.normals, vertices_.normals.data(), count * sizeof(Vector3));
        std::memcpy(mesh_.colors, vertices_.colors.data(), count * sizeof(Color));
        UploadMesh(&mesh_, true);
    } else {
        UpdateMeshBuffer(mesh_, 0, vertices_.positions.data(), static_cast<int>(count * sizeof(Vector3)), 0);
        UpdateMeshBuffer(mesh_, 1, vertices_.normals.data(), static_cast<int>(count * sizeof(Vector3)), 0);
        UpdateMeshBuffer(mesh_, 2, vertices_.colors.data(), static_cast<int>(count * sizeof(Color)), 0);
    }
    vertices_.positions.clear();
    vertices_.normals.clear();
    vertices_.colors.clear();
    if (mesh_.vaoId == 0) return;
    // A shallow copy that shares the buffers but carries this pass's counts; mesh_ itself keeps
    // describing the full capacity.
    Mesh drawn = mesh_;
    drawn.vertexCount = n;
    drawn.triangleCount = n / 3;
    MaterialMap white{{255, 255, 255, 255}, 0.0f};
    DrawMesh(drawn, Material{program, &white}, MatrixIdentity());
}

BatchScope::BatchScope(FrameBatch& batch, Shader board) {
    if (board.id == 0) return;
    gOpenBatch = &batch;
    gOpenBoard = board;
}

BatchScope::~BatchScope() {
    // The flush must come before the globals are cleared, since it reads both.
    if (gOpenBatch) gOpenBatch->flush(drawingProgram(gOpenBoard));
    gOpenBatch = nullptr;
    gOpenBoard = Shader{};
}

bool takeIntoOpenBatch(const Model& model, Vector3 position, Vector3 axis, float angle, Vector3 scale, Color tint) {
    if (!gOpenBatch) return false;
    // Scale applies first, then rotation, then translation; the angle arrives in degrees.
    const Matrix placement =
        MatrixMultiply(MatrixMultiply(MatrixScale(scale.x, scale.y, scale.z), MatrixRotate(axis, angle * DEG2RAD)),
                       MatrixTranslate(position.x, position.y, position.z));
    if (gOpenBatch->take(model, MatrixMultiply(model.transform, placement), tint, gOpenBoard.id)) return true;
    // The caller draws the refused model itself next, so the models taken earlier have to reach
    // the screen first.
    gOpenBatch->flush(drawingProgram(gOpenBoard));
    return false;
}

}  // namespace pelmora::client::render

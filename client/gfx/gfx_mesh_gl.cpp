// GL buffers of meshes: upload into one vertex array per mesh with the fixed attribute slots, release,
// and the count of live GL objects that the tests compare before and after.
#include "gfx_gl.hpp"

#include "gfx_3d_internal.hpp"
#include "gfx_testing_3d.hpp"

// Vertex arrays hold the layer's fixed attribute slots (kAttribPosition, kAttribNormal, kAttribColor), so
// every program, all bound the same way before linking, reads them.

namespace pelmora::gfx {

namespace {
int gLiveGlObjects = 0;

unsigned int makeBuffer(GLenum target, const void* data, std::size_t bytes, bool dynamic) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    countGlObjects(1);
    return buffer;
}
}  // namespace

void countGlObjects(int delta) { gLiveGlObjects += delta; }

}  // namespace pelmora::gfx

int gfxtest::GetLiveGlObjects() { return pelmora::gfx::gLiveGlObjects; }

void UploadMesh(Mesh* mesh, bool dynamic) {
    using namespace pelmora::gfx;
    if (!mesh || mesh->vaoId != 0 || !mesh->vertices || mesh->vertexCount <= 0 || !state().ready) return;
    flushBatch();
    if (!mesh->vboId) mesh->vboId = static_cast<unsigned int*>(MemAlloc(kMeshBufferCount * sizeof(unsigned int)));
    const std::size_t vertices = static_cast<std::size_t>(mesh->vertexCount);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    countGlObjects(1);
    glBindVertexArray(vao);
    mesh->vaoId = vao;
    mesh->vboId[kBufferPositions] = makeBuffer(GL_ARRAY_BUFFER, mesh->vertices, vertices * 3 * sizeof(float), dynamic);
    glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(kAttribPosition);
    if (mesh->normals) {
        mesh->vboId[kBufferNormals] = makeBuffer(GL_ARRAY_BUFFER, mesh->normals, vertices * 3 * sizeof(float), dynamic);
        glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(kAttribNormal);
    }
    if (mesh->colors) {
        mesh->vboId[kBufferColors] = makeBuffer(GL_ARRAY_BUFFER, mesh->colors, vertices * 4, dynamic);
        glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
        glEnableVertexAttribArray(kAttribColor);
    }
    if (mesh->indices && mesh->triangleCount > 0)
        mesh->vboId[kBufferIndices] =
            makeBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->indices,
                       static_cast<std::size_t>(mesh->triangleCount) * 3 * sizeof(unsigned short), dynamic);
    else if (mesh->wideIndices && mesh->triangleCount > 0)
        mesh->vboId[kBufferIndices] =
            makeBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->wideIndices,
                       static_cast<std::size_t>(mesh->triangleCount) * 3 * sizeof(unsigned int), dynamic);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void UpdateMeshBuffer(Mesh mesh, int index, const void* data, int dataSize, int offset) {
    using namespace pelmora::gfx;
    if (!state().ready || !mesh.vboId || index < 0 || index >= kMeshBufferCount || mesh.vboId[index] == 0 || !data ||
        dataSize <= 0 || offset < 0)
        return;
    flushBatch();
    const GLenum target = index == kBufferIndices ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    // The vertex array holds the element buffer's binding: leave it alone.
    if (target == GL_ELEMENT_ARRAY_BUFFER) glBindVertexArray(mesh.vaoId);
    glBindBuffer(target, mesh.vboId[index]);
    glBufferSubData(target, offset, dataSize, data);
    if (target == GL_ELEMENT_ARRAY_BUFFER) glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void UnloadMesh(Mesh mesh) {
    using namespace pelmora::gfx;
    // Without a context (never opened, or closed) the GL objects are gone already.
    bool live = state().ready;
    if (live && (mesh.vaoId != 0 || mesh.vboId)) flushBatch();
    if (live && mesh.vaoId != 0) {
        GLuint vao = mesh.vaoId;
        glDeleteVertexArrays(1, &vao);
        countGlObjects(-1);
    }
    if (live && mesh.vboId) {
        for (int i = 0; i < kMeshBufferCount; ++i) {
            if (mesh.vboId[i] == 0) continue;
            GLuint buffer = mesh.vboId[i];
            glDeleteBuffers(1, &buffer);
            countGlObjects(-1);
        }
    }
    MemFree(mesh.vboId);
    MemFree(mesh.vertices);
    MemFree(mesh.normals);
    MemFree(mesh.colors);
    MemFree(mesh.indices);
    MemFree(mesh.wideIndices);
}

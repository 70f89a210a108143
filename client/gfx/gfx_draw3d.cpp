// Drawing meshes and models, the 3D camera mode, projection of world points to pixels and picking
// rays, face culling, and the mesh draw log. Meshes draw at once (not batched): the pending 2D batch
// is flushed first so that draw order is kept.
#include <epoxy/gl.h>

#include "gfx_3d_internal.hpp"
#include "gfx_testing_3d.hpp"

namespace pelmora::gfx {

namespace {

struct Mode3D {
  bool active = false;
  Matrix view = MatrixIdentity();
  Matrix projection = MatrixIdentity();
};

Mode3D gMode;
bool gLogDraws = false;
std::vector<testing::MeshDraw> gDrawLog;

Matrix cameraProjection(const Camera3D& camera, int width, int height) {
  double aspect = height > 0 ? static_cast<double>(width) / height : 1.0;
  return MatrixPerspective(camera.fovy * DEG2RAD, aspect, kNearPlane, kFarPlane);
}

Matrix cameraView(const Camera3D& camera) { return MatrixLookAt(camera.position, camera.target, camera.up); }

bool usable(const Shader& shader) { return shader.id != 0 && shader.locs != nullptr; }

void setMatrix(int location, const Matrix& m) {
  if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, &m.m0);
}

}  // namespace

}  // namespace pelmora::gfx

void pelmora::gfx::testing::setMeshDrawLog(bool enabled) {
  gLogDraws = enabled;
  gDrawLog.clear();
}

const std::vector<pelmora::gfx::testing::MeshDraw>& pelmora::gfx::testing::meshDrawLog() { return gDrawLog; }

void BeginMode3D(Camera3D camera) {
  using namespace pelmora::gfx;
  flushBatch();
  int width = 0, height = 0;
  currentTargetSize(&width, &height);
  gMode.active = true;
  gMode.view = cameraView(camera);
  gMode.projection = cameraProjection(camera, width, height);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
}

void EndMode3D() {
  using namespace pelmora::gfx;
  flushBatch();
  gMode = Mode3D{};
  glDisable(GL_DEPTH_TEST);
}

void rlSetCullFace(int mode) {
  pelmora::gfx::flushBatch();
  glCullFace(mode == RL_CULL_FACE_FRONT ? GL_FRONT : GL_BACK);
}

void DrawMesh(Mesh mesh, Material material, Matrix transform) {
  using namespace pelmora::gfx;
  if (mesh.vaoId == 0 || mesh.vertexCount <= 0) return;
  flushBatch();
  Shader shader = usable(material.shader) ? material.shader : defaultMeshShader();
  if (!usable(shader)) return;
  // Outside 3D mode a mesh is drawn in the 2D pixel space of the current target.
  Matrix view = gMode.active ? gMode.view : MatrixIdentity();
  Matrix projection = gMode.active ? gMode.projection : current2DProjection();
  Matrix mvp = MatrixMultiply(MatrixMultiply(transform, view), projection);
  Matrix normalMatrix = MatrixTranspose(MatrixInvert(transform));
  Color diffuse = material.maps ? material.maps[MATERIAL_MAP_DIFFUSE].color : Color{255, 255, 255, 255};
  Vector4 colDiffuse = {diffuse.r / 255.0f, diffuse.g / 255.0f, diffuse.b / 255.0f, diffuse.a / 255.0f};

  glUseProgram(shader.id);
  setMatrix(shader.locs[SHADER_LOC_MATRIX_MVP], mvp);
  setMatrix(shader.locs[SHADER_LOC_MATRIX_NORMAL], normalMatrix);
  if (shader.locs[SHADER_LOC_COLOR_DIFFUSE] >= 0)
    glUniform4f(shader.locs[SHADER_LOC_COLOR_DIFFUSE], colDiffuse.x, colDiffuse.y, colDiffuse.z, colDiffuse.w);
  glBindVertexArray(mesh.vaoId);
  // Absent arrays read constants: white colour, an up normal.
  if (!mesh.colors) glVertexAttrib4f(kAttribColor, 1.0f, 1.0f, 1.0f, 1.0f);
  if (!mesh.normals) glVertexAttrib3f(kAttribNormal, 0.0f, 1.0f, 0.0f);
  bool indexed = mesh.indices && mesh.vboId && mesh.vboId[kBufferIndices] != 0;
  if (indexed)
    glDrawElements(GL_TRIANGLES, mesh.triangleCount * 3, GL_UNSIGNED_SHORT, nullptr);
  else
    glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount - mesh.vertexCount % 3);
  glBindVertexArray(0);
  glUseProgram(0);
  countDrawCall();
  if (gLogDraws) gDrawLog.push_back({mesh.vaoId, mesh.vertexCount, transform, colDiffuse, shader.id});
}

void DrawModelEx(Model model, Vector3 position, Vector3 rotationAxis, float rotationAngle, Vector3 scale,
                 Color tint) {
  Matrix placement = MatrixMultiply(
      MatrixMultiply(MatrixScale(scale.x, scale.y, scale.z), MatrixRotate(rotationAxis, rotationAngle * DEG2RAD)),
      MatrixTranslate(position.x, position.y, position.z));
  Matrix transform = MatrixMultiply(model.transform, placement);
  for (int i = 0; i < model.meshCount; ++i) {
    int index = model.meshMaterial ? model.meshMaterial[i] : 0;
    if (index < 0 || index >= model.materialCount) index = 0;
    Material material = model.materialCount > 0 && model.materials ? model.materials[index] : Material{{0, nullptr}, nullptr};
    // The tint multiplies the diffuse colour for this draw only.
    MaterialMap map{{255, 255, 255, 255}, 0.0f};
    if (material.maps) map = material.maps[MATERIAL_MAP_DIFFUSE];
    map.color = {static_cast<unsigned char>(map.color.r * tint.r / 255), static_cast<unsigned char>(map.color.g * tint.g / 255),
                 static_cast<unsigned char>(map.color.b * tint.b / 255), static_cast<unsigned char>(map.color.a * tint.a / 255)};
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
  currentTargetSize(&width, &height);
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
  currentTargetSize(&width, &height);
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

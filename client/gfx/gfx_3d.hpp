// The 3D half of the graphics layer: shaders, meshes, materials and models, model files (.glb, .obj),
// the 3D camera mode, world-to-screen projection and picking rays, face culling.
// Conventions: front faces are counter-clockwise; back faces are culled; the depth test is on only
// between BeginMode3D and EndMode3D. Memory of meshes and models comes from MemAlloc and is freed by
// UnloadModel / UnloadMesh; shaders are never freed by them.
#pragma once

#include "gfx.hpp"
#include "gfx_math.hpp"

// ---- Shaders ----

// Indices into Shader::locs.
enum ShaderLocationIndex {
    SHADER_LOC_VERTEX_POSITION = 0,
    SHADER_LOC_VERTEX_NORMAL,
    SHADER_LOC_VERTEX_COLOR,
    SHADER_LOC_MATRIX_MVP,
    SHADER_LOC_MATRIX_NORMAL,
    SHADER_LOC_COLOR_DIFFUSE,
    SHADER_LOC_COUNT
};

enum ShaderUniformDataType {
    SHADER_UNIFORM_FLOAT = 0,
    SHADER_UNIFORM_VEC2,
    SHADER_UNIFORM_VEC3,
    SHADER_UNIFORM_VEC4,
    SHADER_UNIFORM_INT
};

// A GL program and its location table (SHADER_LOC_COUNT entries). id 0 means "no program": a shader
// that failed to compile or link has id 0, and drawing with it uses the layer's default shader.
// Copies share the table; UnloadShader frees it.
struct Shader {
    unsigned int id;
    int* locs;
};

// Compiles a "#version 330" vertex and fragment pair; vertexPosition, vertexNormal and vertexColor are
// bound to fixed attribute slots before linking. A null text takes the default stage. Failure logs the
// GLSL log once to stderr and gives {0, nullptr}.
Shader LoadShaderFromMemory(const char* vsCode, const char* fsCode);
void UnloadShader(Shader shader);
// -1 when the program lacks the uniform (or the shader is not valid).
int GetShaderLocation(Shader shader, const char* uniformName);
// Skipped for location -1 or an invalid shader.
void SetShaderValue(Shader shader, int locIndex, const void* value, int uniformType);

// ---- Meshes, materials, models ----

// CPU arrays come from MemAlloc; vaoId/vboId are set by UploadMesh. Without colours the shader reads
// vertexColor (1, 1, 1, 1); without normals, vertexNormal (0, 1, 0). indices, when present, hold
// triangleCount * 3 entries. wideIndices are the same with 32 bits, for meshes of more than 65536
// vertices; a mesh has at most one of the two (indices win when both are set).
struct Mesh {
    int vertexCount;
    int triangleCount;
    float* vertices;        // 3 per vertex
    float* normals;         // 3 per vertex, or null
    unsigned char* colors;  // RGBA per vertex, or null
    unsigned short* indices;
    unsigned int vaoId;
    unsigned int* vboId;  // positions, normals, colours, indices; 0 where a buffer is absent
    unsigned int* wideIndices;
};

enum MaterialMapIndex { MATERIAL_MAP_DIFFUSE = 0, MATERIAL_MAP_COUNT };

struct MaterialMap {
    Color color;
    float value;
};

// shader {0, nullptr} draws with the default shader. maps holds MATERIAL_MAP_COUNT entries.
struct Material {
    Shader shader;
    MaterialMap* maps;
};

// meshMaterial[i] names the material of mesh i (a missing array or an index out of range means 0).
struct Model {
    Matrix transform;
    int meshCount;
    int materialCount;
    Mesh* meshes;
    Material* materials;
    int* meshMaterial;
};

// Creates the GL buffers of a filled mesh (static buffers unless dynamic).
void UploadMesh(Mesh* mesh, bool dynamic);
// Writes dataSize bytes into the mesh's GL buffer `index` (0 positions, 1 normals, 2 colours, 3 indices)
// from byte `offset` on; the buffer must exist and hold them. For meshes uploaded dynamic.
void UpdateMeshBuffer(Mesh mesh, int index, const void* data, int dataSize, int offset);
// Frees the CPU arrays and the GL objects of the mesh.
void UnloadMesh(Mesh mesh);
// A flat width × length plane in x–z, centred on the origin, facing +y, resX × resZ cells, uploaded.
Mesh GenMeshPlane(float width, float length, int resX, int resZ);
// White material, default shader.
Material LoadMaterialDefault();
// One mesh (taken over, not copied), one default material, identity transform.
Model LoadModelFromMesh(Mesh mesh);
// A .glb or .obj file (by extension, any case); every mesh uploaded. A file that cannot be read or
// holds no mesh gives a model with meshCount 0 and logs why to stderr.
Model LoadModel(const char* fileName);
// Frees every mesh and material of the model; never its shaders.
void UnloadModel(Model model);

void DrawMesh(Mesh mesh, Material material, Matrix transform);
void DrawModel(Model model, Vector3 position, float scale, Color tint);
// model.transform, then scale, then the rotation of rotationAngle degrees about rotationAxis, then the
// translation to position. The colour of each mesh is its material's diffuse colour times tint.
void DrawModelEx(Model model, Vector3 position, Vector3 rotationAxis, float rotationAngle, Vector3 scale, Color tint);

// ---- Camera and rays ----

enum CameraProjection { CAMERA_PERSPECTIVE = 0 };

struct Camera3D {
    Vector3 position;
    Vector3 target;
    Vector3 up;
    float fovy;  // vertical field of view, degrees
    int projection;
};
using Camera = Camera3D;

struct Ray {
    Vector3 position;
    Vector3 direction;  // unit length
};

// Everything drawn until EndMode3D is seen through the camera, depth-tested, with the aspect of the
// current target (the window or the render texture in use).
void BeginMode3D(Camera3D camera);
void EndMode3D();
// The pixel position in the current target (the window outside texture mode) of a world point.
Vector2 GetWorldToScreen(Vector3 position, Camera3D camera);
// The ray from the camera through a pixel position of the current target.
Ray GetScreenToWorldRay(Vector2 position, Camera3D camera);

#define RL_CULL_FACE_FRONT 0
#define RL_CULL_FACE_BACK 1
// Which faces are culled from now on (the pending 2D batch is drawn first).
void rlSetCullFace(int mode);
// Blending of mesh draws from now on (on by default; the pending 2D batch is drawn first). Turning it
// off changes nothing for fragments of alpha 1 and spares the read of the target for them: for draws
// known to be opaque. 2D drawing always blends.
void rlEnableColorBlend();
void rlDisableColorBlend();
// Mesh draws pass the depth test on nearer or equal depths (the default), or with strict on, on nearer
// depths only: an opaque draw made after another with strict on leaves what a draw before it with
// the default would have, ties included.
void rlSetDepthStrict(bool strict);

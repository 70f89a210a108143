// Models and meshes on the CPU side: the allocation budget of model files, the move of built arrays into
// MemAlloc-owned models, default materials, the generated plane and model loading from files.
// GL buffers are made in gfx_mesh_gl.cpp.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "gfx_model_file.hpp"

namespace pelmora::gfx {

namespace {

// A file's allowance is 1 MiB plus 64 bytes for each of its own bytes. A 1,000-byte file may
// therefore take 1,048,576 + 64,000 = 1,112,576 bytes.
constexpr std::size_t kBudgetFloor = std::size_t{1} << 20;
constexpr std::size_t kBudgetPerFileByte = 64;
// Larger files are refused before they are read.
constexpr std::uintmax_t kMaxModelFileBytes = std::uintmax_t{256} << 20;

// The copy comes from MemAlloc because UnloadMesh hands these arrays to MemFree. An empty vector
// becomes null, which UploadMesh reads as an attribute the mesh does not have.
template <typename T>
T* copyToMemAlloc(const std::vector<T>& values) {
    if (values.empty()) return nullptr;
    auto* out = static_cast<T*>(MemAlloc(static_cast<unsigned int>(values.size() * sizeof(T))));
    std::memcpy(out, values.data(), values.size() * sizeof(T));
    return out;
}

// Opening at the end makes tellg give the size, so the limit is checked before anything is
// allocated. On failure the error holds only the end of a sentence; LoadModel prints the path in
// front of it.
bool readWholeFile(const std::string& path, std::string* out, std::string* error) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        *error = "cannot be opened";
        return false;
    }
    std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxModelFileBytes) {
        *error = "is larger than 256 MiB";
        return false;
    }
    out->resize(static_cast<std::size_t>(size));
    file.seekg(0);
    // An empty file skips the read and succeeds with empty contents, which leaves the verdict to
    // the converter.
    if (size > 0 && !file.read(out->data(), size)) {
        *error = "cannot be read";
        return false;
    }
    return true;
}

// The result keeps its dot: "art/Ship.GLB" gives ".glb". A dot before the last slash belongs to a
// folder, so "art.v2/ship" gives an empty string.
std::string lowerExtension(const std::string& path) {
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot);
    // tolower is undefined for negative values other than EOF, and a plain char may be negative
    // for non-ASCII bytes, hence the cast to unsigned char first.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The slash stays on, so a file name can be appended directly: "art/ship.obj" gives "art/". A bare
// name gives an empty string, which leaves the appended name relative to the working directory.
std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

ModelBudget::ModelBudget(std::size_t fileSize) {
    // Dividing the limit instead of multiplying the size keeps the test itself from wrapping.
    // Either branch leaves room for the floor, so the sum below cannot overflow.
    std::size_t perByte = fileSize > (std::numeric_limits<std::size_t>::max() - kBudgetFloor) / kBudgetPerFileByte
                              ? std::numeric_limits<std::size_t>::max() - kBudgetFloor
                              : fileSize * kBudgetPerFileByte;
    remaining_ = kBudgetFloor + perByte;
}

// One refusal ends the budget for good. With 100 bytes left, take(60) leaves 40, take(50) fails
// and sets it to 0, and then even take(1) fails. A request for exactly what is left succeeds.
bool ModelBudget::take(std::size_t bytes) {
    if (bytes > remaining_) {
        remaining_ = 0;
        return false;
    }
    remaining_ -= bytes;
    return true;
}

Model modelFromArrays(std::vector<MeshArrays>& meshes, const std::vector<Color>& materialColors) {
    Model model{};
    model.transform = MatrixIdentity();
    // Returning here leaves the counts at 0 and the array pointers null, so the loops of
    // UnloadModel have nothing to visit.
    if (meshes.empty()) return model;
    model.meshCount = static_cast<int>(meshes.size());
    model.meshes = static_cast<Mesh*>(MemAlloc(static_cast<unsigned int>(meshes.size() * sizeof(Mesh))));
    model.meshMaterial = static_cast<int*>(MemAlloc(static_cast<unsigned int>(meshes.size() * sizeof(int))));
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        MeshArrays& source = meshes[i];
        // vaoId, vboId and wideIndices are not set in this loop, so it relies on MemAlloc
        // returning zeroed memory. UploadMesh would take a nonzero vaoId as already uploaded and
        // skip the mesh.
        Mesh& mesh = model.meshes[i];
        mesh.vertexCount = static_cast<int>(source.positions.size() / 3);
        // Six indices make two triangles, and so do six vertices without indices.
        mesh.triangleCount =
            static_cast<int>(source.indices.empty() ? mesh.vertexCount / 3 : source.indices.size() / 3);
        mesh.vertices = copyToMemAlloc(source.positions);
        mesh.normals = copyToMemAlloc(source.normals);
        mesh.colors = copyToMemAlloc(source.colors);
        mesh.indices = copyToMemAlloc(source.indices);
        model.meshMaterial[i] = source.material;
        // Emptying each source once it is copied means only one mesh at a time exists twice. The
        // caller's vector keeps its length but its elements are blank afterwards.
        source = MeshArrays{};
    }
    // There is at least one material even without colours, so material index 0 is valid and white.
    std::size_t materialCount = std::max<std::size_t>(materialColors.size(), 1);
    model.materialCount = static_cast<int>(materialCount);
    model.materials = static_cast<Material*>(MemAlloc(static_cast<unsigned int>(materialCount * sizeof(Material))));
    for (std::size_t i = 0; i < materialCount; ++i) {
        // Each material gets its own maps array, because UnloadModel frees the maps once per
        // material.
        model.materials[i] = LoadMaterialDefault();
        if (i < materialColors.size()) model.materials[i].maps[MATERIAL_MAP_DIFFUSE].color = materialColors[i];
    }
    return model;
}

}  // namespace pelmora::gfx

Material LoadMaterialDefault() {
    Material material{};
    material.maps = static_cast<MaterialMap*>(MemAlloc(MATERIAL_MAP_COUNT * sizeof(MaterialMap)));
    material.maps[MATERIAL_MAP_DIFFUSE].color = Color{255, 255, 255, 255};
    return material;
}

// The struct copy is shallow, so the model takes over the mesh's arrays and GL names. The caller
// must not unload the mesh as well, or they would be released twice. The material index is not
// written and relies on zeroed memory to mean material 0.
Model LoadModelFromMesh(Mesh mesh) {
    Model model{};
    model.transform = MatrixIdentity();
    model.meshCount = 1;
    model.meshes = static_cast<Mesh*>(MemAlloc(sizeof(Mesh)));
    model.meshes[0] = mesh;
    model.materialCount = 1;
    model.materials = static_cast<Material*>(MemAlloc(sizeof(Material)));
    model.materials[0] = LoadMaterialDefault();
    model.meshMaterial = static_cast<int*>(MemAlloc(sizeof(int)));
    return model;
}

// What the meshes and materials point to goes first, since the arrays freed below hold those
// pointers. The model arrives by value, so the caller's copy still has the old pointers and must
// not be used again.
void UnloadModel(Model model) {
    for (int i = 0; i < model.meshCount && model.meshes; ++i) UnloadMesh(model.meshes[i]);
    for (int i = 0; i < model.materialCount && model.materials; ++i) MemFree(model.materials[i].maps);
    MemFree(model.meshes);
    MemFree(model.materials);
    MemFree(model.meshMaterial);
}

Mesh pelmora::gfx::planeMesh(float width, float length, int resX, int resZ) {
    Mesh mesh{};
    // At least one cell each way keeps the divisions by resX and resZ below from dividing by zero.
    resX = std::max(resX, 1);
    resZ = std::max(resZ, 1);
    // Indexed with 16 bits: larger grids are clamped to the finest one that fits.
    while (static_cast<long long>(resX + 1) * (resZ + 1) > 65535) {
        // Shrinking the finer side first evens out the grid. From 300 × 300 the sides fall in turn
        // to 255 × 255, whose 65,536 vertices are still one too many, and end at 254 × 255 with
        // 65,280.
        if (resX >= resZ) --resX;
        else --resZ;
    }
    const int columns = resX + 1, rows = resZ + 1;
    mesh.vertexCount = columns * rows;
    mesh.triangleCount = resX * resZ * 2;
    mesh.vertices = static_cast<float*>(MemAlloc(static_cast<unsigned int>(mesh.vertexCount * 3 * sizeof(float))));
    mesh.normals = static_cast<float*>(MemAlloc(static_cast<unsigned int>(mesh.vertexCount * 3 * sizeof(float))));
    mesh.indices = static_cast<unsigned short*>(
        MemAlloc(static_cast<unsigned int>(mesh.triangleCount * 3 * sizeof(unsigned short))));
    for (int z = 0; z < rows; ++z) {
        for (int x = 0; x < columns; ++x) {
            int v = z * columns + x;
            mesh.vertices[v * 3 + 0] = -width / 2 + width * static_cast<float>(x) / static_cast<float>(resX);
            mesh.vertices[v * 3 + 1] = 0.0f;
            mesh.vertices[v * 3 + 2] = -length / 2 + length * static_cast<float>(z) / static_cast<float>(resZ);
            // Only the y part is written; x and z rely on the zeroed memory of MemAlloc.
            mesh.normals[v * 3 + 1] = 1.0f;
        }
    }
    // Seen from +y, (a, a + z step, a + x step) runs counter-clockwise.
    int k = 0;
    for (int z = 0; z < resZ; ++z) {
        for (int x = 0; x < resX; ++x) {
            // The casts lose nothing, as the clamp above keeps the highest index at 65,534 or
            // less. With 81 columns the first cell has a = 0, b = 1, c = 81, d = 82 and gives the
            // triangles (0, 81, 1) and (1, 81, 82).
            auto a = static_cast<unsigned short>(z * columns + x);
            auto b = static_cast<unsigned short>(a + 1);
            auto c = static_cast<unsigned short>(a + columns);
            auto d = static_cast<unsigned short>(c + 1);
            const unsigned short cell[6] = {a, c, b, b, c, d};
            for (unsigned short index : cell) mesh.indices[k++] = index;
        }
    }
    return mesh;
}

Mesh GenMeshPlane(float width, float length, int resX, int resZ) {
    Mesh mesh = pelmora::gfx::planeMesh(width, length, resX, resZ);
    // The upload stores its GL names in this local struct, so it has to come before the return
    // copies it.
    UploadMesh(&mesh, false);
    return mesh;
}

// Failure is reported on stderr and gives an empty model with an identity transform. A null name
// counts as an empty path and fails the extension test.
Model LoadModel(const char* fileName) {
    using namespace pelmora::gfx;
    Model model{};
    model.transform = MatrixIdentity();
    std::string path = fileName ? fileName : "";
    std::string extension = lowerExtension(path);
    std::string bytes, error;
    bool converted = false;
    if (extension != ".glb" && extension != ".obj") {
        error = "is neither .glb nor .obj";
    } else if (readWholeFile(path, &bytes, &error)) {
        if (extension == ".glb") {
            converted = convertGlb(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &model, &error);
        } else {
            std::string materials;
            for (const std::string& library : objMaterialLibraries(bytes)) {
                std::string text, ignored;
                // A missing material library leaves its materials out, as the format expects.
                if (readWholeFile(folderOf(path) + library, &text, &ignored)) materials += text + "\n";
            }
            converted = convertObj(bytes, materials, &model, &error);
        }
    }
    if (!converted) {
        std::fprintf(stderr, "gfx: model file %s %s\n", path.c_str(), error.c_str());
        return model;
    }
    if (model.meshCount == 0) std::fprintf(stderr, "gfx: model file %s holds no mesh\n", path.c_str());
    // The meshes are passed by their address inside the model, so the GL names land where
    // UnloadModel finds them.
    for (int i = 0; i < model.meshCount; ++i) UploadMesh(&model.meshes[i], false);
    return model;
}

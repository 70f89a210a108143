// glTF binary (.glb) to model: the container and the JSON go through the shared glTF parser; every
// accessor is checked against its buffer here before anything is read or allocated. Each triangle
// primitive of each mesh reached from the scene becomes one mesh with the node transforms baked in.
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "gfx_model_file.hpp"

namespace pelmora::gfx {

namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
// Both chunk tags are four ASCII bytes read as a little-endian number: 4A 53 4F 4E, "JSON", gives
// 0x4E4F534A. The BIN tag ends in a zero byte, which becomes its top byte.
constexpr std::uint32_t kChunkJson = 0x4E4F534A;
constexpr std::uint32_t kChunkBin = 0x004E4942;
// Open brackets allowed at once; the 65th is refused. The main fixture reaches 6, at a primitive's
// "attributes" object.
constexpr int kMaxJsonDepth = 64;
// Most vertices a mesh may keep with shared indices. The highest index is then 65534, which fits
// the 16-bit indices of the output.
constexpr std::size_t kMaxIndexedVertices = 65535;

// Joins the bytes by hand, so the result depends neither on the alignment of p nor on the byte
// order of the machine. The caller makes sure that four bytes are there.
std::uint32_t readU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The container: header, a JSON chunk, optionally a BIN chunk, all inside the declared length.
bool checkContainer(const unsigned char* bytes, std::size_t size, std::string* error) {
    // 20 bytes are the 12-byte file header plus the 8-byte header of the first chunk. The size
    // test comes first because the reads below go up to byte 19.
    if (size < 20 || readU32(bytes) != kGlbMagic) {
        *error = "is not a glTF binary";
        return false;
    }
    // Held in 64 bits so that the sums below cannot wrap: a chunk length near 4 GiB plus 20 would
    // come out small in 32 bits and pass.
    std::uint64_t length = readU32(bytes + 8);
    std::uint64_t jsonLength = readU32(bytes + 12);
    if (readU32(bytes + 4) != 2) {
        *error = "is not glTF version 2";
        return false;
    }
    // The declared length may be shorter than the bytes at hand, and bytes after it are ignored. A
    // declared length under 20 fails here too, as 20 + jsonLength exceeds it.
    if (length > size || 20 + jsonLength > length || jsonLength == 0 || readU32(bytes + 16) != kChunkJson) {
        *error = "has a malformed JSON chunk";
        return false;
    }
    std::uint64_t offset = 20 + jsonLength;
    // With fewer than 8 bytes left there is no room for a chunk header, and the file counts as
    // having no BIN chunk.
    if (offset + 8 <= length) {
        std::uint64_t binLength = readU32(bytes + offset);
        if (readU32(bytes + offset + 4) != kChunkBin || offset + 8 + binLength > length) {
            *error = "has a malformed BIN chunk";
            return false;
        }
    }
    return true;
}

// Deep nesting would only exhaust the parser's stack: glTF needs a handful of levels.
bool jsonDepthOk(const unsigned char* json, std::size_t length) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = json[i];
        // Brackets inside a string are text and do not count.
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Images are not drawn by this layer: skip decoding them.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    // Reports success without touching the image; false would make the parser reject the whole
    // file for a picture nobody needs.
    return true;
}

// Only the BIN chunk and data: URIs are read; a file never makes the parser open other paths.
bool refuseFileExists(const std::string&, void*) { return false; }
std::string keepPath(const std::string& path, void*) { return path; }
bool refuseRead(std::vector<unsigned char>*, std::string* error, const std::string&, void*) {
    // Appends, so that messages the parser has already collected are kept.
    if (error) *error += "external files are not read";
    return false;
}
bool refuseWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// A bounds-checked view of an accessor's elements.
struct AccessorView {
    // Points into the buffer data of the parsed glTF model, owns nothing, and is valid only while
    // that model lives unchanged.
    const unsigned char* base = nullptr;
    // Bytes from one element to the next, at least the size of an element; larger when attributes
    // are interleaved.
    std::size_t stride = 0;
    std::size_t count = 0;
    int componentType = 0;
    int components = 0;
};

// Bytes of one component. 0 marks a type that viewAccessor then refuses.
int componentBytes(int componentType) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
    }
}

// Numbers per element. Matrix types fall to 0 and are refused, since no attribute read here uses
// them.
int typeComponents(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        default: return 0;
    }
}

// Follows accessor, buffer view and buffer, checking each index before it is used. The view is
// written only on success. The callers pass -1 for a missing attribute, which fails at the first
// test, so "absent" and "unusable" look the same to them.
bool viewAccessor(const tinygltf::Model& gltf, int index, AccessorView* view) {
    if (index < 0 || static_cast<std::size_t>(index) >= gltf.accessors.size()) return false;
    const tinygltf::Accessor& accessor = gltf.accessors[index];
    // A sparse accessor patches single elements from other views; reading its base data alone
    // would give wrong values.
    if (accessor.sparse.isSparse) return false;
    if (accessor.bufferView < 0 || static_cast<std::size_t>(accessor.bufferView) >= gltf.bufferViews.size())
        return false;
    const tinygltf::BufferView& bufferView = gltf.bufferViews[accessor.bufferView];
    if (bufferView.buffer < 0 || static_cast<std::size_t>(bufferView.buffer) >= gltf.buffers.size()) return false;
    const std::vector<unsigned char>& data = gltf.buffers[bufferView.buffer].data;
    int size = componentBytes(accessor.componentType);
    int components = typeComponents(accessor.type);
    // An empty accessor is refused here, which also keeps count - 1 below from wrapping around.
    if (size == 0 || components == 0 || accessor.count == 0) return false;
    std::uint64_t element = std::uint64_t(size) * components;
    // A stride of 0 in the buffer view means tightly packed elements.
    std::uint64_t stride = bufferView.byteStride ? bufferView.byteStride : element;
    if (stride < element) return false;
    std::uint64_t viewStart = bufferView.byteOffset, viewLength = bufferView.byteLength;
    // Compared by subtraction, since the sum of start and length could overflow. The first test
    // keeps the subtraction from going below zero.
    if (viewStart > data.size() || viewLength > data.size() - viewStart) return false;
    // offset + stride × (count − 1) + element must fit the view; divided, so that no product overflows.
    if (element > viewLength || accessor.byteOffset > viewLength - element) return false;
    // What remains after the offset and one element. For the fixture's triangle positions: 36 - 12
    // - 0 = 24, and 24 / 12 = 2 further elements, so a count of 3 passes and 4 fails.
    std::uint64_t room = viewLength - element - accessor.byteOffset;
    if (accessor.count - 1 > room / stride) return false;
    view->base = data.data() + viewStart + accessor.byteOffset;
    view->stride = stride;
    view->count = accessor.count;
    view->componentType = accessor.componentType;
    view->components = components;
    return true;
}

// Component c of element i, as a float; integer types normalised (colours).
float component(const AccessorView& view, std::size_t i, int c) {
    const unsigned char* p = view.base + i * view.stride;
    switch (view.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float value;
            // Copied rather than read through a cast pointer, because offsets and strides from the
            // file need not be aligned.
            std::memcpy(&value, p + c * 4, 4);
            return value;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return static_cast<float>(p[c]) / 255.0f;
        case TINYGLTF_COMPONENT_TYPE_BYTE:
            // A signed byte reaches -128, and -128 / 127 is a little under -1, hence the clamp;
            // the 16-bit case below does the same.
            return std::fmax(static_cast<float>(static_cast<signed char>(p[c])) / 127.0f, -1.0f);
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t value;
            std::memcpy(&value, p + c * 2, 2);
            return static_cast<float>(value) / 65535.0f;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            std::int16_t value;
            std::memcpy(&value, p + c * 2, 2);
            return std::fmax(static_cast<float>(value) / 32767.0f, -1.0f);
        }
        default: return 0.0f;
    }
}

// Index values stay whole numbers, unlike in component(). The default case is the 32-bit type,
// because addPrimitive lets just the three unsigned types through.
std::uint32_t indexAt(const AccessorView& view, std::size_t i) {
    const unsigned char* p = view.base + i * view.stride;
    switch (view.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[0];
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
        default: return readU32(p);
    }
}

unsigned char colorByte(float value) {
    // Written as a negation so that NaN also gives 0; a NaN passed on to lround would have no
    // defined result.
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    // Rounds to the nearest byte: 0.5 gives 127.5 and so 128, and a colour that came in as the
    // byte 128 goes out as 128.
    return static_cast<unsigned char>(std::lround(value * 255.0f));
}

Matrix nodeLocalTransform(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        Matrix m;
        float* out = &m.m0;
        for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(node.matrix[i]);
        return m;
    }
    // A part the node leaves out stays the identity and has no effect.
    Matrix scale = MatrixIdentity(), rotation = MatrixIdentity(), translation = MatrixIdentity();
    if (node.scale.size() == 3)
        scale = MatrixScale(static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]),
                            static_cast<float>(node.scale[2]));
    if (node.rotation.size() == 4)
        rotation = QuaternionToMatrix(
            QuaternionNormalize({static_cast<float>(node.rotation[0]), static_cast<float>(node.rotation[1]),
                                 static_cast<float>(node.rotation[2]), static_cast<float>(node.rotation[3])}));
    if (node.translation.size() == 3)
        translation = MatrixTranslate(static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
                                      static_cast<float>(node.translation[2]));
    // MatrixMultiply applies its left operand first, so a point is scaled, then turned, then
    // moved, the order glTF prescribes. The fixture's child takes (1, 0, 0) to (2, 0, 0) and then
    // to (0, 2, 0).
    return MatrixMultiply(MatrixMultiply(scale, rotation), translation);
}

// Walks the node tree of one parsed file and collects its meshes. run() moves the collected meshes
// out, so an object serves for one conversion. The glTF model is held by reference and must
// outlive it.
class GltfConverter {
public:
    GltfConverter(const tinygltf::Model& gltf, std::size_t fileSize) : gltf_(gltf), budget_(fileSize) {}

    bool run(std::vector<MeshArrays>* meshes, std::vector<Color>* materials, std::string* error);

private:
    void addMesh(int meshIndex, const Matrix& world);
    void addPrimitive(const tinygltf::Primitive& primitive, const Matrix& world);
    int materialSlot(int gltfMaterial);

    const tinygltf::Model& gltf_;
    // One budget for the whole file, charged before each large allocation. A small file can name
    // the same mesh from many nodes, and each use is a further copy.
    ModelBudget budget_;
    std::vector<MeshArrays> meshes_;
    // Slot of the white material for primitives without a usable one; -1 until the first of them
    // asks for it.
    int defaultMaterial_ = -1;
    // Once set, it ends the walk, and run() fails as a whole instead of returning half a model.
    bool overBudget_ = false;
};

int GltfConverter::materialSlot(int gltfMaterial) {
    if (gltfMaterial >= 0 && static_cast<std::size_t>(gltfMaterial) < gltf_.materials.size()) return gltfMaterial;
    // The slot just past the file's own materials. The fixture has two, so its mesh without a
    // material gets slot 2. run() must append the white colour there, or the slot would point past
    // the list.
    if (defaultMaterial_ < 0) defaultMaterial_ = static_cast<int>(gltf_.materials.size());
    return defaultMaterial_;
}

void GltfConverter::addMesh(int meshIndex, const Matrix& world) {
    // Also the way out for nodes that carry no mesh, whose index is -1.
    if (meshIndex < 0 || static_cast<std::size_t>(meshIndex) >= gltf_.meshes.size()) return;
    for (const tinygltf::Primitive& primitive : gltf_.meshes[meshIndex].primitives) {
        if (overBudget_) return;
        addPrimitive(primitive, world);
    }
}

// Turns one primitive into a MeshArrays in world space. Unusable input drops this primitive
// quietly and the others go on; a refused budget stops the conversion.
void GltfConverter::addPrimitive(const tinygltf::Primitive& primitive, const Matrix& world) {
    // -1 is the parser's value for a mode that was not set; glTF's default is triangles.
    if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1) return;
    auto attribute = [&](const char* name) {
        auto found = primitive.attributes.find(name);
        return found == primitive.attributes.end() ? -1 : found->second;
    };
    AccessorView positions, normals, colors, indices;
    if (!viewAccessor(gltf_, attribute("POSITION"), &positions) || positions.components != 3 ||
        positions.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
        return;
    std::size_t vertexCount = positions.count;
    // Normals of the wrong type or count do not drop the primitive: it goes on as if it had none
    // and gets flat ones. Unusable colours are likewise left out.
    bool hasNormals = viewAccessor(gltf_, attribute("NORMAL"), &normals) && normals.components == 3 &&
                      normals.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && normals.count == vertexCount;
    bool hasColors = viewAccessor(gltf_, attribute("COLOR_0"), &colors) &&
                     (colors.components == 3 || colors.components == 4) && colors.count == vertexCount &&
                     colors.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    bool indexed = primitive.indices >= 0;
    std::vector<std::uint32_t> order;  // the vertex of each corner when indexed
    if (indexed) {
        if (!viewAccessor(gltf_, primitive.indices, &indices) || indices.components != 1 ||
            (indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
             indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
             indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
            return;
        // An index past the vertices drops the whole primitive.
        std::size_t corners = indices.count - indices.count % 3;
        // Charged before order grows to the size the file asks for. Fewer than three indices make
        // no triangle and are no budget failure, so the flag is left as it was.
        if (corners == 0 || !budget_.take(corners * sizeof(std::uint32_t))) {
            overBudget_ = overBudget_ || corners != 0;
            return;
        }
        order.resize(corners);
        for (std::size_t i = 0; i < corners; ++i) {
            order[i] = indexAt(indices, i);
            if (order[i] >= vertexCount) return;
        }
    } else if (vertexCount < 3) {
        return;
    }
    // Without normals the flat face normals are computed, which needs one vertex per corner; so does a
    // mesh too large for 16-bit indices.
    bool expand = indexed && (!hasNormals || vertexCount > kMaxIndexedVertices);
    // Without indices, vertices beyond the last full triangle are dropped: 7 become 6. With shared
    // indices all vertices stay, as the indices refer to their positions.
    std::size_t outVertices = expand ? order.size() : (indexed ? vertexCount : vertexCount - vertexCount % 3);
    // Positions and normals take 24 bytes a vertex, colours 4, indices 2 each. The fixture's
    // triangle needs 3 × 28 + 3 × 2 = 90. Its quad has no normals and is expanded to 6 vertices,
    // so 6 × 28 = 168 with no indices.
    std::size_t bytes = outVertices * (6 * sizeof(float) + (hasColors ? 4 : 0)) +
                        (indexed && !expand ? order.size() * sizeof(unsigned short) : 0);
    if (!budget_.take(bytes)) {
        overBudget_ = true;
        return;
    }

    // Normals go through the inverse transpose; a mirroring transform also turns the winding around.
    Matrix normalMatrix = MatrixTranspose(MatrixInvert(world));
    // Determinant of the upper 3×3 part, translation left out. A scale of (-1, 1, 1) gives -1; two
    // mirrored axes cancel out and give a positive value.
    float determinant = world.m0 * (world.m5 * world.m10 - world.m6 * world.m9) -
                        world.m4 * (world.m1 * world.m10 - world.m2 * world.m9) +
                        world.m8 * (world.m1 * world.m6 - world.m2 * world.m5);
    bool mirrored = determinant < 0.0f;

    MeshArrays mesh;
    // Asked for only after the last early return, so the white slot exists only if some stored
    // mesh uses it.
    mesh.material = materialSlot(primitive.material);
    mesh.positions.reserve(outVertices * 3);
    mesh.normals.reserve(outVertices * 3);
    if (hasColors) mesh.colors.reserve(outVertices * 4);
    // Appends vertex v to each array in use, which keeps them in step. v is in range: order was
    // checked against vertexCount, and outVertices does not exceed it when nothing is expanded.
    auto emitVertex = [&](std::size_t v) {
        Vector3 p = Vector3Transform(
            {component(positions, v, 0), component(positions, v, 1), component(positions, v, 2)}, world);
        mesh.positions.insert(mesh.positions.end(), {p.x, p.y, p.z});
        if (hasNormals) {
            Vector3 n = {component(normals, v, 0), component(normals, v, 1), component(normals, v, 2)};
            // Uses just the 3×3 part, since a normal is a direction and must not be moved.
            Vector3 t = Vector3Normalize({n.x * normalMatrix.m0 + n.y * normalMatrix.m4 + n.z * normalMatrix.m8,
                                          n.x * normalMatrix.m1 + n.y * normalMatrix.m5 + n.z * normalMatrix.m9,
                                          n.x * normalMatrix.m2 + n.y * normalMatrix.m6 + n.z * normalMatrix.m10});
            mesh.normals.insert(mesh.normals.end(), {t.x, t.y, t.z});
        }
        if (hasColors) {
            // Three-component colours have no alpha and count as opaque.
            float alpha = colors.components == 4 ? component(colors, v, 3) : 1.0f;
            mesh.colors.insert(mesh.colors.end(),
                               {colorByte(component(colors, v, 0)), colorByte(component(colors, v, 1)),
                                colorByte(component(colors, v, 2)), colorByte(alpha)});
        }
    };
    if (expand) {
        for (std::size_t i = 0; i < order.size(); ++i) emitVertex(order[i]);
    } else {
        for (std::size_t v = 0; v < outVertices; ++v) emitVertex(v);
        if (indexed) {
            mesh.indices.resize(order.size());
            // The narrowing loses nothing: a larger mesh would have been expanded above.
            for (std::size_t i = 0; i < order.size(); ++i) mesh.indices[i] = static_cast<unsigned short>(order[i]);
        }
    }
    // Exchanges the second and third corner of each triangle. With indices, swapping those is
    // enough; without them, the whole vertices change places, with normals and colours moving
    // along.
    if (mirrored) {
        std::size_t triangles = (mesh.indices.empty() ? mesh.positions.size() / 3 : mesh.indices.size()) / 3;
        for (std::size_t t = 0; t < triangles; ++t) {
            if (!mesh.indices.empty()) {
                std::swap(mesh.indices[t * 3 + 1], mesh.indices[t * 3 + 2]);
                continue;
            }
            auto swapVertex = [&](std::vector<float>& values, std::size_t width) {
                // Normals are still empty here when the file had none.
                if (values.empty()) return;
                std::swap_ranges(values.begin() + (t * 3 + 1) * width, values.begin() + (t * 3 + 2) * width,
                                 values.begin() + (t * 3 + 2) * width);
            };
            swapVertex(mesh.positions, 3);
            swapVertex(mesh.normals, 3);
            if (!mesh.colors.empty())
                std::swap_ranges(mesh.colors.begin() + (t * 3 + 1) * 4, mesh.colors.begin() + (t * 3 + 2) * 4,
                                 mesh.colors.begin() + (t * 3 + 2) * 4);
        }
    }
    // Comes after the winding is corrected, because the cross product takes its direction from the
    // corner order. No indices exist in this case, so nine floats are one triangle. Corners (0, 0,
    // 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1).
    if (!hasNormals) {
        mesh.normals.resize(mesh.positions.size());
        for (std::size_t t = 0; t + 9 <= mesh.positions.size(); t += 9) {
            const float* p = &mesh.positions[t];
            Vector3 n = Vector3Normalize(
                Vector3CrossProduct({p[3] - p[0], p[4] - p[1], p[5] - p[2]}, {p[6] - p[0], p[7] - p[1], p[8] - p[2]}));
            for (int corner = 0; corner < 3; ++corner) {
                mesh.normals[t + corner * 3 + 0] = n.x;
                mesh.normals[t + corner * 3 + 1] = n.y;
                mesh.normals[t + corner * 3 + 2] = n.z;
            }
        }
    }
    meshes_.push_back(std::move(mesh));
}

bool GltfConverter::run(std::vector<MeshArrays>* meshes, std::vector<Color>* materials, std::string* error) {
    // Roots: the default scene (or the first), else every node that is nobody's child.
    std::vector<int> roots;
    if (!gltf_.scenes.empty()) {
        std::size_t scene =
            gltf_.defaultScene >= 0 && static_cast<std::size_t>(gltf_.defaultScene) < gltf_.scenes.size()
                ? static_cast<std::size_t>(gltf_.defaultScene)
                : 0;
        roots = gltf_.scenes[scene].nodes;
    } else {
        std::vector<bool> isChild(gltf_.nodes.size(), false);
        for (const tinygltf::Node& node : gltf_.nodes)
            for (int child : node.children)
                if (child >= 0 && static_cast<std::size_t>(child) < isChild.size()) isChild[child] = true;
        for (std::size_t i = 0; i < gltf_.nodes.size(); ++i)
            if (!isChild[i]) roots.push_back(static_cast<int>(i));
    }
    // Depth-first, each node at most once: cycles and shared children in a malformed tree stop there.
    std::vector<bool> visited(gltf_.nodes.size(), false);
    std::vector<std::pair<int, Matrix>> pending;
    // Pushed in reverse, so that the stack hands the roots out in file order; the children below
    // are treated the same way.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) pending.emplace_back(*root, MatrixIdentity());
    while (!pending.empty() && !overBudget_) {
        // A copy, not a reference, since the next line removes the entry.
        auto [index, parent] = pending.back();
        pending.pop_back();
        // Indices are checked here rather than when pushed, so bad root and child numbers from the
        // file end in one place.
        if (index < 0 || static_cast<std::size_t>(index) >= gltf_.nodes.size() || visited[index]) continue;
        visited[index] = true;
        const tinygltf::Node& node = gltf_.nodes[index];
        // Local first, then the parent's: in the fixture the child's (0, 2, 0) moves on to (10, 2,
        // 0).
        Matrix world = MatrixMultiply(nodeLocalTransform(node), parent);
        addMesh(node.mesh, world);
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
            pending.emplace_back(*child, world);
    }
    if (overBudget_) {
        *error = "needs more memory than its size justifies";
        return false;
    }
    materials->clear();
    // A file without usable triangles still succeeds, with both lists empty.
    if (!meshes_.empty()) {
        // Copies every material in file order, used or not, because materialSlot hands out the
        // file's own numbers.
        for (const tinygltf::Material& material : gltf_.materials) {
            const std::vector<double>& factor = material.pbrMetallicRoughness.baseColorFactor;
            Color color{255, 255, 255, 255};
            if (factor.size() == 4)
                color = {colorByte(static_cast<float>(factor[0])), colorByte(static_cast<float>(factor[1])),
                         colorByte(static_cast<float>(factor[2])), colorByte(static_cast<float>(factor[3]))};
            materials->push_back(color);
        }
        // Must follow the loop: only then does the white colour land at the index materialSlot
        // gave out.
        if (defaultMaterial_ >= 0) materials->push_back(Color{255, 255, 255, 255});
    }
    *meshes = std::move(meshes_);
    return true;
}

}  // namespace

// The checks run from cheap to costly: container, nesting, parse, conversion. Until the last line
// *out stays an empty model with an identity transform, so a failed call leaves nothing half built
// in it.
bool convertGlb(const unsigned char* bytes, std::size_t size, Model* out, std::string* error) {
    *out = Model{};
    out->transform = MatrixIdentity();
    if (!checkContainer(bytes, size, error)) return false;
    if (!jsonDepthOk(bytes + 20, readU32(bytes + 12))) {
        *error = "has JSON nested too deeply";
        return false;
    }
    tinygltf::TinyGLTF parser;
    parser.SetImageLoader(skipImage, nullptr);
    parser.SetFsCallbacks({refuseFileExists, keepPath, refuseRead, refuseWrite, nullptr});
    tinygltf::Model gltf;
    std::string parseError, warning;
    bool parsed = false;
    // An exception from the parser becomes an ordinary failure: parsed stays false and its text
    // goes into the message.
    try {
        // The declared length, checked above against the bytes at hand.
        parsed = parser.LoadBinaryFromMemory(&gltf, &parseError, &warning, bytes, readU32(bytes + 8), "");
    } catch (const std::exception& failure) { parseError = failure.what(); }
    if (!parsed) {
        *error = "is not valid glTF: " + parseError;
        return false;
    }
    std::vector<MeshArrays> meshes;
    std::vector<Color> materials;
    // The size of the whole input sets the memory budget. On failure run() has already filled in
    // the error.
    if (!GltfConverter(gltf, size).run(&meshes, &materials, error)) return false;
    *out = modelFromArrays(meshes, materials);
    return true;
}

}  // namespace pelmora::gfx

// Model files written byte by byte here (glTF binary containers with their JSON and BIN chunks, OBJ
// with MTL text) through the conversion: counts, baked positions, colours, materials, and the files
// that must be refused or trimmed. The GL upload is tested with a window elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx_model_file.hpp"
#include "gfx_model_fixture.hpp"

namespace {

using fixture::Bytes;
using fixture::glb;
using fixture::kMainJson;
using fixture::mainBin;
using pelmora::gfx::convertGlb;
using pelmora::gfx::convertObj;

// Owns the converted model, so the arrays are released even when a failed ASSERT leaves the test
// early. Copying is deleted because two copies would free the same arrays. That declaration also
// suppresses the implicit default constructor, which is why it is asked for explicitly.
struct Loaded {
    bool ok = false;
    Model model{};
    std::string error;
    Loaded() = default;
    Loaded(const Loaded&) = delete;
    ~Loaded() { UnloadModel(model); }
};

void loadGlb(const std::string& file, Loaded* out) {
    out->ok = convertGlb(reinterpret_cast<const unsigned char*>(file.data()), file.size(), &out->model, &out->error);
}

// Here i counts stored vertices, not entries of the index array. Callers with an indexed mesh look
// the index up first.
Vector3 vertex(const Mesh& mesh, int i) {
    return {mesh.vertices[i * 3], mesh.vertices[i * 3 + 1], mesh.vertices[i * 3 + 2]};
}

void expectVertex(const Mesh& mesh, int i, Vector3 expected) {
    Vector3 v = vertex(mesh, i);
    EXPECT_NEAR(v.x, expected.x, 1e-5) << "vertex " << i;
    EXPECT_NEAR(v.y, expected.y, 1e-5) << "vertex " << i;
    EXPECT_NEAR(v.z, expected.z, 1e-5) << "vertex " << i;
}

// The length of the list sets how many bytes are compared, so one call can cover several vertices:
// twelve values check three RGBA colours. The counter has already moved on when the message is
// built, hence k - 1.
void expectColor(const unsigned char* rgba, std::initializer_list<int> expected) {
    int k = 0;
    for (int value : expected) EXPECT_EQ(rgba[k++], value) << "channel " << k - 1;
}

TEST(GfxModelFile, GlbNodeTreePrimitivesMaterialsAndColours) {
    Loaded loaded;
    loadGlb(glb(kMainJson, mainBin()), &loaded);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const Model& model = loaded.model;
    // The counts are asserted rather than expected, since the code below indexes the arrays and
    // must not run past them.
    ASSERT_EQ(model.meshCount, 3);
    ASSERT_EQ(model.materialCount, 3);  // the two of the file and a white one for the child's primitive
    EXPECT_EQ(model.meshMaterial[0], 0);
    EXPECT_EQ(model.meshMaterial[1], 1);
    EXPECT_EQ(model.meshMaterial[2], 2);
    const Color materials[3] = {{255, 128, 0, 255}, {0, 0, 255, 128}, {255, 255, 255, 255}};
    for (int i = 0; i < 3; ++i) {
        Color c = model.materials[i].maps[MATERIAL_MAP_DIFFUSE].color;
        EXPECT_EQ(c.r, materials[i].r);
        EXPECT_EQ(c.g, materials[i].g);
        EXPECT_EQ(c.b, materials[i].b);
        EXPECT_EQ(c.a, materials[i].a);
        EXPECT_EQ(model.materials[i].shader.id, 0u);
    }

    // u8 indices and normalised u8 colours, kept indexed; the root's translation baked in.
    const Mesh& triangle = model.meshes[0];
    ASSERT_EQ(triangle.vertexCount, 3);
    EXPECT_EQ(triangle.triangleCount, 1);
    ASSERT_NE(triangle.indices, nullptr);
    EXPECT_EQ(triangle.indices[2], 2);
    expectVertex(triangle, 0, {10, 0, 0});
    expectVertex(triangle, 1, {11, 0, 0});
    expectVertex(triangle, 2, {10, 1, 0});
    ASSERT_NE(triangle.colors, nullptr);
    // Three RGBA vertices in a row; the last alpha of 128 shows that the file's alpha is kept and
    // not forced to 255.
    expectColor(triangle.colors, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128});
    ASSERT_NE(triangle.normals, nullptr);
    EXPECT_FLOAT_EQ(triangle.normals[2], 1.0f);

    // u16 indices and float colours; without normals the triangles are expanded with face normals.
    const Mesh& quad = model.meshes[1];
    // Two triangles of three corners each. Expanding repeats the shared vertices, so the mesh
    // needs no indices.
    ASSERT_EQ(quad.vertexCount, 6);
    EXPECT_EQ(quad.triangleCount, 2);
    EXPECT_EQ(quad.indices, nullptr);
    expectVertex(quad, 0, {10, 0, 0});
    expectVertex(quad, 1, {11, 0, 1});
    expectVertex(quad, 2, {11, 0, 0});
    expectVertex(quad, 4, {10, 0, 1});
    ASSERT_NE(quad.colors, nullptr);
    // Corners in index order 0, 2, 1, 0, 3, 2 of the file's vertices.
    expectColor(quad.colors, {255, 255, 255, 255});
    // Corner k starts at byte 4k. Corner 1 is the file's vertex 2 and corner 2 its vertex 1, so
    // these checks would catch colours copied in vertex order instead of index order.
    expectColor(quad.colors + 4, {0, 0, 0, 255});
    expectColor(quad.colors + 2 * 4, {128, 128, 128, 255});
    expectColor(quad.colors + 4 * 4, {255, 0, 0, 255});
    // From the first triangle the edges are (1, 0, 1) and (1, 0, 0), whose cross product is (0, 1,
    // 0).
    for (int v = 0; v < 6; ++v) EXPECT_FLOAT_EQ(quad.normals[v * 3 + 1], 1.0f) << "the quad faces up";

    // The child: its scale and turn, then the root's translation; u32 indices.
    const Mesh& child = model.meshes[2];
    ASSERT_EQ(child.vertexCount, 3);
    EXPECT_EQ(child.colors, nullptr);
    // Less the root's 10 along x, the corners are (0, 0, 0), (0, 2, 0) and (-2, 0, 0): the first
    // mesh's triangle at twice the size after a quarter turn about z. Scaling after adding the
    // root's translation would move the first corner too.
    expectVertex(child, 0, {10, 0, 0});
    expectVertex(child, 1, {10, 2, 0});
    expectVertex(child, 2, {8, 0, 0});
    // The normal must have unit length although the node scales by two.
    EXPECT_NEAR(child.normals[2], 1.0f, 1e-6);
}

// A u32-indexed primitive of more vertices than 16-bit indices reach is expanded, never truncated.
TEST(GfxModelFile, GlbBeyond65535VerticesIsExpanded) {
    // Each VEC3 of floats takes 12 bytes, so 70,000 of them fill the 840,000 bytes written into
    // the JSON below. Those literals have to change along with this count.
    const std::uint32_t vertices = 70000;
    Bytes b;
    // Each x equals the vertex number, so a position tells which vertex an index reached. Cut to
    // 16 bits, 65536 would read vertex 0 and 69999 would read vertex 4463.
    for (std::uint32_t i = 0; i < vertices; ++i) b.vec3(static_cast<float>(i), 0, 0);
    for (std::uint32_t i = 0; i < vertices; ++i) b.vec3(0, 1, 0);
    const std::size_t indexOffset = b.size();
    for (std::uint32_t i : {69999u, 65536u, 1u}) b.u32(i);
    std::string json = R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
   "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2}]}],
   "buffers": [{"byteLength": )" +
                       std::to_string(b.size()) + R"(}],
   "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 840000},
    {"buffer": 0, "byteOffset": 840000, "byteLength": 840000},
    {"buffer": 0, "byteOffset": )" +
                       std::to_string(indexOffset) + R"(, "byteLength": 12}],
   "accessors": [{"bufferView": 0, "componentType": 5126, "count": 70000, "type": "VEC3"},
    {"bufferView": 1, "componentType": 5126, "count": 70000, "type": "VEC3"},
    {"bufferView": 2, "componentType": 5125, "count": 3, "type": "SCALAR"}]})";
    Loaded loaded;
    loadGlb(glb(json, b.data), &loaded);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(loaded.model.meshCount, 1);
    const Mesh& mesh = loaded.model.meshes[0];
    // The expansion follows the indices, so only the three vertices they name come out, not all
    // 70,000.
    EXPECT_EQ(mesh.vertexCount, 3);
    EXPECT_EQ(mesh.indices, nullptr);
    expectVertex(mesh, 0, {69999, 0, 0});
    expectVertex(mesh, 1, {65536, 0, 0});
    expectVertex(mesh, 2, {1, 0, 0});
}

// Files that load but whose bad parts are left out, and files refused whole.
TEST(GfxModelFile, GlbBadPartsAreDroppedAndBadFilesRefused) {
    const std::string bin = mainBin();
    // The text to replace must match the fixture's JSON character for character. If the fixture is
    // reworded, find returns npos and replace throws std::out_of_range, so the test fails rather
    // than running with an unchanged file.
    auto withAccessor0 = [](const std::string& replacement) {
        std::string json = kMainJson;
        const std::string original = R"({"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"})";
        json.replace(json.find(original), original.size(), replacement);
        return json;
    };
    // Replaces the first match of any text, not only of indices; the cases below use it for nodes
    // and buffer views too.
    auto withIndices = [](const std::string& fromText, const std::string& toText) {
        std::string json = kMainJson;
        json.replace(json.find(fromText), fromText.size(), toText);
        return json;
    };
    struct Case {
        const char* name;
        std::string file;
        bool ok;
        int meshCount;
    };
    std::string noMesh =
        glb(R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": [{"name": "empty"}]})", "", false);
    // The node holding mesh 1 gets node 0 as its child, which leads the walk back to a node
    // already visited. Three meshes in the table means each node was baked once.
    std::string cycle = glb(withIndices(R"("mesh": 1})", R"("mesh": 1, "children": [0]})"), bin);
    std::string truncated = glb(kMainJson, bin);
    // The cut comes after the container is built, so its stored lengths still claim the nine
    // missing bytes.
    truncated.resize(truncated.size() - 9);
    std::string wrongMagic = glb(kMainJson, bin);
    // A binary glTF file starts with the lower-case letters "glTF", so this one changed byte is
    // enough to spoil the magic.
    wrongMagic[0] = 'G';
    std::string jsonPastEnd = glb(kMainJson, bin);
    // The first chunk's length follows the 12-byte header, lowest byte first. Setting its two low
    // bytes to 255 makes the JSON claim at least 65,535 bytes.
    jsonPastEnd[12] = '\xff';
    jsonPastEnd[13] = '\xff';
    // The brackets balance, so this is well-formed JSON; it is the nesting of 200 arrays that is
    // extreme.
    std::string deepJson = glb(std::string(200, '[') + std::string(200, ']'), "", false);
    std::string external =
        glb(R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "../../../../etc/passwd", "byteLength": 16}]})", "",
            false);
    // The accessor edits work against a 36-byte view of three 12-byte positions. Four positions
    // need 48 bytes; an offset of 4 ends at 40; a stride of 4 is shorter than one position; a
    // stride of 252 puts the end of the third at 2 × 252 + 12 = 516. One mesh is left in these
    // cases because two of the three primitives read these positions.
    const Case cases[] = {
        {"a file without a mesh", noMesh, true, 0},
        // Positions that run past their buffer view drop the primitives that use them (two of three).
        {"count past the view",
         glb(withAccessor0(R"({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"})"), bin), true, 1},
        {"offset past the view",
         glb(withAccessor0(R"({"bufferView": 0, "byteOffset": 4, "componentType": 5126, "count": 3, "type": "VEC3"})"),
             bin),
         true, 1},
        {"stride below the element",
         glb(withIndices(R"("byteOffset": 0, "byteLength": 36})",
                         R"("byteOffset": 0, "byteLength": 36, "byteStride": 4})"),
             bin),
         true, 1},
        {"stride past the view",
         glb(withIndices(R"("byteOffset": 0, "byteLength": 36})",
                         R"("byteOffset": 0, "byteLength": 36, "byteStride": 252})"),
             bin),
         true, 1},
        {"huge count",
         glb(withAccessor0(R"({"bufferView": 0, "componentType": 5126, "count": 4294967295, "type": "VEC3"})"), bin),
         true, 1},
        // An index past the vertex count drops that primitive only: u8 index 3 on three vertices.
        {"index past the vertices",
         [&] {
             // The lambda patches its own copy, so the cases after it still get the intact binary
             // data.
             std::string patched = bin;
             patched[50] = 3;
             return glb(kMainJson, patched);
         }(),
         true, 2},
        {"a node cycle is walked once", cycle, true, 3},
        {"sparse accessor",
         glb(withAccessor0(R"({"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
         "sparse": {"count": 1, "indices": {"bufferView": 2, "componentType": 5121}, "values": {"bufferView": 0}}})"),
             bin),
         true, 1},
        {"truncated", truncated, false, 0},
        {"wrong magic", wrongMagic, false, 0},
        {"JSON length past the end", jsonPastEnd, false, 0},
        {"JSON nested too deeply", deepJson, false, 0},
        {"an external buffer is never read", external, false, 0},
        {"not JSON", glb("{\"asset\": ", bin), false, 0},
    };
    for (const Case& c : cases) {
        // The trace names the row in any failure message, since all the rows share the same
        // checks.
        SCOPED_TRACE(c.name);
        Loaded loaded;
        loadGlb(c.file, &loaded);
        EXPECT_EQ(loaded.ok, c.ok) << loaded.error;
        // This is checked for refused files as well: a failed conversion must not leave a partly
        // built model behind.
        EXPECT_EQ(loaded.model.meshCount, c.meshCount);
        if (!c.ok) { EXPECT_FALSE(loaded.error.empty()); }
    }
}

// Many nodes sharing one mesh would bake a copy each: the budget refuses the file instead of
// allocating far more than its size.
TEST(GfxModelFile, GlbSharedMeshesCannotMultiplyMemory) {
    // One copy of the positions takes 240,000 bytes, so 3,000 nodes would need 720 MB. The file
    // itself is roughly 290 kB, which gives a budget of about 1 MiB + 64 × 290 kB, near 19.6 MB.
    const std::uint32_t vertices = 20000;
    Bytes b;
    for (std::uint32_t i = 0; i < vertices; ++i) b.vec3(static_cast<float>(i % 7), static_cast<float>(i % 5), 0);
    std::string nodes, children;
    // Node 0 is the root that lists the others, so the nodes carrying the mesh are numbered from
    // 1. The first child takes no comma, whereas every node text begins with one because it
    // follows the root.
    for (int i = 1; i <= 3000; ++i) {
        nodes += R"(,{"mesh": 0})";
        children += (i > 1 ? "," : "") + std::to_string(i);
    }
    std::string json = R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": [{"children": [)" +
                       children + "]}" + nodes + R"(], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
   "buffers": [{"byteLength": 240000}], "bufferViews": [{"buffer": 0, "byteLength": 240000}],
   "accessors": [{"bufferView": 0, "componentType": 5126, "count": 20000, "type": "VEC3"}]})";
    Loaded loaded;
    loadGlb(glb(json, b.data), &loaded);
    EXPECT_FALSE(loaded.ok);
    // Matching the wording ties the refusal to the memory limit; a mistake in the JSON built above
    // would also fail to load, but with another message.
    EXPECT_NE(loaded.error.find("more memory"), std::string::npos) << loaded.error;
    EXPECT_EQ(loaded.model.meshCount, 0);
}

// The vertex lines carry a colour after the position. Only the red face names a normal, in the
// form position//normal; the blue faces leave theirs to be computed. The quad shares its vertices
// with the triangle before it.
const char* const kObj = R"(# two materials, vertex colours
mtllib parts.mtl
v 0 0 0 1 0 0
v 1 0 0 0 1 0
v 1 1 0 0 0 1
v 0 1 0 1 1 1
vn 0 0 1
usemtl red
f 1//1 2//1 3//1
usemtl blue
f 1 3 4
f 1 2 3 4
)";

// The names must match the usemtl lines of the OBJ text. Kd runs from 0 to 1 and is checked below
// as bytes from 0 to 255.
const char* const kMtl = R"(newmtl red
Kd 1 0 0
newmtl blue
Kd 0 0 1
)";

TEST(GfxModelFile, ObjMeshPerMaterialWithKdAndVertexColours) {
    Loaded loaded;
    // The material text is handed over directly, so the mtllib line in the OBJ text opens no file
    // here; finding libraries is the work of LoadModel.
    loaded.ok = convertObj(kObj, kMtl, &loaded.model, &loaded.error);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const Model& model = loaded.model;
    ASSERT_EQ(model.meshCount, 2);
    // Every face names a known material, so no white default is added to the two of the file.
    ASSERT_EQ(model.materialCount, 2);
    EXPECT_EQ(model.meshMaterial[0], 0);
    EXPECT_EQ(model.meshMaterial[1], 1);
    Color red = model.materials[0].maps[MATERIAL_MAP_DIFFUSE].color;
    Color blue = model.materials[1].maps[MATERIAL_MAP_DIFFUSE].color;
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.b, 0);
    EXPECT_EQ(blue.r, 0);
    EXPECT_EQ(blue.b, 255);

    const Mesh& first = model.meshes[0];
    ASSERT_EQ(first.vertexCount, 3);
    EXPECT_EQ(first.triangleCount, 1);
    expectVertex(first, 1, {1, 0, 0});
    ASSERT_NE(first.colors, nullptr);
    // The vertex lines give only red, green and blue, so each alpha comes out as 255.
    expectColor(first.colors, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255});
    EXPECT_FLOAT_EQ(first.normals[2], 1.0f);

    // A triangle and a quad split in two; the faces have no normals and get their face normal.
    const Mesh& second = model.meshes[1];
    // Three corners for the triangle and 2 × 3 for the split quad make nine.
    ASSERT_EQ(second.vertexCount, 9);
    EXPECT_EQ(second.triangleCount, 3);
    // Corner 2 of the face "1 3 4" is the file's vertex 4, at (0, 1, 0) and white.
    expectVertex(second, 2, {0, 1, 0});
    expectColor(second.colors + 2 * 4, {255, 255, 255, 255});
    // For the face "1 3 4" the edges are (1, 1, 0) and (0, 1, 0), whose cross product is (0, 0,
    // 1).
    for (int v = 0; v < 9; ++v) EXPECT_FLOAT_EQ(second.normals[v * 3 + 2], 1.0f);
}

TEST(GfxModelFile, ObjWithoutColoursMaterialsOrValidFaces) {
    struct Case {
        const char* name;
        const char* obj;
        const char* mtl;
        int meshCount;
        int materialCount;
        bool colors;
    };
    // A file without usable faces still converts, but to no mesh and no material, as
    // modelFromArrays returns before it makes any. The unknown material gives two: red from the
    // file plus the white default. With three vertices read, the negative indices -3, -2 and -1
    // mean 1, 2 and 3.
    const Case cases[] = {
        {"no colours, no materials", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "", 1, 1, false},
        {"a face past the vertices is dropped", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n", "", 1, 1, false},
        {"only bad faces", "v 0 0 0\nf 1 2 3\n", "", 0, 0, false},
        {"usemtl of an unknown material takes the white default",
         "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl nope\nf 1 2 3\n", "newmtl red\nKd 1 0 0\n", 1, 2, false},
        {"no geometry at all", "# nothing\n", "", 0, 0, false},
        {"negative indices count from the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n", "", 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded;
        loaded.ok = convertObj(c.obj, c.mtl, &loaded.model, &loaded.error);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        EXPECT_EQ(loaded.model.meshCount, c.meshCount);
        EXPECT_EQ(loaded.model.materialCount, c.materialCount);
        // The meshes pointer is null when the count is 0, so the first mesh is looked at only if
        // there is one.
        if (loaded.model.meshCount > 0) { EXPECT_EQ(loaded.model.meshes[0].colors != nullptr, c.colors); }
    }
    // The white default sits after the file's materials.
    Loaded loaded;
    // This face comes before any usemtl, so it takes the default although the library defines a
    // material.
    ASSERT_TRUE(convertObj("mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "newmtl red\nKd 1 0 0\n",
                           &loaded.model, &loaded.error));
    EXPECT_EQ(loaded.model.meshMaterial[0], 1);
    // Green tells the two apart: it is 255 in white and 0 in the file's red.
    EXPECT_EQ(loaded.model.materials[1].maps[MATERIAL_MAP_DIFFUSE].color.g, 255);
}

TEST(GfxModelFile, ObjMaterialLibrariesArePlainNamesOnly) {
    // One line may name several libraries, and leading spaces, a tab after the keyword and a
    // carriage return at the end are all accepted. Names with a slash, a backslash or just ".."
    // are skipped, as are the commented line and the longer keyword mtllibx.
    auto names = pelmora::gfx::objMaterialLibraries(
        "mtllib a.mtl b.mtl\n  mtllib ../up.mtl /etc/abs.mtl sub/dir.mtl c:\\x.mtl ..\n# mtllib hidden.mtl\nmtllibx no\nmtllib\tc.mtl\r\n");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "a.mtl");
    EXPECT_EQ(names[1], "b.mtl");
    EXPECT_EQ(names[2], "c.mtl");
}

TEST(GfxModelFile, GeneratedPlaneLiesInXzCentredFacingUp) {
    // The sea plane: 60 × 60 in 80 × 80 cells.
    Mesh mesh = pelmora::gfx::planeMesh(60, 60, 80, 80);
    // 81 × 81 = 6,561 vertices lie well below the 16-bit limit, so planeMesh keeps the grid as
    // asked.
    ASSERT_EQ(mesh.vertexCount, 81 * 81);
    ASSERT_EQ(mesh.triangleCount, 2 * 80 * 80);
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (int v = 0; v < mesh.vertexCount; ++v) {
        Vector3 p = vertex(mesh, v);
        // Exact comparison is fine here, because planeMesh stores the constants 0 and 1 without
        // computing them.
        ASSERT_EQ(p.y, 0.0f);
        ASSERT_EQ(mesh.normals[v * 3 + 1], 1.0f);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    // The first column lies at -60 / 2 = -30 and the last at -30 + 60 × 80 / 80 = 30; the rows run
    // the same way along z.
    EXPECT_FLOAT_EQ(minX, -30);
    EXPECT_FLOAT_EQ(maxX, 30);
    EXPECT_FLOAT_EQ(minZ, -30);
    EXPECT_FLOAT_EQ(maxZ, 30);
    // Every triangle is counter-clockwise seen from above, so culling keeps it.
    for (int t = 0; t < mesh.triangleCount; ++t) {
        Vector3 a = vertex(mesh, mesh.indices[t * 3]), b = vertex(mesh, mesh.indices[t * 3 + 1]),
                c = vertex(mesh, mesh.indices[t * 3 + 2]);
        // In the first triangle, (0, 81, 1), the edges are 0.75 along z and 0.75 along x. The y
        // part of their cross product is 0.75 × 0.75 = 0.5625, which is positive and so faces up.
        ASSERT_GT(Vector3CrossProduct(Vector3Subtract(b, a), Vector3Subtract(c, a)).y, 0.0f) << "triangle " << t;
    }
    // planeMesh makes no GL objects, so this only has the arrays from MemAlloc to release.
    UnloadMesh(mesh);
}

}  // namespace

// Wavefront OBJ (with its MTL text) to model: the shared OBJ parser triangulates; here every face index
// is checked against the parsed arrays, faces are grouped into one mesh per material, Kd becomes the
// diffuse colour and vertex colours are kept when the file has any.
#include <tiny_obj_loader.h>

#include <cmath>
#include <sstream>

#include "gfx_model_file.hpp"

namespace pelmora::gfx {

namespace {

// The negated comparison also catches NaN, which compares false with everything and so gives 0
// instead of reaching the cast. Between the limits the value is rounded: 0.5 becomes 127.5 and
// then 128.
unsigned char colorByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<unsigned char>(std::lround(value * 255.0f));
}

// Both slashes and the colon are refused, so an accepted name carries no directory or drive part:
// "a.mtl" passes, "sub/a.mtl" and ".." do not.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

// Scans the text line by line without parsing geometry. Names come back in file order and
// duplicates stay in the list.
std::vector<std::string> objMaterialLibraries(std::string_view objText) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < objText.size()) {
        std::size_t end = objText.find('\n', start);
        if (end == std::string_view::npos) end = objText.size();
        std::string_view line = objText.substr(start, end - start);
        // On a last line without a newline this becomes size + 1, which ends the loop.
        start = end + 1;
        std::size_t first = line.find_first_not_of(" \t");
        // The size test runs before line[first + 6] is read, so the index stays in range. A blank
        // must follow the keyword, so "mtllibx" is not taken for one.
        if (first == std::string_view::npos || line.substr(first, 6) != "mtllib" || line.size() <= first + 6 ||
            (line[first + 6] != ' ' && line[first + 6] != '\t'))
            continue;
        std::istringstream words{std::string(line.substr(first + 6))};
        std::string name;
        // One line may name several libraries. Splitting at whitespace also drops the carriage
        // return of a CRLF line ending.
        while (words >> name)
            if (isPlainFileName(name)) names.push_back(name);
    }
    return names;
}

// Returns false with a phrase in *error when parsing fails or the budget refuses; *error is left
// alone on success. Both pointers are used unchecked and must not be null.
bool convertObj(std::string_view objText, std::string_view mtlText, Model* out, std::string* error) {
    *out = Model{};
    // The failure returns below leave this empty model with an identity transform in *out; only
    // the end of the function replaces it.
    out->transform = MatrixIdentity();
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.vertex_color = true;
    tinyobj::ObjReader reader;
    bool parsed = false;
    try {
        parsed = reader.ParseFromString(std::string(objText), std::string(mtlText), config);
    } catch (const std::exception& failure) {
        *error = std::string("is not valid OBJ: ") + failure.what();
        return false;
    }
    if (!parsed) {
        *error = "is not valid OBJ: " + reader.Error();
        return false;
    }
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    const std::vector<tinyobj::material_t>& objMaterials = reader.GetMaterials();
    // The parser keeps flat float arrays, three values per element, so indices are compared with
    // these counts and not with the array sizes.
    const std::size_t positionCount = attrib.vertices.size() / 3;
    const std::size_t normalCount = attrib.normals.size() / 3;
    // Colours are read with the position index, so they are usable only when both arrays have the
    // same length.
    bool hasColors = attrib.colors.size() == attrib.vertices.size();
    if (hasColors) {
        // The parser fills white for vertices without colours: a file of white only has none.
        hasColors = false;
        for (float value : attrib.colors) hasColors = hasColors || value != 1.0f;
    }
    const std::size_t groups = objMaterials.size() + 1;  // the last one: faces without a known material
    // With two materials, ids 0 and 1 keep their own group, while -1 and 7 both go to group 2, the
    // last.
    auto groupOf = [&](int materialId) {
        return materialId >= 0 && static_cast<std::size_t>(materialId) < objMaterials.size()
                   ? static_cast<std::size_t>(materialId)
                   : objMaterials.size();
    };
    // Both passes must use this same test, or the counts of the first would not fit what the
    // second writes. Normal indices are not tested here: a bad one only costs the face its file
    // normals.
    auto faceValid = [&](const tinyobj::mesh_t& mesh, std::size_t offset, unsigned fv) {
        if (fv != 3 || offset + 3 > mesh.indices.size()) return false;
        for (unsigned k = 0; k < 3; ++k) {
            int v = mesh.indices[offset + k].vertex_index;
            if (v < 0 || static_cast<std::size_t>(v) >= positionCount) return false;
        }
        return true;
    };

    // First pass: triangles per material, so that the budget is checked before anything is allocated.
    std::vector<std::size_t> triangles(groups, 0);
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        std::size_t offset = 0;
        for (std::size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
            unsigned fv = shape.mesh.num_face_vertices[f];
            int materialId = f < shape.mesh.material_ids.size() ? shape.mesh.material_ids[f] : -1;
            if (faceValid(shape.mesh, offset, fv)) ++triangles[groupOf(materialId)];
            // The offset moves on for rejected faces too; otherwise every later face of the shape
            // would read the wrong corners.
            offset += fv;
        }
    }
    std::size_t totalTriangles = 0;
    for (std::size_t count : triangles) totalTriangles += count;
    ModelBudget budget(objText.size() + mtlText.size());
    // A corner takes 24 bytes for position and normal, plus 4 with colours. 1000 coloured
    // triangles ask for 3000 * 28 = 84000 bytes, set against a budget made from the length of the
    // input texts.
    if (!budget.take(totalTriangles * 3 * (6 * sizeof(float) + (hasColors ? 4 : 0)))) {
        *error = "needs more memory than its size justifies";
        return false;
    }

    std::vector<MeshArrays> meshes(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        // The group number doubles as the index into the material list built at the end, so both
        // must keep the same order.
        meshes[g].material = static_cast<int>(g);
        // Nine floats are three corners of three coordinates; the twelve colour bytes are three
        // corners of RGBA.
        meshes[g].positions.reserve(triangles[g] * 9);
        meshes[g].normals.reserve(triangles[g] * 9);
        if (hasColors) meshes[g].colors.reserve(triangles[g] * 12);
    }
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        std::size_t offset = 0;
        for (std::size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
            unsigned fv = shape.mesh.num_face_vertices[f];
            int materialId = f < shape.mesh.material_ids.size() ? shape.mesh.material_ids[f] : -1;
            if (!faceValid(shape.mesh, offset, fv)) {
                offset += fv;
                continue;
            }
            MeshArrays& mesh = meshes[groupOf(materialId)];
            // All three corners are collected before any is written, since the flat normal needs
            // them together and one bad normal index switches the whole face to it.
            Vector3 corners[3];
            bool cornerNormals = true;
            for (unsigned k = 0; k < 3; ++k) {
                const tinyobj::index_t& index = shape.mesh.indices[offset + k];
                std::size_t v = static_cast<std::size_t>(index.vertex_index);
                corners[k] = {attrib.vertices[v * 3], attrib.vertices[v * 3 + 1], attrib.vertices[v * 3 + 2]};
                cornerNormals = cornerNormals && index.normal_index >= 0 &&
                                static_cast<std::size_t>(index.normal_index) < normalCount;
            }
            // A face without normals on every corner gets its flat face normal.
            Vector3 faceNormal = Vector3Normalize(
                Vector3CrossProduct(Vector3Subtract(corners[1], corners[0]), Vector3Subtract(corners[2], corners[0])));
            // Corners are written out per face and never shared, so neighbouring faces can hold
            // different normals at the same position.
            for (unsigned k = 0; k < 3; ++k) {
                const tinyobj::index_t& index = shape.mesh.indices[offset + k];
                std::size_t v = static_cast<std::size_t>(index.vertex_index);
                mesh.positions.insert(mesh.positions.end(), {corners[k].x, corners[k].y, corners[k].z});
                Vector3 n = faceNormal;
                if (cornerNormals) {
                    std::size_t ni = static_cast<std::size_t>(index.normal_index);
                    n = Vector3Normalize(
                        {attrib.normals[ni * 3], attrib.normals[ni * 3 + 1], attrib.normals[ni * 3 + 2]});
                }
                mesh.normals.insert(mesh.normals.end(), {n.x, n.y, n.z});
                if (hasColors)
                    mesh.colors.insert(mesh.colors.end(),
                                       {colorByte(attrib.colors[v * 3]), colorByte(attrib.colors[v * 3 + 1]),
                                        colorByte(attrib.colors[v * 3 + 2]), 255});
            }
            offset += fv;
        }
    }
    // Meshes only for materials with faces; the material list keeps every material of the file, and a
    // white default after them only when some face needs it.
    std::vector<MeshArrays> used;
    // Skipping empty groups does not renumber anything: with faces only in groups 0 and 2, the two
    // meshes still carry materials 0 and 2.
    for (std::size_t g = 0; g < groups; ++g)
        if (!meshes[g].positions.empty()) used.push_back(std::move(meshes[g]));
    std::vector<Color> materials;
    // A file without one valid face leaves both lists empty and still counts as converted.
    if (!used.empty()) {
        for (const tinyobj::material_t& material : objMaterials)
            materials.push_back(
                {colorByte(material.diffuse[0]), colorByte(material.diffuse[1]), colorByte(material.diffuse[2]), 255});
        // The white entry lands at index groups - 1, exactly the number the last group's mesh
        // carries.
        if (triangles[groups - 1] > 0) materials.push_back({255, 255, 255, 255});
    }
    *out = modelFromArrays(used, materials);
    return true;
}

}  // namespace pelmora::gfx

// Fuzz target: bytes as a glTF binary (first byte even) or as OBJ text with its MTL text after the
// first NUL (first byte odd), through the conversion the model loader uses. Built with PELMORA_FUZZ.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gfx_model_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Model model{};
    std::string error;
    if ((data[0] & 1) == 0) {
        pelmora::gfx::convertGlb(data + 1, size - 1, &model, &error);
    } else {
        std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
        std::size_t split = text.find('\0');
        std::string_view obj = text.substr(0, split);
        std::string_view mtl = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
        pelmora::gfx::convertObj(obj, mtl, &model, &error);
    }
    // Touch every array the model claims, so a size that disagrees with its buffer shows up.
    volatile float sink = 0;
    for (int m = 0; m < model.meshCount; ++m) {
        const Mesh& mesh = model.meshes[m];
        for (int v = 0; v < mesh.vertexCount * 3; ++v)
            sink = sink + mesh.vertices[v] + (mesh.normals ? mesh.normals[v] : 0);
        for (int v = 0; mesh.colors && v < mesh.vertexCount * 4; ++v) sink = sink + mesh.colors[v];
        for (int i = 0; mesh.indices && i < mesh.triangleCount * 3; ++i)
            if (mesh.indices[i] >= mesh.vertexCount) __builtin_trap();
        if (!mesh.indices && mesh.triangleCount * 3 > mesh.vertexCount) __builtin_trap();
        if (model.meshMaterial[m] < 0 || model.meshMaterial[m] >= model.materialCount) __builtin_trap();
    }
    UnloadModel(model);
    return 0;
}

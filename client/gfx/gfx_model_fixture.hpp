// A glTF binary written byte by byte for the model tests: the container, and the main fixture (a
// two-level node tree, two primitives with two materials, u8/u16/u32 indices, u8 and float colours).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace fixture {

// Little-endian bytes, as a glTF binary stores them.
struct Bytes {
    std::string data;
    void u8(unsigned v) { data.push_back(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void vec3(float x, float y, float z) {
        f32(x);
        f32(y);
        f32(z);
    }
    void pad() {
        while (data.size() % 4) u8(0);
    }
    std::size_t size() const { return data.size(); }
};

// Header "glTF", version 2, total length; a JSON chunk padded with spaces; a BIN chunk when given.
inline std::string glb(std::string json, std::string bin, bool withBin = true) {
    while (json.size() % 4) json.push_back(' ');
    while (bin.size() % 4) bin.push_back('\0');
    Bytes out;
    std::size_t total = 12 + 8 + json.size() + (withBin ? 8 + bin.size() : 0);
    out.data = "glTF";
    out.u32(2);
    out.u32(static_cast<std::uint32_t>(total));
    out.u32(static_cast<std::uint32_t>(json.size()));
    out.data += "JSON";
    out.data += json;
    if (withBin) {
        out.u32(static_cast<std::uint32_t>(bin.size()));
        out.data += std::string("BIN\0", 4);
        out.data += bin;
    }
    return out.data;
}

// BIN of the main fixture, offsets in the comments.
inline std::string mainBin() {
    Bytes b;
    b.vec3(0, 0, 0);  // 0: triangle positions
    b.vec3(1, 0, 0);
    b.vec3(0, 1, 0);
    for (unsigned c : {255u, 0u, 0u, 255u, 0u, 255u, 0u, 255u, 0u, 0u, 255u, 128u}) b.u8(c);  // 36: u8 colours
    for (unsigned i : {0u, 1u, 2u}) b.u8(i);                                                  // 48: u8 indices
    b.pad();
    b.vec3(0, 0, 0);  // 52: quad positions
    b.vec3(1, 0, 0);
    b.vec3(1, 0, 1);
    b.vec3(0, 0, 1);
    b.vec3(1, 1, 1);  // 100: float colours
    b.vec3(0.5f, 0.5f, 0.5f);
    b.vec3(0, 0, 0);
    b.vec3(1, 0, 0);
    for (unsigned i : {0u, 2u, 1u, 0u, 3u, 2u}) b.u16(i);  // 148: u16 indices
    for (unsigned i : {0u, 1u, 2u}) b.u32(i);              // 160: u32 indices
    for (int i = 0; i < 3; ++i) b.vec3(0, 0, 1);           // 172: triangle normals
    return b.data;
}

// Root node (moved by 10 along x) with mesh 0 of two primitives and materials; its child (scaled by
// 2, then turned 90 degrees about z) with mesh 1, indexed by u32 and without a material.
inline const char* const kMainJson = R"({
 "asset": {"version": "2.0"},
 "scene": 0,
 "scenes": [{"nodes": [0]}],
 "nodes": [
  {"translation": [10, 0, 0], "mesh": 0, "children": [1]},
  {"scale": [2, 2, 2], "rotation": [0, 0, 0.70710678, 0.70710678], "mesh": 1}
 ],
 "materials": [
  {"pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0, 1]}},
  {"pbrMetallicRoughness": {"baseColorFactor": [0, 0, 1, 0.5]}}
 ],
 "meshes": [
  {"primitives": [
   {"attributes": {"POSITION": 0, "COLOR_0": 1, "NORMAL": 7}, "indices": 2, "material": 0},
   {"attributes": {"POSITION": 3, "COLOR_0": 4}, "indices": 5, "material": 1}
  ]},
  {"primitives": [{"attributes": {"POSITION": 0}, "indices": 6}]}
 ],
 "buffers": [{"byteLength": 208}],
 "bufferViews": [
  {"buffer": 0, "byteOffset": 0, "byteLength": 36},
  {"buffer": 0, "byteOffset": 36, "byteLength": 12},
  {"buffer": 0, "byteOffset": 48, "byteLength": 3},
  {"buffer": 0, "byteOffset": 52, "byteLength": 48},
  {"buffer": 0, "byteOffset": 100, "byteLength": 48},
  {"buffer": 0, "byteOffset": 148, "byteLength": 12},
  {"buffer": 0, "byteOffset": 160, "byteLength": 12},
  {"buffer": 0, "byteOffset": 172, "byteLength": 36}
 ],
 "accessors": [
  {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
  {"bufferView": 1, "componentType": 5121, "normalized": true, "count": 3, "type": "VEC4"},
  {"bufferView": 2, "componentType": 5121, "count": 3, "type": "SCALAR"},
  {"bufferView": 3, "componentType": 5126, "count": 4, "type": "VEC3"},
  {"bufferView": 4, "componentType": 5126, "count": 4, "type": "VEC3"},
  {"bufferView": 5, "componentType": 5123, "count": 6, "type": "SCALAR"},
  {"bufferView": 6, "componentType": 5125, "count": 3, "type": "SCALAR"},
  {"bufferView": 7, "componentType": 5126, "count": 3, "type": "VEC3"}
 ]
})";

}  // namespace fixture

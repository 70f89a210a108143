// Test hooks of 3D drawing and audio: a log of mesh draws (for renderer tests without pixels), the
// number of live GL objects made by meshes and shaders, and what the audio device opened.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx.hpp"

namespace gfxtest {

// One DrawMesh: the mesh drawn, its final model matrix, the colDiffuse sent, the program used.
struct MeshDraw {
    unsigned int vaoId;
    int vertexCount;
    Matrix transform;
    Vector4 colDiffuse;
    unsigned int program;
    bool blend;  // drawn blending with the target (rlDisableColorBlend turns it off)
};

// Recording is off until enabled; enabling clears the log.
void SetMeshDrawLog(bool enabled);
const std::vector<MeshDraw>& GetMeshDrawLog();

// How many triangles of a large mesh DrawMesh hands to the GL at a time, flushing after each part:
// 0 draws every mesh in one call, a negative count restores the default (40,000). Any count gives the
// same pixels.
void SetMeshPartTriangles(int triangles);

// Vertex arrays, buffers and programs made by UploadMesh and LoadShaderFromMemory and not yet deleted.
int GetLiveGlObjects();

struct AudioDeviceFormat {
    int frequency;  // 0 when no device is open
    int channels;
    std::uint16_t sdlFormat;  // SDL_AudioFormat of the samples the device takes
};
AudioDeviceFormat GetAudioDeviceFormat();
bool IsSoundPlaying(Sound sound);

}  // namespace gfxtest

// The board shader: one GLSL program for everything the 3D board draws (directional light with an
// ambient floor, cartoon bands, paper grain and hatching, inverted-hull ink outlines, wind sway of
// marked decoration vertices, sea swell) and the three setters of its uniforms.
#pragma once

#include "gfx.hpp"

namespace pelmora::client::render {

// Compiles the program; id 0 when it does not compile (the layer logs the GLSL log once to stderr).
Shader loadBoardShader();
// A program that draws, for the uniforms last given through the setters below, exactly what the board
// shader draws, without the steps those uniforms turn off (the cartoon shading, sway, swell, outline);
// for meshes in board coordinates (the placement of models drawn on their own stays with the board
// shader). The board shader itself where no step is off, or when it has no companions. The companion
// gets the values of this call: ask again after a setter before drawing with it.
Shader boardShaderFor(Shader board);

// lightDir = direction normalised (a zero vector stays zero), ambient as given.
void setShaderLight(Shader shader, Vector3 direction, float ambient);
// toon = 1 or 0, outline = the extrusion width of the ink pass.
void setShaderToon(Shader shader, bool toon, float outline);
void setShaderAnimation(Shader shader, float time, float sway, float waves);

// The board transform of a model drawn on its own, so that the shader's sway, pen and outline act on
// board coordinates exactly as they do on the merged board. Locations are looked up once.
struct ShaderPlacement {
    explicit ShaderPlacement(Shader board);
    // Models drawn from now on stand at transform m (the one they are drawn with).
    void set(const Matrix& m);
    // Models drawn from now on carry board coordinates or are drawn as they are (pieces, animations).
    void clear();

    Shader shader;
    int placed = -1;
    int rows[6] = {-1, -1, -1, -1, -1, -1};  // the transform's three rows, then its inverse's
    bool on = false;
};

}  // namespace pelmora::client::render

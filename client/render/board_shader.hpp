// The board shader: one GLSL program for everything the 3D board draws (directional light with an
// ambient floor, cartoon bands, paper grain and hatching, inverted-hull ink outlines, wind sway of
// marked decoration vertices, sea swell) and the three setters of its uniforms.
#pragma once

#include "gfx.hpp"

namespace pelmora::client::render {

// Compiles the program; id 0 when it does not compile (the layer logs the GLSL log once to stderr).
Shader loadBoardShader();

// lightDir = direction normalised (a zero vector stays zero), ambient as given.
void setShaderLight(Shader shader, Vector3 direction, float ambient);
// toon = 1 or 0, outline = the extrusion width of the ink pass.
void setShaderToon(Shader shader, bool toon, float outline);
void setShaderAnimation(Shader shader, float time, float sway, float waves);

}  // namespace pelmora::client::render

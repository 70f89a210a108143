// The resource card faces and the card back, drawn from shapes into render textures once after the
// window exists, and the sixteen action-bar symbols drawn directly every frame.
#pragma once

#include <cstdint>

#include "gfx.hpp"

namespace pelmora::client::render {

struct CardArt {
    RenderTexture2D slots[9]{};  // 0..7 the faces by resource, 8 the back

    void render();
    void unload();
    // Resource 8 draws the back; above 8 nothing.
    void drawFace(std::uint8_t resource, Rectangle dest, Color tint) const;
    void drawBack(Rectangle dest, Color tint) const;
};

void drawCardIllustration(std::uint8_t kind, Vector2 centre, float size);
void drawBackEmblem(Vector2 centre, float size);
void drawActionIcon(std::uint8_t icon, Rectangle r, bool active);
float cardNoise(float n);

}  // namespace pelmora::client::render

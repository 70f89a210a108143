// The probe picture: every 2D call drawn once at a known place, and the colours expected there.
#include "gfx_probe_scene.hpp"

namespace probe {

namespace {
constexpr Color kRed{200, 30, 30, 255};
constexpr Color kGreen{30, 200, 30, 255};
constexpr Color kBlue{30, 30, 200, 255};
constexpr Color kYellow{250, 200, 0, 255};
constexpr Color kMagenta{200, 0, 200, 255};
constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kCyan{0, 200, 200, 255};
constexpr Color kOrange{255, 128, 0, 255};
constexpr Color kLeaf{100, 200, 100, 255};
constexpr Color kSilver{220, 220, 220, 255};
constexpr Color kRose{250, 100, 100, 255};
constexpr Color kSky{100, 100, 250, 255};
constexpr Color kPink{255, 0, 255, 255};
// Alpha 128 is about 0.502. Over kBackground red goes from 20 to 20 + 235 * 0.502 = 138, green
// from 24 to 140 and blue from 32 to 144.
constexpr Color kHalfWhite{255, 255, 255, 128};
// kHalfWhite blended once over the background; twice would give about (197, 198, 200).
constexpr Color kBlendedOnce{138, 140, 144, 255};
constexpr Color kTextInk{255, 255, 255, 255};
}  // namespace

// Needs an open window and must run outside any other texture mode, as it begins and ends its own.
// Give the result to releaseScene before the window closes.
SceneResources prepareScene() {
    SceneResources resources;
    resources.stripes = LoadRenderTexture(20, 20);
    BeginTextureMode(resources.stripes);
    ClearBackground(BLANK);
    DrawRectangle(0, 0, 20, 10, RED);
    DrawRectangle(0, 10, 20, 10, BLUE);
    EndTextureMode();
    return resources;
}

void releaseScene(SceneResources& resources) {
    UnloadRenderTexture(resources.stripes);
    // The handle is emptied so that the caller's struct does not keep the id of a deleted texture.
    resources.stripes = RenderTexture2D{};
}

// Binds no target itself, so the same calls serve the window and a render texture. Positions,
// sizes and colours here are tied to expectations(); change the two together.
void drawScene(const SceneResources& resources) {
    ClearBackground(kBackground);
    DrawRectangleRec({10, 10, 40, 20}, kRed);
    // This outline grows inwards: its left bar covers x 60 to 63, so (61, 20) is green and (80,
    // 20) stays background.
    DrawRectangleLinesEx({60, 10, 40, 20}, 3, kGreen);
    // The radius is 0.5 * 40 / 2 = 10, with the first corner centred at (120, 20). Pixel (111, 11)
    // lies about 12 away from it and is therefore cut off.
    DrawRectangleRounded({110, 10, 80, 40}, 0.5f, 8, kBlue);
    // This outline grows outwards: the left band covers x 16 to 20, which is why (18, 75) is
    // yellow although the rectangle starts at 20.
    DrawRectangleRoundedLinesEx({20, 60, 60, 30}, 0.4f, 8, 4, kYellow);
    // Colours are taken at pixel centres: row 60 lies 0.5 / 40 down the gradient, giving red 252
    // and blue 3 instead of pure red.
    DrawRectangleGradientV(100, 60, 40, 40, {255, 0, 0, 255}, {0, 0, 255, 255});
    DrawCircleV({170, 80}, 15, kMagenta);
    DrawCircleLinesV({30, 130}, 15, kWhite);
    // From 0 to 90 degrees is the lower right quarter, because angles grow clockwise on screen.
    // Hence (108, 138) is cyan and (108, 121) is not.
    DrawRing({100, 130}, 8, 16, 0, 90, 16, kCyan);
    // One translucent triangle given in both orders: the batch culls the one facing away.
    DrawTriangle({150, 110}, {140, 150}, {190, 150}, kHalfWhite);
    DrawTriangle({150, 110}, {190, 150}, {140, 150}, kHalfWhite);
    DrawTriangleLines({10, 190}, {10, 160}, {30, 190}, kWhite);
    DrawLineEx({40, 170}, {100, 170}, 4, kOrange);
    // Rotation 30 puts corners at 90 and 270 degrees, so the hexagon stands on a point. Its flat
    // sides are 20 * cos 30 = 17.3 from the centre: the left one is at x = 132.7, between the
    // probes at 131 and 134.
    DrawPoly({150, 185}, 6, 20, 30, kLeaf);
    // Rotation 0 puts a corner at the right, x = 58, and a flat side on top near y = 199.4; that
    // edge falls inside a pixel row, hence the slack of 1 there.
    DrawPolyLinesEx({40, 215}, 6, 18, 0, 3, kSilver);
    DrawEllipse(100, 215, 20, 10, kRose);
    DrawEllipseLines(155, 215, 20, 10, kSky);
    // The rectangle reaches past the scissor area on all four sides, so the probes at (45, 250)
    // and (20, 237) would turn pink if the clipping failed.
    BeginScissorMode(10, 240, 30, 30);
    DrawRectangle(0, 230, 100, 50, kPink);
    EndScissorMode();
    // The negative source height turns the texture upright; without it the red and blue halves
    // would change places.
    DrawTexturePro(resources.stripes.texture, {0, 0, 20, -20}, {50, 240, 20, 20}, {0, 0}, 0, WHITE);
    DrawText("Hi", 90, 245, 20, kTextInk);
}

// Each entry samples a pixel drawScene leaves in a known colour, inside a shape or just beside it.
// Slack is 1 only for thin lines and outline edges, where rasterisation may shift the pixel.
std::vector<Expected> expectations() {
    return {
        {"rectangle", 30, 20, kRed, 0},
        {"rectangle left of it", 8, 20, kBackground, 0},
        {"rectangle right of it", 51, 20, kBackground, 0},
        {"rectangle outline edge", 61, 20, kGreen, 0},
        {"rectangle outline top", 80, 11, kGreen, 0},
        {"rectangle outline hollow", 80, 20, kBackground, 0},
        {"rounded fill", 150, 30, kBlue, 0},
        {"rounded side", 111, 30, kBlue, 0},
        {"rounded near corner", 120, 11, kBlue, 0},
        {"rounded corner cut", 111, 11, kBackground, 0},
        {"rounded outline above", 50, 58, kYellow, 0},
        {"rounded outline left", 18, 75, kYellow, 0},
        {"rounded outline inside empty", 50, 63, kBackground, 0},
        {"rounded outline beyond", 50, 54, kBackground, 0},
        {"rounded outline corner cut", 15, 55, kBackground, 0},
        {"gradient top", 120, 60, {252, 0, 3, 255}, 0},
        {"gradient middle", 120, 80, {124, 0, 131, 255}, 0},
        {"gradient bottom", 120, 99, {3, 0, 252, 255}, 0},
        {"circle centre", 170, 80, kMagenta, 0},
        {"circle inside", 183, 80, kMagenta, 0},
        {"circle outside", 187, 80, kBackground, 0},
        {"circle line", 45, 130, kWhite, 1},
        {"circle line centre", 30, 130, kBackground, 0},
        {"ring below right", 108, 138, kCyan, 0},
        {"ring above right", 108, 121, kBackground, 0},
        {"ring hole", 101, 131, kBackground, 0},
        {"translucent triangle blended once", 160, 140, kBlendedOnce, 0},
        {"triangle line", 10, 175, kWhite, 1},
        {"triangle lines hollow", 15, 183, kBackground, 0},
        {"thick line", 70, 170, kOrange, 0},
        {"thick line edge", 70, 168, kOrange, 0},
        {"thick line beside", 70, 174, kBackground, 0},
        {"hexagon pointy top", 150, 168, kLeaf, 0},
        {"hexagon flat left", 134, 185, kLeaf, 0},
        {"hexagon beyond flat side", 131, 185, kBackground, 0},
        {"hexagon outline vertex", 56, 215, kSilver, 0},
        {"hexagon outline top", 40, 199, kSilver, 1},
        {"hexagon outline hollow", 40, 215, kBackground, 0},
        {"ellipse wide", 118, 215, kRose, 0},
        {"ellipse low", 100, 223, kRose, 0},
        {"ellipse beyond", 100, 227, kBackground, 0},
        {"ellipse line", 175, 215, kSky, 1},
        {"ellipse line hollow", 155, 215, kBackground, 0},
        {"scissor inside", 20, 250, kPink, 0},
        {"scissor cut right", 45, 250, kBackground, 0},
        {"scissor cut above", 20, 237, kBackground, 0},
        {"texture top upright", 60, 243, RED, 0},
        {"texture bottom upright", 60, 257, BLUE, 0},
    };
}

}  // namespace probe

// One hex of the board as models: the tile, its number token and the terrain's scene of decorations,
// placed from two per-tile random streams so that every build of a board looks the same.
#include <cmath>
#include <cstdint>
#include <vector>

#include "board_renderer.hpp"
#include "hex_geometry.hpp"

namespace pelmora::client::render {

using engine::Terrain;

namespace {

// Turns one hex into calls of emit, each giving a model, position, rotation in degrees, scale and
// colour. emitTile places the ground and the number token, then hands a TileScene to the scene
// that fits style and terrain. Scenes emit still props directly and record moving ones in the
// decorations list. A scene's look depends on the exact sequence of draws from its stream, so
// adding, dropping or swapping one draw rearranges everything placed after it on that tile.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr Color kGold{255, 214, 40, 255};

// The 32-bit linear congruential stream of a tile.
struct Stream {
    std::uint32_t s;
    float next() {
        // Unsigned arithmetic wraps at 32 bits, which is the generator's modulus.
        s = s * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the result runs from 0 up to but not including
        // 1. That keeps floor(3 * next()) at 0, 1 or 2.
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

constexpr Color rgb(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255) { return {r, g, b, a}; }
Color alpha250(Color c) { return {c.r, c.g, c.b, 250}; }

std::int32_t countOf(float density, std::int32_t base) {
    float v = density * static_cast<float>(base);
    // Halves round away from zero: density 0.5 with base 3 gives 1.5 and so 2 pieces. The floor of
    // 1 keeps ring from dividing by zero.
    auto n = static_cast<std::int32_t>(std::round(v));
    return n < 1 ? 1 : n;
}

struct Place {
    float cx, cz;
    // Angles are in radians from +x towards +z. The default height 0.22 is the top of hex_tile at
    // scale 1.
    Vector3 at(float angle, float radius, float y = 0.22f) const {
        return {cx + std::cos(angle) * radius, y, cz + std::sin(angle) * radius};
    }
};

float lerp(float a, float b, float u) { return a + (b - a) * u; }

// What every terrain scene places its models from: the tile's centre, its decoration stream, the style's
// scale and density and the tile's colour. Each scene draws from the stream in its own fixed order.
struct TileScene {
    // emitTile fills this struct by position in one brace list, so the members' order is part of
    // the contract; swapping two floats such as S and D would still compile. The references are
    // borrowed for the length of that call.
    const ModelLibrary& lib;
    const BoardTheme& palette;
    std::vector<AnimatedDecoration>& decorations;
    ModelEmitter emit;
    // A reference, so each draw advances the stream that emitTile created.
    Stream& d;
    float cx, cz;
    Place place;
    float S, D;
    Color T;

    // The k-th of n places around the centre, and a uniform place between two radii.
    Vector3 ring(std::int32_t k, std::int32_t n, float uAngle, float uRadius) const {
        // Each place may stray a fifth of a slot either way, so neighbours stay at least 0.6 of a
        // slot apart. With n = 3, k = 1 and uAngle = 0.5 the angle is 2.094 + 0.4 = 2.494 radians.
        // The radius stays within 0.45 to 0.62, clear of the token in the middle.
        float angle = (static_cast<float>(k) + 0.4f * uAngle - 0.2f) * kTwoPi / static_cast<float>(n) + 0.4f;
        return place.at(angle, 0.45f + 0.17f * uRadius);
    }
    Vector3 annulus(float a, float b, float uAngle, float uRadius) const {
        // The square root spreads pieces evenly by area instead of crowding them inwards: between
        // 0.3 and 0.84 a draw of 0.5 gives 0.63, not the midpoint 0.57.
        return place.at(kTwoPi * uAngle, std::sqrt(a * a + (b * b - a * a) * uRadius));
    }
    // The kinds in use are 0 at the mill, 1 at a kiln, 2 on the mine track, 3 and 6 at the
    // desert's centre, 4 on gold and 5 on pasture. The list only grows here.
    void record(std::int32_t kind, Vector3 p, float rotation, float scale, float phase) {
        decorations.push_back({kind, p, rotation, scale, phase});
    }

    // The classic, cartoon and wood styles' scenes.
    void stylisedDesert();
    void stylisedHills();
    void stylisedForest();
    void stylisedPasture();
    void stylisedFields();
    void stylisedMountains();
    void stylisedGold();
    void stylised(Terrain terrain) {
        switch (terrain) {
            case Terrain::Desert: stylisedDesert(); break;
            case Terrain::Hills: stylisedHills(); break;
            case Terrain::Forest: stylisedForest(); break;
            case Terrain::Pasture: stylisedPasture(); break;
            case Terrain::Fields: stylisedFields(); break;
            case Terrain::Mountains: stylisedMountains(); break;
            case Terrain::Gold: stylisedGold(); break;
            default: break;
        }
    }

    // The realistic style's scenes; true where the tile gets its pebbles after the scene.
    bool realisticDesert();
    bool realisticHills();
    bool realisticForest();
    bool realisticPasture();
    bool realisticFields();
    bool realisticMountains();
    bool realisticGold();
    bool realistic(Terrain terrain) {
        switch (terrain) {
            case Terrain::Desert: return realisticDesert();
            case Terrain::Hills: return realisticHills();
            case Terrain::Forest: return realisticForest();
            case Terrain::Pasture: return realisticPasture();
            case Terrain::Fields: return realisticFields();
            case Terrain::Mountains: return realisticMountains();
            case Terrain::Gold: return realisticGold();
            default: return false;
        }
    }
};

void TileScene::stylisedDesert() {
    std::int32_t n = countOf(D, 3);
    for (std::int32_t k = 0; k < n; ++k) {
        // Declarators are evaluated from left to right, while the order of a call's arguments is
        // unspecified. Draws therefore go into named values first, here and in the other scenes.
        float us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.dune, ring(k, n, ua, urad), 360.0f * ur, lerp(0.8f, 1.1f, us) * S, palette.dune);
    }
    float ur = d.next(), ua = d.next(), urad = d.next();
    // Takes the second of two ring places, roughly opposite the first slot, whatever number of
    // dunes was laid.
    emit(lib.cactus, ring(1, 2, ua, urad), 360.0f * ur, S, palette.cactus);
}

void TileScene::stylisedHills() {
    std::int32_t n = countOf(D, 4);
    for (std::int32_t k = 0; k < n; ++k) {
        float uc = d.next(), us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.mound, ring(k, n, ua, urad), 360.0f * ur, lerp(0.8f, 1.15f, us) * S,
             scaleColor(palette.clay, lerp(0.9f, 1.1f, uc)));
    }
}

void TileScene::stylisedForest() {
    std::int32_t n = countOf(D, 6);
    for (std::int32_t k = 0; k < n; ++k) {
        float ua = d.next(), urad = d.next(), us = d.next(), uc = d.next(), ur = d.next();
        Vector3 p = ring(k, n, ua, urad);
        float scale = lerp(0.85f, 1.2f, us) * S;
        // Trunk and foliage share place and scale, so the box top at 0.08 stays hidden in the cone
        // that begins at 0.06.
        emit(lib.trunk, p, 0.0f, scale, palette.trunk);
        emit(lib.foliage, p, 360.0f * ur, scale, scaleColor(palette.foliage, lerp(0.85f, 1.15f, uc)));
    }
}

void TileScene::stylisedPasture() {
    std::int32_t n = countOf(D, 4);
    for (std::int32_t k = 0; k < n; ++k) {
        float us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.sheep, ring(k, n, ua, urad), 360.0f * ur, lerp(0.9f, 1.1f, us) * S, palette.sheep);
    }
}

void TileScene::stylisedFields() {
    std::int32_t n = countOf(D, 12);
    for (std::int32_t k = 0; k < n; ++k) {
        float uc = d.next(), us = d.next(), ua = d.next(), urad = d.next();
        emit(lib.wheat, ring(k, n, ua, urad), 0.0f, lerp(0.8f, 1.2f, us) * S,
             scaleColor(palette.wheat, lerp(0.9f, 1.1f, uc)));
    }
}

void TileScene::stylisedMountains() {
    std::int32_t n = countOf(D, 3);
    for (std::int32_t k = 0; k < n; ++k) {
        float ua = d.next(), urad = d.next(), us = d.next(), ur = d.next(), uc = d.next();
        Vector3 p = ring(k, n, ua, urad);
        float scale = lerp(0.8f, 1.15f, us) * S;
        emit(lib.peak, p, 360.0f * ur, scale, scaleColor(palette.rock, lerp(0.9f, 1.1f, uc)));
        // Same place, turn and scale as the peak, because the cap is shaped to lie on its sides.
        // Only the rock is tinted.
        emit(lib.snow, p, 360.0f * ur, scale, palette.snow);
    }
}

void TileScene::stylisedGold() {
    std::int32_t n = countOf(D, 5);
    for (std::int32_t k = 0; k < n; ++k) {
        float uc = d.next(), us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        // Reuses the hills' mound at a little over half its size, in gold.
        emit(lib.mound, ring(k, n, ua, urad), 360.0f * ur, lerp(0.55f, 0.7f, us) * S,
             scaleColor(kGold, lerp(0.95f, 1.1f, uc)));
    }
}

bool TileScene::realisticDesert() {
    std::int32_t n = countOf(D, 4);
    for (std::int32_t k = 0; k < n; ++k) {
        float uc = d.next(), us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.dune, ring(k, n, ua, urad), 360.0f * ur, lerp(0.8f, 1.2f, us) * S,
             scaleColor(palette.dune, lerp(0.95f, 1.05f, uc)));
    }
    // Gives 3 to 5; unlike the dunes, this count does not follow the style's density.
    auto saguaros = 3 + static_cast<std::int32_t>(std::floor(3.0f * d.next()));
    for (std::int32_t k = 0; k < saguaros; ++k) {
        float us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.saguaro, annulus(0.35f, 0.75f, ua, urad), 360.0f * ur, lerp(1.4f, 2.0f, us) * S, palette.cactus);
    }
    // The pool's draws happen only when it is there, so changing this chance also moves the rocks
    // below on the tiles it affects.
    if (d.next() < 0.65f) {
        float a = kTwoPi * d.next();
        Vector3 P = place.at(a, 0.5f, 0.222f);
        emit(lib.pool, P, 0.0f, 1.3f * S, rgb(70, 140, 170));
        for (int k = 0; k < 3; ++k) {
            float uo = d.next(), ur = d.next(), us = d.next();
            // The palms keep within 1.2 radians of the outward direction a, so they stand on the
            // pool's outer side, about 0.60 to 0.70 from the tile's centre.
            float dir = a + lerp(-1.2f, 1.2f, uo);
            Vector3 p{P.x + std::cos(dir) * 0.2f, 0.22f, P.z + std::sin(dir) * 0.2f};
            float scale = lerp(1.3f, 1.7f, us) * S;
            emit(lib.palm_trunk, p, 360.0f * ur, scale, rgb(120, 90, 60, 250));
            // The trunk bends to one side and the leaves sit on its displaced top, so both need
            // the same rotation and scale.
            emit(lib.palm_leaves, p, 360.0f * ur, scale, rgb(70, 130, 50, 250));
        }
        for (int k = 0; k < 4; ++k) {
            float ur = d.next(), ux = d.next(), uz = d.next();
            emit(lib.grass, {P.x + lerp(-0.15f, 0.15f, ux), 0.22f, P.z + lerp(-0.15f, 0.15f, uz)}, 360.0f * ur, S,
                 rgb(110, 140, 60, 250));
        }
    }
    for (int k = 0; k < 5; ++k) {
        float us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.rock, annulus(0.2f, 0.75f, ua, urad), 360.0f * ur, lerp(0.35f, 0.9f, us) * S,
             scaleColor(palette.dune, 0.8f));
    }
    float u1 = d.next(), u2 = d.next(), u3 = d.next();
    // Both records share the centre and one drawn rotation but take separate phases.
    record(3, {cx, 0.22f, cz}, 360.0f * u1, S, u2);
    record(6, {cx, 0.22f, cz}, 360.0f * u1, S, u3);
    return false;  // no pebbles on the desert
}

bool TileScene::realisticHills() {
    for (int k = 0; k < 2; ++k) {
        float uc = d.next(), us = d.next(), ur = d.next(), ua = d.next();
        // Angles from -2.6 to -0.5 have a negative sine, which keeps the mounds on the tile's -z
        // side. The barn and the mill use the same range.
        emit(lib.mound, place.at(lerp(-2.6f, -0.5f, ua), 0.6f), 360.0f * ur, lerp(0.9f, 1.25f, us) * S,
             scaleColor(palette.clay, lerp(0.85f, 1.0f, uc)));
    }
    int kilns = d.next() < 0.5f ? 2 : 1;
    for (int k = 0; k < kilns; ++k) {
        float ua = d.next(), urad = d.next(), ur = d.next();
        Vector3 p = annulus(0.45f, 0.7f, ua, urad);
        emit(lib.kiln, p, 360.0f * ur, S, rgb(168, 86, 56));
        // Repeats the kiln's place, rotation and scale so that whatever is animated there lines up
        // with it.
        record(1, p, 360.0f * ur, S, 0.0f);
    }
    {
        float ua = d.next(), urad = d.next();
        Vector3 p = annulus(0.4f, 0.65f, ua, urad);
        emit(lib.clay_pit, p, 0.0f, S, rgb(120, 80, 60));
        emit(lib.pool, {p.x, 0.232f, p.z}, 0.0f, 0.85f * S, rgb(122, 100, 80));
    }
    // Gives 2 or 3 rows; the stacks below number 3 to 5.
    auto rows = 2 + static_cast<std::int32_t>(std::floor(2.0f * d.next()));
    for (std::int32_t k = 0; k < rows; ++k) {
        float ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.brick_row, annulus(0.4f, 0.75f, ua, urad), 360.0f * ur, S, rgb(196, 118, 84));
    }
    auto stacks = 3 + static_cast<std::int32_t>(std::floor(3.0f * d.next()));
    for (std::int32_t k = 0; k < stacks; ++k) {
        float us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.brick_stack, annulus(0.35f, 0.75f, ua, urad), 360.0f * ur, lerp(0.9f, 1.15f, us) * S,
             rgb(182, 96, 62));
    }
    for (int k = 0; k < 6; ++k) {
        float us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.grass, annulus(0.3f, 0.8f, ua, urad), 360.0f * ur, lerp(0.7f, 1.0f, us) * S, rgb(110, 120, 60, 250));
    }
    return true;
}

bool TileScene::realisticForest() {
    std::int32_t n = countOf(D, 16);
    for (std::int32_t k = 0; k < n; ++k) {
        // All six values are drawn before the kind of tree is chosen, so both kinds use up the
        // same part of the stream.
        float ua = d.next(), urad = d.next(), us = d.next(), ut = d.next(), uc = d.next(), ur = d.next();
        Vector3 p = annulus(0.3f, 0.84f, ua, urad);
        float scale = lerp(0.95f, 1.45f, us) * S;
        emit(lib.bark, p, 0.0f, scale, alpha250(palette.trunk));
        // A little over half the trees are pines, tinted by 0.7 to 0.9; the leafy ones take 1.05
        // to 1.35, so the two kinds never share a shade factor.
        if (ut < 0.55f)
            emit(lib.pine, p, 360.0f * ur, scale, alpha250(scaleColor(palette.foliage, lerp(0.7f, 0.9f, uc))));
        else emit(lib.leafy, p, 360.0f * ur, scale, alpha250(scaleColor(palette.foliage, lerp(1.05f, 1.35f, uc))));
    }
    for (int k = 0; k < 12; ++k) {
        float uc = d.next(), us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.bush, annulus(0.28f, 0.84f, ua, urad), 360.0f * ur, lerp(0.7f, 1.2f, us) * S,
             scaleColor(palette.foliage, lerp(1.0f, 1.3f, uc)));
    }
    for (int k = 0; k < 12; ++k) {
        float us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        // Derived from T, which already carries this tile's own tint, so the grass follows the
        // ground it stands on.
        emit(lib.grass, annulus(0.28f, 0.84f, ua, urad), 360.0f * ur, lerp(0.8f, 1.2f, us) * S,
             alpha250(scaleColor(T, 0.8f)));
    }
    return true;
}

bool TileScene::realisticPasture() {
    std::int32_t n = countOf(D, 6);
    for (std::int32_t k = 0; k < n; ++k) {
        float ua = d.next(), urad = d.next(), us = d.next(), up = d.next();
        // These are recorded and not emitted, with rotation 0 and a phase of their own.
        record(5, annulus(0.32f, 0.66f, ua, urad), 0.0f, lerp(0.9f, 1.12f, us) * S, up);
    }
    // Each optional prop spends one draw on its chance, and its place draws only if it appears.
    // Changing a chance or the order of the blocks therefore rearranges the props after it.
    if (d.next() < 0.55f) {
        float ua = d.next(), ur = d.next();
        Vector3 p = place.at(lerp(-2.6f, -0.5f, ua), 0.62f);
        emit(lib.barn, p, 360.0f * ur, 1.3f * S, rgb(150, 52, 40));
        // The roof recipe begins at the barn's wall height, so it needs exactly the barn's
        // transform.
        emit(lib.barn_roof, p, 360.0f * ur, 1.3f * S, rgb(70, 60, 56));
    }
    if (d.next() < 0.7f) {
        float a0 = kTwoPi * d.next();
        auto count = 3 + static_cast<std::int32_t>(std::floor(3.0f * d.next()));
        for (std::int32_t k = 0; k < count; ++k) {
            // Panels stand 0.3 radians apart at radius 0.74, an arc of 0.222, which matches the
            // 0.22 between a panel's posts when S is 1.
            float dir = a0 + 0.3f * static_cast<float>(k) + 0.15f;
            // Turns the panel, built along x, onto the circle's tangent. At dir = 0 this gives -90
            // degrees, so the panel at +x runs along z.
            emit(lib.fence, place.at(dir, 0.74f), -(kPi / 2.0f + dir) * 180.0f / kPi, S, palette.dock);
        }
    }
    // Gives 0 to 3 bales: 0, 1 and 2 with a chance of 2/7 each, 3 with 1/7.
    auto hay = static_cast<std::int32_t>(std::floor(3.5f * d.next()));
    for (std::int32_t k = 0; k < hay; ++k) {
        float us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.hay, annulus(0.4f, 0.75f, ua, urad), 360.0f * ur, lerp(0.8f, 1.1f, us) * S, rgb(214, 176, 84));
    }
    if (d.next() < 0.5f) {
        float us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.haystack, annulus(0.45f, 0.75f, ua, urad), 360.0f * ur, lerp(0.9f, 1.2f, us) * S, rgb(200, 164, 76));
    }
    if (d.next() < 0.6f) {
        float ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.trough, annulus(0.4f, 0.7f, ua, urad), 360.0f * ur, S, palette.dock);
    }
    if (d.next() < 0.4f) {
        float ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.well, annulus(0.4f, 0.7f, ua, urad), 360.0f * ur, 1.2f * S, rgb(150, 146, 140));
    }
    if (d.next() < 0.6f) {
        float ua = d.next(), urad = d.next();
        Vector3 yard = annulus(0.4f, 0.7f, ua, urad);
        for (int k = 0; k < 4; ++k) {
            float ur = d.next(), ux = d.next(), uz = d.next();
            // The first bird is brown and the other three are pale, all within 0.07 of the yard's
            // middle on each axis.
            emit(lib.chicken, {yard.x + lerp(-0.07f, 0.07f, ux), 0.22f, yard.z + lerp(-0.07f, 0.07f, uz)}, 360.0f * ur,
                 S, k == 0 ? rgb(170, 96, 50) : rgb(245, 240, 230));
        }
    }
    for (int k = 0; k < 10; ++k) {
        float uc = d.next(), us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.grass, annulus(0.1f, 0.8f, ua, urad), 360.0f * ur, lerp(0.8f, 1.3f, us) * S,
             alpha250(scaleColor(T, lerp(0.7f, 1.15f, uc))));
    }
    return true;
}

bool TileScene::realisticFields() {
    const bool mill = d.next() < 0.6f;
    // Read only while mill is true; the zero is just a starting value.
    Vector3 M{0, 0, 0};
    float theta;
    if (mill) {
        float ua = d.next(), ur = d.next();
        M = place.at(lerp(-2.6f, -0.5f, ua), 0.64f);
        emit(lib.mill, M, 360.0f * ur, 1.8f * S, rgb(226, 218, 200));
        record(0, M, 360.0f * ur, 1.8f * S, 0.0f);
        theta = kPi * d.next();
    } else {
        // The value is dropped but the stream still moves on, so removing this line would change
        // the row angle and all wheat on tiles without a mill.
        d.next();
        theta = kPi * d.next();
    }
    const float ct = std::cos(theta), st = std::sin(theta);
    float a = -0.8f;
    // Integer counters fix the grid at 13 by 16 places; rounding in the added steps cannot add or
    // lose a row.
    for (int row = 0; row < 13; ++row, a += 0.13f) {
        float b = -0.8f;
        for (int column = 0; column < 16; ++column, b += 0.1f) {
            // Jitter is drawn before any place is rejected, so a skipped place costs two draws and
            // a planted one five. Moving the tests above this line would reshuffle the field.
            float jx = d.range(-0.02f, 0.02f), jz = d.range(-0.02f, 0.02f);
            // Turns the grid point (a, b) by theta about the tile's centre, then shifts it by the
            // jitter.
            float x = a * ct - b * st + jx, z = b * ct + a * st + jz;
            float r2 = x * x + z * z;
            // The limits are squares: wheat grows from 0.36 to 0.8 around the centre, which leaves
            // room for the token.
            if (r2 < 0.1296f || r2 > 0.64f) continue;
            if (mill) {
                float dx = cx + x - M.x, dz = cz + z - M.z;
                // Keeps 0.2 clear around the mill, whose base has a radius of 0.075 * 1.8 = 0.135
                // when S is 1.
                if (dx * dx + dz * dz < 0.04f) continue;
            }
            float uc = d.next(), us = d.next(), ur = d.next();
            emit(lib.wheat_tuft, {cx + x, 0.22f, cz + z}, 360.0f * ur, lerp(0.8f, 1.15f, us) * S,
                 alpha250(scaleColor(palette.wheat, lerp(0.85f, 1.1f, uc))));
        }
    }
    return true;
}

bool TileScene::realisticMountains() {
    float rho = d.range(-15.0f, 15.0f);
    // Carries the mine layout's own coordinates onto the board. The track below uses the same
    // place, rho and scale 1, so peaks, portals and rails stay in register; S is left out of all
    // of them for that reason.
    Matrix L = modelTransform(lib.mine_mountain, {cx, 0.22f, cz}, rho, 1.0f);
    for (const MinePeak& peak : lib.minePeaks) {
        float ur = d.next(), uc = d.next();
        Vector3 p = Vector3Transform({peak.x, 0.0f, peak.z}, L);
        // The peak's height serves as the scale of the whole model, so a higher mountain is wider
        // too. The snow repeats the transform to stay on its slopes.
        emit(lib.mine_mountain, p, 360.0f * ur, peak.height, scaleColor(palette.rock, lerp(0.85f, 1.05f, uc)));
        emit(lib.mine_snow, p, 360.0f * ur, peak.height, palette.snow);
    }
    emit(lib.mine_track, {cx, 0.22f, cz}, rho, 1.0f, rgb(120, 112, 104));
    for (const Vector4& portal : lib.trackPortals) {
        Vector3 p = Vector3Transform({portal.x, portal.y, portal.z}, L);
        // portal.w is the portal's own angle in the layout; adding rho turns the frame along with
        // the track.
        emit(lib.mine_frame, p, portal.w + rho, 1.3f, palette.dock);
        emit(lib.mine_hole, p, portal.w + rho, 1.3f, rgb(24, 20, 20));
    }
    // Uses the track's exact pose, so a change to one must be made to the other.
    record(2, {cx, 0.22f, cz}, rho, 1.0f, d.next());
    for (int k = 0; k < 6; ++k) {
        float uc = d.next(), us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.rock, annulus(0.3f, 0.8f, ua, urad), 360.0f * ur, lerp(0.3f, 0.6f, us) * S,
             scaleColor(palette.rock, lerp(0.8f, 1.1f, uc)));
    }
    return true;
}

bool TileScene::realisticGold() {
    std::int32_t n = countOf(D, 5);
    for (std::int32_t k = 0; k < n; ++k) {
        float uc = d.next(), us = d.next(), ur = d.next(), ua = d.next(), urad = d.next();
        emit(lib.rock, ring(k, n, ua, urad), 360.0f * ur, lerp(0.55f, 0.8f, us) * S,
             scaleColor(kGold, lerp(0.95f, 1.1f, uc)));
    }
    for (int k = 0; k < 3; ++k) {
        float ua = d.next(), urad = d.next(), up = d.next();
        // Three recorded pieces that differ in place and phase; they may come closer to the centre
        // than the rocks, which keep to the ring.
        record(4, annulus(0.15f, 0.6f, ua, urad), 0.0f, S, up);
    }
    return true;
}

}  // namespace

void BoardRenderer::emitTile(const engine::HexSpec& hex, ModelEmitter emit) const {
    const ModelLibrary& lib = *models;
    // Negative coordinates wrap to large unsigned values, so the seeds below multiply without
    // signed overflow.
    const std::uint32_t q = static_cast<std::uint32_t>(hex.q), r = static_cast<std::uint32_t>(hex.r);
    const Vector2 centre = geom::hexToPlane(hex.q, hex.r);
    const float cx = centre.x, cz = centre.y;
    const auto terrain = static_cast<int>(hex.terrain);
    if (hex.terrain == Terrain::Sea) {
        // At scale 0.98 the top lies at 0.22 * 0.98 - 0.19 = 0.026, just above the sea model's
        // surface at 0. The return skips token, streams and scene.
        emit(lib.hex_tile, {cx, -0.19f, cz}, 0.0f, 0.98f, scaleColor(palette.terrain[6], 1.12f));
        return;
    }
    Stream colour{((q + 977u) * 73856093u) ^ ((r - 433u) * 19349663u) ^ 0x9E3779B9u};
    // The mask keeps the index within 0 to 7 whatever the terrain value.
    Color T = palette.terrain[terrain & 7];
    if (style == kStyleRealistic) {
        // The tint is the stream's first draw, and the pebbles use the ones after it. An extra
        // draw here would move them.
        T = scaleColor(T, colour.range(0.9f, 1.07f));
        emit(lib.hex_tile, {cx, 0, cz}, 0.0f, 1.0f, T);
    } else if (style == kStyleWood) {
        emit(lib.hex_tile, {cx, 0, cz}, 0.0f, 1.0f, scaleColor(T, 0.62f));
        // A smaller tile raised by 0.03 has its top at 0.03 + 0.198 = 0.228, just over the 0.22 of
        // the one below, whose colour, scaled by 0.62, remains as a rim.
        emit(lib.hex_tile, {cx, 0.03f, cz}, 0.0f, 0.9f, scaleColor(T, colour.range(0.96f, 1.06f)));
    } else {
        emit(lib.hex_tile, {cx, 0, cz}, 0.0f, 1.0f, T);
    }
    // The number 0 stands for a tile without a token.
    if (hex.number != 0) emit(lib.token, {cx, 0.22f, cz}, 0.0f, 1.0f, palette.token);
    // Comes after the ground and token, so the lowest quality still shows both.
    if (quality == 0 || !emitDecorations_) return;

    Stream d{(q * 73856093u) ^ (r * 19349663u) ^ 0x9E3779B9u};
    TileScene scene{
        lib, palette, decorations, emit, d, cx, cz, Place{cx, cz}, decorationScale(style), decorationDensity(style), T};
    if (style != kStyleRealistic) {
        scene.stylised(hex.terrain);
        return;
    }
    // False from the desert, and from a terrain without a scene, ends the tile without pebbles.
    if (!scene.realistic(hex.terrain)) return;
    // The pebbles come from the colour stream, so that the scene's draws never move them.
    for (int k = 0; k < 3; ++k) {
        // Pebbles fall in a box of 0.55 by 0.5 each way around the centre, and their size ignores
        // the style's scale.
        float us = colour.next(), ur = colour.next(), ux = colour.next(), uz = colour.next();
        emit(lib.rock, {cx + lerp(-0.55f, 0.55f, ux), 0.22f, cz + lerp(-0.5f, 0.5f, uz)}, 360.0f * ur,
             lerp(0.3f, 0.5f, us), scaleColor(T, 0.72f));
    }
}

}  // namespace pelmora::client::render

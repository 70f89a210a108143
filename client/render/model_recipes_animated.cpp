// Recipes of the models the ambient animations move (sheep in three parts, chicken, gull, smoke puff,
// windmill sails, tumbleweed) and of the mine on the mountain tiles (portals, peaks, snow, track, cart).
#include <cmath>

#include "model_recipes.hpp"

namespace pelmora::client::render {

namespace {

constexpr float kPi = 3.1415927f;

void sheepWool(MeshBuilder& b, const MineLayout&) {
    b.smooth = true;
    b.addBlob({0, 0.085f, 0}, 0.085f, 0.055f, 0.06f, 7, 12, 0.1f, 12);
    for (int i = 0; i < 3; ++i)
        b.addBlob({0.01f, 0.125f, -0.035f + 0.035f * static_cast<float>(i)}, 0.035f, 0.025f, 0.03f, 4, 8, 0.15f,
                  23 + i);
    b.addBlob({-0.085f, 0.1f, 0}, 0.018f, 0.018f, 0.018f, 4, 6, 0.1f, 21);
}

void sheepHead(MeshBuilder& b, const MineLayout&) {
    b.addBox({0.1f, 0.1f, 0}, {0.05f, 0.044f, 0.036f});
    b.addBox({0.13f, 0.092f, 0}, {0.024f, 0.03f, 0.028f});
    for (float z0 : {-0.025f, 0.025f}) b.addBox({0.09f, 0.125f, z0}, {0.02f, 0.012f, 0.01f});
}

void sheepLegs(MeshBuilder& b, const MineLayout&) {
    for (float x : {-0.05f, 0.05f})
        for (float z : {-0.03f, 0.03f}) b.addBox({x, 0.02f, z}, {0.016f, 0.04f, 0.016f});
}

void chicken(MeshBuilder& b, const MineLayout&) {
    b.smooth = true;
    b.addBlob({0, 0.02f, 0}, 0.02f, 0.016f, 0.014f, 4, 7, 0.1f, 42);
    b.addBlob({0.016f, 0.036f, 0}, 0.009f, 0.009f, 0.009f, 3, 6, 0, 43);
}

void gull(MeshBuilder& b, const MineLayout&) {
    b.addBox({0, 0, 0}, {0.07f, 0.018f, 0.022f});
    for (float e : {-1.0f, 1.0f}) {
        Vector3 a{-0.02f, 0, 0.008f * e}, c{0.02f, 0, 0.008f * e}, tip{-0.01f, 0.03f, 0.1f * e};
        b.addFace(a, c, tip);
        b.addFace(c, a, tip);
    }
}

void puff(MeshBuilder& b, const MineLayout&) {
    b.smooth = true;
    b.addBlob({0, 0, 0}, 0.03f, 0.026f, 0.03f, 5, 8, 0.15f, 22);
}

void millSails(MeshBuilder& b, const MineLayout&) {
    b.addBox({0, 0, 0}, {0.03f, 0.03f, 0.03f});
    for (int k = 0; k < 4; ++k) {
        float a = 90.0f * static_cast<float>(k) * kPi / 180.0f;
        bool even = k % 2 == 0;
        b.addBox({0.09f * std::cos(a), 0.09f * std::sin(a), 0}, {even ? 0.17f : 0.035f, even ? 0.035f : 0.17f, 0.006f});
    }
}

void tumbleweed(MeshBuilder& b, const MineLayout&) { b.addBlob({0, 0, 0}, 0.035f, 0.035f, 0.035f, 4, 7, 0.35f, 44); }
void glint(MeshBuilder& b, const MineLayout&) { b.addCylinder({0, 0, 0}, 0.012f, 0, 0.03f, 4, kPi / 4, false); }

void cart(MeshBuilder& b, const MineLayout&) {
    b.addBox({0, 0.03f, 0}, {0.085f, 0.03f, 0.06f});
    b.addBox({0, 0.008f, -0.035f}, {0.07f, 0.01f, 0.008f});
    b.addBox({0, 0.008f, 0.035f}, {0.07f, 0.01f, 0.008f});
}

void cartOre(MeshBuilder& b, const MineLayout&) {
    b.smooth = true;
    b.addBlob({0, 0.055f, 0}, 0.034f, 0.02f, 0.03f, 5, 8, 0.2f, 31);
}

void mineFrame(MeshBuilder& b, const MineLayout&) {
    b.addBox({0, 0.045f, -0.05f}, {0.02f, 0.09f, 0.02f});
    b.addBox({0, 0.045f, 0.05f}, {0.02f, 0.09f, 0.02f});
    b.addBox({0, 0.095f, 0}, {0.03f, 0.02f, 0.12f});
}

void mineHole(MeshBuilder& b, const MineLayout&) { b.addBox({-0.005f, 0.04f, 0}, {0.024f, 0.078f, 0.08f}); }
void mineMountain(MeshBuilder& b, const MineLayout&) { b.addRock({0, 0, 0}, 0.4f, 0.85f, 7, 16, 0.08f, 40); }
void mineSnow(MeshBuilder& b, const MineLayout&) { b.addRock({0, 0.612f, 0}, 0.1232f, 0.2465f, 2, 16, 0.06f, 41); }

// Rails along every visible stretch of the track and a sleeper at every even sample; a segment that
// touches a hidden sample has neither, so the track vanishes into the peak at each portal. A rail spans up
// to kRailSamples samples as one straight piece where the samples it skips lie within kRailBend of it (a
// fifth of a pixel at the board's distance). Rails and sleepers lie on the ground and rails join end
// to end, so neither has a bottom or ends.
void mineTrack(MeshBuilder& b, const MineLayout& mine) {
    constexpr std::size_t kRailSamples = 6;
    constexpr float kRailBend = 0.002f;
    const std::size_t n = mine.track.size();
    auto hidden = [&](std::size_t i) { return i % n < mine.hidden.size() && mine.hidden[i % n]; };
    auto offset = [](Vector3 v, Vector3 s, float k) { return Vector3{v.x + s.x * k, v.y + s.y * k, v.z + s.z * k}; };
    // The half gauge across the way from p to q.
    auto across = [](Vector3 p, Vector3 q) {
        float dx = q.x - p.x, dz = q.z - p.z;
        float length = std::sqrt(dx * dx + dz * dz);
        return length > 0.0f ? Vector3{0.025f * -dz / length, 0.0f, 0.025f * dx / length} : Vector3{0, 0, 0};
    };
    // Whether the samples between i and j lie within kRailBend of the straight line from i to j.
    auto straight = [&](std::size_t i, std::size_t j) {
        const Vector3 p = mine.track[i % n], q = mine.track[j % n];
        const Vector3 d{q.x - p.x, q.y - p.y, q.z - p.z};
        const float length2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (length2 <= 0.0f) return false;
        for (std::size_t k = i + 1; k < j; ++k) {
            const Vector3 v = mine.track[k % n];
            const Vector3 w{v.x - p.x, v.y - p.y, v.z - p.z};
            const float along = (w.x * d.x + w.y * d.y + w.z * d.z) / length2;
            const Vector3 off{w.x - d.x * along, w.y - d.y * along, w.z - d.z * along};
            if (along <= 0.0f || along >= 1.0f || off.x * off.x + off.y * off.y + off.z * off.z > kRailBend * kRailBend)
                return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 2 != 0 || hidden(i) || hidden(i + 1)) continue;
        Vector3 p = mine.track[i], side = across(p, mine.track[(i + 1) % n]);
        b.addRail(offset(p, side, -1.6f), offset(p, side, 1.6f), 0.014f, 0.008f);
    }
    for (std::size_t i = 0; i < n;) {
        if (hidden(i) || hidden(i + 1)) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j - i < kRailSamples && j < n && !hidden(j + 1) && straight(i, j + 1)) ++j;
        Vector3 p = mine.track[i], q = mine.track[j % n], side = across(p, q);
        b.addRail(offset(p, side, 1), offset(q, side, 1), 0.01f, 0.01f);
        b.addRail(offset(p, side, -1), offset(q, side, -1), 0.01f, 0.01f);
        i = j;
    }
}

const Recipe kAnimatedRecipes[] = {
    {"sheep_wool", 0.45f, sheepWool},
    {"sheep_head", 0.2f, sheepHead},
    {"sheep_legs", 0.5f, sheepLegs},
    {"mine_frame", 0.3f, mineFrame},
    {"mine_hole", 0.6f, mineHole},
    {"cart", 0.35f, cart},
    {"cart_ore", 0.4f, cartOre},
    {"glint", 0, glint},
    {"mine_mountain", 0.5f, mineMountain},
    {"mine_snow", 0.2f, mineSnow},
    {"mine_track", 0.25f, mineTrack},
    {"chicken", 0.3f, chicken},
    {"tumbleweed", 0.2f, tumbleweed},
    {"mill_sails", 0, millSails},
    {"gull", 0, gull},
    {"puff", 0, puff},
};

}  // namespace

std::span<const Recipe> animatedRecipes() { return kAnimatedRecipes; }

}  // namespace pelmora::client::render

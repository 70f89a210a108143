// The mine layout and the cart's travel times: the closed track, its clearance over the peaks, the
// portals, and the times on hand-made tracks whose answers are known.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mine_layout.hpp"
#include "model_recipes.hpp"

namespace {

using namespace pelmora::client::render;

float cones(float x, float z, float footprint) {
    float ground = 0;
    for (const MinePeak& p : kMinePeaks) {
        float r = 0.4f * p.height * footprint, d = std::hypot(x - p.x, z - p.z);
        if (d < r) ground = std::fmax(ground, (1 - d / r) * 0.85f * p.height);
    }
    return ground;
}

float step(Vector3 a, Vector3 b) { return Vector3Distance(a, b); }

// The spline's own height at sample j of segment k (uniform Catmull-Rom over the control heights).
float splineHeight(int k, int j) {
    auto h = [](int i) {
        return kTrackControlPoints[static_cast<std::size_t>((i + kTrackSegments) % kTrackSegments)].height;
    };
    float p0 = h(k - 1), p1 = h(k), p2 = h(k + 1), p3 = h(k + 2), t = static_cast<float>(j) / kSamplesPerSegment;
    return 0.5f *
           (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t + (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
}

TEST(MineLayout, ClosedTrackAboveThePeaksWithPairedPortals) {
    MineLayout mine = buildMineLayout();
    ASSERT_EQ(mine.track.size(), 288u);
    ASSERT_EQ(mine.hidden.size(), 288u);
    // Continuous, also where it closes: no step between neighbours is much longer than the others.
    float longest = 0;
    for (std::size_t i = 0; i + 1 < mine.track.size(); ++i)
        longest = std::fmax(longest, step(mine.track[i], mine.track[i + 1]));
    EXPECT_LT(step(mine.track.back(), mine.track.front()), 1.5f * longest);
    EXPECT_LT(longest, 0.05f);
    // Sample 0 is control point 0: 90 degrees, radius 0.42, height 0.02 (clear of every peak).
    EXPECT_NEAR(mine.track[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(mine.track[0].z, 0.42f, 1e-6f);
    EXPECT_NEAR(mine.track[0].y, 0.02f, 1e-6f);
    // Segments 5, 6, 9 and 10 lead into or out of a tunnel point; everywhere else the track rides at
    // least 0.015 above the clearance cones.
    int hidden = 0;
    for (std::size_t i = 0; i < mine.track.size(); ++i) {
        std::size_t segment = i / kSamplesPerSegment;
        const Vector3& p = mine.track[i];
        EXPECT_GE(p.y, splineHeight(static_cast<int>(segment), static_cast<int>(i % kSamplesPerSegment)) - 1e-6f) << i;
        if (segment != 5 && segment != 6 && segment != 9 && segment != 10) {
            EXPECT_GE(p.y, cones(p.x, p.z, 1.15f) + 0.015f - 1e-6f) << i;
            EXPECT_FALSE(mine.hidden[i]) << i;
        }
        EXPECT_EQ(mine.hidden[i], cones(p.x, p.z, 0.85f) > p.y + 0.01f) << i;
        hidden += mine.hidden[i];
    }
    EXPECT_GT(hidden, 0);
    // At the two tunnel points the track keeps its spline height, inside the peak.
    EXPECT_FLOAT_EQ(mine.track[6 * kSamplesPerSegment].y, 0.08f);
    EXPECT_FLOAT_EQ(mine.track[10 * kSamplesPerSegment].y, 0.05f);
    EXPECT_TRUE(mine.hidden[6 * kSamplesPerSegment]);
    EXPECT_TRUE(mine.hidden[10 * kSamplesPerSegment]);
    ASSERT_FALSE(mine.portals.empty());
    EXPECT_EQ(mine.portals.size() % 2, 0u);
    for (const Vector4& portal : mine.portals) {
        // At a visible sample, 0.012 lower; the model's +X, turned by the angle, points away from the peak.
        bool found = false;
        for (std::size_t i = 0; i < mine.track.size(); ++i)
            found = found || (!mine.hidden[i] && mine.track[i].x == portal.x && mine.track[i].z == portal.z &&
                              std::fabs(mine.track[i].y - 0.012f - portal.y) < 1e-6f);
        EXPECT_TRUE(found);
        const MinePeak* nearest = &kMinePeaks[0];
        for (const MinePeak& p : kMinePeaks)
            if (std::hypot(portal.x - p.x, portal.z - p.z) < std::hypot(portal.x - nearest->x, portal.z - nearest->z))
                nearest = &p;
        float a = portal.w * 3.1415927f / 180.0f;
        Vector3 axis = Vector3Transform({1, 0, 0}, MatrixRotateY(a));
        EXPECT_GT(axis.x * (portal.x - nearest->x) + axis.z * (portal.z - nearest->z), 0.0f);
    }
}

std::vector<Vector3> polygon(int sides, float radius, float y) {
    std::vector<Vector3> track;
    for (int i = 0; i < sides; ++i) {
        float t = 2 * 3.1415927f * static_cast<float>(i) / static_cast<float>(sides);
        track.push_back({radius * std::cos(t), y, radius * std::sin(t)});
    }
    return track;
}

TEST(MineLayout, TravelTimes) {
    // Level: speed 1 everywhere, so the times are the cumulative length.
    std::vector<Vector3> level = polygon(100, 0.5f, 0.1f);
    std::vector<float> times = mineTrackTimes(level);
    ASSERT_EQ(times.size(), 101u);
    EXPECT_EQ(times[0], 0.0f);
    float length = 0;
    for (std::size_t i = 0; i < level.size(); ++i) {
        EXPECT_NEAR(times[i], length, 1e-4f) << i;
        length += step(level[i], level[(i + 1) % level.size()]);
    }
    EXPECT_NEAR(times.back(), length, 1e-4f);

    // A square of side 1 (mean segment above 0.5, window w = 1) with a steep drop on one side.
    std::vector<Vector3> square{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    times = mineTrackTimes(square);
    ASSERT_EQ(times.size(), 5u);
    for (int i = 0; i <= 4; ++i) EXPECT_NEAR(times[i], static_cast<float>(i), 1e-5f);

    // A closed track that climbs gently and drops steeply: before smoothing the drop runs at 1.6 and the
    // climb slower than 1; after three passes neighbouring segments differ only a little.
    std::vector<Vector3> hill;
    for (int i = 0; i < 200; ++i) {
        float t = 2 * 3.1415927f * static_cast<float>(i) / 200.0f;
        float y = i < 160 ? 0.4f * static_cast<float>(i) / 160.0f : 0.4f * static_cast<float>(200 - i) / 40.0f;
        hill.push_back({0.5f * std::cos(t), y, 0.5f * std::sin(t)});
    }
    times = mineTrackTimes(hill);
    ASSERT_EQ(times.size(), 201u);
    float slowest = 0, fastest = 1e9f, jump = 0, previous = 0;
    for (std::size_t i = 0; i < hill.size(); ++i) {
        float l = step(hill[i], hill[(i + 1) % hill.size()]);
        float speed = l / (times[i + 1] - times[i]);
        ASSERT_GT(times[i + 1], times[i]);
        slowest = std::fmin(slowest == 0 ? speed : slowest, speed);
        fastest = std::fmax(fastest == 1e9f ? speed : fastest, speed);
        if (i > 0) jump = std::fmax(jump, std::fabs(speed - previous));
        previous = speed;
    }
    EXPECT_LT(slowest, 1.0f);
    EXPECT_GT(fastest, 1.0f);
    EXPECT_LE(fastest, 1.6f);
    EXPECT_LT(jump, 0.05f);

    EXPECT_EQ(mineTrackTimes({}).size(), 1u);
    // A track of one point: one segment of length 0, speed 1.
    times = mineTrackTimes({{1, 2, 3}});
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[1], 0.0f);
}

TEST(MineLayout, TrackModelLeavesTheTunnelsOut) {
    const Recipe* recipe = findRecipe("mine_track");
    ASSERT_NE(recipe, nullptr);
    // A square: every sample a corner, so each segment has its own rails (6 faces each: top and sides).
    MineLayout open;
    open.track = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    open.hidden = {false, false, false, false};
    MeshBuilder all;
    recipe->build(all, open);
    EXPECT_EQ(all.triangleCount(), (2u + 8u) * 6u);  // sleepers at samples 0 and 2, two rails per segment
    open.hidden[1] = true;
    MeshBuilder tunnel;
    recipe->build(tunnel, open);
    EXPECT_EQ(tunnel.triangleCount(), (1u + 4u) * 6u);  // segments 0 and 1 touch sample 1
    // Rails 0.05 apart: the first segment's rails lie at z = +-0.025 around the track (the sleeper at
    // sample 0 comes first, 0.08 long across it).
    float minZ = 9, maxZ = -9;
    for (std::size_t v = 12 * 3; v < 12 * 3 + 12 * 3; ++v) {
        minZ = std::fmin(minZ, all.positions[v].z);
        maxZ = std::fmax(maxZ, all.positions[v].z);
    }
    EXPECT_NEAR(minZ, -0.03f, 1e-6f);
    EXPECT_NEAR(maxZ, 0.03f, 1e-6f);
    // Nothing of the track looks down.
    for (std::size_t v = 0; v < all.normals.size(); ++v) EXPECT_GE(all.normals[v].y, -1e-6f) << v;

    // A long loop: six straight samples a side take one pair of rails each; the two bends one pair per
    // segment; a sleeper at every even sample.
    MineLayout loop;
    for (int i = 0; i <= 6; ++i) loop.track.push_back({static_cast<float>(i) * 0.02f, 0, 0});
    for (int i = 6; i >= 0; --i) loop.track.push_back({static_cast<float>(i) * 0.02f, 0, 0.2f});
    loop.hidden.assign(loop.track.size(), false);
    MeshBuilder straight;
    recipe->build(straight, loop);
    EXPECT_EQ(straight.triangleCount(), (7u + 4u * 2u) * 6u);
    // The rails of the first side run the whole side.
    float lowX = 9, highX = -9;
    for (Vector3 p : straight.positions)
        if (p.z > 0.015f && p.z < 0.035f) lowX = std::fmin(lowX, p.x), highX = std::fmax(highX, p.x);
    EXPECT_NEAR(lowX, 0.0f, 1e-6f);
    EXPECT_NEAR(highX, 0.12f, 1e-6f);

    // The built-in layout: every visible segment is under rails, the bends of its samples allowing.
    MineLayout real = buildMineLayout();
    MeshBuilder track;
    recipe->build(track, real);
    std::size_t visible = 0, sleepers = 0;
    for (std::size_t i = 0; i < real.track.size(); ++i) {
        if (real.hidden[i] || real.hidden[(i + 1) % real.track.size()]) continue;
        ++visible;
        sleepers += i % 2 == 0;
    }
    const std::size_t rails = track.triangleCount() / 6 - sleepers;
    EXPECT_EQ(track.triangleCount() % 6, 0u);
    EXPECT_LE(rails, 2 * visible);
    EXPECT_GE(rails, 2 * visible / 6);
    for (std::size_t i = 0; i < real.track.size(); ++i) {
        if (real.hidden[i] || real.hidden[(i + 1) % real.track.size()]) continue;
        // The segment's midpoint lies within a rail's half gauge plus its half width of the track.
        const Vector3 p = real.track[i], q = real.track[(i + 1) % real.track.size()];
        const Vector3 m{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
        float nearest = 9;
        for (Vector3 v : track.positions) nearest = std::fmin(nearest, std::hypot(v.x - m.x, v.z - m.z));
        EXPECT_LT(nearest, 0.04f) << i;
    }
}

}  // namespace

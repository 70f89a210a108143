// The mountain mine of the realistic style: five peaks, a closed cart track that winds between and
// through them, the tunnel portals where it enters a peak, and the cart's travel times along it. All in
// the tile's frame: x and z around the tile centre, y above the tile top.
#pragma once

#include <array>
#include <vector>

#include "gfx_math.hpp"

namespace pelmora::client::render {

struct MinePeak {
    float x;
    float z;
    float height;
};

// Each peak stands for a cone of height 0.85 h.
inline constexpr std::array<MinePeak, 5> kMinePeaks{{
    {0.0f, -0.55f, 0.75f},
    {-0.5f, -0.3f, 0.6f},
    {0.52f, -0.28f, 0.65f},
    {-0.55f, 0.32f, 0.45f},
    {0.5f, 0.38f, 0.5f},
}};

inline constexpr int kTrackSegments = 12;
inline constexpr int kSamplesPerSegment = 24;

// The track's control points, each at (cos(angle) x radius, sin(angle) x radius) in (x, z); at a tunnel
// point the track keeps its own height and runs through the peak.
struct TrackControlPoint {
    float angle;  // degrees
    float radius;
    float height;
    bool tunnel;
};

inline constexpr std::array<TrackControlPoint, kTrackSegments> kTrackControlPoints{{
    {90, 0.42f, 0.02f, false},
    {60, 0.40f, 0.02f, false},
    {37, 0.36f, 0.02f, false},
    {8, 0.60f, 0.04f, false},
    {-28, 0.76f, 0.04f, false},
    {-60, 0.48f, 0.04f, false},
    {-90, 0.55f, 0.08f, true},
    {-120, 0.50f, 0.04f, false},
    {-149, 0.40f, 0.04f, false},
    {-180, 0.72f, 0.04f, false},
    {-210, 0.64f, 0.05f, true},
    {-240, 0.45f, 0.02f, false},
}};

struct MineLayout {
    std::vector<Vector3> track;    // 288 samples of a closed curve, in order of travel
    std::vector<bool> hidden;      // per sample: inside a peak
    std::vector<Vector4> portals;  // x, y, z, angle in degrees about +y; one per hidden/visible change
};

MineLayout buildMineLayout();

// The cart's travel time at each sample of a closed track, starting at 0; one value more than the track
// (the last is one loop). Steeper segments run slower uphill and faster downhill, smoothed over about
// half a unit of track on each side.
std::vector<float> mineTrackTimes(const std::vector<Vector3>& track);

}  // namespace pelmora::client::render

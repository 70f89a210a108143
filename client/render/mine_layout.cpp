// The mine layout (track, tunnel flags, portals) and the cart's travel times.
#include "mine_layout.hpp"

#include <cmath>
#include <cstddef>

namespace pelmora::client::render {

namespace {

constexpr float kPi = 3.1415927f;

// Runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the slopes, (p2 - p0) / 2 at p1,
// which neighbouring segments share.
float catmullRom(float p0, float p1, float p2, float p3, float t) {
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t * t * t);
}

// The highest cone of the peaks under (x, z), each cone's footprint being 0.4 h times `footprint`.
float coneHeight(float x, float z, float footprint) {
    float ground = 0.0f;
    for (const MinePeak& peak : kMinePeaks) {
        // The footprint widens the base but leaves the tip at 0.85 h: for h = 0.75 the radius is
        // 0.345 at 1.15 and 0.255 at 0.85.
        float radius = 0.4f * peak.height * footprint;
        float d = std::hypot(x - peak.x, z - peak.z);
        if (d < radius) ground = std::fmax(ground, (1.0f - d / radius) * 0.85f * peak.height);
    }
    return ground;
}

}  // namespace

MineLayout buildMineLayout() {
    MineLayout layout;
    float px[kTrackSegments], pz[kTrackSegments];
    for (int k = 0; k < kTrackSegments; ++k) {
        float a = kTrackControlPoints[k].angle * kPi / 180.0f;
        px[k] = std::cos(a) * kTrackControlPoints[k].radius;
        pz[k] = std::sin(a) * kTrackControlPoints[k].radius;
    }
    layout.track.reserve(kTrackSegments * kSamplesPerSegment);
    for (int k = 0; k < kTrackSegments; ++k) {
        int i0 = (k + kTrackSegments - 1) % kTrackSegments, i1 = k, i2 = (k + 1) % kTrackSegments,
            i3 = (k + 2) % kTrackSegments;
        for (int j = 0; j < kSamplesPerSegment; ++j) {
            // t stops at 23/24, because t = 1 is the next segment's first sample; otherwise each
            // control point would be stored twice.
            float t = static_cast<float>(j) / static_cast<float>(kSamplesPerSegment);
            float x = catmullRom(px[i0], px[i1], px[i2], px[i3], t);
            float z = catmullRom(pz[i0], pz[i1], pz[i2], pz[i3], t);
            float hs = catmullRom(kTrackControlPoints[i0].height, kTrackControlPoints[i1].height,
                                  kTrackControlPoints[i2].height, kTrackControlPoints[i3].height, t);
            float hr = std::fmax(coneHeight(x, z, 1.15f) + 0.015f, hs);
            float f1 = kTrackControlPoints[i1].tunnel ? 1.0f : 0.0f, f2 = kTrackControlPoints[i2].tunnel ? 1.0f : 0.0f;
            float f = f1 + (f2 - f1) * t;
            // Eases from the open-air height hr to the tunnel height hs: s is 0 at an open point,
            // 1 at a tunnel point, and 0.15625 when f is 0.25, so the blend starts and ends
            // gently.
            float s = f * f * (3.0f - 2.0f * f);
            layout.track.push_back({x, hr + (hs - hr) * s, z});
        }
    }
    const std::size_t n = layout.track.size();
    layout.hidden.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3& p = layout.track[i];
        layout.hidden[i] = coneHeight(p.x, p.z, 0.85f) > p.y + 0.01f;
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t next = (i + 1) % n;
        if (layout.hidden[i] == layout.hidden[next]) continue;
        // v is the visible one of the pair, so the portal stands outside the peak. Since next
        // wraps to 0, the changes around the loop come in pairs.
        const Vector3& v = layout.hidden[i] ? layout.track[next] : layout.track[i];
        std::size_t nearest = 0;
        float best = 0.0f;
        for (std::size_t k = 0; k < kMinePeaks.size(); ++k) {
            float d = std::hypot(v.x - kMinePeaks[k].x, v.z - kMinePeaks[k].z);
            if (k == 0 || d < best) {
                best = d;
                nearest = k;
            }
        }
        float dx = v.x - kMinePeaks[nearest].x, dz = v.z - kMinePeaks[nearest].z;
        // Turning +X by an angle about +y gives (cos, 0, -sin), hence the negated dz: an offset of
        // (0, -1) yields 90 degrees, facing away from the peak.
        float angle = std::atan2(-dz, dx) * 180.0f / kPi;
        layout.portals.push_back({v.x, v.y - 0.012f, v.z, angle});
    }
    return layout;
}

std::vector<float> mineTrackTimes(const std::vector<Vector3>& track) {
    const std::size_t n = track.size();
    std::vector<float> times{0.0f};
    if (n == 0) return times;
    std::vector<float> lengths(n), speeds(n);
    float total = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3& a = track[i];
        const Vector3& b = track[(i + 1) % n];
        float l = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        lengths[i] = l;
        total += l;
        float v = 1.0f;
        if (l > 0.0f) {
            // Rise over the segment's 3D length, so a sine rather than a gradient. 0.5 gives speed
            // 0.8, -0.3 gives 1.3; the limits keep speeds within 0.6 to 1.6, so the later division
            // never meets 0.
            float slope = (b.y - a.y) / l;
            if (slope < 0.0f) v = slope < -0.6f ? 1.6f : 1.0f - slope;
            else v = slope > 1.0f ? 0.6f : 1.0f - 0.4f * slope;
        }
        speeds[i] = v;
    }
    float mean = total / static_cast<float>(n);
    // The window reaches about half a unit of track on each side; an empty track has no length to span.
    float half = mean > 0.0f ? 0.5f / mean : 1.0f;
    // The cap comes before the cast, since a float beyond long's range has no defined conversion;
    // it also lets 2 w + 1 fit a 32-bit long.
    long w = half >= 1e9f ? 1000000000L : static_cast<long>(half);
    if (w == 0) w = 1;
    const long count = static_cast<long>(n);
    std::vector<float> previous(n);
    std::vector<double> prefix(2 * n + 1);
    for (int pass = 0; pass < 3; ++pass) {
        // Each pass averages a copy, or later segments would mix in values already smoothed.
        previous = speeds;
        if (w < count) {
            for (long j = 0; j < count; ++j) {
                float sum = 0.0f;
                // The double modulo below brings a negative k into range: -1 with 4 segments
                // becomes 3.
                for (long k = j - w; k <= j + w; ++k)
                    sum += previous[static_cast<std::size_t>(((k % count) + count) % count)];
                speeds[static_cast<std::size_t>(j)] = sum / static_cast<float>(2 * w + 1);
            }
            continue;
        }
        // A window longer than the loop takes whole loops plus a remainder, from a prefix sum of the loop
        // written out twice.
        for (std::size_t k = 0; k < 2 * n; ++k) prefix[k + 1] = prefix[k] + previous[k % n];
        // With 4 segments and w = 10 the span is 21: five loops and a rest of 1. start and rest
        // are both below count, so start + rest stays inside the doubled prefix.
        const long span = 2 * w + 1;
        const double loops = static_cast<double>(span / count);
        const long rest = span % count;
        for (long j = 0; j < count; ++j) {
            long start = (((j - w) % count) + count) % count;
            double sum = loops * prefix[n] + prefix[static_cast<std::size_t>(start + rest)] -
                         prefix[static_cast<std::size_t>(start)];
            speeds[static_cast<std::size_t>(j)] = static_cast<float>(sum / static_cast<double>(span));
        }
    }
    times.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) times.push_back(times.back() + lengths[i] / speeds[i]);
    return times;
}

}  // namespace pelmora::client::render

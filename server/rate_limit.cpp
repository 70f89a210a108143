// Token bucket arithmetic and the per-key bucket map.
#include "server/rate_limit.hpp"

#include <algorithm>

namespace pelmora::server {

// Buckets gain tokens lazily, from the time elapsed since their last refill, and a map creates
// them per key on demand and drops them once they are full again.
void TokenBucket::refill(double now) {
    if (now > last) {
        tokens = std::min(tokens + (now - last) * rate, burst);
        last = now;
    }
}

bool TokenBucket::take(double now, double cost) {
    refill(now);
    if (cost > tokens) return false;
    tokens -= cost;
    return true;
}

bool TokenBucket::isFull(double now) const {
    double available = tokens;
    if (now > last) available += (now - last) * rate;
    return available >= burst;
}

bool RateLimiter::take(const std::string& key, double now, double cost) {
    auto found = buckets.find(key);
    if (found != buckets.end()) return found->second.take(now, cost);
    TokenBucket& bucket = buckets.emplace(key, TokenBucket{rate, burst, burst, 0}).first->second;
    // A zero cost takes nothing and brings `last` up to `now` while the bucket is at burst, so the
    // real take starts from a full bucket.
    bucket.take(now, 0);
    return bucket.take(now, cost);
}

void RateLimiter::purgeIdle(double now) {
    std::erase_if(buckets, [now](const auto& entry) { return entry.second.isFull(now); });
}

}  // namespace pelmora::server

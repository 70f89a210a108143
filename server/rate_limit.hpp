// Token buckets and the keyed rate limiter (one bucket per client IP text).
// Every operation takes the server clock as an argument; nothing here reads a clock.
#pragma once

#include <string>
#include <unordered_map>

namespace pelmora::server {

struct TokenBucket {
    double rate = 1;    // tokens added per second
    double burst = 1;   // capacity
    double tokens = 1;  // available now; fractions are normal
    double last = 0;    // clock time up to which the bucket has been refilled

    // Adds the tokens earned since `last`, capped at `burst`; a clock that stands still or goes
    // back adds nothing and does not move `last` back.
    void refill(double now);
    // Refills, then takes `cost` tokens when that many are available.
    bool take(double now, double cost);
    // Whether the bucket would be full at `now`; changes nothing.
    bool isFull(double now) const;
};

struct RateLimiter {
    double rate = 1;
    double burst = 1;
    std::unordered_map<std::string, TokenBucket> buckets;

    RateLimiter() = default;
    RateLimiter(double rate, double burst) : rate(rate), burst(burst) {}

    // Takes from the bucket of `key`, which a first request finds full.
    bool take(const std::string& key, double now, double cost);
    // Erases every bucket that is full at `now`: such a bucket holds nothing a fresh one would not.
    void purgeIdle(double now);
};

}  // namespace pelmora::server

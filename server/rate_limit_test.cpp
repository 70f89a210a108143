// Tests of the token bucket and keyed limiter arithmetic on an injected clock.
#include "server/rate_limit.hpp"

#include <gtest/gtest.h>

using namespace pelmora::server;

// Drives the bucket and the keyed limiter with hand-picked clock values, so each outcome can be
// worked out on paper. The bucket tests run tables of takes and check the tokens and `last` left
// behind. The limiter tests then fill and drain buckets through `take`, look into the public
// `buckets` map, and purge it at chosen times. Nothing sleeps or reads a real clock, so the order
// of calls and their `now` arguments decide the results.
TEST(TokenBucket, DefaultsAndSequencesOfTakes) {
    TokenBucket fresh;
    EXPECT_EQ(fresh.rate, 1);
    EXPECT_EQ(fresh.burst, 1);
    EXPECT_EQ(fresh.tokens, 1);
    EXPECT_EQ(fresh.last, 0);

    struct Step {
        double now;
        double cost;
        bool granted;
        double tokensAfter;
        double lastAfter;
    };
    struct Case {
        const char* name;
        TokenBucket bucket;
        std::vector<Step> steps;
    };
    // A bucket is given as rate, burst, tokens, last. In the second case, 1 token at clock 0 grows
    // by 2 to 3 at clock 1, where a cost of 5 is refused three times without loss; at clock 2 it
    // holds 5 and the take empties it.
    const Case cases[] = {
        {"exact cost leaves zero, the next take at that clock is refused",
         {2, 10, 3, 5},
         {{5, 3, true, 0, 5}, {5, 1, false, 0, 5}}},
        {"refused takes change nothing more than the refill",
         {2, 10, 1, 0},
         {{1, 5, false, 3, 1}, {1, 5, false, 3, 1}, {1, 5, false, 3, 1}, {2, 5, true, 0, 2}}},
        {"a clock that stands still or goes back adds nothing and keeps last",
         {1, 10, 2, 10},
         {{10, 0, true, 2, 10}, {7, 0, true, 2, 10}, {7, 3, false, 2, 10}, {11, 3, true, 0, 11}}},
        {"a long rest fills exactly to burst",
         {30, 120, 0, 0},
         {{1e6, 0, true, 120, 1e6}, {1e6 + 1, 120, true, 0, 1e6 + 1}, {1e6 + 1, 0.5, false, 0, 1e6 + 1}}},
        {"fractional costs: four quarters make one token",
         {10.0 / 60, 10, 1, 0},
         {{0, 0.25, true, 0.75, 0}, {0, 0.25, true, 0.5, 0}, {0, 0.25, true, 0.25, 0}, {0, 0.25, true, 0, 0},
          {0, 0.25, false, 0, 0}}},
        {"messages: 30 per second, burst 120",
         {30, 120, 120, 0},
         {{0, 120, true, 0, 0}, {0.5, 15, true, 0, 0.5}, {0.5, 1, false, 0, 0.5}, {10, 1, true, 119, 10}}},
    };
    for (const Case& c : cases) {
        // The steps share one copy of the bucket, so each starts from the state the step before it
        // left.
        TokenBucket bucket = c.bucket;
        int index = 0;
        for (const Step& s : c.steps) {
            EXPECT_EQ(bucket.take(s.now, s.cost), s.granted) << c.name << ", step " << index;
            // Tokens come out of floating-point arithmetic and are compared with a small
            // tolerance, while `last` is a plain copy of a clock value and must match exactly.
            EXPECT_DOUBLE_EQ(bucket.tokens, s.tokensAfter) << c.name << ", step " << index;
            EXPECT_EQ(bucket.last, s.lastAfter) << c.name << ", step " << index;
            ++index;
        }
    }
}

TEST(TokenBucket, IsFullDoesNotCapOrChange) {
    // The bucket lacks 6 tokens and earns 2 per second, so it is full 3 seconds after 100; at
    // 102.9 it would hold 9.8.
    TokenBucket bucket{2, 10, 4, 100};
    EXPECT_FALSE(bucket.isFull(102.9));
    EXPECT_TRUE(bucket.isFull(103));
    EXPECT_TRUE(bucket.isFull(1e9));
    EXPECT_FALSE(bucket.isFull(50));  // earlier clock: only the tokens held count
    EXPECT_EQ(bucket.tokens, 4);
    EXPECT_EQ(bucket.last, 100);
}

TEST(RateLimiter, ConnectionsPerMinutePerIp) {
    // 30 connections per minute: 30 at once, then one every 2 seconds.
    RateLimiter limiter(30 / 60.0, 30);
    const double start = 1000;
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(limiter.take("192.0.2.7", start, 1)) << i;
    EXPECT_FALSE(limiter.take("192.0.2.7", start, 1));
    // 1.9 s earn 0.95 of a token. The refused take keeps that fraction, so 0.1 s later the bucket
    // reaches 1.
    EXPECT_FALSE(limiter.take("192.0.2.7", start + 1.9, 1));
    EXPECT_TRUE(limiter.take("192.0.2.7", start + 2, 1));
    EXPECT_FALSE(limiter.take("192.0.2.7", start + 3.9, 1));
    EXPECT_TRUE(limiter.take("192.0.2.7", start + 4, 1));
    // Another key has its own full bucket; keys are compared byte for byte.
    EXPECT_TRUE(limiter.take("192.0.2.70", start, 30));
    EXPECT_FALSE(limiter.take("192.0.2.70", start, 1));
    EXPECT_EQ(limiter.buckets.size(), 2u);
}

TEST(RateLimiter, FortySessionResumesPerTenAuthTokens) {
    RateLimiter limiter(10 / 60.0, 10);
    // 40 × 0.25 uses up the burst of 10 exactly, and 0.25 has an exact binary form, so no rounding
    // error builds up.
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(limiter.take("2001:db8::1", 5, 0.25)) << i;
    EXPECT_FALSE(limiter.take("2001:db8::1", 5, 0.25));
}

TEST(RateLimiter, FirstRequestOfAKeyIsMeasuredAgainstAFullBucket) {
    RateLimiter limiter(1, 5);
    EXPECT_FALSE(limiter.take("a", 3, 6));  // more than burst: refused, bucket kept full
    const TokenBucket& bucket = limiter.buckets.at("a");
    EXPECT_EQ(bucket.tokens, 5);
    EXPECT_EQ(bucket.last, 3);
    EXPECT_TRUE(limiter.take("a", 3, 5));
}

TEST(RateLimiter, PurgeIdleErasesOnlyFullBuckets) {
    // connections_per_minute_per_ip = 10: a drained bucket is full again exactly 60 s later.
    RateLimiter limiter(10 / 60.0, 10);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(limiter.take("drained", 100, 1));
    ASSERT_TRUE(limiter.take("half", 130, 5));
    // A take of cost 0 creates the bucket and leaves it full.
    ASSERT_TRUE(limiter.take("untouched", 100, 0));

    EXPECT_FALSE(limiter.buckets.at("drained").isFull(159.999));
    EXPECT_TRUE(limiter.buckets.at("drained").isFull(160));

    // At 159 "drained" holds 59 / 6 = 9.83 and "half" holds 5 + 29 / 6 = 9.83, both just short of
    // 10.
    limiter.purgeIdle(159);
    EXPECT_EQ(limiter.buckets.count("drained"), 1u);
    EXPECT_EQ(limiter.buckets.count("half"), 1u);
    EXPECT_EQ(limiter.buckets.count("untouched"), 0u);

    limiter.purgeIdle(160);
    EXPECT_EQ(limiter.buckets.count("drained"), 0u);
    EXPECT_EQ(limiter.buckets.count("half"), 0u);  // 5 + 30 s × 1/6 reaches 10 at 160 too

    // The key starts again from a full bucket.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(limiter.take("drained", 160, 1)) << i;
    EXPECT_FALSE(limiter.take("drained", 160, 1));
}

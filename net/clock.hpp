// The network layer's one clock: steady seconds for every deadline and timer, never the wall clock.
#pragma once

namespace pelmora::net {

// The steady clock's nanosecond count divided by 1e9, or the test clock's time while one exists.
double nowSeconds();

// A clock for tests of deadlines: while an object of this class exists, nowSeconds() returns its time
// (on every thread), which moves only through set and advance. At most one exists at a time; the
// steady clock is back once it is destroyed.
class TestClock {
public:
    explicit TestClock(double start = 1000.0);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void set(double seconds);
    void advance(double seconds);
    double now() const;
};

}  // namespace pelmora::net

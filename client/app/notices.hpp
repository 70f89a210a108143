// Achievement notices: the banners that announce achievements unlocked by a recorded online game, drawn
// at the top centre of the window above every screen for five seconds.
#pragma once

#include <string>

namespace pelmora::client {

struct Notice {
    std::string text;     // the finished notice line
    double shownAt = 0;   // GetTime when it was queued
};

// How long a notice stays, in seconds.
inline constexpr double kNoticeSeconds = 5.0;

}  // namespace pelmora::client

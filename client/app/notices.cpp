// App::showNotices: takes the achievements the network controller collected, ages the queue and draws
// the banners, in UI units scaled by the toolkit's scale.
#include <algorithm>

#include "client/app/app.hpp"

namespace pelmora::client {

namespace {
constexpr Color kNoticeFill{252, 236, 180, 245};
}

void App::showNotices() {
    const double now = GetTime();
    // All achievements collected since the last frame get the same timestamp, so they also expire
    // together.
    for (const std::string& id : networkController.newAchievements) {
        const std::string nameKey = "achievement." + id;
        const std::string name(textTable.translate(nameKey));
        notices.push_back(Notice{textTable.translateArgs("notice.achievement", {name}), now});
    }
    // Without this the same ids would be queued again on the next frame.
    networkController.newAchievements.clear();
    // A notice queued at 12.0 is still drawn at 17.0 and goes just after; the ones behind it then
    // move up a place.
    std::erase_if(notices, [now](const Notice& notice) { return now - notice.shownAt > kNoticeSeconds; });

    const float s = ui.scale;
    const float screenWidth = ui.unitWidth();
    for (std::size_t i = 0; i < notices.size(); ++i) {
        const Notice& notice = notices[i];
        // Text is measured in pixels and divided back into UI units, so the padding and the screen
        // margin below are scaled once, in r.
        const float measured = ui.measureText(notice.text, 20 * s, true).x / s;
        const float w = std::min(measured + 60, screenWidth - 40);
        const float x = (screenWidth - w) / 2;
        // Banners are 46 high and 54 apart: the first starts at 70, the second at 124.
        const float y = 70 + 54 * static_cast<float>(i);
        const Rectangle r{x * s, y * s, w * s, 46 * s};
        ui.panelColored(r, kNoticeFill);
        ui.text(notice.text, r, 20 * s, ui::palette::InkDark, ui::Align::Centre, true);
    }
}

}  // namespace pelmora::client

// The replay bar that takes the action bar's place in a replay: position, progress bar with seeking, and
// start, back, play or pause, forward, speed and quit.
#include <algorithm>

#include "client/app/app.hpp"
#include "client/game/game_screen.hpp"
#include "client/game/screen_style.hpp"
#include "client/game/text_format.hpp"
#include "client/session/replay_session.hpp"
#include "client/ui/ui.hpp"

namespace pelmora::client {

using style::kGreen;
using style::kInk;
using style::kMuted;
using style::kRed;

namespace {
// Draws the replay bar and handles its input in the same pass, working directly on the replay
// session's position, playing flag and speed. The position is read again for each control, so a
// seek made by one control counts for those after it, while the text and the fill, drawn earlier,
// follow in the next frame.
constexpr Color kTrack{214, 200, 172, 255};
}  // namespace

void GameScreen::drawReplayControls(float W, float H) {
    if (replay == nullptr) return;
    // The bar is at most 820 units wide and leaves 384 free on its left: for W = 1000, B is 608
    // and L is 384.
    const float B = std::min(W - 392, 820.0f);
    const float L = W - B - 8;
    const float T = H - 104;
    panel({L, T, B, 96});
    const std::uint64_t n = replay->actionCount();
    ui().probeKey("replay.position");
    text(translateArgs("replay.position",
                       {decimal(static_cast<std::int64_t>(replay->position())), decimal(static_cast<std::int64_t>(n))}),
         {L + 14, T + 6, 260, 22}, 15, kInk, ui::Align::Left, true);
    text(texts().translate("replay.title"), {L + B - 214, T + 6, 200, 22}, 15, kMuted, ui::Align::Right, false);
    const float P = B - 28;
    DrawRectangleRounded(px(L + 14, T + 32, P, 12), 0.5f, 6, kTrack);
    // With no actions there is nothing to divide by, and at position 0 there is no fill to draw.
    if (n > 0 && replay->position() > 0) {
        const float fill = P * static_cast<float>(replay->position()) / static_cast<float>(n);
        DrawRectangleRounded(px(L + 14, T + 32, fill, 12), 0.5f, 6, kGreen);
    }
    // The clickable strip reaches 6 units above and below the 12-unit track, which makes it easier
    // to hit.
    const Rectangle area = px(L + 14, T + 26, P, 24);
    ui().addBlockingRect(area);
    if (ui().inputEnabled && IsMouseButtonPressed(MOUSE_BUTTON_LEFT) &&
        CheckCollisionPointRec(GetMousePosition(), area) && area.width > 0) {
        const float t = (GetMousePosition().x - area.x) / area.width;
        replay->seek(replaySeekTarget(n, t));
    }
    // Six buttons with five gaps of 8 fill the track's width, hence the 40.
    const float bw = (P - 40) / 6;
    auto cell = [&](int k) { return Rectangle{L + 14 + static_cast<float>(k) * (bw + 8), T + 52, bw, 38}; };
    if (standardButton(cell(0), texts().translate("replay.start"), true)) replay->seek(0);
    // The position is tested again beside the click, so the subtraction below cannot go under
    // zero.
    if (standardButton(cell(1), texts().translate("replay.back"), replay->position() > 0) && replay->position() > 0)
        replay->seek(replay->position() - 1);
    // At the last action the flag can only become false.
    if (button(cell(2), texts().translate(replay->playing ? "replay.pause" : "replay.play"), kGreen,
               replay->position() < n))
        replay->playing = !replay->playing && replay->position() < n;
    if (standardButton(cell(3), texts().translate("replay.forward"), replay->position() < n) &&
        replay->position() < n) {
        // A manual step forward ends playback.
        replay->playing = false;
        replay->seek(replay->position() + 1);
    }
    const auto shown = static_cast<int>(replayShownSpeed(replay->speed));
    ui().probeKey("replay.speed");
    if (standardButton(cell(4), translateArgs("replay.speed", {decimal(shown)}), true,
                       texts().translate("replay.speed.tip")))
        replay->speed = replayNextSpeed(replay->speed);
    if (button(cell(5), texts().translate("replay.quit"), kRed, true)) leaveRequested = true;
}

}  // namespace pelmora::client

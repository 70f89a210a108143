// The frame probe of the screen tests: while the environment variable PELMORA_UI_PROBE names a file,
// every frame appends one JSON line to it (flushed at once) with the screen on display, its mode, the
// window, the UI scale and every item the UI toolkit drew, each with its text key. The mode is the main
// menu's panel, or the account screen's page (0 sign-in, 1 leaderboard, 2 password, 3 guest upgrade,
// 4 server, 5 registration, 6 profile); other screens give 0.
#pragma once

namespace pelmora::client {

class App;

// Called once per frame after the toolkit's end of frame; does nothing unless the probe was asked for.
void writeScreenProbe(App& app);

}  // namespace pelmora::client

#!/bin/sh
# Runs a GUI program without a screen: on SDL's offscreen driver when SDL_VIDEODRIVER=offscreen asks
# for it, else on a virtual X display of its own (xvfb-run -a picks a free display number).
if [ "${SDL_VIDEODRIVER:-}" = offscreen ]; then
  exec "$@"
fi
# -noreset: the server would otherwise reset when its last client leaves and refuse a quick reconnect.
exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" "$@"

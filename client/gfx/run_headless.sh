#!/bin/sh
# Runs a GUI program without a screen: on SDL's offscreen driver when SDL_VIDEODRIVER=offscreen asks
# for it, else on a virtual X display of its own (xvfb-run -a picks a free display number).
#
#   run_headless.sh [--sanitized MESA_DRIVER LSAN_SUPPRESSIONS] PROGRAM [ARGS...]
#
# --sanitized: the program is built with AddressSanitizer. Mesa's driver is preloaded so that it stays
# mapped until the leak check (its frames are then named and it is never taken for leaking); that needs
# the runtime's link-order check off. Known leaks of the system libraries are suppressed.
if [ "${1:-}" = --sanitized ]; then
  export LD_PRELOAD="$2"
  export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export LSAN_OPTIONS="suppressions=$3${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  shift 3
fi
# Mesa's software rasteriser would start a thread per core for every test; tests run many at once.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
if [ "${SDL_VIDEODRIVER:-}" = offscreen ]; then
  exec "$@"
fi
# The preload is for the program, not for the X server that xvfb-run starts.
preload="${LD_PRELOAD:-}"
unset LD_PRELOAD
# -noreset: the server would otherwise reset when its last client leaves and refuse a quick reconnect.
exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" env ${preload:+LD_PRELOAD="$preload"} "$@"

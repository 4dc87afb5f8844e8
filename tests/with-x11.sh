#!/bin/sh
# Runs a test program on an X server of its own with a window manager (Xvfb and openbox), where
# windows get real frames. Without them the program runs as it is, on the offscreen platform,
# and skips what needs a frame.
if command -v xvfb-run >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1; then
  exec xvfb-run -a -s '-screen 0 1280x1024x24' sh -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    QT_QPA_PLATFORM=xcb "$@"
    status=$?
    kill "$wm" 2>/dev/null
    exit "$status"' sh "$@"
fi
exec "$@"

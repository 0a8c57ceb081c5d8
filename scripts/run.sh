#!/usr/bin/env bash
# Builds the engine and runs it on the demo project in "Assets" (the working folder is the
# project folder). Without a display it runs under a virtual one for a few seconds
# (QUOR_RUN_SECONDS, default 8), leaves a screenshot of its window in build/screenshot.png, then
# asks it to close (SIGTERM), as closing the window would.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUOR_BUILD_TESTS=OFF -DQUOR_BUILD_BENCH=OFF
cmake --build build/release -j "$(nproc)"

program="build/release/bin/Pelvane"
if [ ! -x "$program" ]; then
  echo "run: $program was not built" >&2
  exit 1
fi

if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi

# No display: a virtual screen of the window's size (Config "Width" x "Height"), so the window
# at (0, 0) is the whole screen and the screenshot shows exactly it.
seconds="${QUOR_RUN_SECONDS:-8}"
xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
  "$1" & pid=$!
  sleep "$2"
  import -window root "$3" || true
  kill -TERM $pid
  wait $pid
' _ "$program" "$seconds" build/screenshot.png
echo "run: screenshot in build/screenshot.png"

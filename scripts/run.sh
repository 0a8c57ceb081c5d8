#!/usr/bin/env bash
# Builds the engine and runs it on the demo project in "Assets". Without a display it runs under
# a virtual one for a few seconds and leaves a screenshot of its window in build/screenshot.png.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUOR_BUILD_TESTS=OFF -DQUOR_BUILD_BENCH=OFF
cmake --build build/release -j "$(nproc)"

program="build/release/bin/Pelvane"
if [ ! -x "$program" ]; then
  echo "run: the engine program is not built yet; the libraries built are in build/release"
  exit 0
fi

if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi

# No display: run under Xvfb, take a screenshot after a few seconds, then ask it to close.
seconds="${QUOR_RUN_SECONDS:-8}"
xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
  "$1" & pid=$!
  sleep "$2"
  import -window root "$3" || true
  kill -TERM $pid
  wait $pid
' _ "$program" "$seconds" build/screenshot.png
echo "run: screenshot in build/screenshot.png"

#!/usr/bin/env bash
# Builds and runs every test: the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer
# under a virtual display, then the concurrency tests again with ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

jobs="$(nproc)"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
unset DISPLAY || true

run_ctest() {
  # Tests that need a display get a virtual one; a hang fails the test instead of the run.
  xvfb-run -a -s "-screen 0 1280x720x24" ctest --test-dir "$1" --output-on-failure \
    --timeout 300 -j "$jobs" "${@:2}"
}

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUOR_SANITIZE=address,undefined \
  -DQUOR_WERROR=ON -DQUOR_BUILD_BENCH=ON
cmake --build build/asan -j "$jobs"
run_ctest build/asan

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOR_SANITIZE=thread \
  -DQUOR_BUILD_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target concurrency_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" run_ctest build/tsan -L concurrency

#!/usr/bin/env bash
# Builds the tests under AddressSanitizer and UndefinedBehaviorSanitizer and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=$(nproc)
LAUNCH=()
if command -v ccache > /dev/null; then
  LAUNCH=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Line tables (-g1) are all the sanitizers' reports need; full debug info would make the test executables
# several times larger on disk.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKZ_SANITIZE=ON -DKZ_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 "${LAUNCH[@]}" >/dev/null
cmake --build build/test -j "$JOBS"
# the fuzz build is made with clang: every source it compiles must compile with clang too (syntax only)
python3 scripts/clang_check.py build/test/compile_commands.json "$JOBS"
cd build/test
# without a display, also on a desktop: the form programs the tests start would open their windows (the Qt
# front end's own test sets the offscreen platform for itself)
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ctest -j "$JOBS" --output-on-failure --timeout 600 || status=$?
if [ "${status:-0}" -ne 0 ] && [ -s Testing/Temporary/LastTestsFailed.log ]; then
  # the tests that failed run once more, alone, so that what they printed stands at the end of the output
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ctest --rerun-failed --output-on-failure --timeout 600 || true
fi
exit "${status:-0}"

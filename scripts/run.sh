#!/usr/bin/env bash
# Builds everything (programs, examples, benchmarks) and runs the sample project example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$JOBS"
OUT="${1:-build/sample}"
./build/release/sample_project "$OUT"
# ROI marking: a synthetic CT volume thresholded into ROI group 1 by the slice editor, headless.
./build/release/roi_threshold "$OUT" examples/roi_threshold.v
# studio without a display: load the example network, run until idle.
./build/release/studio examples/first_network.v && echo "studio: examples/first_network.v ran to idle"

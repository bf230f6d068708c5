#!/usr/bin/env bash
# Refreshes the screenshots of the form programs' main windows in docs/ (jobclient.png,
# jobrunner.png, updater.png): the Qt front end's tests open each main form as a window on Qt's
# offscreen platform (no display needed), fill it through Qt's events and grab it. The pictures are English, as
# the README is: jobrunner's window is grabbed from the English run of its test (which runs it in Japanese too).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=$(( $(nproc) < 4 ? $(nproc) : 4 ))
# the test command's build (debug with the sanitizers; KZ_BUILD_DIR names another folder of that
# configuration); only the Qt test and what it links
BUILD="${KZ_BUILD_DIR:-build/test}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKZ_SANITIZE=ON -DKZ_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target test_forms_qt
mkdir -p docs
KZ_SCREENSHOT_DIR="$PWD/docs" QT_QPA_PLATFORM=offscreen "./$BUILD/tests/test_forms_qt" --gtest_filter='FormsQt.Jobclient*:FormsQt.Jobrunner*:FormsQt.Updater*'
ls -l docs/jobclient.png docs/jobrunner.png docs/updater.png

#!/usr/bin/env bash
# The main road's pictures: the CT slice with the slice editor's ROI, the ROI iso-surface and the sample model
# coloured by material group (studio -snapshot on examples/pictures.v and examples/model_view.v with the sample
# project open), the stress fringe at the full load (the last stored step, examples/pick_step.v, then
# examples/pictures_fringe.v), the result histogram of the ten most stressed solids of step 2 as an element group,
# captioned with its step (examples/step_label.v and examples/graph_group*.v), the phantom calibration graph
# (phantom_calibration) and, when the tetrahedral mesher stage has run, the meshed bone by Young's modulus
# (examples/pictures_tet.v) and, when the solver analysed it, its equivalent-stress fringe at the full load (the
# last stored step, examples/pick_step.v).
# Headless: studio starts Xvfb itself when no display is there.
#
#   bash scripts/pictures.sh                  the sample made anew in build/pictures, the pictures into docs/
#   bash scripts/pictures.sh <sample> <dest>  the main job's sample folder (build/release built), pictures to dest
set -euo pipefail
cd "$(dirname "$0")/.."
# one language for the pictures and the programs' messages, as in the main job
export XP_LANG=C
# the Qt views keep their runtime files in a folder of the build's own when the session has none, instead of
# warning that it has none (the main job sets the same folder)
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$PWD/build/xdg-runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
if [ $# -ge 2 ]; then
  OUT="$1"
  DEST="$2"
else
  bash scripts/deps.sh
  JOBS=$(( $(nproc) < 4 ? $(nproc) : 4 ))
  [ -f build/release/build.ninja ] ||
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_BUILD_TESTS=OFF >/dev/null
  cmake --build build/release -j "$JOBS" --target studio sample_project phantom_calibration tet_model tool_ftetwild \
    tool_zonecarve tool_fea_core1 tool_fea_core2
  OUT=build/pictures
  DEST=docs
  ./build/release/sample_project --replace "$OUT" build/release/tools >/dev/null
  bash scripts/tet_mesh.sh "$OUT" >/dev/null
fi
case "$OUT" in /*) BASE="$OUT/femur_bar" ;; *) BASE="$PWD/$OUT/femur_bar" ;; esac
mkdir -p "$DEST"
# vq: a value quoted for a V string
source scripts/vquote.sh
mkdir -p "${BASE%femur_bar}open_pictures_work"
printf 'menuStatus.temp_dir = "%s";\nmenuStatus.filename = "%s";\nproject.openend = 1;\n' "$(vq "${BASE%femur_bar}open_pictures_work")" "$(vq "$BASE")" > "$OUT/open_pictures.v"
./build/release/studio examples/first_network.v "$OUT/open_pictures.v" examples/pictures.v examples/model_view.v \
  examples/pictures_go.v \
  -snapshot=ct_view:"$DEST/ct_roi.png" -snapshot=iso_view:"$DEST/roi_surface.png" \
  -snapshot=model_view:"$DEST/model_groups.png":640x480
./build/release/studio examples/first_network.v "$OUT/open_pictures.v" examples/pick_step.v examples/stress_nodes.v \
  examples/step_label.v examples/pictures_fringe.v -snapshot=fringe_view:"$DEST/stress_fringe.png":640x480
./build/release/studio examples/first_network.v "$OUT/open_pictures.v" examples/graph_top10.v \
  examples/graph_top10_execute.v examples/step_label.v examples/graph_group.v examples/graph_group_add.v examples/graph_group_histogram.v \
  -snapshot=graph_view:"$DEST/group_histogram.png"
./build/release/phantom_calibration "$OUT" "$DEST/phantom_graph.png" | tail -1
# the sample's bone meshed into tetrahedra (scripts/tet_mesh.sh) with its Young's modulus from the CT volume
if [ -f "$OUT/tet_work/vx_tmp.prop" ]; then
  printf 'menuStatus.filename = "%s";\n' "$(vq "${BASE%femur_bar}tet_work/vx_tmp")" > "$OUT/open_tet.v"
  ./build/release/studio examples/pictures_tet.v "$OUT/open_tet.v" -snapshot=tet_view:"$DEST/tet_young.png":640x480
fi
if [ -f "$OUT/tet_work/vx_tmp.Bdsp" ]; then
  # (the first network's readers read the working copy that its project controller opens)
  mkdir -p "${BASE%femur_bar}open_tet_pictures_work"
  printf 'menuStatus.temp_dir = "%s";\nmenuStatus.filename = "%s";\nproject.openend = 1;\n' \
    "$(vq "${BASE%femur_bar}open_tet_pictures_work")" "$(vq "${BASE%femur_bar}tet_work/vx_tmp")" > "$OUT/open_tet_project.v"
  ./build/release/studio examples/first_network.v "$OUT/open_tet_project.v" examples/pick_step.v examples/stress_nodes.v \
    examples/step_label.v examples/pictures_fringe.v -snapshot=fringe_view:"$DEST/tet_stress.png":640x480
fi

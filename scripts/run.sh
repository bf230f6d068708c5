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
# The same network with the sample project open: its readers load the project and print the counts they publish.
case "$OUT" in /*) BASE="$OUT/femur_bar" ;; *) BASE="$PWD/$OUT/femur_bar" ;; esac
printf 'menuStatus.filename = "%s";\n' "$(printf '%s' "$BASE" | sed 's/[\\"]/\\&/g')" > "$OUT/open_project.v"
./build/release/studio examples/first_network.v "$OUT/open_project.v" \
  -print=settings_reader.param.solver_type \
  -print=model_reader.out_info.nnodes -print=model_reader.out_info.nsolid -print=model_reader.out_info.nshell \
  -print=model_reader.out_info.nprop \
  -print=prop_reader.out_info.nnodes -print=prop_reader.out_info.nsolid -print=prop_reader.out_info.nshell \
  -print=forc_reader.out_info.force_grp -print=forc_reader.out_info.limit_grp -print=forc_reader.out_info.veloc_grp \
  -print=cond_reader.out_info.force_grp -print=cond_reader.out_info.disp_nodes -print=cond_reader.out6.kukan \
  -print=ctroi_reader.ctmform_out.dpixel -print=ctroi_reader.ctm_out.nnodes -print=ctroi_reader.roi_out.nnodes
# The DICOM road: a synthetic CT series written with pydicom; studio's read_dicom orders its slices and writes
# the DICOM list file; the fake DICOM interface builds the working project's CT volume from it.
./build/release/studio_open_save "$BASE" "$OUT/open_work"
/usr/bin/python3 examples/make_dicom_series.py "$OUT/dicom"
mkdir -p "$OUT/work"
./build/release/studio_dicom_import "$OUT/dicom/CT0001" "$OUT/work" build/release/fakes/fake_scanlink

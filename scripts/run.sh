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
# The load road: a patch of the synthetic model's shell surface boxed by the node selection.
./build/release/load_case examples/load_case.v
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
  -print=step_list.out.maxstep -print=step_list.out.outcstep -print=step_list.out.outctime \
  -print=step_list.out.calcstep -print='step_list.out.calctime[2]' \
  -print=step_loader.out_e3.now_step -print=step_loader.out_e3.now_time -print=step_loader.out_info.nnodes \
  -print=step_loader.out_info.nsolid -print=step_loader.out_info.nshell -print=step_loader.out_info.solid_crack \
  -print=step_loader.out_info.solid_compr1 -print=step_loader.out_info.solid_compr2 \
  -print=step_loader.out_info.shell_crack1 -print=step_loader.out.solver_version \
  -print=ctroi_reader.ctmform_out.dpixel -print=ctroi_reader.ctm_out.nnodes -print=ctroi_reader.roi_out.nnodes
# A second step from the command line: each network file runs to idle before the next loads, so the third file
# picks load step 3 of the steps the project's readers listed.
./build/release/studio examples/first_network.v "$OUT/open_project.v" examples/pick_step.v \
  -print=step_list.out.calcstep -print=step_loader.out_e3.now_step -print=step_loader.out_e3.now_time
# The fringe items that result_fringe publishes in that network for the solver version of the step loaded.
XP_LANG=C ./build/release/result_items examples/first_network.v "$OUT/open_project.v"
# In the same network the load panel's list (select_load_group) holds the project's load cases in use.
./build/release/studio examples/first_network.v "$OUT/open_project.v" -print=load_cases.listNum \
  -print=load_cases.extendList
# The DICOM road: a synthetic CT series written with pydicom; studio's read_dicom orders its slices and writes
# the DICOM list file; the fake DICOM interface builds the working project's CT volume from it.
./build/release/studio_open_save "$BASE" "$OUT/open_work"
/usr/bin/python3 examples/make_dicom_series.py "$OUT/dicom"
mkdir -p "$OUT/work"
./build/release/studio_dicom_import "$OUT/dicom/CT0001" "$OUT/work" build/release/fakes/fake_scanlink
# Density calibration: a QRM-BDC phantom drawn into three slices of a synthetic CT volume (its template drawn into
# a temporary installation folder); studio's phan_control locates and measures the rods in every slice entry,
# fits and accepts the line density = a * CT + b, and the example prints a and b beside the values drawn.
./build/release/phantom_calibration "$OUT"
# The main road's pictures (studio -snapshot, headless): the CT slice with the slice editor's ROI, the ROI
# iso-surface, the model by material group and the phantom calibration graph, into $OUT/pictures
# (scripts/pictures.sh refreshes those of docs/ the same way).
bash scripts/pictures.sh "$OUT" "$OUT/pictures"
# The DICOM interface as studio runs it: the module external_if hands the list file to scanlink.exe of the program
# folder (played here by the fake), which builds a new working project in its own work folder.
mkdir -p "$OUT/bin" "$OUT/work_if"
cp build/release/fakes/fake_scanlink "$OUT/bin/scanlink.exe"
case "$OUT" in /*) ABS="$OUT" ;; *) ABS="$PWD/$OUT" ;; esac
vq() { printf '%s' "$1" | sed 's/[\\"]/\\&/g'; }
{
  printf 'KmenuStatus menuStatus { temp_dir = "%s"; };\n' "$(vq "$ABS/work_if")"
  printf 'external_if dicom_if { filename => <-.menuStatus.dicom_name; menuStatus => <-.menuStatus; };\n'
  printf 'menuStatus.dicom_name = "%s";\n' "$(vq "$ABS/work/scanlink.lst")"
} > "$OUT/dicom_if.v"
XP_LANG=C XP_PROGRAM_PATH="$ABS/bin" ./build/release/studio "$OUT/dicom_if.v" -print=menuStatus.wait_mess \
  -print=menuStatus.opt_n_on
# The installation: cmake --install lays out build/install (the programs in its program folder bin/pc11_64,
# avsenv, the preferences, the default phantom file, temp_batch/ and vx_info/). The fakes play the outside
# programs in its program folder (the solver hands back the sample's own result files), a copy of the sample
# project marked for batch analysis goes into its data/ folder, and jobrunner runs it in batch there and
# prints its result log; jobclient and updater start there too.
INST="$PWD/build/install"
cmake --install build/release --prefix "$INST" >/dev/null
PROG="$INST/bin/pc11_64"
for p in cellforge.exe deckgen.exe fea_core.exe fea_core2.exe; do cp build/release/fakes/fake_tool "$PROG/$p"; done
printf 'print ##$$ExJp4 end 0\n' > "$PROG/cellforge.exe.plan"
printf 'require EXEC.BINP\ncopy %s EXEC.INP\n' "$ABS/EXEC.INP" > "$PROG/deckgen.exe.plan"
for p in fea_core.exe fea_core2.exe; do
  printf 'print ##$$ExSv proc 50 0\ncopy %s EXEC.Bdsp\ncopy %s EXEC.Bstr\nwrite EXEC.LOG %s\nprint ##$$ExSv end 0 1\n' \
    "$ABS/femur_bar.Bdsp" "$ABS/femur_bar.Bstr" 'solver run of the fake\n' > "$PROG/$p.plan"
done
./build/release/batch_project "$ABS/femur_bar" "$INST" "$INST/data"
# (headless, also on a desktop: with a display the form programs would open their windows)
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
headless "$PROG/jobrunner" "$INST/data/femur_bar.sys"
headless "$PROG/jobclient" && echo "jobclient: started in $INST and ended"
XP_LANG=C headless "$PROG/updater" && echo "updater: started in $INST and ended"
# The interior mesher: with cellforge.exe (not part of the system) in the folder named by KZ_MESHER_DIR, the module
# external_mesh meshes the sample project; without it the step is left out.
if [ -n "${KZ_MESHER_DIR:-}" ] && [ -x "$KZ_MESHER_DIR/cellforge.exe" ]; then
  {
    printf 'KmenuStatus menuStatus { prjname = "%s"; };\n' "$(vq "$ABS/femur_bar.sys")"
    printf 'external_mesh mesher { execute => <-.menuStatus.mesher; menuStatus => <-.menuStatus; };\n'
    printf 'menuStatus.mesher = 1;\n'
  } > "$OUT/mesher_run.v"
  XP_LANG=C XP_PROGRAM_PATH="$KZ_MESHER_DIR" ./build/release/studio "$OUT/mesher_run.v" -print=menuStatus.wait_mess
else
  echo "mesher run: no cellforge.exe in KZ_MESHER_DIR; meshing left out"
fi
# The analysis solver: with fea_core.exe / fea_core2.exe (not part of the system) in the program folder named by
# KZ_SOLVER_DIR, studio's module external_solver runs the sample deck in its folder, follows its progress and
# tidies its results into the working copy; without the solver the job says so and ends here.
SOLVER_DIR="${KZ_SOLVER_DIR:-}"
if [ -n "$SOLVER_DIR" ] && { [ -x "$SOLVER_DIR/fea_core.exe" ] || [ -x "$SOLVER_DIR/fea_core2.exe" ]; }; then
  case "$OUT" in /*) WORK="$OUT" ;; *) WORK="$PWD/$OUT" ;; esac
  {
    printf 'KmenuStatus menuStatus { temp_dir = "%s"; };\n' "$(printf '%s' "$WORK" | sed 's/[\\"]/\\&/g')"
    printf 'external_solver solver { execute => <-.menuStatus.solver; menuStatus => <-.menuStatus; };\n'
    printf 'menuStatus.solver = 1;\n'
  } > "$OUT/solver_run.v"
  XP_PROGRAM_PATH="$SOLVER_DIR" ./build/release/studio "$OUT/solver_run.v" -print=menuStatus.wait_mess \
    -print=menuStatus.fs_refresh
else
  echo "solver run: no fea_core.exe or fea_core2.exe in KZ_SOLVER_DIR; the main job ends here"
fi

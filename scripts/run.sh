#!/usr/bin/env bash
# Builds everything (programs, examples, benchmarks) and runs the sample project example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$JOBS"
OUT="${1:-build/sample}"
# A value for the inside of a double-quoted V string, escaped as the V parser reads it: \\ \" \n \r \t (any other
# control character it takes as it stands).
vq() {
  local s=${1//\\/\\\\}
  s=${s//\"/\\\"}
  s=${s//$'\n'/\\n}
  s=${s//$'\r'/\\r}
  printf '%s' "${s//$'\t'/\\t}"
}
./build/release/sample_project "$OUT"
# ROI marking: a synthetic CT volume thresholded into ROI group 1 by the slice editor, headless.
./build/release/roi_threshold "$OUT" examples/roi_threshold.v
# The load road: a patch of the synthetic model's shell surface boxed by the node selection.
./build/release/load_case examples/load_case.v
# studio without a display: load the example network, run until idle.
./build/release/studio examples/first_network.v && echo "studio: examples/first_network.v ran to idle"
# The same network with the sample project open: its readers load the project and print the counts they publish.
case "$OUT" in /*) BASE="$OUT/femur_bar" ;; *) BASE="$PWD/$OUT/femur_bar" ;; esac
printf 'menuStatus.filename = "%s";\n' "$(vq "$BASE")" > "$OUT/open_project.v"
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
# The loaded step's crack and crush marks (crack) and its principal stress glyphs on the surface of the solids
# (tensor_glyph, 10 nodes per glyph), from examples/result_marks.v in the same network.
MARKS=$(./build/release/studio examples/first_network.v "$OUT/open_project.v" examples/result_marks.v \
  -print=result_marks.sum_set -print=result_marks.sum_no -print=stress_glyphs.out.nnodes)
printf '%s\n' "$MARKS"
GLYPH_NODES=$(printf '%s\n' "$MARKS" | sed -n 's/^stress_glyphs.out.nnodes = //p')
echo "stress_glyphs: $((GLYPH_NODES / 10)) principal stress glyphs on the solid surface"
# The measurement module in volume mode on the model's solids: the texts it shows (surface area and volume).
XP_LANG=C ./build/release/measure_model examples/first_network.v "$OUT/open_project.v"
# The result probe on the loaded step: the first node of the first solid and that solid picked, each probe's text.
XP_LANG=C ./build/release/probe_text examples/first_network.v "$OUT/open_project.v" examples/probe_step.v \
  "$OUT/probe_geom.csv"
# The geometry probe's CSV file of the first four solids (two groups), read back with python3's csv module.
/usr/bin/python3 -c 'import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
print("%s: %d columns, %d group rows" % (sys.argv[1], len(rows[0]), len(rows) - 1))
for r in rows[1:]: print("  group of %s solids: volume %s mm3, centre (%s, %s, %s)" % (r[6], r[8], r[13], r[14], r[15]))' \
  "$OUT/probe_geom.csv"
# The extraction tool on the loaded step: extracter puts its tool at the model's centre and selects the solids
# within 2 mm of it into its extracted-model group; the result probe probe_solv reads that selection.
XP_LANG=C ./build/release/studio examples/first_network.v "$OUT/open_project.v" examples/extract_radius.v \
  examples/extract_execute.v -print=pick.out.accept -print=pick.out.nsolid -print=pick.out.inf_ncells \
  -print='pick.out.so_numbs[0]' -print=pick.mat_xlate -print=pick.mat_ylate -print=pick.mat_zlate \
  -print=selection_probe.out_info.information
# The graph extraction on the loaded step: graph_extract2 puts the ten solids with the largest equivalent stress,
# read from the project's result files, into the working entry of the model summary.
./build/release/studio examples/first_network.v "$OUT/open_project.v" examples/graph_top10.v \
  examples/graph_top10_execute.v -print='summary.data[10].nsolid' -print='summary.data[10].so_numbs'
# graph_matching then adds that extraction as group 0 and computes its result histogram of the equivalent stress
# into the graph-data group: the bin centres and counts.
./build/release/studio examples/first_network.v "$OUT/open_project.v" examples/graph_top10.v \
  examples/graph_top10_execute.v examples/graph_group.v examples/graph_group_add.v examples/graph_group_histogram.v \
  -print=groups.info.nexe -print=groups.out.xlabel -print='groups.out.data[0].xval' -print='groups.out.data[0].yval'
# In the same network the load panel's list (select_load_group) holds the project's load cases in use.
./build/release/studio examples/first_network.v "$OUT/open_project.v" -print=load_cases.listNum \
  -print=load_cases.extendList
# The bone axes: boneaxismesh fits the femoral axis of a synthetic femur ROI from one pick and accepts it as axis
# type 3 (what the automatic femur load cases need); the axes are stored in the sample project's surface-mesh
# file and copied back from the saved project into a bone-axis group through boneaxismesh (method 4).
./build/release/bone_axes "$BASE" examples/bone_axes.v
# The equivalent stress of the loaded step as node values on the bone groups (cell2node_solv, in MPa) and its range.
./build/release/studio examples/first_network.v "$OUT/open_project.v" examples/stress_nodes.v \
  -print=stress_nodes.out.nnodes -print='stress_nodes.out.cell_set[0].ncells' \
  -print='stress_nodes.out.node_data[0].labels' -print='stress_nodes.out.node_data[0].min' \
  -print='stress_nodes.out.node_data[0].max'
# The model display of the loaded model (draw_model): the groups drawn (bit k for group k), their number and the
# surface triangles of each, here the one bone group of the sample.
./build/release/studio examples/first_network.v "$OUT/open_project.v" examples/model_display.v \
  -print=model_display.stock.fact -print=model_display.out1.ncell_sets -print='model_display.out1.cell_set[0].ncells'
# The slice views of ROI editing on the open project: slicer_roiedit cuts the CT volume and ROI that read_ctroi
# publishes into a grey CT view with the ROI outlines and a colour ROI view; write_image writes both as PNG files.
SLICES="$(dirname "$BASE")/slices"
mkdir -p "$SLICES"
printf 'ct_png.filename = "%s/ct_view.png";\nroi_png.filename = "%s/roi_view.png";\n' \
  "$(vq "$SLICES")" "$(vq "$SLICES")" > "$OUT/slice_files.v"
./build/release/studio examples/first_network.v "$OUT/open_project.v" examples/slice_views.v "$OUT/slice_files.v" \
  -print=ct_view.position -print=ct_view.img_out.dims -print=roi_view.img_out.dims
ls -l "$SLICES/ct_view.png" "$SLICES/roi_view.png"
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
    printf 'KmenuStatus menuStatus { temp_dir = "%s"; };\n' "$(vq "$WORK")"
    printf 'external_solver solver { execute => <-.menuStatus.solver; menuStatus => <-.menuStatus; };\n'
    printf 'menuStatus.solver = 1;\n'
  } > "$OUT/solver_run.v"
  XP_PROGRAM_PATH="$SOLVER_DIR" ./build/release/studio "$OUT/solver_run.v" -print=menuStatus.wait_mess \
    -print=menuStatus.fs_refresh
else
  echo "solver run: no fea_core.exe or fea_core2.exe in KZ_SOLVER_DIR; the main job ends here"
fi

#!/usr/bin/env bash
# The main job: sets up and builds everything, then walks the road of an analysis on a small synthetic sample
# project, stage by stage, and ends with a summary of what it made and where.
#
#   bash scripts/run.sh [sample folder]      (default build/sample)
#
# Package set-up and build output go to build/main_job.log; each stage prints one heading line ("== N. ...") and
# what it found. Every stage is a block of its own below: a new stage is a new block between two others.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-build/sample}"
LOG="$PWD/build/main_job.log"
mkdir -p build "$OUT"
: > "$LOG"
case "$OUT" in /*) ABS="$OUT" ;; *) ABS="$PWD/$OUT" ;; esac
BASE="$ABS/femur_bar"
REL=./build/release
# One language for the whole job: English, as the installation's avsenv sets it (XP_LANG=C).
export XP_LANG=C

STAGE=0
stage() { STAGE=$((STAGE + 1)); printf '\n== %d. %s\n' "$STAGE" "$*"; }
# Runs a command with its output into the log; on failure shows the log's last lines and stops.
logged() {
  printf '\n$ %s\n' "$*" >> "$LOG"
  if ! "$@" >> "$LOG" 2>&1; then
    echo "failed: $*"
    echo "the last lines of $LOG:"
    tail -n 40 "$LOG"
    exit 1
  fi
}
# vq: a value quoted for a V string
source scripts/vquote.sh
# A studio run on the example network with the sample project open.
open_studio() { "$REL/studio" examples/first_network.v "$OUT/open_project.v" "$@"; }

# ---- set-up and build ----
stage "Set-up and build: Debian packages, then the RelWithDebInfo build in build/release (output: $LOG)"
logged bash scripts/deps.sh
LAUNCH=()
if command -v ccache > /dev/null; then
  LAUNCH=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
logged cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_BUILD_TESTS=OFF "${LAUNCH[@]}"
logged cmake --build build/release -j "$(nproc)"
echo "built: studio, jobrunner, jobclient, updater, the examples and the fakes of the outside programs in build/release"

# ---- the sample project ----
stage "The sample project: a synthetic bone bar (20 mm) written as a project in $OUT"
"$REL/sample_project" "$OUT"
printf 'menuStatus.filename = "%s";\n' "$(vq "$BASE")" > "$OUT/open_project.v"

# ---- ROI marking ----
stage "ROI marking: a synthetic CT volume thresholded into ROI group 1 by the slice editor, headless"
"$REL/roi_threshold" "$OUT" examples/roi_threshold.v

# ---- the load road ----
stage "Loads: a patch of the model's shell surface boxed by the node selection and given a load case"
"$REL/load_case" examples/load_case.v

# ---- studio on the example network ----
stage "studio without a display: the example network, then the same network with the sample project open"
"$REL/studio" examples/first_network.v
# the readers load the project and print the counts they publish
open_studio \
  -print=settings_reader.param.solver_type \
  -print=model_reader.out_info.nnodes -print=model_reader.out_info.nsolid -print=model_reader.out_info.nshell \
  -print=model_reader.out_info.nprop \
  -print=prop_reader.out_info.nnodes -print=prop_reader.out_info.nsolid -print=prop_reader.out_info.nshell \
  -print=forc_reader.out_info.force_grp -print=forc_reader.out_info.limit_grp -print=forc_reader.out_info.veloc_grp \
  -print=cond_reader.out_info.force_grp -print=cond_reader.out_info.disp_nodes -print=cond_reader.out6.kukan \
  -print=ctroi_reader.ctmform_out.dpixel -print=ctroi_reader.ctm_out.nnodes -print=ctroi_reader.roi_out.nnodes
# the load panel's list (select_load_group): the project's load cases in use
open_studio -print=load_cases.listNum -print=load_cases.extendList

# ---- results of the sample (synthetic) ----
stage "Results of the sample: SYNTHETIC result files written in place of the solver (no analysis ran)"
# the stored steps and step 2 loaded by the readers; a third network file picks load step 3
open_studio \
  -print=step_list.out.maxstep -print=step_list.out.outcstep -print=step_list.out.outctime \
  -print=step_list.out.calcstep -print='step_list.out.calctime[2]' \
  -print=step_loader.out_e3.now_step -print=step_loader.out_e3.now_time -print=step_loader.out_info.nnodes \
  -print=step_loader.out_info.nsolid -print=step_loader.out_info.nshell -print=step_loader.out_info.solid_crack \
  -print=step_loader.out_info.solid_compr1 -print=step_loader.out_info.solid_compr2 \
  -print=step_loader.out_info.shell_crack1 -print=step_loader.out.solver_version
open_studio examples/pick_step.v \
  -print=step_list.out.calcstep -print=step_loader.out_e3.now_step -print=step_loader.out_e3.now_time
# the fringe items that result_fringe publishes for the solver version of the step loaded
"$REL/result_items" examples/first_network.v "$OUT/open_project.v"
# the equivalent stress of the loaded step as node values on the bone groups (cell2node_solv, in MPa)
open_studio examples/stress_nodes.v \
  -print=stress_nodes.out.nnodes -print='stress_nodes.out.cell_set[0].ncells' \
  -print='stress_nodes.out.node_data[0].labels' -print='stress_nodes.out.node_data[0].min' \
  -print='stress_nodes.out.node_data[0].max'
# crack and crush marks (crack) and principal stress glyphs on the solid surface (tensor_glyph, 10 nodes a glyph)
MARKS=$(open_studio examples/result_marks.v \
  -print=result_marks.sum_set -print=result_marks.sum_no -print=stress_glyphs.out.nnodes)
printf '%s\n' "$MARKS"
GLYPH_NODES=$(printf '%s\n' "$MARKS" | sed -n 's/^stress_glyphs.out.nnodes = //p')
echo "stress_glyphs: $((GLYPH_NODES / 10)) principal stress glyphs on the solid surface"
# the result probes on the loaded step (a node and a solid) and the geometry probe's CSV file
"$REL/probe_text" examples/first_network.v "$OUT/open_project.v" examples/probe_step.v "$OUT/probe_geom.csv"
/usr/bin/python3 -c 'import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
print("%s read back with python3 csv: %d fields a row, %d group rows" % (sys.argv[1], len(rows[0]), len(rows) - 1))
for r in rows[1:]: print("  group of %s solids: volume %s mm3, centre (%s, %s, %s)" % (r[6], r[8], r[13], r[14], r[15]))' \
  "$OUT/probe_geom.csv"
# the extraction tool: the solids within 2 mm of the model's centre, as the result probe reads them
open_studio examples/extract_radius.v examples/extract_execute.v \
  -print=pick.out.accept -print=pick.out.nsolid -print=pick.out.inf_ncells \
  -print='pick.out.so_numbs[0]' -print=pick.mat_xlate -print=pick.mat_ylate -print=pick.mat_zlate \
  -print=selection_probe.out_info.information
# the ten solids with the largest equivalent stress, then their histogram (graph_extract2, graph_matching)
open_studio examples/graph_top10.v examples/graph_top10_execute.v \
  -print='summary.data[10].nsolid' -print='summary.data[10].so_numbs'
open_studio examples/graph_top10.v examples/graph_top10_execute.v examples/graph_group.v examples/graph_group_add.v \
  examples/graph_group_histogram.v \
  -print=groups.info.nexe -print=groups.out.xlabel -print='groups.out.data[0].xval' -print='groups.out.data[0].yval'

# ---- the model ----
stage "The model: its display by group, its measurement and the bone axes of a synthetic femur"
open_studio examples/model_display.v \
  -print=model_display.stock.fact -print=model_display.out1.ncell_sets -print='model_display.out1.cell_set[0].ncells'
"$REL/measure_model" examples/first_network.v "$OUT/open_project.v"
"$REL/bone_axes" "$BASE" examples/bone_axes.v

# ---- slice views ----
stage "Slice views of ROI editing: the CT volume and ROI cut into a grey CT view and a colour ROI view (PNG)"
SLICES="$ABS/slices"
mkdir -p "$SLICES"
printf 'ct_png.filename = "%s/ct_view.png";\nroi_png.filename = "%s/roi_view.png";\n' "$(vq "$SLICES")" \
  "$(vq "$SLICES")" > "$OUT/slice_files.v"
open_studio examples/slice_views.v "$OUT/slice_files.v" \
  -print=ct_view.position -print=ct_view.img_out.dims -print=roi_view.img_out.dims
ls -l "$SLICES/ct_view.png" "$SLICES/roi_view.png"

# ---- open and save through the controller ----
stage "The project controller: the sample opened into a work folder, saved over itself and closed"
"$REL/studio_open_save" "$BASE" "$OUT/open_work"

# ---- the DICOM road ----
stage "The DICOM road: a synthetic CT series (pydicom), ordered by read_dicom, built into a CT volume by the fake interface"
/usr/bin/python3 examples/make_dicom_series.py "$OUT/dicom"
mkdir -p "$OUT/work"
"$REL/studio_dicom_import" "$OUT/dicom/CT0001" "$OUT/work" build/release/fakes/fake_scanlink
# the DICOM interface as studio's menus run it: external_if hands the list file to scanlink.exe of the program
# folder (played by the fake), which builds a new working project in its own work folder
mkdir -p "$OUT/bin" "$OUT/work_if"
cp build/release/fakes/fake_scanlink "$OUT/bin/scanlink.exe"
{
  printf 'KmenuStatus menuStatus { temp_dir = "%s"; };\n' "$(vq "$ABS/work_if")"
  printf 'external_if dicom_if { filename => <-.menuStatus.dicom_name; menuStatus => <-.menuStatus; };\n'
  printf 'menuStatus.dicom_name = "%s";\n' "$(vq "$ABS/work/scanlink.lst")"
} > "$OUT/dicom_if.v"
XP_PROGRAM_PATH="$ABS/bin" "$REL/studio" "$OUT/dicom_if.v" -print=menuStatus.wait_mess -print=menuStatus.opt_n_on

# ---- density calibration ----
stage "Density calibration: a QRM-BDC phantom drawn into a synthetic CT volume, located and fitted by phan_control"
"$REL/phantom_calibration" "$OUT"

# ---- the tetrahedral mesher ----
stage "The tetrahedral mesher (TetGen behind the mesher job's command lines, tools/): the sample's bone meshed, properties and deck over it"
bash scripts/tet_mesh.sh "$OUT"

# ---- pictures ----
stage "Pictures (studio -snapshot, headless): CT slice with ROI, ROI surface, model by group, stress fringe, group histogram, calibration, meshed bone"
bash scripts/pictures.sh "$OUT" "$OUT/pictures"

# ---- the installation and a batch run ----
stage "The installation: cmake --install into build/install, the sample run there in batch by jobrunner"
# the fakes play the outside programs in the program folder (the solver hands back the sample's result files)
INST="$PWD/build/install"
PROG="$INST/bin/pc11_64"
logged cmake --install build/release --prefix "$INST"
for p in cellforge.exe deckgen.exe fea_core.exe fea_core2.exe; do cp build/release/fakes/fake_tool "$PROG/$p"; done
printf 'print ##$$ExJp4 end 0\n' > "$PROG/cellforge.exe.plan"
printf 'require EXEC.BINP\ncopy %s EXEC.INP\n' "$ABS/EXEC.INP" > "$PROG/deckgen.exe.plan"
for p in fea_core.exe fea_core2.exe; do
  printf 'print ##$$ExSv proc 50 0\ncopy %s EXEC.Bdsp\ncopy %s EXEC.Bstr\nwrite EXEC.LOG %s\nprint ##$$ExSv end 0 1\n' \
    "$BASE.Bdsp" "$BASE.Bstr" 'solver run of the fake\n' > "$PROG/$p.plan"
done
echo "installed in $INST (programs in $PROG; the fakes of tests/fakes play cellforge.exe, deckgen.exe," \
  "fea_core.exe and fea_core2.exe)"
# the installed command batch_project copies the sample into data/ marked for batch analysis
"$PROG/batch_project" "$BASE" "$INST" "$INST/data"
# (headless, also on a desktop: with a display the form programs would open their windows)
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
headless "$PROG/jobrunner" "$INST/data/femur_bar.sys"
headless "$PROG/jobclient" 2>&1 && echo "jobclient: started in $INST and ended"
headless "$PROG/updater" 2>&1 && echo "updater: started in $INST and ended"

# ---- outside programs that are not part of the system ----
stage "Outside programs: the interior mesher and the analysis solver, when they are there"
# the interior mesher cellforge.exe in the folder named by KZ_MESHER_DIR: external_mesh meshes the sample
if [ -n "${KZ_MESHER_DIR:-}" ] && [ -x "$KZ_MESHER_DIR/cellforge.exe" ]; then
  {
    printf 'KmenuStatus menuStatus { prjname = "%s"; };\n' "$(vq "$ABS/femur_bar.sys")"
    printf 'external_mesh mesher { execute => <-.menuStatus.mesher; menuStatus => <-.menuStatus; };\n'
    printf 'menuStatus.mesher = 1;\n'
  } > "$OUT/mesher_run.v"
  XP_PROGRAM_PATH="$KZ_MESHER_DIR" "$REL/studio" "$OUT/mesher_run.v" -print=menuStatus.wait_mess
else
  echo "interior mesher: not run (set KZ_MESHER_DIR to a folder with cellforge.exe to mesh the sample with it)"
fi
# the solver fea_core.exe / fea_core2.exe in the folder named by KZ_SOLVER_DIR: external_solver runs the sample
# deck, follows its progress and tidies its results into the working copy
if [ -n "${KZ_SOLVER_DIR:-}" ] && { [ -x "$KZ_SOLVER_DIR/fea_core.exe" ] || [ -x "$KZ_SOLVER_DIR/fea_core2.exe" ]; }; then
  {
    printf 'KmenuStatus menuStatus { temp_dir = "%s"; };\n' "$(vq "$ABS")"
    printf 'external_solver solver { execute => <-.menuStatus.solver; menuStatus => <-.menuStatus; };\n'
    printf 'menuStatus.solver = 1;\n'
  } > "$OUT/solver_run.v"
  XP_PROGRAM_PATH="$KZ_SOLVER_DIR" "$REL/studio" "$OUT/solver_run.v" -print=menuStatus.wait_mess \
    -print=menuStatus.fs_refresh
else
  echo "analysis solver: not run (set KZ_SOLVER_DIR to a folder with fea_core.exe or fea_core2.exe to analyse the" \
    "sample; its results above are synthetic)"
fi

# ---- summary ----
stage "Done: what was made and where"
cat <<EOF
  sample project   $BASE.sys (synthetic bone bar; its result files .Bdsp/.Bstr are SYNTHETIC, not an analysis)
  meshed bone      $ABS/tet_work/vx_tmp.sys (TetGen's tetrahedra with CT-derived properties and the deck)
  pictures         $ABS/pictures/ (ct_roi.png, roi_surface.png, model_groups.png, stress_fringe.png,
                   group_histogram.png, phantom_graph.png, tet_young.png) and the slice views in $SLICES/
  installation     $INST (programs in $PROG; the batch copy of the sample in $INST/data/)
  build log        $LOG
Next:
  $REL/studio $BASE.sys
      opens the sample and shows its model and stress fringe in windows (on a display), or writes pictures:
  $REL/studio $BASE.sys -snapshot=model_view:model.png -snapshot=fringe_view:fringe.png
  $PROG/jobrunner $INST/data/femur_bar.sys      the batch runner's window with the sample queued
  README.md, sections "Installation", "Batch runner" and "Views and pictures", tells more.
EOF

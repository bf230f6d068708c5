#!/usr/bin/env bash
# The main job: sets up and builds everything, then walks the road of an analysis on a small synthetic sample
# project, stage by stage, and ends with a summary of what it made and where.
#
#   bash scripts/run.sh [sample folder]      (default build/sample)
#
# Package set-up and build output go to build/main_job.log; each stage prints one heading line ("== N. ...") and
# one line per finding; the full output of the programs behind a finding goes to the log as well. Units of what
# the job prints: lengths mm, forces kgf, stresses MPa (the solver stores kgf/mm2; 1 kgf/mm2 = 9.80665 MPa),
# Young's modulus kgf/mm2 (as the project stores it), densities mg/cm3 (as the phantom calibration gives them).
# Every stage is a block of its own below: a new stage is a new block between two others.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'EOF'
usage: bash scripts/run.sh [SAMPLE_FOLDER]

The main job: installs the missing Debian packages (scripts/deps.sh), builds build/release, then walks the road
of an analysis on a synthetic sample project, stage by stage (a DICOM series made into a project, the sample
project analysed by the solver, ROI marking, loads, results, the model, slice views, the project controller,
density calibration, the tetrahedral mesher, pictures, an installation in build/install with a batch run and the
remote batch server), and ends with a summary of what it made and what to open next (docs/main_job.md).

  SAMPLE_FOLDER   where the sample project and what the stages make go (default build/sample)
  --help          print this text and end

Every program runs headless, on a desktop as without one. The programs' full output goes to build/main_job.log.
One main job runs in a clone at a time: a second one says that one is running and ends with 1.
Exit codes: 0 done, 1 a stage failed (its last lines are shown) or another main job is running, 2 an unknown
option or more than one argument, 130/143/129 stopped by Ctrl-C, SIGTERM or SIGHUP.
EOF
}
case "${1:-}" in
  --help | -h) usage; exit 0 ;;
  -*) printf 'run.sh: unknown option: %s\n' "$1" >&2; usage >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  printf 'run.sh: one sample folder at most (%d arguments given)\n' "$#" >&2
  usage >&2
  exit 2
fi
OUT="${1:-build/sample}"
LOG="$PWD/build/main_job.log"
mkdir -p build
# One main job a clone: the stages share build/release, build/install and the log.
LOCK="$PWD/build/main_job.lock"
exec 9>> "$LOCK"
if ! flock -n 9; then
  OTHER=$(cat "$LOCK" 2>/dev/null || true)
  echo "another main job is running in this clone${OTHER:+ (process $OTHER)}: it shares build/release," \
    "build/install and $LOG with this one; wait for it to end, or stop it, and start again" >&2
  exit 1
fi
printf '%s\n' "$$" > "$LOCK"
mkdir -p "$OUT"
: > "$LOG"
case "$OUT" in /*) ABS="$OUT" ;; *) ABS="$PWD/$OUT" ;; esac
BASE="$ABS/femur_bar"
REL=./build/release
# One language for the whole job: English, as the installation's avsenv sets it (XP_LANG=C).
export XP_LANG=C
# Headless, on a desktop as without one: studio draws its views off screen and the form programs run without
# their windows, so that no program waits for a window to be closed.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
# The Qt programs (the pictures' off-screen views, the form programs) keep their runtime files in a folder of the
# job's own instead of warning that the session has none.
export XDG_RUNTIME_DIR="$PWD/build/xdg-runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

STAGE=0
STAGE_TITLE=""
JOB_START=$EPOCHREALTIME
STAGE_START=$EPOCHREALTIME
# Seconds since a start time ($EPOCHREALTIME), to a tenth.
seconds_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }
# The time the stage before took, as the last line of its block.
stage_time() {
  if [ "$STAGE" -gt 0 ]; then printf '(stage %d took %s s)\n' "$STAGE" "$(seconds_since "$STAGE_START")"; fi
}
stage() {
  stage_time
  STAGE=$((STAGE + 1))
  STAGE_TITLE="$*"
  STAGE_START=$EPOCHREALTIME
  printf '\n== %d. %s\n' "$STAGE" "$*"
}
# Ctrl-C, SIGTERM or SIGHUP: the program running stops what it started (its own handlers do) and ends; the job
# then says where it was stopped and ends as well.
interrupted() {
  trap - INT TERM HUP
  printf '\ninterrupted in stage %d (%s) after %s s: the job stopped there; the programs it had started were stopped\n' \
    "$STAGE" "$STAGE_TITLE" "$(seconds_since "$JOB_START")" >&2
  exit "$1"
}
trap 'interrupted 130' INT
trap 'interrupted 143' TERM
trap 'interrupted 129' HUP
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
# Runs a command with its whole output into the log and keeps it in $DETAIL for the lines the job prints; on
# failure shows the output's last lines and stops.
detail() {
  printf '\n$ %s\n' "$*" >> "$LOG"
  if ! DETAIL=$("$@" 2>&1); then
    printf '%s\n' "$DETAIL" >> "$LOG"
    echo "failed: $*"
    printf '%s\n' "$DETAIL" | tail -n 20
    exit 1
  fi
  printf '%s\n' "$DETAIL" >> "$LOG"
}
# As detail, for a program whose end code is expected to be $1 (another code shows the output's last lines and
# stops).
detail_ends() {
  local want=$1
  shift
  printf '\n$ %s\n' "$*" >> "$LOG"
  CODE=0
  DETAIL=$("$@" 2>&1) || CODE=$?
  printf '%s\n' "$DETAIL" >> "$LOG"
  if [ "$CODE" -ne "$want" ]; then
    echo "failed: $* (end code $CODE, $want expected)"
    printf '%s\n' "$DETAIL" | tail -n 20
    exit 1
  fi
}
# The value that a -print= line of $DETAIL gives for a path.
pv() {
  local key
  key=$(printf '%s' "$1" | sed 's/[].*[]/\\&/g')
  printf '%s\n' "$DETAIL" | sed -n "s/^$key = //p" | head -n 1
}
# Lines of $DETAIL that hold a text.
lines() { printf '%s\n' "$DETAIL" | grep -F -- "$1" || true; }
# kgf/mm2 to MPa.
mpa() { awk -v v="$1" 'BEGIN { printf "%.4g", v * 9.80665 }'; }
# The material groups a group mask holds, by number (its bits: 0-9 bone, 10-19 other materials, 20-29 rubber).
groups_of() {
  local b out=()
  for b in $(seq 0 29); do [ $(( ($1 >> b) & 1 )) -eq 0 ] || out+=("$b"); done
  local IFS=,
  printf '%s' "${out[*]}"
}
# A number in four significant digits.
num() { awk -v v="$1" 'BEGIN { printf "%.4g", v }'; }
# vq: a value quoted for a V string
source scripts/vquote.sh
# A word for a printed shell command: as it stands when the shell takes it so, else in single quotes.
shq() {
  case "$1" in
    '' | *[!A-Za-z0-9_./:=@%+,-]*) printf "'%s'" "${1//\'/\'\\\'\'}" ;;
    *) printf '%s' "$1" ;;
  esac
}
# A studio run on the example network with the sample project open.
open_studio() { "$REL/studio" examples/first_network.v "$OUT/open_project.v" "$@"; }

# ---- set-up and build ----
stage "Set-up and build: Debian packages, then the RelWithDebInfo build in build/release (output: $LOG)"
logged bash scripts/deps.sh
LAUNCH=()
if command -v ccache > /dev/null; then
  LAUNCH=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# a first build makes everything; a later one what changed since the one before
FIRST_BUILD=0
[ -f build/release/build.ninja ] || FIRST_BUILD=1
logged cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_BUILD_TESTS=OFF "${LAUNCH[@]}"
BUILD_FROM=$(wc -l < "$LOG")
logged cmake --build build/release -j "$(nproc)"
# what the build did: ninja numbers the steps it runs ("[k/n]"); none when build/release was up to date
STEPS=$(tail -n +"$((BUILD_FROM + 1))" "$LOG" | grep -c '^\[[0-9]*/[0-9]*\] \(Building\|Linking\)' || true)
if [ "$STEPS" -eq 0 ]; then
  echo "reused build/release as it was (nothing had changed since its last build): studio, jobrunner, jobclient," \
    "updater, the examples and the fakes of the outside programs"
elif [ "$FIRST_BUILD" -eq 1 ]; then
  echo "built build/release, its first build ($STEPS compile and link steps): studio, jobrunner, jobclient," \
    "updater, the examples and the fakes of the outside programs"
else
  echo "built in build/release ($STEPS compile and link steps, what had changed since its last build): studio," \
    "jobrunner, jobclient, updater, the examples and the fakes of the outside programs"
fi
# the analysis solver's adapters over CalculiX and the deck converter (tools/)
SOLVER_BIN="$PWD/build/release/tools"
for p in fea_core.exe fea_core2.exe deckgen.exe scanlink.exe dicom_decode.exe j2k_decode.exe; do
  if [ ! -x "$SOLVER_BIN/$p" ]; then
    echo "failed: no $SOLVER_BIN/$p: the adapters of tools/ were not built"
    exit 1
  fi
done
echo "the solver's adapters fea_core.exe and fea_core2.exe over CalculiX's ccx, the deck converter" \
  "deckgen.exe and the DICOM interface scanlink.exe are in $SOLVER_BIN"

# ---- the DICOM road ----
stage "The DICOM road: the bone's CT as a JPEG 2000 lossless DICOM series, ordered by read_dicom, built into the CT volume of the sample project by the DICOM interface scanlink.exe (tools/)"
# the sample's CT volume as a scanner would send it: one file a slice, then each file compressed by GDCM
rm -rf "$OUT/dicom_native" "$OUT/dicom" "$OUT/work" "$OUT/work_if"
mkdir -p "$OUT/dicom" "$OUT/work"
# the bone as the scanner sees it: the CT volume the series is written from (and compared with)
detail "$REL/sample_project" --scanner "$ABS/scanner"
printf '%s\n' "$DETAIL"
SCANNED="$ABS/scanner/femur_bar.ctm"
"$REL/ctm_raw" "$SCANNED" "$OUT/ct_sample.raw" > "$OUT/ct_sample.json"
detail /usr/bin/python3 examples/make_dicom_series.py "$OUT/ct_sample.raw" "$OUT/ct_sample.json" "$OUT/dicom_native"
for f in "$OUT"/dicom_native/CT*; do logged gdcmconv --j2k "$f" "$OUT/dicom/${f##*/}"; done
SYNTAX=$(gdcminfo "$OUT/dicom/CT0001" | sed -n 's/^TransferSyntax is //p')
echo "$(printf '%s\n' "$DETAIL" | sed "s#^DICOM series [^:]*: #DICOM series $OUT/dicom: #"), written by pydicom from $SCANNED and compressed by gdcmconv: $SYNTAX"
# the CT volume a conversion made against the sample's, voxel for voxel and in its geometry
same_ct() {
  "$REL/ctm_raw" "$1" "$OUT/ct_dicom.raw" > "$OUT/ct_dicom.json"
  if ! cmp -s "$OUT/ct_sample.raw" "$OUT/ct_dicom.raw" || ! cmp -s "$OUT/ct_sample.json" "$OUT/ct_dicom.json"; then
    echo "failed: the CT volume $1 differs from the scanner's $SCANNED"
    exit 1
  fi
  /usr/bin/python3 -c 'import json, sys; g = json.load(open(sys.argv[1])); n = g["dims"][0] * g["dims"][1] * g["dims"][2]
print("%s equals the scanner'"'"'s CT volume voxel for voxel: %d x %d x %d = %d voxels, origin (%g, %g) mm, pixels %g x %g mm, slices %g to %g mm" % (sys.argv[2], *g["dims"], n, *g["origin"], *g["dij"], g["dk"][0], g["dk"][-1]))' "$OUT/ct_dicom.json" "$1"
}
# (the reader's decoding programs for the JPEG 2000 pixels, j2k_decode.exe and dicom_decode.exe, lie in the
# program folder tools/)
XP_PROGRAM_PATH="$SOLVER_BIN" "$REL/studio_dicom_import" "$OUT/dicom/CT0001" "$OUT/work" "$SOLVER_BIN/scanlink.exe"
# (each line of the log is "<date> <time> scanlink: <what>": what follows the stamp)
sed -n 's/^[0-9-]* [0-9:]* scanlink: /scanlink.log: /; /^scanlink.log: series .*slices of/p; /^scanlink.log:   slices /p; /decoded by/p' "$OUT/work/scanlink.log"
same_ct "$OUT/work/vx_tmp.ctm"
# the user's road from a DICOM folder to a project, by the command the README prints: read_dicom orders the series,
# external_if starts scanlink.exe of the program folder (the adapter of tools/) as studio's menus do, and the
# project controller saves the new project; studio then opens it and shows its CT volume
FROM_DICOM="$ABS/from_dicom"
rm -rf "$FROM_DICOM"
mkdir -p "$FROM_DICOM"
detail "$REL/dicom_project" "$OUT/dicom" "$FROM_DICOM/femur_ct"
printf '%s\n' "$DETAIL" | sed 's/^/dicom_project: /'
same_ct "$FROM_DICOM/femur_ct.ctm"
detail "$REL/studio" "$FROM_DICOM/femur_ct.sys" -snapshot=ct_view:"$FROM_DICOM/ct_view.png"
echo "studio $FROM_DICOM/femur_ct.sys: $(lines 'opened the project' | sed 's/^studio: //'); its middle slice in" \
  "$FROM_DICOM/ct_view.png"
# the next steps on that project, as docs/main_job.md prints them for a user's own: its bone as ROI group 1, then
# the ROI's surface meshed and the mesher's input written
detail "$REL/roi_threshold" --project "$FROM_DICOM/femur_ct" examples/roi_threshold.v
lines 'ROI group 1' | sed 's/^/roi_threshold --project: /'
detail "$REL/sample_project" --surface "$FROM_DICOM/femur_ct" "$FROM_DICOM/mesh_work" 0.5
lines 'surf_mesh:' | sed "s#\$# (mesher input in $FROM_DICOM/mesh_work)#"

# ---- the sample project ----
stage "The sample project: a bone bar (14 mm, inside the CT volume) over the CT volume from the DICOM series, written as a project in $OUT, analysed by the solver"
# the project's CT volume is the one the DICOM interface built from the series (stage above)
detail "$REL/sample_project" --replace "$OUT" "$SOLVER_BIN" "$FROM_DICOM/femur_ct.ctm"
printf '%s\n' "$DETAIL" | grep -v '^mesher input: .*/\(ftet.bat\|vx_tmp00.stl\),'
mkdir -p "$ABS/open_work"
printf 'menuStatus.temp_dir = "%s";\nmenuStatus.filename = "%s";\nproject.openend = 1;\n' "$(vq "$ABS/open_work")" "$(vq "$BASE")" > "$OUT/open_project.v"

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
detail open_studio \
  -print=settings_reader.param.solver_type \
  -print=model_reader.out_info.nnodes -print=model_reader.out_info.nsolid -print=model_reader.out_info.nshell \
  -print=model_reader.out_info.nprop \
  -print=prop_reader.out_info.nnodes -print=prop_reader.out_info.nsolid -print=prop_reader.out_info.nshell \
  -print=forc_reader.out_info.force_grp -print=forc_reader.out_info.limit_grp -print=forc_reader.out_info.veloc_grp \
  -print=cond_reader.out_info.force_grp -print=cond_reader.out_info.disp_nodes -print=cond_reader.out6.kukan \
  -print=ctroi_reader.ctmform_out.dpixel -print=ctroi_reader.ctm_out.nnodes -print=ctroi_reader.roi_out.nnodes
SOLVER_KIND="the second-generation solver (deck version 2, fea_core2.exe)"
[ "$(pv settings_reader.param.solver_type)" = 1 ] || SOLVER_KIND="the first-generation solver (deck version 1, fea_core.exe)"
echo "read_set: $SOLVER_KIND; read_after_geom: $(pv model_reader.out_info.nnodes)" \
  "nodes, $(pv model_reader.out_info.nsolid) solids, $(pv model_reader.out_info.nshell) shells," \
  "$(pv model_reader.out_info.nprop) material group; read_prop: the same counts"
echo "read_forc: $(pv forc_reader.out_info.force_grp) load case, $(pv forc_reader.out_info.limit_grp) constraint case," \
  "$(pv forc_reader.out_info.veloc_grp) velocity slots; read_cond: $(pv cond_reader.out6.kukan) time points;" \
  "read_ctroi: CT volume and ROI of $(pv ctroi_reader.ctm_out.nnodes) voxels each"
# the load panel's list (select_load_group): the project's load cases in use
detail open_studio -print=load_cases.listNum -print=load_cases.extendList
echo "select_load_group: $(pv load_cases.listNum) load case in use: $(pv load_cases.extendList | tr -d '{}"')"

# ---- results of the sample (from the solver) ----
stage "Results of the sample: the solver's stored steps loaded by studio's result readers"
# Every figure below names the step it is of and its load: the step a studio run had loaded, as its result views
# caption it (examples/step_label.v after the run's other network files), "step 2 (calculation step 10, 66.67 kgf)".
LABEL=(examples/step_label.v -print=step_loader.step -print=step_label.out)
step_loads() {
  printf '%s\n' "$DETAIL" | sed -n 's/^Load No\.[0-9]* : \([^ ]*\) (\(.*\))$/\1 \2/p' | paste -sd ';' | sed 's/;/, /g'
}
step_named() {
  printf 'step %s (calculation step %s, %s)' "$(pv step_loader.step)" \
    "$(printf '%s\n' "$DETAIL" | sed -n 's/^Step : //p' | head -n 1)" "$(step_loads)"
}
# the stored steps and step 2 loaded by the readers; a third network file picks load step 3
detail open_studio "${LABEL[@]}" \
  -print=step_list.out.maxstep -print=step_list.out.outcstep -print=step_list.out.outctime \
  -print=step_list.out.calcstep -print='step_list.out.calctime[2]' \
  -print=step_loader.out_e3.now_step -print=step_loader.out_e3.now_time -print=step_loader.out_info.nnodes \
  -print=step_loader.out_info.nsolid -print=step_loader.out_info.nshell -print=step_loader.out_info.solid_crack \
  -print=step_loader.out_info.solid_compr1 -print=step_loader.out_info.solid_compr2 \
  -print=step_loader.out_info.shell_crack1 -print=step_loader.out.solver_version
echo "read_solvpre: $(pv step_list.out.maxstep) stored steps at calculation steps $(pv step_list.out.calcstep | tr -d '{}')"
STEP2=$(step_named)
echo "read_solver: step 2 loaded (calculation step $(pv step_loader.out_e3.now_step), time $(num "$(pv step_loader.out_e3.now_time)") s, $(step_loads)):" \
  "$(pv step_loader.out_info.nnodes) nodes, $(pv step_loader.out_info.nsolid) solids, $(pv step_loader.out_info.nshell)" \
  "shells, $(pv step_loader.out_info.solid_crack) cracked solids, solver version $(pv step_loader.out.solver_version)"
detail open_studio examples/pick_step.v "${LABEL[@]}" \
  -print=step_list.out.calcstep -print=step_loader.out_e3.now_step -print=step_loader.out_e3.now_time
echo "pick_step.v: stored step 3 loaded (calculation step $(pv step_loader.out_e3.now_step), time $(num "$(pv step_loader.out_e3.now_time)") s, $(step_loads))"
# the sample's analysis at the full load (the last stored step, which each line names): largest displacement, stress
# and strains, and its equilibrium
detail "$REL/solver_results" examples/first_network.v "$OUT/open_project.v"
printf '%s\n' "$DETAIL" | sed 's/^/solver_results: /' 
# the fringe items that result_fringe publishes for the solver version of the step loaded (the list in the log)
detail "$REL/result_items" examples/first_network.v "$OUT/open_project.v"
echo "result_fringe: $(printf '%s\n' "$DETAIL" | head -n 1 | sed 's/^fringe items of //') (the list in the log)"
# the equivalent stress of the loaded step as node values on the bone groups (cell2node_solv, in MPa)
detail open_studio examples/stress_nodes.v "${LABEL[@]}" \
  -print=stress_nodes.out.nnodes -print='stress_nodes.out.cell_set[0].ncells' \
  -print='stress_nodes.out.node_data[0].labels' -print='stress_nodes.out.node_data[0].min' \
  -print='stress_nodes.out.node_data[0].max'
printf 'cell2node_solv: the equivalent stress of %s as node values on %s nodes; the range it publishes (that of the element values, as the legend shows it): %.4g to %.4g MPa\n' \
  "$(step_named)" "$(pv stress_nodes.out.nnodes)" "$(pv 'stress_nodes.out.node_data[0].min')" "$(pv 'stress_nodes.out.node_data[0].max')"
# crack and crush marks (crack) and principal stress glyphs on the solid surface (tensor_glyph, 10 nodes a glyph)
detail open_studio examples/result_marks.v "${LABEL[@]}" \
  -print=result_marks.sum_set -print=result_marks.sum_no -print=stress_glyphs.out.nnodes
echo "crack, $(step_named): $(pv result_marks.sum_no) crack or crush marks (a linear analysis has none); tensor_glyph:" \
  "$(( $(pv stress_glyphs.out.nnodes) / 10 )) principal stress glyphs on the solid surface"
# the result probes on the loaded step (a node and a solid) and the geometry probe's CSV file (the texts in the log);
# the probes' network loads the step of the first network, step 2, named as it was above
detail "$REL/probe_text" examples/first_network.v "$OUT/open_project.v" examples/probe_step.v "$OUT/probe_geom.csv"
echo "probe_solv, $STEP2: node 1 $(lines 'node_probe: Coordinate' | sed 's/^node_probe: Coordinate : /at /; s/ , /, /g') mm," \
  "displacement $(lines 'node_probe: Displacement : (' | sed 's/^node_probe: Displacement : //; s/ , /, /g') mm;" \
  "solid 1: equivalent stress $(mpa "$(lines 'solid_probe: Equivalent Stress' | sed 's/^.*: \([-0-9.e+]*\) .*/\1/')") MPa"
lines 'geometry probe:'
echo "process calculator, $STEP2: $(lines 'process calculator over' | sed 's/^process calculator over //'), no contact" \
  "pressure (the sample has no contact surfaces)"
/usr/bin/python3 -c 'import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
print("%s read back with python3 csv: %d fields a row, %d group rows: %s" % (sys.argv[1], len(rows[0]), len(rows) - 1,
      "; ".join("%s solids of %s mm3 centred at (%s, %s, %s)" % (r[6], r[8], r[13], r[14], r[15]) for r in rows[1:])))' \
  "$OUT/probe_geom.csv"
# the extraction tool: the solids within 2 mm of the model's centre, as the result probe reads them
detail open_studio examples/extract_radius.v examples/extract_execute.v "${LABEL[@]}" \
  -print=pick.out.accept -print=pick.out.nsolid -print=pick.out.inf_ncells \
  -print='pick.out.so_numbs[0]' -print=pick.mat_xlate -print=pick.mat_ylate -print=pick.mat_zlate \
  -print=selection_probe.out_info.information
EQ_AVE=$(pv selection_probe.out_info.information | sed -n 's/.*"Equivalent Stress : \([-0-9.e+]*\) (kgf\/mm2)".*/\1/p')
echo "extraction: $(pv pick.out.nsolid) of $(pv pick.out.inf_ncells) solids within 2 mm of the centre" \
  "($(pv pick.mat_xlate), $(pv pick.mat_ylate), $(pv pick.mat_zlate)) mm; selection probe: their mean equivalent" \
  "stress of $(step_named): $(mpa "$EQ_AVE") MPa"
# the ten solids with the largest equivalent stress, then their histogram (graph_extract2, graph_matching)
detail open_studio examples/graph_top10.v examples/graph_top10_execute.v "${LABEL[@]}" \
  -print='summary.data[10].nsolid' -print='summary.data[10].so_numbs'
echo "graph_extract2: the $(pv 'summary.data[10].nsolid') most stressed solids of $(step_named): $(pv 'summary.data[10].so_numbs' | tr -d '{}')"
detail open_studio examples/graph_top10.v examples/graph_top10_execute.v "${LABEL[@]}" examples/graph_group.v \
  examples/graph_group_add.v examples/graph_group_histogram.v \
  -print=groups.info.nexe -print=groups.out.xlabel -print='groups.out.data[0].xval' -print='groups.out.data[0].yval'
BINS=$(pv 'groups.out.data[0].xval' | tr -d '{} ' | tr ',' '\n' | while read -r v; do num "$v"; echo; done | paste -sd ' ')
echo "graph_matching: their equivalent stress histogram of $(step_named): bins at $BINS MPa hold $(pv 'groups.out.data[0].yval' | tr -d '{}') solids"

# ---- the model ----
stage "The model: its display by group, its measurement and the bone axes of a synthetic femur"
detail open_studio examples/model_display.v \
  -print=model_display.stock.fact -print=model_display.out1.ncell_sets -print='model_display.out1.cell_set[0].ncells'
echo "draw_model: the model by group (group mask $(pv model_display.stock.fact), that is material group" \
  "$(groups_of "$(pv model_display.stock.fact)")): $(pv 'model_display.out1.cell_set[0].ncells')" \
  "surface faces in $(pv model_display.out1.ncell_sets) cell set"
detail "$REL/measure_model" examples/first_network.v "$OUT/open_project.v"
lines 'measurement: '
echo "(what the measurement module shows, the area in mm2 and cm2, is in the log)"
"$REL/bone_axes" "$BASE" examples/bone_axes.v

# ---- slice views ----
stage "Slice views of ROI editing: the CT volume and ROI cut into a grey CT view and a colour ROI view (PNG)"
SLICES="$ABS/slices"
mkdir -p "$SLICES"
printf 'ct_png.filename = "%s/ct_view.png";\nroi_png.filename = "%s/roi_view.png";\n' "$(vq "$SLICES")" \
  "$(vq "$SLICES")" > "$OUT/slice_files.v"
detail open_studio examples/slice_views.v "$OUT/slice_files.v" \
  -print=ct_view.position -print=ct_view.img_out.dims -print=roi_view.img_out.dims
echo "slicer_roiedit: the slice at $(pv ct_view.position) mm ($(pv ct_view.img_out.dims | tr -d '{}' | sed 's/, / x /') pixels)" \
  "cut into ct_view.png (drawn at 400 x 400 with its ROI outline) and roi_view.png in $SLICES"

# ---- open and save through the controller ----
stage "The project controller: the sample opened into a work folder, saved over itself and closed"
"$REL/studio_open_save" "$BASE" "$OUT/open_work"

# ---- density calibration ----
stage "Density calibration: a QRM-BDC phantom drawn into a synthetic CT volume, located through the template the build rendered for the installation and fitted by phan_control"
detail "$REL/phantom_calibration" "$OUT"
printf '%s\n' "$DETAIL" | grep -v '^  slice [0-9]* rod'
echo "(the nine rods' positions and mean CT values are in the log)"

# ---- the tetrahedral mesher ----
stage "The tetrahedral mesher (TetGen behind the mesher job's command lines, tools/): the sample's bone meshed, properties, deck and analysis over it"
bash scripts/tet_mesh.sh "$OUT"

# ---- the analysis of the meshed bone ----
stage "The analysis of the meshed bone: the solver's results (CalculiX through fea_core2.exe) loaded by studio's result readers"
TET="$ABS/tet_work/vx_tmp"
if [ -f "$TET.Bdsp" ]; then
  mkdir -p "$ABS/open_tet_work"
  printf 'menuStatus.temp_dir = "%s";\nmenuStatus.filename = "%s";\nproject.openend = 1;\n' "$(vq "$ABS/open_tet_work")" "$(vq "$TET")" > "$OUT/open_tet.v"
  "$REL/solver_results" examples/first_network.v "$OUT/open_tet.v"
  echo "the solver's log: $ABS/tet_work/solver.log (linear elastic; what the deck asked for and was not modelled)"
else
  echo "no results of the meshed bone (the tetrahedral mesher stage was left out)"
fi

# ---- pictures ----
stage "Pictures (studio -snapshot, headless): CT slice with ROI, ROI surface, model by group, stress fringe, group histogram, calibration, meshed bone by Young's modulus and by equivalent stress"
bash scripts/pictures.sh "$OUT" "$OUT/pictures"

# ---- the installation and a batch run ----
stage "The installation: cmake --install into build/install, the sample and the meshed bone analysed there in batch by jobrunner"
INST="$PWD/build/install"
PROG="$INST/bin/pc11_64"
logged cmake --install build/release --prefix "$INST"
echo "installed in $INST: the programs, the solver's adapters fea_core.exe and fea_core2.exe, the deck converter" \
  "deckgen.exe and the DICOM interface scanlink.exe in $PROG"
# the installed command batch_project copies a project into data/ marked for batch analysis; the meshed bone goes
# there under a name of its own
"$PROG/batch_project" "$BASE" "$INST" "$INST/data"
BATCH=("$INST/data/femur_bar.sys")
if [ -f "$TET.sys" ]; then
  rm -rf "$ABS/tet_project"
  mkdir -p "$ABS/tet_project"
  for f in "$TET".*; do cp "$f" "$ABS/tet_project/femur_tet.${f##*.}"; done
  "$PROG/batch_project" "$ABS/tet_project/femur_tet" "$INST" "$INST/data"
  BATCH+=("$INST/data/femur_tet.sys")
fi
# (headless, also on a desktop: with a display the form programs would open their windows)
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
detail headless "$PROG/jobrunner" "${BATCH[@]}"
printf '%s\n' "$DETAIL" | grep -v '^jobrunner: /'
if [ -f "$INST/data/femur_tet.Bdsp" ]; then
  mkdir -p "$ABS/open_inst_work"
  printf 'menuStatus.temp_dir = "%s";\nmenuStatus.filename = "%s";\nproject.openend = 1;\n' "$(vq "$ABS/open_inst_work")" "$(vq "$INST/data/femur_tet")" > "$OUT/open_inst_tet.v"
  detail "$REL/solver_results" examples/first_network.v "$OUT/open_inst_tet.v"
  echo "the meshed bone's results of the batch run: $(lines 'largest displacement')"
  echo "the meshed bone's results of the batch run: $(lines 'largest principal strains')"
  echo "the meshed bone's results of the batch run: $(lines 'applied load')"
fi
# jobclient and updater are window programs only: without a display each says so and ends with 3
detail_ends 3 headless "$PROG/jobclient"
echo "jobclient (started in $INST without a display): $(printf '%s\n' "$DETAIL" | tail -n 1 | sed 's/^jobclient: //');" \
  "it ended with 3 (no display)"
detail_ends 3 headless "$PROG/updater"
NOTE=""
[ -z "$(lines 'no update list')" ] || NOTE=" (the installation has no update list vx_upd.ini yet)"
echo "updater (started in $INST without a display): $(printf '%s\n' "$DETAIL" | tail -n 1 | sed 's/^updater: //');" \
  "it ended with 3 (no display)$NOTE"

# ---- the remote batch server and jobclient ----
stage "The remote batch server: batchserver started from the installation on a private port, the sample and the meshed bone handed to it by jobclient's own form (headless), analysed there and fetched back"
REMOTE="$INST/remote"
SPOOL="$INST/server_spool"
rm -rf "$REMOTE" "$SPOOL" "$SPOOL.ready"
mkdir -p "$REMOTE"
logged "$PROG/batch_project" "$BASE" "$INST" "$REMOTE"
REMOTE_SYS=("$REMOTE/femur_bar.sys")
if [ -f "$ABS/tet_project/femur_tet.sys" ]; then
  logged "$PROG/batch_project" "$ABS/tet_project/femur_tet" "$INST" "$REMOTE"
  REMOTE_SYS+=("$REMOTE/femur_tet.sys")
fi
# port 0: a free port of the system's choosing, written to the ready file once the server listens
"$PROG/batchserver" spool="$SPOOL" port=0 ready_file="$SPOOL.ready" >> "$LOG" 2>&1 &
SERVER_PID=$!
trap 'kill "$SERVER_PID" 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s "$SPOOL.ready" ] && break; sleep 0.1; done
[ -s "$SPOOL.ready" ] || { echo "failed: batchserver did not start (see $LOG)"; exit 1; }
PORT=$(cat "$SPOOL.ready")
echo "batchserver listening on 127.0.0.1:$PORT (analyses on this machine, one at a time; spool $SPOOL)"
detail "$REL/batch_client" "$PROG/jobclient" 127.0.0.1 "$PORT" "${REMOTE_SYS[@]}"
printf '%s\n' "$DETAIL"
if [ -f "$REMOTE/femur_tet.Bdsp" ]; then
  mkdir -p "$ABS/open_remote_work"
  printf 'menuStatus.temp_dir = "%s";\nmenuStatus.filename = "%s";\nproject.openend = 1;\n' "$(vq "$ABS/open_remote_work")" "$(vq "$REMOTE/femur_tet")" > "$OUT/open_remote_tet.v"
  detail "$REL/solver_results" examples/first_network.v "$OUT/open_remote_tet.v"
  echo "the meshed bone's results from the batch server: $(lines 'applied load')"
fi
kill -TERM "$SERVER_PID"
wait "$SERVER_PID" || true
trap - EXIT
CONNS=$(grep -c ': connected' "$SPOOL/server.log" || true)
RUNS=$(grep -c ' analysed: ' "$SPOOL/server.log" || true)
[ "$CONNS" = 1 ] && CONN_WORD=connection || CONN_WORD=connections
[ "$RUNS" = 1 ] && RUN_WORD=analysis || RUN_WORD=analyses
echo "batchserver stopped; what it was asked and did: $SPOOL/server.log ($CONNS $CONN_WORD, $RUNS $RUN_WORD)"

# ---- outside programs that are not part of the system ----
stage "Outside programs: the interior mesher, when it is there"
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

# ---- summary ----
stage "Done: what was made and where"
cat <<EOF
  sample project   $BASE.sys (synthetic bone bar; its results .Bdsp/.Bstr from the solver: CalculiX through
                   fea_core2.exe, linear elastic)
  meshed bone      $ABS/tet_work/vx_tmp.sys (TetGen's tetrahedra with CT-derived properties, the deck and the
                   solver's results)
  pictures         $ABS/pictures/ (ct_roi.png, roi_surface.png, model_groups.png, stress_fringe.png,
                   group_histogram.png, phantom_graph.png, tet_young.png, tet_stress.png) and the slice views in
                   $SLICES/
  installation     $INST (programs in $PROG; the batch copies of the sample and the meshed bone in $INST/data/)
  build log        $LOG (and every program's full output)
Next (each command works as printed, from any folder):
  $(shq "$PWD/build/release/studio") $(shq "$BASE.sys")
      opens the sample and shows its model and stress fringe in windows (on a display), or writes pictures:
  $(shq "$PWD/build/release/studio") $(shq "$BASE.sys") -snapshot=model_view:$(shq "$PWD/build/model.png") -snapshot=fringe_view:$(shq "$PWD/build/fringe.png")
  $(shq "$PROG/batch_project") $(shq "$BASE") $(shq "$INST") $(shq "$INST/data") && $(shq "$PROG/jobrunner") $(shq "$INST/data/femur_bar.sys")
      marks the sample for the batch runner again (a batch run clears the mark), then opens the batch runner's
      window with it queued (without a display: runs it)
  docs/installation.md, docs/batch_runner.md and docs/views.md (linked from README.md) tell more.
EOF
stage_time
echo "the job took $(seconds_since "$JOB_START") s in all"

#!/usr/bin/env bash
# The tetrahedral mesher stage of the main job: the mesher job's programs of tools/ (TetGen behind the command
# lines the job's batch file calls) installed into a program folder, then examples/tet_model meshes the sample's
# bone with them through studio's mesher run and carries properties, analysis input and deck over the new mesh
# (working project <sample>/tet_work), and analyses it with the solver's adapters (fea_core.exe, fea_core2.exe over
# CalculiX) when they are built. Without the programs (TetGen not installed) it says so and leaves meshing out.
#
#   bash scripts/tet_mesh.sh <sample folder> [<build folder>]     (build folder: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="$1"
BUILD="${2:-build/release}"
PROG="$OUT/tet_bin"
if [ ! -x "$BUILD/tools/FloatTetwild_bin.exe" ] || [ ! -x "$BUILD/tools/zonecarve.exe" ]; then
  echo "tetrahedral mesher: no FloatTetwild_bin.exe / zonecarve.exe in $BUILD/tools (TetGen missing?); meshing left out"
  exit 0
fi
mkdir -p "$PROG"
cp "$BUILD/tools/FloatTetwild_bin.exe" "$BUILD/tools/zonecarve.exe" "$PROG/"
# the solver's adapters over CalculiX (tools/), when built: the meshed bone is then analysed as well
for p in fea_core.exe fea_core2.exe; do
  if [ -x "$BUILD/tools/$p" ]; then cp "$BUILD/tools/$p" "$PROG/"; fi
done
XP_LANG=C "$BUILD/tet_model" "$OUT" "$PROG"

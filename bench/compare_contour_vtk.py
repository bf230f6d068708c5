#!/usr/bin/python3
"""Compares one contour measurement of contour_fitting (signed gap per moving triangle to the base surface) with
VTK's vtkDistancePolyDataFilter (signed distance of the moving surface's points and cell centres to the base
surface) on the same two surfaces of about 100,000 triangles each, in the same run.

    /usr/bin/python3 bench/compare_contour_vtk.py [path/to/bench_contour_fit]

Runs our benchmark first (it writes both surfaces to $TMPDIR/kz_bench_contour_base.bin and _move.bin), builds the
VTK surfaces from those files, times the filter and prints both times and the ratio. Skips cleanly (exit 0) when
VTK (python3-vtk9) or numpy is not installed, or the benchmark is not built.

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them. Ours measures the moving triangles
in parts on those threads; vtkDistancePolyDataFilter works through the points and cells on one whatever the
setting. Both sides are timed by the shared rule: ours the median of the benchmark's kz_compare.RUNS repetitions,
VTK one untimed run and the median of as many timed runs (kz_compare.peer_median).
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK')
    try:
        import numpy as np
        import vtk
        from vtk.util import numpy_support
    except ImportError as e:
        print(f"skipped: {e}")
        return 0
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_contour_fit")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built (bash scripts/run.sh builds it)")
        return 0
    # ours: the median of the repetitions (time and mean gap from the median record)
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=%d" % kz_compare.RUNS,
                          "--benchmark_report_aggregates_only=true"], check=True, capture_output=True, text=True).stdout
    b = next(r for r in json.loads(out)["benchmarks"] if r.get("aggregate_name") == "median")
    ours = b["real_time"]
    tmp = os.environ.get("TMPDIR") or tempfile.gettempdir()

    def load(which):
        raw = open(os.path.join(tmp, f"kz_bench_contour_{which}.bin"), "rb").read()
        nn, nt = np.frombuffer(raw[:8], dtype="<i4")
        xyz = np.frombuffer(raw[8:8 + 12 * nn], dtype="<f4").reshape(nn, 3)
        tri = np.frombuffer(raw[8 + 12 * nn:8 + 12 * nn + 12 * nt], dtype="<i4").reshape(nt, 3)
        pts = vtk.vtkPoints()
        pts.SetData(numpy_support.numpy_to_vtk(np.ascontiguousarray(xyz), deep=True))
        cells = np.hstack([np.full((nt, 1), 3, dtype=np.int64), tri.astype(np.int64)]).ravel()
        ca = vtk.vtkCellArray()
        ca.SetCells(nt, numpy_support.numpy_to_vtkIdTypeArray(cells, deep=True))
        poly = vtk.vtkPolyData()
        poly.SetPoints(pts)
        poly.SetPolys(ca)
        return poly, nt

    base, _ = load("base")
    move, nt = load("move")
    def distance():
        f = vtk.vtkDistancePolyDataFilter()
        f.SetInputData(0, move)
        f.SetInputData(1, base)
        f.SignedDistanceOn()
        f.ComputeSecondDistanceOff()
        f.Update()
        return f.GetOutput().GetNumberOfCells()

    t, _ = kz_compare.peer_median(distance)
    theirs = t * 1000.0
    print(f"{nt} moving triangles: ours {ours:.1f} ms (mean gap {b['mean_gap']:.3f}), "
          f"VTK vtkDistancePolyDataFilter {theirs:.1f} ms")
    kz_compare.row("contour measurement", ours / 1e3, "vtkDistancePolyDataFilter", theirs / 1e3)
    return 0


if __name__ == "__main__":
    sys.exit(main())

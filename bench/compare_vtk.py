#!/usr/bin/env python3
"""Compares the kit's mapping routines with the nearest equivalents of VTK's Python package on the same mesh
(55^3 cubes, six tetrahedra each, scalar = distance from the box centre) in the same run.

    python3 bench/compare_vtk.py [path/to/bench_kit_mapping]

Builds the same mesh in VTK and times our benchmark program (Google Benchmark, the row's benchmark alone) and
the VTK filters of the row by the shared rule (the median of kz_compare.RUNS warm runs on both sides):
  iso-surface    vtkContour3DLinearGrid on VTK's SMP threads and on one thread (and vtkContourFilter) at 0.35
  cut            vtkTableBasedClipDataSet keeping values <= 0.35
  external faces vtkGeometryFilter (and vtkDataSetSurfaceFilter)
and prints the ratios VTK time / our time, for wall time and for processor time (all threads), with the
threads of both sides: ours as the benchmark reports them (KZ_THREADS sets them), VTK's as its SMP back end
gives them (1 for a run made sequential; "smp" where the filter decides itself, up to the SMP count). Skips
cleanly (exit 0) when VTK is not installed.

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

N = 55
LEVEL = 0.35


def our_time(bench, name, threads=None):
    """Wall and processor time in ms and threads of one benchmark by the shared rule: the median of
    kz_compare.RUNS repetitions, each the mean over the benchmark's iterations of at least 0.1 s."""
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_min_time=0.1",
                          f"--benchmark_repetitions={kz_compare.RUNS}", f"--benchmark_filter=^{name}(/|$)"],
                         check=True, capture_output=True, text=True,
                         env=dict(os.environ, **({"KZ_THREADS": str(threads)} if threads else {}))).stdout
    runs = sorted((b for b in json.loads(out)["benchmarks"] if b.get("run_type", "iteration") == "iteration"),
                  key=lambda r: r["real_time"])
    b = runs[len(runs) // 2]
    unit = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * unit, b["cpu_time"] * unit, int(b.get("kz_threads", 1))


def build_grid(vtk, numpy_support, np):
    n = N
    h = 1.0 / n
    i, j, k = np.meshgrid(np.arange(n + 1), np.arange(n + 1), np.arange(n + 1), indexing="ij")
    # node id = i + (n+1)(j + (n+1)k), x fastest
    pts = np.stack([i.transpose(2, 1, 0).ravel() * h, j.transpose(2, 1, 0).ravel() * h,
                    k.transpose(2, 1, 0).ravel() * h], axis=1).astype(np.float32)

    def nid(a, b, c):
        return a + (n + 1) * (b + (n + 1) * c)

    ci, cj, ck = np.meshgrid(np.arange(n), np.arange(n), np.arange(n), indexing="ij")
    ci, cj, ck = (x.transpose(2, 1, 0).ravel() for x in (ci, cj, ck))
    c = [nid(ci, cj, ck), nid(ci + 1, cj, ck), nid(ci + 1, cj + 1, ck), nid(ci, cj + 1, ck),
         nid(ci, cj, ck + 1), nid(ci + 1, cj, ck + 1), nid(ci + 1, cj + 1, ck + 1), nid(ci, cj + 1, ck + 1)]
    ring = [1, 2, 3, 7, 4, 5, 1]
    tets = np.stack([np.stack([c[0], c[ring[t]], c[ring[t + 1]], c[6]], axis=1) for t in range(6)], axis=1)
    tets = tets.reshape(-1, 4).astype(np.int64)
    ntet = tets.shape[0]

    grid = vtk.vtkUnstructuredGrid()
    points = vtk.vtkPoints()
    points.SetData(numpy_support.numpy_to_vtk(pts, deep=True))
    grid.SetPoints(points)
    conn = numpy_support.numpy_to_vtkIdTypeArray(tets.ravel().copy(), deep=True)
    offsets = numpy_support.numpy_to_vtkIdTypeArray(np.arange(0, 4 * ntet + 1, 4, dtype=np.int64), deep=True)
    cells = vtk.vtkCellArray()
    cells.SetData(offsets, conn)
    grid.SetCells(vtk.VTK_TETRA, cells)
    d = np.sqrt(((pts - 0.5) ** 2).sum(axis=1)).astype(np.float32)
    arr = numpy_support.numpy_to_vtk(d, deep=True)
    arr.SetName("dist")
    grid.GetPointData().SetScalars(arr)
    return grid, ntet


def best_ms(fn):
    """The peer's wall and processor time (all threads) in ms by the shared rule: one untimed run, then the
    median of kz_compare.RUNS runs (the processor time of the run whose wall time is the median)."""
    fn()
    runs = []
    for _ in range(kz_compare.RUNS):
        w, c = time.perf_counter(), time.process_time()
        fn()
        runs.append(((time.perf_counter() - w) * 1e3, (time.process_time() - c) * 1e3))
    return sorted(runs)[len(runs) // 2]


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK')
    try:
        import numpy as np
        import vtk
        from vtk.util import numpy_support
    except ImportError:
        # the Debian package lives in the system interpreter, which may not be the first python3 on PATH
        from kz_compare import rerun_with_system_python
        rc = rerun_with_system_python(__file__)
        if rc is not None:
            return rc
        print("VTK's Python package (python3-vtk9) is not installed: comparison skipped")
        return 0
    here = os.path.dirname(os.path.abspath(__file__))
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "release", "bench",
                                                               "bench_kit_mapping")
    if not os.path.exists(bench):
        print(f"benchmark program not found: {bench}")
        return 1
    grid, ntet = build_grid(vtk, numpy_support, np)
    vtk.vtkObject.GlobalWarningDisplayOff()

    smp_threads = vtk.vtkSMPTools.GetEstimatedNumberOfThreads()

    def contour3d(sequential):
        def run():
            f = vtk.vtkContour3DLinearGrid()
            f.SetInputData(grid)
            f.SetValue(0, LEVEL)
            f.MergePointsOn()
            f.SetSequentialProcessing(sequential)
            f.Update()
            return f.GetOutput()
        return run

    def contour():
        f = vtk.vtkContourFilter()
        f.SetInputData(grid)
        f.SetValue(0, LEVEL)
        f.Update()
        return f.GetOutput()

    def clip():
        f = vtk.vtkTableBasedClipDataSet()
        f.SetInputData(grid)
        f.SetValue(LEVEL)
        f.InsideOutOn()  # keep values <= level
        f.Update()
        return f.GetOutput()

    def geometry():
        f = vtk.vtkGeometryFilter()
        f.SetInputData(grid)
        f.Update()
        return f.GetOutput()

    def surface():
        f = vtk.vtkDataSetSurfaceFilter()
        f.SetInputData(grid)
        f.Update()
        return f.GetOutput()

    rows = [
        ("iso-surface", "BM_IsoSurface", [("vtkContour3DLinearGrid", contour3d(False), smp_threads),
                                          ("vtkContour3DLinearGrid", contour3d(True), 1),
                                          ("vtkContourFilter", contour, "smp")]),
        ("cut", "BM_Cut", [("vtkTableBasedClipDataSet", clip, "smp")]),
        ("external faces", "BM_ExternalFaces", [("vtkGeometryFilter", geometry, "smp"),
                                                ("vtkDataSetSurfaceFilter", surface, "smp")]),
    ]
    load = os.getloadavg()
    print(f"mesh: {ntet} tetrahedra; VTK {vtk.vtkVersion.GetVTKVersion()} (SMP back end "
          f"{vtk.vtkSMPTools.GetBackend()}, {smp_threads} threads); both sides the median of "
          f"{kz_compare.RUNS} warm runs (ours: benchmark means); ratio = VTK time / our time, above 1: ours is faster")
    print(f"load average before: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")
    print(f"{'':15s} {'ours wall/cpu ms':>18s} thr   {'VTK filter':26s} {'wall/cpu ms':>16s} thr    ratio wall / cpu")
    for what, ours_name, vtk_runs in rows:
        ours_all = our_time(bench, ours_name)
        for vtk_name, fn, vt in vtk_runs:
            # a VTK run made sequential is compared with ours on one thread too
            mw, mc, mt = our_time(bench, ours_name, 1) if vt == 1 else ours_all
            out = fn()
            vw, vc = best_ms(fn)
            print(f"{what:15s} {mw:8.1f} / {mc:7.1f} {mt:3d}   {vtk_name:26s} {vw:7.1f} / {vc:7.1f} {vt!s:>4s}   "
                  f"{vw / mw:5.2f} / {vc / mc:5.2f}   ({out.GetNumberOfCells()} cells)")
            kz_compare.row("%s%s" % (what, ", both on one thread" if vt == 1 else ""), mw / 1e3, vtk_name,
                           vw / 1e3, threads=mt)
    load = os.getloadavg()
    print(f"load average after: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

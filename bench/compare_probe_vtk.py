#!/usr/bin/python3
"""Compares one update of the result probe probe_solv with VTK's vtkProbeFilter sampling the same result field
(about one million tetrahedra, a displacement per node and ten values per cell) at the same places, in the same
run: one node's position, the centres of 1,000 solids and the centres of every solid.

    /usr/bin/python3 bench/compare_probe_vtk.py [path/to/bench_probes]

Runs our benchmark first (it writes the mesh and the places into $KZ_PROBE_BENCH_DIR, or a temporary folder
removed afterwards), then vtkProbeFilter on them, and prints the times and the ratios ours / VTK (the target is a
ratio of at most 1). Skips cleanly (exit 0) when numpy or VTK is missing or the benchmark is not built.

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK')
    try:
        import numpy as np
        from vtkmodules.vtkCommonCore import vtkPoints
        from vtkmodules.vtkCommonDataModel import vtkCellArray, vtkPolyData, vtkUnstructuredGrid, VTK_TETRA
        from vtkmodules.vtkFiltersCore import vtkProbeFilter
        from vtkmodules.util.numpy_support import numpy_to_vtk, numpy_to_vtkIdTypeArray
    except ImportError as e:
        return kz_compare.skipped_import(__file__, e)
    bench = kz_compare.built_benchmark("build/release/bench/bench_probes")
    if bench is None:
        return 0
    with kz_compare.BenchFolder("KZ_PROBE_BENCH_DIR") as d:
        ours = kz_compare.our_medians(bench)
        coords = np.fromfile(os.path.join(d, "coords_f32.raw"), dtype="<f4").reshape(-1, 3)
        tets = np.fromfile(os.path.join(d, "tets_i64.raw"), dtype="<i8").reshape(-1, 4)
        places = {k: np.fromfile(os.path.join(d, "places_%s_f32.raw" % k), dtype="<f4").reshape(-1, 3)
                  for k in ("node", "1000", "all")}
    grid = vtkUnstructuredGrid()
    pts = vtkPoints()
    pts.SetData(numpy_to_vtk(coords, deep=1))
    grid.SetPoints(pts)
    n = tets.shape[0]
    cells = np.hstack([np.full((n, 1), 4, dtype=np.int64), tets]).ravel()
    ca = vtkCellArray()
    ca.SetCells(n, numpy_to_vtkIdTypeArray(cells, deep=1))
    grid.SetCells(VTK_TETRA, ca)
    disp = numpy_to_vtk((coords * 0.001).astype(np.float32), deep=1)
    disp.SetName("displacement")
    grid.GetPointData().AddArray(disp)
    for c in range(10):
        width = 3 if c < 2 else 1
        a = numpy_to_vtk(np.full((n, width), float(c), dtype=np.float32), deep=1)
        a.SetName("c%d" % c)
        grid.GetCellData().AddArray(a)
    times = {}
    for k, p in places.items():
        src = vtkPolyData()
        sp = vtkPoints()
        sp.SetData(numpy_to_vtk(p, deep=1))
        src.SetPoints(sp)
        def probe(src=src):
            f = vtkProbeFilter()
            f.SetInputData(src)
            f.SetSourceData(grid)
            f.Update()
        times[k] = kz_compare.peer_median(probe)[0]
    pairs = (("node", "BM_ProbeNode"), ("1000", "BM_ProbeSolids/1000"), ("all", "BM_ProbeSolids/0"))
    for k, b in pairs:
        if b in ours:
            what = {"node": "result probe at a node", "1000": "result probe over 1,000 solids",
                    "all": "result probe over every solid"}[k]
            kz_compare.row(what, ours[b], "vtkProbeFilter", times[k])
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())

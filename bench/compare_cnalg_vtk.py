#!/usr/bin/python3
"""Compares the inside/outside classification with VTK's vtkSelectEnclosedPoints on the same
surface (a latitude-longitude sphere of 200,344 triangles, radius 50) and one million random
points in the cube of half-width 60, in the same run.

    /usr/bin/python3 bench/compare_cnalg_vtk.py [path/to/bench_cnalg]

Prints VTK's time on the thread setting (with the cores it kept busy) and our times for 1 to all processors,
each as the whole work (surface added, grid made, points tested: what VTK's Update does) and as the test alone
on a made grid; the ratio VTK / ours of the whole work counts on the row of the same thread count.
Skips cleanly (exit 0) when VTK or numpy is not installed.

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

LAT, LON, R, NPTS = 317, 317, 50.0, 1000000


def our_times(bench):
    """Our medians in ms by benchmark name and thread count."""
    return {k: v * 1e3 for k, v in kz_compare.our_medians(bench, filter_regex="Classify").items()}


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
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_cnalg")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built (bash scripts/run.sh builds it)")
        return 0

    verts = [(0.0, 0.0, R)]
    for i in range(1, LAT):
        th = math.pi * i / LAT
        for j in range(LON):
            ph = 2 * math.pi * j / LON
            verts.append((R * math.sin(th) * math.cos(ph), R * math.sin(th) * math.sin(ph), R * math.cos(th)))
    south = len(verts)
    verts.append((0.0, 0.0, -R))

    def vid(i, j):
        return 1 + (i - 1) * LON + (j % LON)

    tris = []
    for j in range(LON):
        tris.append((0, vid(1, j), vid(1, j + 1)))
        tris.append((south, vid(LAT - 1, j + 1), vid(LAT - 1, j)))
        for i in range(1, LAT - 1):
            tris.append((vid(i, j), vid(i + 1, j), vid(i + 1, j + 1)))
            tris.append((vid(i, j), vid(i + 1, j + 1), vid(i, j + 1)))

    surf = vtk.vtkPolyData()
    p = vtk.vtkPoints()
    p.SetData(numpy_support.numpy_to_vtk(np.array(verts, dtype=np.float32), deep=True))
    surf.SetPoints(p)
    t = np.array(tris, dtype=np.int64)
    cells = vtk.vtkCellArray()
    cells.SetData(numpy_support.numpy_to_vtkIdTypeArray(np.arange(0, 3 * len(t) + 1, 3, dtype=np.int64), deep=True),
                  numpy_support.numpy_to_vtkIdTypeArray(t.ravel().copy(), deep=True))
    surf.SetPolys(cells)

    rng = np.random.default_rng(1)
    q = rng.uniform(-1.2 * R, 1.2 * R, size=(NPTS, 3)).astype(np.float32)
    qp = vtk.vtkPoints()
    qp.SetData(numpy_support.numpy_to_vtk(q, deep=True))
    qd = vtk.vtkPolyData()
    qd.SetPoints(qp)

    sel = vtk.vtkSelectEnclosedPoints()
    sel.SetInputData(qd)
    sel.SetSurfaceData(surf)
    def run():
        sel.Modified()
        sel.Update()
    with kz_compare.Cores() as c:
        vtk_ms = kz_compare.peer_median(run)[0] * 1e3
    inside = numpy_support.vtk_to_numpy(sel.GetOutput().GetPointData().GetArray("SelectedPoints"))
    d = np.linalg.norm(q, axis=1)
    far = np.abs(d - R) > 0.1
    agree = np.mean((inside[far] == 1) == (d[far] < R))

    ours = our_times(bench)
    print(f"VTK vtkSelectEnclosedPoints on {threads} thread(s): {vtk_ms:.0f} ms, {c.cores:.1f} cores busy "
          f"(agreement with the distance test {agree:.4f})")
    rows = {}
    for name, ms in ours.items():
        kind, n = name.split("/")[0], int(name.split("/")[1])
        rows.setdefault(n, {})[kind] = ms
    one = rows.get(1, {}).get("BM_AddAndClassify")
    for n in sorted(k for k in rows if k <= threads):  # more than the setting would still run on it
        whole, test = rows[n].get("BM_AddAndClassify"), rows[n].get("BM_ClassifyMillionPoints")
        print(f"ours, {n} thread(s): {whole:.0f} ms (test alone {test:.0f} ms)"
              + (f"  speed-up over 1 thread = {one / whole:.1f}" if one else ""))
        if n == threads:
            kz_compare.row("inside/outside, surface added and points tested", whole / 1e3,
                           "vtkSelectEnclosedPoints", vtk_ms / 1e3)
    return 0


if __name__ == "__main__":
    sys.exit(main())

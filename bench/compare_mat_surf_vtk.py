#!/usr/bin/python3
"""Compares the material assignment by rules with VTK's vtkSelectEnclosedPoints in the same run and on the
same data and threads: seven closed ellipsoid surfaces of about 200,000 triangles each (the rule surfaces) and the
representative points of the 20 kinds of a model of about 1,000,000 tetrahedra, as bench_mat_surf wrote
them (raw files from fixed shapes).

    /usr/bin/python3 bench/compare_mat_surf_vtk.py [path/to/bench_mat_surf]

Runs our benchmark (which writes the data into a temporary folder), then VTK with each rule surface and the
same points (first enclosing surface per point, as the rules take it; each Update builds VTK's search structure
as our upd builds its own), and prints both times, the ratio, the time split of our run and the test on 1 thread
and on all. Skips cleanly (exit 0) when VTK or numpy is missing.

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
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
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_mat_surf")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built (bash scripts/run.sh builds it)")
        return 0

    with tempfile.TemporaryDirectory() as data:
        os.environ["KZ_BENCH_DATA"] = data
        ours = {k: v * 1e3 for k, v in kz_compare.our_medians(bench).items()}
        pts = np.fromfile(os.path.join(data, "points.f32"), dtype=np.float32).reshape(-1, 3)
        our_found = np.fromfile(os.path.join(data, "ours.i32"), dtype=np.int32)
        surfaces = []
        for s in range(7):
            p = np.fromfile(os.path.join(data, f"surf{s}_points.f32"), dtype=np.float32).reshape(-1, 3)
            t = np.fromfile(os.path.join(data, f"surf{s}_tris.i64"), dtype=np.int64)
            surfaces.append((p, t))

    qp = vtk.vtkPoints()
    qp.SetData(numpy_support.numpy_to_vtk(pts, deep=True))
    qd = vtk.vtkPolyData()
    qd.SetPoints(qp)
    polys = []
    for p, t in surfaces:
        poly = vtk.vtkPolyData()
        vp = vtk.vtkPoints()
        vp.SetData(numpy_support.numpy_to_vtk(p, deep=True))
        poly.SetPoints(vp)
        cells = vtk.vtkCellArray()
        cells.SetData(numpy_support.numpy_to_vtkIdTypeArray(np.arange(0, len(t) + 1, 3, dtype=np.int64), deep=True),
                      numpy_support.numpy_to_vtkIdTypeArray(t.copy(), deep=True))
        poly.SetPolys(cells)
        polys.append(poly)

    def select():
        found = np.full(len(pts), -1, dtype=np.int32)
        for s, poly in enumerate(polys):
            sel = vtk.vtkSelectEnclosedPoints()
            sel.SetInputData(qd)
            sel.SetSurfaceData(poly)
            sel.Update()
            inside = numpy_support.vtk_to_numpy(sel.GetOutput().GetPointData().GetArray("SelectedPoints"))
            found[(found < 0) & (inside == 1)] = s
        return found
    vtk_s, found = kz_compare.peer_median(select)
    vtk_ms = vtk_s * 1e3

    add_test = ours["BM_AddAndTest/1"]
    print(f"VTK vtkSelectEnclosedPoints, 7 surfaces x {len(pts)} points on {threads} thread(s): {vtk_ms:.0f} ms")
    kz_compare.row("mat_surf, one update from go to kind2prop", ours["BM_Upd"] / 1e3, "vtkSelectEnclosedPoints",
                   vtk_s)
    print(f"ours, surfaces added and the points tested, 1 thread: {add_test:.1f} ms")
    kz_compare.row("mat_surf, surfaces added and the points tested", ours["BM_AddAndTest/0"] / 1e3,
                   "vtkSelectEnclosedPoints", vtk_s)
    print(f"split: copies {ours['BM_Copies']:.1f} ms, walk {ours['BM_Walk']:.2f} ms; "
          f"for many points: all grids {ours['BM_Grids']:.0f} ms, test on them "
          f"{ours['BM_Test/1']:.2f} ms on 1 thread / {ours['BM_Test/0']:.2f} ms on all")
    print(f"stock rebuild of the extended editor: {ours['BM_StockRebuild']:.0f} ms")
    print(f"same first surface as VTK for {int(np.sum(found == our_found))} of {len(pts)} points")
    return 0


if __name__ == "__main__":
    sys.exit(main())

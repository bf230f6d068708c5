#!/usr/bin/python3
"""Compares the process calculator's contact mode over every solid of a model of about one million tetrahedra
with VTK's vtkDataSetSurfaceFilter on the same cells, in the same run. Our step also orders the surface faces by
their key texts, classifies the contact nodes and sums areas and pressures; the target is a ratio VTK / ours of at
least 1 on the same threads.

    /usr/bin/python3 bench/compare_procvis_vtk.py [path/to/bench_procvis]

Runs our benchmark first (it writes the mesh into $KZ_PROCVIS_BENCH_DIR, or a temporary folder removed
afterwards), then the surface filter, and prints both times and the ratio. Skips cleanly (exit 0) when numpy or
VTK is missing or the benchmark is not built.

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
        from vtkmodules.vtkCommonDataModel import vtkCellArray, vtkUnstructuredGrid, VTK_TETRA
        from vtkmodules.vtkFiltersGeometry import vtkDataSetSurfaceFilter
        from vtkmodules.util.numpy_support import numpy_to_vtk, numpy_to_vtkIdTypeArray
    except ImportError as e:
        return kz_compare.skipped_import(__file__, e)
    bench = kz_compare.built_benchmark("build/release/bench/bench_procvis")
    if bench is None:
        return 0
    with kz_compare.BenchFolder("KZ_PROCVIS_BENCH_DIR") as d:
        ours = next((v for k, v in kz_compare.our_medians(bench).items() if k.startswith("BM_ContactAllSolids")),
                    None)
        coords = np.fromfile(os.path.join(d, "coords_f32.raw"), dtype="<f4").reshape(-1, 3)
        tets = np.fromfile(os.path.join(d, "tets_i64.raw"), dtype="<i8").reshape(-1, 4)
    grid = vtkUnstructuredGrid()
    pts = vtkPoints()
    pts.SetData(numpy_to_vtk(coords, deep=1))
    grid.SetPoints(pts)
    n = tets.shape[0]
    ca = vtkCellArray()
    ca.SetCells(n, numpy_to_vtkIdTypeArray(np.hstack([np.full((n, 1), 4, dtype=np.int64), tets]).ravel(), deep=1))
    grid.SetCells(VTK_TETRA, ca)
    f = vtkDataSetSurfaceFilter()
    f.SetInputData(grid)

    def run():
        f.Modified()
        f.Update()
    vtk_time = kz_compare.peer_median(run)[0]
    faces = f.GetOutput().GetNumberOfCells()
    print("vtkDataSetSurfaceFilter %8.1f ms  %d faces" % (vtk_time * 1e3, faces))
    if ours is not None:
        kz_compare.row("procvis surface, contact mode", ours, "vtkDataSetSurfaceFilter", vtk_time)
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())

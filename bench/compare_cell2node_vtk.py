#!/usr/bin/python3
"""Compares cell2node_solv's node output with VTK's vtkCellDataToPointData on the same mesh and element values,
in the same run: 998,250 tetrahedra (55^3 cubes of six) with one value per element, every group selected.

    /usr/bin/python3 bench/compare_cell2node_vtk.py [path/to/bench_cell2node]

Runs our benchmark first (it writes the mesh, the element values and its node values into
$KZ_CELL2NODE_BENCH_DIR, or a temporary folder removed afterwards), then VTK's filter on an unstructured grid of
the same tetrahedra, and prints both times, the ratio VTK / ours (the target is at least 1) and the largest
difference between the node values. Skips cleanly (exit 0) when numpy or VTK is missing or the benchmark is not
built.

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
        from vtkmodules.util.numpy_support import numpy_to_vtk, vtk_to_numpy
        from vtkmodules.vtkFiltersCore import vtkCellDataToPointData
    except ImportError as e:
        return kz_compare.skipped_import(__file__, e)
    bench = kz_compare.built_benchmark("build/release/bench/bench_cell2node")
    if bench is None:
        return 0
    with kz_compare.BenchFolder("KZ_BENCH_DATA") as d:
        ours = {k: v * 1e3 for k, v in kz_compare.our_medians(bench).items()}
        coord = np.fromfile(os.path.join(d, "coord.f32"), dtype="<f4").reshape(-1, 3)
        conn = np.fromfile(os.path.join(d, "conn.i64"), dtype="<i8")
        cells = np.fromfile(os.path.join(d, "cells.f32"), dtype="<f4")
        ours_values = np.fromfile(os.path.join(d, "ours.f32"), dtype="<f4")
    grid = kz_compare.vtk_tetra_grid(coord, conn)
    data = numpy_to_vtk(cells, deep=1)
    data.SetName("value")
    grid.GetCellData().SetScalars(data)
    f = vtkCellDataToPointData()
    f.SetInputData(grid)
    def run():
        f.Modified()
        f.Update()
    vtk_ms = kz_compare.peer_median(run)[0] * 1e3
    vtk_values = vtk_to_numpy(f.GetOutput().GetPointData().GetArray("value"))

    print("vtkCellDataToPointData, %d tetrahedra: %.1f ms" % (len(cells), vtk_ms))
    for name in sorted(ours):
        kz_compare.row("cell2node %s" % name, ours[name] / 1e3, "vtkCellDataToPointData", vtk_ms / 1e3)
    if len(vtk_values) == len(ours_values):
        print("largest node value difference: %.3g" % float(np.max(np.abs(vtk_values - ours_values))))
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())

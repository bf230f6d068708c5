#!/usr/bin/python3
"""Compares cell2node_solv's node output with VTK's vtkCellDataToPointData on the same mesh and element values,
in the same run: 998,250 tetrahedra (55^3 cubes of six) with one value per element, every group selected.

    /usr/bin/python3 bench/compare_cell2node_vtk.py [path/to/bench_cell2node]

Runs our benchmark first (it writes the mesh, the element values and its node values into
$KZ_CELL2NODE_BENCH_DIR, or a temporary folder removed afterwards), then VTK's filter on an unstructured grid of
the same tetrahedra, and prints both times, the ratio VTK / ours (the target is at least 1) and the largest
difference between the node values. Our rows with half of the groups selected (groups 0-4, word 31) are set
against VTK's filter on a grid of those cells alone (the same points), the same work as ours there.

What each side does: VTK's filter averages the cell values of every point's cells (its cell links built on
every update). Ours is the whole module update: the selected cells copied into the output field (its
coordinates and connectivity), the element of the selected cells' values and their range read, the node
means, clamped to that range, and the output's range set. Skips cleanly (exit 0) when numpy or VTK is missing or the benchmark is not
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
    def node_means(tet_conn, values):
        """vtkCellDataToPointData on a grid of these tetrahedra and cell values: its median time in ms and its
        node values."""
        grid = kz_compare.vtk_tetra_grid(coord, tet_conn)
        data = numpy_to_vtk(values, deep=1)
        data.SetName("value")
        grid.GetCellData().SetScalars(data)
        f = vtkCellDataToPointData()
        f.SetInputData(grid)

        def run():
            f.Modified()
            f.Update()
        ms = kz_compare.peer_median(run)[0] * 1e3
        return ms, vtk_to_numpy(f.GetOutput().GetPointData().GetArray("value"))

    vtk_ms, vtk_values = node_means(conn, cells)
    # groups 0-4 alone: the benchmark keys cell i by group (i // 6) % 10
    half = ((np.arange(len(cells)) // 6) % 10) < 5
    vtk_half_ms, _ = node_means(conn.reshape(-1, 4)[half].reshape(-1), cells[half].copy())

    print("vtkCellDataToPointData, %d tetrahedra: %.1f ms" % (len(cells), vtk_ms))
    print("vtkCellDataToPointData, %d of them (groups 0-4): %.1f ms" % (int(half.sum()), vtk_half_ms))
    for name in sorted(ours):
        peer = vtk_half_ms if "/31/" in name else vtk_ms
        kz_compare.row("cell2node %s" % name, ours[name] / 1e3,
                       "vtkCellDataToPointData" + (" on the same cells" if "/31/" in name else ""), peer / 1e3)
    if len(vtk_values) == len(ours_values):
        print("largest node value difference: %.3g" % float(np.max(np.abs(vtk_values - ours_values))))
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Compares draw_model's draw step with VTK on the same mesh in the same run: 998,250 tetrahedra in four solid
groups (slabs along x), each group's outer surface extracted by vtkThreshold on the group id and
vtkGeometryFilter.

    /usr/bin/python3 bench/compare_draw_model_vtk.py [path/to/bench_draw_model]

Runs our benchmark first (it writes the mesh, the groups and its triangle counts into a temporary folder), then
VTK per group, and prints both times, the ratio VTK / ours (the target is at least 1) and the triangle counts of
both (ours drops the interface that groups 1 and 2 share). Skips cleanly (exit 0) when numpy or VTK is missing or
the benchmark is not built.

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
        from vtkmodules.util.numpy_support import numpy_to_vtk
        from vtkmodules.vtkFiltersCore import vtkThreshold
        from vtkmodules.vtkFiltersGeometry import vtkGeometryFilter
    except ImportError as e:
        return kz_compare.skipped_import(__file__, e)
    bench = kz_compare.built_benchmark("build/release/bench/bench_draw_model")
    if bench is None:
        return 0
    with kz_compare.BenchFolder("KZ_BENCH_DATA") as d:
        ours = {k: v * 1e3 for k, v in kz_compare.our_medians(bench).items()}
        coord = np.fromfile(os.path.join(d, "coord.f32"), dtype="<f4").reshape(-1, 3)
        conn = np.fromfile(os.path.join(d, "conn.i64"), dtype="<i8")
        group = np.fromfile(os.path.join(d, "group.i32"), dtype="<i4")
        ours_tris = np.fromfile(os.path.join(d, "ours.i32"), dtype="<i4")

    grid = kz_compare.vtk_tetra_grid(coord, conn)
    g = numpy_to_vtk(group.astype(np.float32), deep=1)
    g.SetName("group")
    grid.GetCellData().SetScalars(g)
    def run():
        counts = []
        for k in range(4):
            th = vtkThreshold()
            th.SetInputData(grid)
            th.SetInputArrayToProcess(0, 0, 0, 1, "group")
            th.SetLowerThreshold(k - 0.5)
            th.SetUpperThreshold(k + 0.5)
            gf = vtkGeometryFilter()
            gf.SetInputConnection(th.GetOutputPort())
            gf.Update()
            counts.append(gf.GetOutput().GetNumberOfCells())
        return counts
    sec, counts = kz_compare.peer_median(run)
    vtk_ms = sec * 1e3
    print("VTK vtkThreshold + vtkGeometryFilter, 4 groups of %d tetrahedra: %.1f ms, triangles %s"
          % (len(group), vtk_ms, counts))
    for name in sorted(ours):
        print("ours %s: triangles %s" % (name, list(ours_tris)))
        kz_compare.row("model display %s" % name, ours[name] / 1e3, "vtkThreshold + vtkGeometryFilter", vtk_ms / 1e3)
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())

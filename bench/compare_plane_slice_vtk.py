#!/usr/bin/python3
"""Compares slicing a model by a cutting plane with VTK in the same run and on the same mesh: 998,250
tetrahedra, ours as plane_dist's node values followed by the kit's iso-surface at "dist" (after a turn of the
plane, and after a move along its normal, where the node values are kept), VTK's vtkCutter with a vtkPlane.

    /usr/bin/python3 bench/compare_plane_slice_vtk.py [path/to/bench_plane_slice]

Runs our benchmark first (it writes the mesh, the two planes and its triangle counts into a temporary folder),
then vtkCutter on both planes, in turn and repeatedly (the median time of a cut), and prints both times, the ratios VTK / ours (the target is at least 1) and the
triangle counts. Skips cleanly (exit 0) when numpy or VTK is missing or the benchmark is not built.

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK')
    try:
        import numpy as np
        from vtkmodules.vtkCommonDataModel import vtkPlane
        from vtkmodules.vtkFiltersCore import vtkCutter
    except ImportError as e:
        return kz_compare.skipped_import(__file__, e)
    bench = kz_compare.built_benchmark("build/release/bench/bench_plane_slice")
    if bench is None:
        return 0
    with kz_compare.BenchFolder("KZ_BENCH_DATA") as d:
        ours = kz_compare.run_benchmark_times(bench)
        coord = np.fromfile(os.path.join(d, "coord.f32"), dtype="<f4").reshape(-1, 3)
        conn = np.fromfile(os.path.join(d, "conn.i64"), dtype="<i8")
        ours_tris = list(np.fromfile(os.path.join(d, "ours.i32"), dtype="<i4"))
        with open(os.path.join(d, "planes.txt")) as f:
            planes = [[float(x) for x in line.split()] for line in f if line.strip()]

    grid = kz_compare.vtk_tetra_grid(coord, conn)
    # like ours, the cut is made again and again on the same grid, turning between the two planes; the first cut
    # of each plane (a warm-up) is not timed
    cut_planes = []
    for p in planes:
        plane = vtkPlane()
        plane.SetOrigin(*p[:3])
        plane.SetNormal(*p[3:])
        cut_planes.append(plane)
    cutter = vtkCutter()
    cutter.SetInputData(grid)
    times, counts = [], []
    for rnd in range(6):
        for plane in cut_planes:
            cutter.SetCutFunction(plane)
            cutter.Modified()
            t0 = time.perf_counter()
            cutter.Update()
            if rnd > 0:
                times.append((time.perf_counter() - t0) * 1e3)
            elif len(counts) < len(cut_planes):
                counts.append(cutter.GetOutput().GetNumberOfCells())
    vtk_ms = sorted(times)[len(times) // 2]
    print("VTK vtkCutter + vtkPlane, %d tetrahedra: %.1f ms per cut, triangles %s"
          % (len(conn) // 4, vtk_ms, counts))
    for name in sorted(ours):
        print("ours %-28s %8.1f ms  VTK / ours %.2f" % (name, ours[name], vtk_ms / ours[name]))
    print("ours triangles, last cut after a turn and after a move: %s" % ours_tris)
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())

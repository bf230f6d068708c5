#!/usr/bin/python3
"""Compares slicing a model by a cutting plane with VTK in the same run and on the same mesh: 998,250
tetrahedra, ours as plane_dist's node values followed by the kit's iso-surface at "dist" (after a turn of the
plane, and after a move along its normal, where the node values are kept), VTK's vtkCutter with a vtkPlane.

    /usr/bin/python3 bench/compare_plane_slice_vtk.py [path/to/bench_plane_slice]

Runs our benchmark first (it writes the mesh, the two planes and its triangle counts into a temporary folder),
then vtkCutter with a vtkPlane repeatedly (the median time of a cut, the first cut of each plane not timed) on the
same two tasks as ours, each row against VTK's time on its own task:
- turn: the plane turns between the two planes and is cut; both sides evaluate the new plane at every node.
- move: the plane moves back and forth by 0.25 along its normal and is cut. The same cut is made, each side its own
  way: ours keeps the node distances from the last turn and only shifts the iso level by the move, vtkCutter
  evaluates the moved plane at every node again (it has no way to keep them).
It prints both times, the ratios VTK / ours (the target is at least 1) and the triangle counts. Skips cleanly
(exit 0) when numpy or VTK is missing or the benchmark is not built.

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
        ours = {k: v * 1e3 for k, v in kz_compare.our_medians(bench).items()}
        coord = np.fromfile(os.path.join(d, "coord.f32"), dtype="<f4").reshape(-1, 3)
        conn = np.fromfile(os.path.join(d, "conn.i64"), dtype="<i8")
        ours_tris = list(np.fromfile(os.path.join(d, "ours.i32"), dtype="<i4"))
        with open(os.path.join(d, "planes.txt")) as f:
            planes = [[float(x) for x in line.split()] for line in f if line.strip()]

    grid = kz_compare.vtk_tetra_grid(coord, conn)

    def vtk_plane(p):
        plane = vtkPlane()
        plane.SetOrigin(*p[:3])
        plane.SetNormal(*p[3:])
        return plane

    def cut_median(cut_planes):
        # like ours, the cut is made again and again on the same grid, alternating between the planes; the first
        # cut of each plane (a warm-up) is not timed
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
                else:
                    counts.append(cutter.GetOutput().GetNumberOfCells())
        return sorted(times)[len(times) // 2], counts

    p0 = planes[0]
    n0 = np.array(p0[3:], dtype=np.float64)
    moved = list(np.array(p0[:3], dtype=np.float64) + 0.25 * n0 / np.linalg.norm(n0)) + list(p0[3:])
    vtk = {"BM_TurnThenCut": cut_median([vtk_plane(p) for p in planes]),
           "BM_MoveThenCut": cut_median([vtk_plane(p0), vtk_plane(moved)])}
    for task, (ms, counts) in sorted(vtk.items()):
        print("VTK vtkCutter + vtkPlane, %d tetrahedra, %s: %.1f ms per cut, triangles %s"
              % (len(conn) // 4, task[3:7].lower(), ms, counts))
    for name in sorted(ours):
        ms = vtk[name.split("/")[0]][0]
        task = "after a turn" if name.startswith("BM_Turn") else "after a move"
        kz_compare.row("plane slice %s, connectivity %s-bit" % (task, name.split("/")[1]), ours[name] / 1e3,
                       "vtkCutter + vtkPlane", ms / 1e3)
    print("ours triangles, last cut after a turn and after a move: %s" % ours_tris)
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())

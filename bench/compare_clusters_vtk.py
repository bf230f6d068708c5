#!/usr/bin/python3
"""Compares group_cluster and extract_facenode (bench/bench_clusters) with VTK on the same grid (four separate
blocks of 27 x 27 x 57 unit cubes of six tetrahedra, 997,272 cells, 30 apart along x and y), in the same run:
vtkConnectivityFilter extracting all regions and colouring them, and vtkDataSetSurfaceFilter.

    /usr/bin/python3 bench/compare_clusters_vtk.py [path/to/bench_clusters]

Prints both times and VTK/ours (target: at least 1). Skips cleanly (exit 0) when VTK or numpy is not
installed.

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_extract_vtk import tets, timed, unstructured  # noqa: E402
from kz_compare import rerun_with_system_python  # noqa: E402
import kz_compare  # noqa: E402

NX, NY, NZ = 27, 27, 57


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK')
    try:
        import numpy as np
        import vtk
        from vtk.util import numpy_support
    except ImportError as e:
        code = rerun_with_system_python(__file__)
        if code is not None:
            return code
        print(f"skipped: {e}")
        return 0
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_clusters")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built (bash scripts/run.sh builds it)")
        return 0
    pts, cells = [], []
    first = 0
    for block in range(4):
        p, c = tets(np, NX, NY, NZ, first)
        p = p + np.array([30 * (block % 2), 30 * (block // 2), 0], dtype=np.float32)
        pts.append(p)
        cells.append(c)
        first += len(p)
    pts, cells = np.concatenate(pts), np.concatenate(cells)
    ug = unstructured(np, vtk, numpy_support, pts, cells)
    ug.GetPointData().SetScalars(numpy_support.numpy_to_vtk(pts[:, 0].copy(), deep=True))

    def connectivity():
        f = vtk.vtkConnectivityFilter()
        f.SetInputData(ug)
        f.SetExtractionModeToAllRegions()
        f.ColorRegionsOn()
        f.Update()
        return f.GetNumberOfExtractedRegions()

    def surface():
        f = vtk.vtkDataSetSurfaceFilter()
        f.SetInputData(ug)
        f.Update()
        return f.GetOutput().GetNumberOfCells()

    theirs = {"GroupCluster": timed(connectivity), "ExtractFacenode": timed(surface)}
    ours = kz_compare.our_medians(bench)
    peer = {"GroupCluster": "vtkConnectivityFilter", "ExtractFacenode": "vtkDataSetSurfaceFilter"}
    for name, (ms, count) in theirs.items():
        if name in ours:
            print(f"{name}: VTK's count {count}")
            kz_compare.row(name, ours[name], peer[name], ms / 1e3)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Compares mapping_geom's CT sampling with VTK's vtkProbeFilter on the same CT and points, in the same run.

    /usr/bin/python3 bench/compare_mapping_vtk.py [path/to/bench_mapping]

Runs our benchmark first (it writes the CT volume and the points of both grids into $KZ_MAPPING_BENCH_DIR, a
temporary folder unless set), then samples the CT (a vtkImageData of 0.5 x 0.5 x 1 mm voxels) at the same points
with vtkProbeFilter, and prints the times and the ratios VTK / ours (the target is at least 1; ours is one whole
module update: grid, sampling, outline and surface distances). Skips cleanly (exit 0) when numpy or VTK (python3-vtk9) is missing or
the benchmark is not built.

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kz_compare import BenchFolder, rerun_with_system_python, run_benchmark  # noqa: E402
import kz_compare  # noqa: E402

NX, NY, NZ = 512, 512, 300


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK')
    try:
        import numpy as np
        from vtkmodules.util.numpy_support import numpy_to_vtk
        from vtkmodules.vtkCommonCore import vtkPoints
        from vtkmodules.vtkCommonDataModel import vtkImageData, vtkPolyData
        from vtkmodules.vtkFiltersCore import vtkProbeFilter
    except ImportError:
        code = rerun_with_system_python(__file__)
        if code is not None:
            return code
        print("numpy or VTK (python3-vtk9) is not installed: comparison skipped")
        return 0
    with BenchFolder("KZ_MAPPING_BENCH_DIR") as folder:
        records = run_benchmark("build/release/bench/bench_mapping")
        if records is None:
            return 0
        ours, points = {}, {}
        for b in records:
            multi = int(b["run_name"].split("/")[1])
            if b.get("aggregate_name") == "median":
                ours[multi] = b["real_time"]
            elif "aggregate_name" not in b and "points" in b:
                points[multi] = int(b["points"])
        ct = np.fromfile(os.path.join(folder, "ct_512x512x300_i16.raw"), dtype=np.int16)
        grids = {m: np.fromfile(os.path.join(folder, f"grid_{m}.raw"), dtype=np.float32).reshape(-1, 3) for m in ours}

    image = vtkImageData()
    image.SetDimensions(NX, NY, NZ)
    image.SetSpacing(0.5, 0.5, 1.0)
    image.GetPointData().SetScalars(numpy_to_vtk(ct, deep=True))
    for m in sorted(ours):
        pts = vtkPoints()
        pts.SetData(numpy_to_vtk(grids[m], deep=True))
        poly = vtkPolyData()
        poly.SetPoints(pts)

        def probe_once():
            probe = vtkProbeFilter()
            probe.SetInputData(poly)
            probe.SetSourceData(image)
            probe.Update()
        # the same rule as ours: warm runs, the median
        best = kz_compare.peer_median(probe_once)[0] * 1000.0
        n = points.get(m, len(grids[m]))
        kz_compare.row("mapping, %d points" % n, ours[m] / 1e3, "vtkProbeFilter", best / 1e3)
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())

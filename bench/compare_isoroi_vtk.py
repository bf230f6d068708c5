#!/usr/bin/python3
"""Compares the ROI iso-surface reader's iso-surface step with VTK's vtkMarchingCubes and vtkFlyingEdges3D on the
same smoothed 512 x 512 x 300 volume at the same level (0.5), in the same run.

    /usr/bin/python3 bench/compare_isoroi_vtk.py [path/to/bench_isoroi]

Runs our benchmark first (it writes the smoothed values into $KZ_ISOROI_BENCH_DIR, or a temporary folder
removed afterwards),
then both VTK filters on those values, and prints the times, vertex counts and the ratios ours / VTK. Skips
cleanly (exit 0) when numpy or VTK is missing or the benchmark is not built.

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

NX, NY, NZ = 512, 512, 300


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK')
    try:
        import numpy as np
        from vtkmodules.vtkCommonDataModel import vtkImageData
        from vtkmodules.vtkFiltersCore import vtkFlyingEdges3D
        from vtkmodules.vtkFiltersCore import vtkMarchingCubes
        from vtkmodules.util.numpy_support import numpy_to_vtk
    except ImportError as e:
        return kz_compare.skipped_import(__file__, e)
    bench = kz_compare.built_benchmark("build/release/bench/bench_isoroi")
    if bench is None:
        return 0
    with kz_compare.BenchFolder("KZ_ISOROI_BENCH_DIR") as d:
        out = subprocess.run([bench, "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
        values = np.fromfile(os.path.join(d, "smoothed_512x512x300_f32.raw"), dtype="<f4")
    ours = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            ours[b["run_name"].split("/iterations")[0]] = b["real_time"] / 1000.0
    img = vtkImageData()
    img.SetDimensions(NX, NY, NZ)
    img.GetPointData().SetScalars(numpy_to_vtk(values, deep=1))
    times = {}
    for name, cls in (("vtkMarchingCubes", vtkMarchingCubes), ("vtkFlyingEdges3D", vtkFlyingEdges3D)):
        f = cls()
        f.SetInputData(img)
        f.SetValue(0, 0.5)
        if hasattr(f, "ComputeNormalsOff"):
            f.ComputeNormalsOff()
            f.ComputeScalarsOff()
        def run(f=f):
            f.Modified()
            f.Update()
        sec, _ = kz_compare.peer_median(run)
        times[name] = (sec, f.GetOutput().GetNumberOfPoints())
    iso0 = ours.get("BM_IsoStep/0")
    for name, (sec, npts) in times.items():
        print("%-18s %8.1f ms  %d points" % (name, sec * 1e3, npts))
    for k in sorted(ours):
        print("ours %-16s %8.1f ms" % (k, ours[k] * 1e3))
    if iso0:
        for name in ("vtkMarchingCubes", "vtkFlyingEdges3D"):
            kz_compare.row("read_isoroi iso step, reduction 0", iso0, name, times[name][0])
    for k in ("BM_Module/0", "BM_Module/1"):
        if k in ours:
            kz_compare.row("read_isoroi whole chain, reduction %s" % k[-1], ours[k], "vtkFlyingEdges3D",
                           times["vtkFlyingEdges3D"][0])
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Compares the ROI iso-surface reader's iso-surface step with VTK's vtkMarchingCubes and vtkFlyingEdges3D on the
same smoothed values at the same level (0.5), in the same run: the 512 x 512 x 300 volume (reduction 0) and the
256 x 256 x 150 volume of reduction 1.

    /usr/bin/python3 bench/compare_isoroi_vtk.py [path/to/bench_isoroi]

Runs our benchmark first (it writes the smoothed values of both reductions into $KZ_ISOROI_BENCH_DIR, or a
temporary folder removed afterwards), then both VTK filters on those values, and prints the times, point and
triangle counts and the ratios ours / VTK. Skips cleanly (exit 0) when numpy or VTK is missing or the benchmark is
not built.

What each side does. Both take the same smoothed floats (our reduction and six-neighbour smoothing already
done) and the level 0.5; neither smooths. Ours (BM_IsoStep) makes the marching-cubes surface of the grid's cubes
(closed and oriented, ambiguous faces always keeping their above-level corners apart: about the points and
triangles of vtkFlyingEdges3D's), with the new nodes' edge lists and parameters kept, placed into the model frame
through the rotation and the registration transform and stored as the slot's mesh; VTK's filters make a
marching-cubes surface, without normals or scalars. BM_Module is our whole chain (the group's bit volume reduced,
smoothed, then the iso step): it is set beside the iso step of the same reduction.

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
# the whole chain at reduction 1 takes some 3 ms: both sides timed 15 times, where 5 runs of it differ by a tenth
RUNS = 15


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
    grids = {0: (NX, NY, NZ), 1: (NX // 2, NY // 2, NZ // 2)}
    with kz_compare.BenchFolder("KZ_ISOROI_BENCH_DIR") as d:
        out = subprocess.run([bench, "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
        values = {r: np.fromfile(os.path.join(d, "smoothed_%dx%dx%d_f32.raw" % g), dtype="<f4")
                  for r, g in grids.items()}
    ours, counts = {}, {}
    for b in json.loads(out)["benchmarks"]:
        name = b["run_name"].split("/iterations")[0]
        if b.get("aggregate_name") == "median":
            ours[name] = b["real_time"] / 1000.0
        if "triangles" in b and b.get("run_type", "iteration") == "iteration":
            counts[name] = (int(b["vertices"]), int(b["triangles"]))
    times = {}
    for r, (nx, ny, nz) in grids.items():
        img = vtkImageData()
        img.SetDimensions(nx, ny, nz)
        img.GetPointData().SetScalars(numpy_to_vtk(values[r], deep=1))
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
            sec, _ = kz_compare.peer_median(run, runs=RUNS)
            o = f.GetOutput()
            times[(name, r)] = (sec, o.GetNumberOfPoints(), o.GetNumberOfPolys())
    for r in grids:
        print("reduction %d (%dx%dx%d):" % ((r,) + grids[r]))
        for name in ("vtkMarchingCubes", "vtkFlyingEdges3D"):
            sec, npts, ntri = times[(name, r)]
            print("  %-18s %8.1f ms  %d points, %d triangles" % (name, sec * 1e3, npts, ntri))
        iso = "BM_IsoStep/%d" % r
        if iso in ours:
            npts, ntri = counts.get(iso, (0, 0))
            print("  ours %-13s %8.1f ms  %d points, %d triangles" % ("iso step", ours[iso] * 1e3, npts, ntri))
            for name in ("vtkMarchingCubes", "vtkFlyingEdges3D"):
                kz_compare.row("read_isoroi iso step, reduction %d" % r, ours[iso], name, times[(name, r)][0])
        mod = "BM_Module/%d" % r
        if mod in ours:
            print("  ours %-13s %8.1f ms  (reduction, smoothing and the iso step)" % ("whole chain", ours[mod] * 1e3))
            kz_compare.row("read_isoroi whole chain (reduction, smoothing, iso step), reduction %d" % r, ours[mod],
                           "vtkFlyingEdges3D, iso step alone", times[("vtkFlyingEdges3D", r)][0])
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())

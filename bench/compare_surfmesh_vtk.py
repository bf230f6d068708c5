#!/usr/bin/python3
"""Compares the ROI surface mesher with VTK's surface extraction on the same label volume: the femur-like
region of bench_surfmesh (512 x 512 x 300 voxels of 0.5 x 0.5 x 1.0 mm), in the same run.

    /usr/bin/python3 bench/compare_surfmesh_vtk.py [path/to/bench_surfmesh]

VTK roads timed:
  - resample and contour: vtkImageResample (trilinear, spacing = element size) then vtkFlyingEdges3D at 0.5,
    against our grid values plus kept tetrahedra and faces;
  - discrete marching cubes with smoothing: vtkDiscreteMarchingCubes on the full volume then
    vtkWindowedSincPolyDataFilter (20 iterations), against our whole mesher;
  - vtkSurfaceNets3D on the full volume, when the installed VTK has it.
Skips cleanly (exit 0) when VTK or numpy is not installed.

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
DXY, DZ = 0.5, 1.0


def femur(np):
    x = (np.arange(NX) * DXY)[None, None, :]
    y = (np.arange(NY) * DXY)[None, :, None]
    z = (np.arange(NZ) * DZ)[:, None, None]

    def seg(a, b, r):
        d = np.array(b, float) - np.array(a, float)
        wx, wy, wz = x - a[0], y - a[1], z - a[2]
        t = np.clip((wx * d[0] + wy * d[1] + wz * d[2]) / d.dot(d), 0, 1)
        ex, ey, ez = wx - t * d[0], wy - t * d[1], wz - t * d[2]
        return ex * ex + ey * ey + ez * ez <= r * r

    def ball(c, r):
        return (x - c[0]) ** 2 + (y - c[1]) ** 2 + (z - c[2]) ** 2 <= r * r

    inside = seg((128, 128, 40), (128, 128, 250), 13.0)
    inside = inside | seg((128, 128, 240), (165, 128, 268), 11.0)
    inside = inside | ball((168, 128, 270), 22.0) | ball((114, 128, 38), 19.0) | ball((142, 128, 38), 19.0)
    return inside.astype(np.uint8)  # z, y, x


def our_times(bench):
    """Our side by the rule both sides follow: the median of kz_compare.RUNS repetitions of each benchmark (its
    real time in ms and its counters), by benchmark name without the iteration suffix."""
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=%d" % kz_compare.RUNS,
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    res = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            res[b["run_name"].split("/iterations")[0].replace("/real_time", "")] = b
    return res


def timed(f):
    """The peer's median time in ms and result, by the rule both sides follow (kz_compare.peer_median)."""
    t, r = kz_compare.peer_median(f)
    return t * 1000.0, r


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK')
    try:
        import numpy as np
        import vtk
        from vtk.util import numpy_support
    except ImportError as e:
        print(f"skipped: {e}")
        return 0
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_surfmesh")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built")
        return 0

    labels = femur(np)
    img = vtk.vtkImageData()
    img.SetDimensions(NX, NY, NZ)
    img.SetSpacing(DXY, DXY, DZ)
    arr = numpy_support.numpy_to_vtk(labels.ravel(), deep=True, array_type=vtk.VTK_UNSIGNED_CHAR)
    img.GetPointData().SetScalars(arr)

    ours = our_times(bench)
    for size in (1, 2):
        def resample_contour():
            fimg = vtk.vtkImageCast()
            fimg.SetInputData(img)
            fimg.SetOutputScalarTypeToFloat()
            rs = vtk.vtkImageResample()
            rs.SetInputConnection(fimg.GetOutputPort())
            rs.SetInterpolationModeToLinear()
            rs.SetOutputSpacing(size, size, size)
            fe = vtk.vtkFlyingEdges3D()
            fe.SetInputConnection(rs.GetOutputPort())
            fe.SetValue(0, 0.5)
            fe.Update()
            return fe.GetOutput().GetNumberOfCells()

        t_rc, n_rc = timed(resample_contour)
        ext = ours[f"BM_GridValues/{size}"]["real_time"] + ours[f"BM_KeptTetrahedraAndFaces/{size}"]["real_time"]
        ntri = int(ours[f"BM_KeptTetrahedraAndFaces/{size}"].get("triangles", 0))
        print(f"size {size}: triangles ours {ntri}, VTK {n_rc}")
        kz_compare.row("surf_mesh extraction at size %d" % size, ext / 1e3, "VTK resample + flying edges", t_rc / 1e3)
        whole = ours[f"BM_WholeMesher/{size}"]["real_time"]
        print(f"{size:>4} {'  relaxation+crossing (ours)':<34} {ours[f'BM_RelaxationAndCrossing/{size}']['real_time']:10.1f}")
        print(f"{size:>4} {'  crossing test, 1 thread (ours)':<34} {ours[f'BM_CrossingTest/{size}']['real_time']:10.1f}")

    def dmc_smooth():
        dmc = vtk.vtkDiscreteMarchingCubes()
        dmc.SetInputData(img)
        dmc.GenerateValues(1, 1, 1)
        sm = vtk.vtkWindowedSincPolyDataFilter()
        sm.SetInputConnection(dmc.GetOutputPort())
        sm.SetNumberOfIterations(20)
        sm.Update()
        return sm.GetOutput().GetNumberOfCells()

    t_dmc, n_dmc = timed(dmc_smooth)
    for size in (1, 2):
        whole = ours[f"BM_WholeMesher/{size}"]["real_time"]
        kz_compare.row("surf_mesh whole mesher at size %d" % size, whole / 1e3,
                       "vtkDiscreteMarchingCubes + smoothing (%d triangles)" % n_dmc, t_dmc / 1e3)
    if hasattr(vtk, "vtkSurfaceNets3D"):
        def nets():
            sn = vtk.vtkSurfaceNets3D()
            sn.SetInputData(img)
            sn.SetValue(0, 1)
            sn.Update()
            return sn.GetOutput().GetNumberOfCells()

        t_sn, n_sn = timed(nets)
        print(f"   - {'vtkSurfaceNets3D':<34} {'':>10} {t_sn:10.1f} {'':>9}  - / {n_sn}")
    else:
        print("vtkSurfaceNets3D: not in this VTK")
    return 0


if __name__ == "__main__":
    sys.exit(main())

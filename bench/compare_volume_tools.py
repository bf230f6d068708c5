#!/usr/bin/python3
"""Compares the volume tools with their anchors in the same run, on 512 x 512 x 300 volumes:

- roi_upsizing mode 1 with the margin against OpenCV's distanceTransform (DIST_L1, 3 x 3) of the inside and the
  outside of every slice of each of the three groups (the distance maps the module interpolates from; the
  module blends and thresholds on top). Target: within twice the anchor.
- downsize factor 1 (halving along x, y, z) against VTK's vtkImageReslice (linear) onto the same output grid
  (samples between the input's entries, as ours).
  Target: at least as fast as the anchor.

    /usr/bin/python3 bench/compare_volume_tools.py [path/to/bench_volume_tools]

Both sides are timed by the same rule (kz_compare.RUNS warm runs, the median; the peer's first run untimed).
Prints both times and the ratio for each. A missing OpenCV or VTK skips its comparison; a missing benchmark,
numpy or VTK ends cleanly (exit 0).

Both sides run on the same number of threads: KZ_THREADS, else one (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kz_compare import rerun_with_system_python  # noqa: E402
import kz_compare  # noqa: E402

NX, NY, NZ = 512, 512, 300


def need(name):
    """The module `name`, or None after retrying under the system interpreter (whose exit code is then handed
    back through SystemExit) or reporting the skip."""
    import importlib
    try:
        return importlib.import_module(name)
    except ImportError:
        code = rerun_with_system_python(__file__)
        if code is not None:
            raise SystemExit(code)
        print("skip: python3 module %s missing" % name)
        return None


def roi_slices(np):
    """The benchmark's three groups, slice by slice (bits 1, 2, 4)."""
    y, x = np.mgrid[0:NY, 0:NX]
    d1 = (x - 200) ** 2 + (y - 256) ** 2
    d2 = (x - 330) ** 2 + (y - 256) ** 2
    for z in range(NZ):
        r1, r2, w3 = 60 + z % 40, 40 + (3 * z) % 30, 30 + z % 20
        yield [d1 < r1 * r1, d2 < r2 * r2, (np.abs(x - 256) < w3) & (np.abs(y - 380) < 20)]


def opencv_distances(np, cv2):
    slices = [[m.astype(np.uint8) for m in s] for s in roi_slices(np)]

    def run():
        for s in slices:
            for m in s:
                cv2.distanceTransform(m, cv2.DIST_L1, 3)
                cv2.distanceTransform(1 - m, cv2.DIST_L1, 3)
    return kz_compare.peer_median(run)[0]


def vtk_resample(np, vtk):
    """vtkImageReslice (linear) onto the grid downsize makes: (n - 1) // 2 + 1 entries per axis spanning the same
    extent, so that its samples fall between the input's entries as ours do (vtkImageResample's factor 0.5
    would put every sample on an input entry and only copy). Returns the wall time and the cores kept busy."""
    from vtk.util import numpy_support
    i = np.arange(NX * NY * NZ, dtype=np.uint64)
    v = ((i * 2654435761) % 4096).astype(np.int64) - 1024
    img = vtk.vtkImageData()
    img.SetDimensions(NX, NY, NZ)
    img.SetSpacing(0.4, 0.4, 0.5)
    img.GetPointData().SetScalars(numpy_support.numpy_to_vtk(v.astype(np.int16), deep=True))
    n = (NX, NY, NZ)
    o = [(k - 1) // 2 + 1 for k in n]
    r = vtk.vtkImageReslice()
    r.SetInputData(img)
    r.SetInterpolationModeToLinear()
    r.SetOutputOrigin(0.0, 0.0, 0.0)
    r.SetOutputSpacing(*[sp * (k - 1) / (m - 1) for sp, k, m in zip((0.4, 0.4, 0.5), n, o)])
    r.SetOutputExtent(0, o[0] - 1, 0, o[1] - 1, 0, o[2] - 1)

    def run():
        r.Modified()
        r.Update()
    run()
    with kz_compare.Cores() as c:
        wall = kz_compare.peer_median(run)[0]
    return wall, c.cores


def main():
    # both sides on the same threads: KZ_THREADS, else 1
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, 'OpenCV and VTK')
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench/bench_volume_tools"
    if not os.path.exists(bench):
        print("skip: %s not built" % bench)
        return 0
    np = need("numpy")
    vtk = need("vtk") if np is not None else None
    if vtk is None:
        return 0
    ours = kz_compare.our_medians(bench)
    up = ours.get("BM_RoiUpsizingMode1Margin")
    down = ours.get("BM_DownsizeFactor2")
    try:
        import cv2
    except ImportError:
        cv2 = None
    if cv2 is None:
        print("roi_upsizing mode 1 + margin: ours %.3f s; OpenCV missing, no anchor" % up)
    else:
        anchor = opencv_distances(np, cv2)
        kz_compare.row("roi_upsizing mode 1 + margin (ours at most twice its time)", up, "OpenCV distanceTransform",
                       anchor, target=0.5)
    anchor, cores = vtk_resample(np, vtk)
    print("vtkImageReslice on %.1f busy cores" % cores)
    kz_compare.row("downsize factor 2", down, "vtkImageReslice, linear, same grid", anchor)
    return 0


if __name__ == "__main__":
    sys.exit(main())

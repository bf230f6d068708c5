#!/usr/bin/python3
"""Compares the volume tools with their anchors in the same run, single-threaded, on 512 x 512 x 300 volumes:

- roi_upsizing mode 1 with the margin against OpenCV's distanceTransform (DIST_L1, 3 x 3) of the inside and the
  outside of every slice of each of the three groups (the distance maps the module interpolates from; the
  module blends and thresholds on top). Target: within twice the anchor.
- downsize factor 1 (halving along x, y, z) against VTK's vtkImageResample (linear) of the same volume.
  Target: at least as fast as the anchor.

    /usr/bin/python3 bench/compare_volume_tools.py [path/to/bench_volume_tools]

Prints both times and the ratio for each. A missing OpenCV or VTK skips its comparison; a missing benchmark,
numpy or VTK ends cleanly (exit 0).
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kz_compare import median_times, rerun_with_system_python  # noqa: E402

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
    cv2.setNumThreads(1)
    slices = [[m.astype(np.uint8) for m in s] for s in roi_slices(np)]
    t0 = time.perf_counter()
    for s in slices:
        for m in s:
            cv2.distanceTransform(m, cv2.DIST_L1, 3)
            cv2.distanceTransform(1 - m, cv2.DIST_L1, 3)
    return time.perf_counter() - t0


def vtk_resample(np, vtk):
    from vtk.util import numpy_support
    vtk.vtkMultiThreader.SetGlobalMaximumNumberOfThreads(1)
    i = np.arange(NX * NY * NZ, dtype=np.uint64)
    v = ((i * 2654435761) % 4096).astype(np.int64) - 1024
    img = vtk.vtkImageData()
    img.SetDimensions(NX, NY, NZ)
    img.SetSpacing(0.4, 0.4, 0.5)
    img.GetPointData().SetScalars(numpy_support.numpy_to_vtk(v.astype(np.int16), deep=True))
    r = vtk.vtkImageResample()
    r.SetInputData(img)
    r.SetInterpolationModeToLinear()
    for a in range(3):
        r.SetAxisMagnificationFactor(a, 0.5)
    t0 = time.perf_counter()
    r.Update()
    return time.perf_counter() - t0


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench/bench_volume_tools"
    if not os.path.exists(bench):
        print("skip: %s not built" % bench)
        return 0
    np = need("numpy")
    vtk = need("vtk") if np is not None else None
    if vtk is None:
        return 0
    ours = median_times(bench)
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
        print("roi_upsizing mode 1 + margin: ours %.3f s, OpenCV distanceTransform %.3f s, ratio %.2f (target <= 2)"
              % (up, anchor, up / anchor))
    anchor = vtk_resample(np, vtk)
    print("downsize factor 2: ours %.3f s, vtkImageResample %.3f s, ratio %.2f (target <= 1)"
          % (down, anchor, down / anchor))
    return 0


if __name__ == "__main__":
    sys.exit(main())

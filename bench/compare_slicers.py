#!/usr/bin/python3
"""Compares the ROI-editing slice views with the same work in numpy, in the same run.

    /usr/bin/python3 bench/compare_slicers.py [path/to/bench_slicers]

Runs our benchmark first (it writes the CT and ROI volumes into $KZ_SLICER_BENCH_DIR, a temporary folder unless
set), then with numpy on the same 512 x 512 x 300 volumes: the middle slice across each axis windowed into bytes
over 0..1500 (the CT view's grey image), and the maximum over all 300 slices across z windowed over the volume's
range together with the maximum of the ROI's group bytes over the same slices (the slab view, which draws the
outlines of the ROI slab over the CT slab), and prints the times and the ratios numpy / ours; then with VTK's vtkExtractVOI (python3-vtk9)
the middle slice across each axis (the volume slicer) and the six faces of the whole volume (the factor-0 bricks),
with the ratios VTK / ours (above 1: ours faster). Skips cleanly (exit 0) when numpy is missing or the benchmark is not built, and skips
the VTK part when VTK is missing.

Both sides are timed by the same rule: kz_compare.RUNS warm runs, the median (the peer's first run untimed).
Both sides run on the same number of threads: KZ_THREADS, else one (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kz_compare import BenchFolder, rerun_with_system_python  # noqa: E402
import kz_compare  # noqa: E402

NX, NY, NZ = 512, 512, 300


def best(f):
    """The peer's median time in ms by the rule both sides follow (kz_compare.peer_median)."""
    return kz_compare.peer_median(f)[0] * 1000.0


def main():
    # both sides on the same threads: KZ_THREADS, else 1
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, 'numpy (one thread by nature) and VTK')
    try:
        import numpy as np
    except ImportError:
        code = rerun_with_system_python(__file__)
        if code is not None:
            return code
        print("numpy is not installed: comparison skipped")
        return 0
    with BenchFolder("KZ_SLICER_BENCH_DIR") as folder:
        bench = kz_compare.built_benchmark("build/release/bench/bench_slicers")
        if bench is None:
            return 0
        ours = {name: t * 1000.0 for name, t in kz_compare.our_medians(bench).items()}
        vol = np.fromfile(os.path.join(folder, "ct_512x512x300_i16.raw"), dtype=np.int16).reshape(NZ, NY, NX)
        roi = np.fromfile(os.path.join(folder, "roi_512x512x300_u8.raw"), dtype=np.uint8).reshape(NZ, NY, NX)

    def window(a, lo, hi):
        f = np.float32(255.0 / (hi - lo))
        return np.clip((a.astype(np.int32) - lo).astype(np.float32) * f, 0, 255).astype(np.uint8)

    rows = []
    for axis in range(3):
        cut = {0: lambda: vol[:, :, NX // 2], 1: lambda: vol[:, NY // 2, :], 2: lambda: vol[NZ // 2]}[axis]
        t = best(lambda: np.ascontiguousarray(window(cut(), 0, 1500)))
        rows.append((f"CT view axis {axis}", ours.get(f"BM_CtView/{axis}"), t))
    # the slab view makes both slabs: the CT's (windowed) and the ROI's, whose outlines it draws
    t_max = best(lambda: (vol.max(axis=0), roi.max(axis=0)))
    t_slab = best(lambda: (window(vol.max(axis=0), -200, 1600), roi.max(axis=0)))
    rows.append(("slab view (CT and ROI, 300 slices)", ours.get("BM_Slab"), t_slab))
    for name, a, b in rows:
        if a is not None:
            kz_compare.row(name, a / 1e3, "numpy", b / 1e3)
    if ours.get("BM_Slab") is not None:
        kz_compare.row("slab view, against the bare maxima over the CT and ROI slabs", ours["BM_Slab"] / 1e3,
                       "numpy", t_max / 1e3)
    compare_vtk(vol, ours)
    return 0


def compare_vtk(vol, ours):
    try:
        from vtkmodules.util.numpy_support import numpy_to_vtk
        from vtkmodules.vtkCommonDataModel import vtkImageData
        from vtkmodules.vtkImagingCore import vtkExtractVOI
    except ImportError:
        print("VTK (python3-vtk9) is not installed: the VTK comparison is skipped")
        return
    image = vtkImageData()
    image.SetDimensions(NX, NY, NZ)
    image.GetPointData().SetScalars(numpy_to_vtk(vol.ravel(), deep=True))

    def extract(voi):
        e = vtkExtractVOI()
        e.SetInputData(image)
        e.SetVOI(*voi)
        e.Update()
        return e.GetOutput()

    mid = {0: (NX // 2, NX // 2, 0, NY - 1, 0, NZ - 1), 1: (0, NX - 1, NY // 2, NY // 2, 0, NZ - 1),
           2: (0, NX - 1, 0, NY - 1, NZ // 2, NZ // 2)}
    faces = [(0, 0, 0, NY - 1, 0, NZ - 1), (NX - 1, NX - 1, 0, NY - 1, 0, NZ - 1), (0, NX - 1, 0, 0, 0, NZ - 1),
             (0, NX - 1, NY - 1, NY - 1, 0, NZ - 1), (0, NX - 1, 0, NY - 1, 0, 0), (0, NX - 1, 0, NY - 1, NZ - 1, NZ - 1)]
    rows = [(f"volume slice axis {a}", ours.get(f"BM_VolumeSlice/{a}"), best(lambda: extract(mid[a]))) for a in range(3)]
    rows.append(("bricks, factor 0 (six faces)", ours.get("BM_Bricks"), best(lambda: [extract(f) for f in faces])))
    for name, a, b in rows:
        if a is not None:
            kz_compare.row(name, a / 1e3, "vtkExtractVOI", b / 1e3)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Compares the ROI-editing slice views with the same work in numpy, in the same run.

    /usr/bin/python3 bench/compare_slicers.py [path/to/bench_slicers]

Runs our benchmark first (it writes the CT and ROI volumes into $KZ_SLICER_BENCH_DIR, a temporary folder unless
set), then with numpy on the same 512 x 512 x 300 volumes: the middle slice across each axis windowed into bytes
over 0..1500 (the CT view's grey image), and the maximum over all 300 slices across z windowed over the volume's
range together with the maximum of the ROI's group bytes over the same slices (the slab view, which draws the
outlines of the ROI slab over the CT slab), each also with the outline segments of the ROI slice or slab made as
arrays (what our views draw besides the grey image: the same segments), and prints a row for each (kz_compare.row: the
ratio numpy / ours); then with VTK's vtkExtractVOI (python3-vtk9) the middle slice across each axis (the volume slicer)
and the six faces of the whole volume (the factor-0 bricks), the faces also windowed into bytes and made
quadrilaterals with points as our bricks are, with the ratios VTK / ours (above 1: ours faster). What each side
does is printed above its table. Skips cleanly (exit 0) when numpy is missing or the benchmark is not built, and skips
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

    # grid coordinates of the benchmark's volumes: 0.5 apart along x and y, 1 along z
    spacing = (0.5, 0.5, 1.0)
    dims = (NX, NY, NZ)

    def extent(axis):
        u, v = (1, 2) if axis == 0 else ((0, 2) if axis == 1 else (0, 1))
        return (0.0, 0.0, (dims[u] - 1) * spacing[u], (dims[v] - 1) * spacing[v])

    # the group (0..6) of the lowest differing bit among bits 0..5, else 6, for every xor of two masked bytes
    first_bit = np.full(256, 6, dtype=np.int64)
    for x in range(255, 0, -1):
        low = (x & -x).bit_length() - 1
        if low < 6:
            first_bit[x] = low
    palette = np.array([[1.0, 1.0, 0.0], [0.0, 1.0, 0.0], [0.0, 1.0, 1.0], [1.0, 0.5, 0.0], [0.25, 0.5, 1.0],
                        [1.0, 0.3, 1.0], [1.0, 0.2, 0.2]], dtype=np.float32)

    def outlines(img, ext):
        """The segments our view draws over a ROI image (rows v, columns u), every group shown: one on the cell
        edge between every two neighbours whose groups differ, as two end points (x, y, 0) with the colour of the
        lowest differing group at both ends (the same segments as ours, right neighbours' first and then lower
        ones' instead of pixel by pixel)."""
        m = img & 0x7F
        nv, nu = m.shape
        du = np.float32(ext[2] - ext[0]) / np.float32(nu)
        dv = np.float32(ext[3] - ext[1]) / np.float32(nv)
        parts = []
        for right in (True, False):
            a, b = (m[:, :-1], m[:, 1:]) if right else (m[:-1, :], m[1:, :])
            r, c = np.nonzero(a != b)
            colour = palette[first_bit[a[r, c] ^ b[r, c]]]
            u0 = ext[0] + (c + 1 if right else c) * np.float64(du)
            v0 = ext[1] + (r if right else r + 1) * np.float64(dv)
            u1 = ext[0] + (c + 1) * np.float64(du)
            v1 = ext[1] + (r + 1) * np.float64(dv)
            pts = np.zeros((len(r), 2, 3), dtype=np.float32)
            pts[:, 0, 0], pts[:, 0, 1], pts[:, 1, 0], pts[:, 1, 1] = u0, v0, u1, v1
            parts.append((pts, np.repeat(colour[:, None, :], 2, axis=1)))
        points = np.concatenate([q[0] for q in parts]).reshape(-1, 3)
        colours = np.concatenate([q[1] for q in parts]).reshape(-1, 3)
        cells = np.arange(len(points), dtype=np.int64).reshape(-1, 2)
        return points, colours, cells

    cuts = {0: lambda a: a[:, :, NX // 2], 1: lambda a: a[:, NY // 2, :], 2: lambda a: a[NZ // 2]}
    rows = []
    for axis in range(3):
        cut = cuts[axis]
        t = best(lambda: np.ascontiguousarray(window(cut(vol), 0, 1500)))
        t_full = best(lambda: (np.ascontiguousarray(window(cut(vol), 0, 1500)), outlines(cut(roi), extent(axis))))
        rows.append((f"CT view axis {axis}, against the windowing alone", ours.get(f"BM_CtView/{axis}"), t))
        rows.append((f"CT view axis {axis}, both with the ROI outlines", ours.get(f"BM_CtView/{axis}"), t_full))
    # the slab view makes both slabs: the CT's (windowed) and the ROI's, whose outlines it draws
    t_max = best(lambda: (vol.max(axis=0), roi.max(axis=0)))
    t_slab = best(lambda: (window(vol.max(axis=0), -200, 1600), roi.max(axis=0)))
    t_slab_full = best(lambda: (window(vol.max(axis=0), -200, 1600), outlines(roi.max(axis=0), extent(2))))
    rows.append(("slab view (CT and ROI, 300 slices), against the maxima with the window", ours.get("BM_Slab"),
                 t_slab))
    rows.append(("slab view, both with the ROI slab outlines", ours.get("BM_Slab"), t_slab_full))
    print("each CT view case, ours: the grey slice windowed over 0..1500 into the image output, and the ROI slice "
          "cut and its outlines drawn (segments, colours, lines) into the geometry output; numpy: the slice "
          "windowed only, then (+) the ROI slice cut and the same outline segments made as arrays")
    print("the slab view, ours: both maxima, the CT's windowed into the image, the ROI slab's outlines drawn; "
          "numpy: both maxima with the window, then (+) the outlines as arrays")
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
        from vtkmodules.vtkFiltersCore import vtkAppendPolyData
        from vtkmodules.vtkFiltersGeometry import vtkImageDataGeometryFilter
        from vtkmodules.vtkImagingCore import vtkExtractVOI, vtkImageShiftScale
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
    def brick(voi):
        """One face as our bricks make it: its voxels windowed over 0..1500 into bytes, and quadrilaterals over
        its nodes with their coordinates."""
        e = vtkExtractVOI()
        e.SetInputData(image)
        e.SetVOI(*voi)
        w = vtkImageShiftScale()
        w.SetInputConnection(e.GetOutputPort())
        w.SetScale(255.0 / 1500.0)
        w.SetOutputScalarTypeToUnsignedChar()
        w.ClampOverflowOn()
        g = vtkImageDataGeometryFilter()
        g.SetInputConnection(w.GetOutputPort())
        g.Update()
        return g.GetOutput()

    def bricks():
        a = vtkAppendPolyData()
        for f in faces:
            a.AddInputData(brick(f))
        a.Update()
        return a.GetOutput()

    rows = [(f"volume slice axis {a}", ours.get(f"BM_VolumeSlice/{a}"), best(lambda: extract(mid[a]))) for a in range(3)]
    rows.append(("bricks, factor 0 (six faces), against the faces extracted alone", ours.get("BM_Bricks"),
                 best(lambda: [extract(f) for f in faces])))
    rows.append(("bricks, both windowed, quadrilaterals and points", ours.get("BM_Bricks"), best(bricks)))
    print("volume slice, ours: the slice's values with explicit coordinates of its nodes; VTK: the slice as image "
          "data (values only)")
    print("bricks, ours: the six faces as quadrilaterals over nodes with coordinates and values windowed over "
          "0..1500 into bytes; VTK: the six faces extracted as image data (values only), then (+) each windowed "
          "into bytes (vtkImageShiftScale), made quadrilaterals with points (vtkImageDataGeometryFilter) and "
          "appended")
    for name, a, b in rows:
        if a is not None:
            kz_compare.row(name, a / 1e3, "VTK", b / 1e3)


if __name__ == "__main__":
    sys.exit(main())

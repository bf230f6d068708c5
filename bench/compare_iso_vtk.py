#!/usr/bin/python3
"""Compares the iso-surfaces of ROI groups and of the CT volume with VTK, in the same run.

    /usr/bin/python3 bench/compare_iso_vtk.py [path/to/bench_iso]

Runs our benchmark first (it writes the ROI labels and the CT volume into $KZ_ISO_BENCH_DIR, a temporary folder
unless set), then VTK on the same data: vtkDiscreteMarchingCubes on the 512 x 512 x 300 label volume (label 1)
against isoroi as a whole, and vtkMarchingCubes and vtkFlyingEdges3D on the 256^3 CT volume as floats at the same
bone level against the tetrahedral pass alone; prints the times, the ratios VTK / ours (target: at least 1,
0.5 against vtkFlyingEdges3D) and the triangle counts,
and isoroi's peak memory as its own process measures it (BM_IsoRoiPeak).
Skips cleanly (exit 0) when numpy or VTK (python3-vtk9) is missing or the benchmark is not built.

Both sides are timed by the same rule: kz_compare.RUNS warm runs, the median (the peer's first run untimed).
Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kz_compare import BenchFolder, rerun_with_system_python, run_benchmark  # noqa: E402
import kz_compare  # noqa: E402

RX, RY, RZ, C, BONE = 512, 512, 300, 256, 700.0


def bench_path():
    return sys.argv[1] if len(sys.argv) > 1 else "build/release/bench/bench_iso"


def best(f):
    """The peer's median time in ms and result, by the rule both sides follow (kz_compare.peer_median)."""
    t, out = kz_compare.peer_median(f)
    return t * 1000.0, out


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK')
    try:
        import numpy as np
        from vtkmodules.util.numpy_support import numpy_to_vtk
        from vtkmodules.vtkCommonDataModel import vtkImageData
        from vtkmodules.vtkFiltersCore import vtkFlyingEdges3D, vtkMarchingCubes
        from vtkmodules.vtkFiltersGeneral import vtkDiscreteMarchingCubes
    except ImportError:
        code = rerun_with_system_python(__file__)
        if code is not None:
            return code
        print("numpy or VTK (python3-vtk9) is not installed: comparison skipped")
        return 0
    with BenchFolder("KZ_ISO_BENCH_DIR") as folder:
        records = run_benchmark("build/release/bench/bench_iso")
        if records is None:
            return 0
        ours, counts, peak = {}, {}, None
        for b in records:
            name = b["run_name"].split("/")[0]
            if name == "BM_IsoRoiPeak" and "peak_MB" in b:
                peak = b
            if b.get("aggregate_name") == "median":
                ours[name] = b["real_time"]
            elif "aggregate_name" not in b and "triangles" in b:
                counts[name] = int(b["triangles"])
        labels = np.fromfile(os.path.join(folder, "labels_512x512x300_u8.raw"), dtype=np.uint8)
        ct = np.fromfile(os.path.join(folder, "ct_256x256x256_f32.raw"), dtype=np.float32)

    def image(values, dims, spacing):
        im = vtkImageData()
        im.SetDimensions(*dims)
        im.SetSpacing(*spacing)
        im.GetPointData().SetScalars(numpy_to_vtk(values, deep=True))
        return im

    lab = image(labels, (RX, RY, RZ), (0.5, 0.5, 1.0))
    vol = image(ct, (C, C, C), (0.5, 0.5, 0.5))

    def run(filter_class, data, level):
        f = filter_class()
        f.SetInputData(data)
        f.SetValue(0, level)
        f.Update()
        return f.GetOutput().GetNumberOfCells()

    t_disc, n_disc = best(lambda: run(vtkDiscreteMarchingCubes, lab, 1))
    t_mc, n_mc = best(lambda: run(vtkMarchingCubes, vol, BONE))
    t_fe, n_fe = best(lambda: run(vtkFlyingEdges3D, vol, BONE))
    print(f"{'case':44s} {'ms':>10s} {'triangles':>10s}")
    rows = [("isoroi, one group (ours)", ours.get("BM_IsoRoi"), None),
            ("vtkDiscreteMarchingCubes, label 1", t_disc, n_disc),
            ("isoctm, 256^3 (ours)", ours.get("BM_IsoCtm"), counts.get("BM_IsoCtm")),
            ("tetrahedral pass, 256^3 floats (ours)", ours.get("BM_Pass"), counts.get("BM_Pass")),
            ("vtkMarchingCubes, 256^3 floats", t_mc, n_mc), ("vtkFlyingEdges3D, 256^3 floats", t_fe, n_fe)]
    for name, t, n in rows:
        t_text = f"{t:10.1f}" if t is not None else f"{'-':>10s}"
        n_text = f"{n:10d}" if n is not None else f"{'-':>10s}"
        print(f"{name:44s} {t_text} {n_text}")
    if ours.get("BM_IsoRoi"):
        kz_compare.row("isoroi whole module", ours["BM_IsoRoi"] / 1e3, "vtkDiscreteMarchingCubes", t_disc / 1e3)
    if peak:
        print(f"isoroi peak memory (fresh process, from its start): {peak['peak_MB']:.0f} MB for a "
              f"{peak['roi_MB']:.1f} MiB ROI and {peak['output_MB']:.1f} MiB of output")
        kz_compare.figure("isoroi peak memory / (3 x (ROI + output))", "%.2f" % peak["peak_per_budget"],
                          "at most 1", peak["peak_per_budget"] <= 1.0)
    if ours.get("BM_Pass"):
        kz_compare.row("tetrahedral iso pass 256^3", ours["BM_Pass"] / 1e3, "vtkMarchingCubes", t_mc / 1e3)
        kz_compare.row("tetrahedral iso pass 256^3", ours["BM_Pass"] / 1e3, "vtkFlyingEdges3D", t_fe / 1e3,
                       target=0.5)
    if ours.get("BM_Pass") and threads != 1:
        # the pass's targets hold on any thread count: the same two rows with both sides on one thread
        from vtkmodules.vtkCommonCore import vtkSMPTools
        one = kz_compare.our_medians(bench_path(), filter_regex="^BM_Pass", threads=1)
        vtkSMPTools.Initialize(1)
        t_mc1, _ = best(lambda: run(vtkMarchingCubes, vol, BONE))
        t_fe1, _ = best(lambda: run(vtkFlyingEdges3D, vol, BONE))
        vtkSMPTools.Initialize(threads)
        t1 = next(v for k, v in one.items() if k.startswith("BM_Pass"))
        kz_compare.row("tetrahedral iso pass 256^3", t1, "vtkMarchingCubes", t_mc1 / 1e3, threads=1)
        kz_compare.row("tetrahedral iso pass 256^3", t1, "vtkFlyingEdges3D", t_fe1 / 1e3, target=0.5, threads=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())

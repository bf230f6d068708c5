#!/usr/bin/python3
"""Compares the 3D filter extraction of roi_effect with the same pipeline in OpenCV and numpy
(on the same threads), on the data the benchmark writes (a synthetic 512 x 512 x 300 CT volume, raw file from a
fixed seed), in the same run.

    /usr/bin/python3 bench/compare_roi_effect.py [path/to/bench_roi_effect]

Runs our benchmark first (it writes the raw file into $KZ_ROI_EFFECT_BENCH_DIR, default /tmp/kz_roi_effect),
then the anchor: the volume refined along z with k = 2 (599 grid slices, inserted slices the mean of their two
CT slices), every plane along z, x and y through cv2.GaussianBlur 3 x 3, cv2.Laplacian with the 4-neighbour
kernel, the edge merge and the extraction window as numpy expressions, the bits packed with np.packbits, and
the vote "at least two of three". Prints both times, the ratio, the extracted voxel counts and our time split
(plane cuts, filters, thresholding, bit files). Skips cleanly (exit 0) when numpy or OpenCV is missing or the
benchmark is not built.

Both sides run on the same number of threads: KZ_THREADS, else one (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kz_compare import rerun_with_system_python  # noqa: E402
import kz_compare  # noqa: E402

NX, NY, NZ, K = 512, 512, 300, 2
NZG = (NZ - 1) * K + 1
LO, HI = -1000.0, 3000.0
THRESHOLD, WEIGHT = 400.0, 1.0


def our_times(bench):
    out = subprocess.run([bench, "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"].split("/")
        key = name[0] + ("/" + name[1] if name[0] == "BM_Passes" else "")
        times[key] = b["real_time"] / 1000.0
        if "voxels" in b:
            times["voxels"] = int(b["voxels"])
    return times


def pipeline(cv2, np, ct):
    """The three passes and the vote; returns the packed result (z, y, x / 8)."""
    kernel = np.array([[0, 1, 0], [1, -4, 1], [0, 1, 0]], np.float32)

    def filt(plane):
        a = plane.astype(np.float32, copy=False)
        b = cv2.GaussianBlur(a, (3, 3), 0.7071, borderType=cv2.BORDER_REPLICATE)
        e = cv2.filter2D(b, -1, kernel, borderType=cv2.BORDER_REPLICATE)
        r = np.clip(a - e * WEIGHT, LO, HI)
        return r >= THRESHOLD

    def refine_rows(rows):
        """rows: (NZ, w) CT values -> (NZG, w) grid rows, inserted rows the mean of their neighbours."""
        out = np.empty((NZG, rows.shape[1]), np.float32)
        f = rows.astype(np.float32)
        out[0::K] = f
        out[1::K] = (f[:-1] + f[1:]) * 0.5
        return out

    packed = []
    # pass along z: grid slices
    pz = np.empty((NZG, NY, NX // 8), np.uint8)
    for r in range(NZG):
        q, f = divmod(r, K)
        plane = ct[q].astype(np.float32) if f == 0 else (ct[q].astype(np.float32) + ct[q + 1]) * 0.5
        pz[r] = np.packbits(filt(plane), axis=1)
    packed.append(pz)
    def side_pass(order, back):
        """Every plane along x (order (2, 0, 1): planes (z, y)) or y (order (1, 0, 2): planes (z, x)), cut from a
        copy of the volume in that order; the bits go back to (z, y, x) order before packing."""
        cut = np.ascontiguousarray(ct.transpose(order))
        vol = np.empty((cut.shape[0], NZG, cut.shape[2]), np.bool_)
        for p in range(cut.shape[0]):
            vol[p] = filt(refine_rows(cut[p]))
        return np.packbits(vol.transpose(back), axis=2)

    packed.append(side_pass((2, 0, 1), (1, 2, 0)))
    packed.append(side_pass((1, 0, 2), (1, 0, 2)))
    a, b, c = packed
    return (a & b) | (a & c) | (b & c)


def main():
    # both sides on the same threads: KZ_THREADS, else 1
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, 'OpenCV (numpy: one thread by nature)')
    code = None
    try:
        import numpy as np
        import cv2
    except ImportError as e:
        code = rerun_with_system_python(__file__)
        if code is not None:
            return code
        print(f"skipped: {e}")
        return 0
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_roi_effect")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built (cmake --build build/release --target bench_roi_effect)")
        return 0
    ours = our_times(bench)
    folder = os.environ.get("KZ_ROI_EFFECT_BENCH_DIR") or "/tmp/kz_roi_effect"
    ct = np.fromfile(os.path.join(folder, "ct_512x512x300_s16.raw"), dtype="<i2").reshape(NZ, NY, NX)
    # the same rule as ours: warm runs, the median
    t_cv, result = kz_compare.peer_median(lambda: pipeline(cv2, np, ct))
    t = ours.get("BM_Extraction", float("nan"))
    print(f"extraction 512x512x300, k=2 ({NZG} grid slices), Gaussian 3x3, Laplacian 4-neighbour, vote 2 of 3")
    kz_compare.row("3D filter extraction", t, "OpenCV+numpy", t_cv)
    print(f"  result voxels: ours {ours.get('voxels', 0)}, OpenCV+numpy {int(np.unpackbits(result).sum())}"
          " (the borders of the filters differ)")
    cut, filt, thr = (ours.get(f"BM_Passes/stage:{s}", float("nan")) for s in (0, 1, 2))
    files = ours.get("BM_BitFiles", float("nan"))
    print("  our split: plane cuts {:.3f} s, filters {:.3f} s, thresholding {:.3f} s, bit files and merge {:.3f} s,"
          " rest (kit, display) {:.3f} s".format(cut, filt - cut, thr - filt, files, t - thr - files))
    print(f"  preview of the largest region: {ours.get('BM_PreviewLargest', float('nan')):.3f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Compares the CT value histogram's count with numpy.bincount and OpenCV's calcHist on the same
512 x 512 x 300 signed 16-bit CT values (range -1024 ... 3071, one bin per value), in the same run.

    /usr/bin/python3 bench/compare_ct_histogram.py [path/to/bench_ct_histogram]

Runs our benchmark first (it writes the values from its fixed seed to a raw file), reads that file,
checks that the anchors' counts agree with each other, and prints the times and the ratios.
Skips cleanly (exit 0) when numpy or the benchmark is missing; OpenCV is optional.

Both sides run on the same number of threads: KZ_THREADS, else one (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

NX, NY, NZ = 512, 512, 300
LO, HI = -1024, 3071


def our_time(bench, raw):
    os.environ["KZ_BENCH_CT_RAW"] = raw
    return kz_compare.our_medians(bench, filter_regex="CountCtValues")["BM_CountCtValues"] * 1e3


def best_of(f):
    """The peer's median in ms by the shared rule, and its result."""
    t, result = kz_compare.peer_median(f)
    return t * 1e3, result


def main():
    # both sides on the same threads: KZ_THREADS, else 1
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, 'numpy (one thread by nature) and OpenCV')
    try:
        import numpy as np
    except ImportError as e:
        print(f"skipped: {e}")
        return 0
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_ct_histogram")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built (bash scripts/run.sh builds it)")
        return 0
    raw = os.path.join(tempfile.gettempdir(), "kz_bench_ct_histogram.raw")
    ours = our_time(bench, raw)
    v = np.fromfile(raw, dtype="<i2")
    if v.size != NX * NY * NZ:
        print(f"skipped: {raw} holds {v.size} values")
        return 0
    nbins = HI - LO + 1

    # bincount needs indices within the bins: the values outside the range are left out beforehand (not timed)
    inside = v[(v >= LO) & (v <= HI)]
    t_np, counts = best_of(lambda: np.bincount(inside.astype(np.intp) - LO, minlength=nbins))
    print(f"ours (bench_ct_histogram):  {ours:9.1f} ms")
    print(f"numpy.bincount:             {t_np:9.1f} ms")
    kz_compare.row("CT histogram", ours / 1e3, "numpy.bincount", t_np / 1e3)
    try:
        import cv2
    except ImportError as e:
        print(f"cv2.calcHist: skipped ({e})")
        return 0
    img = (inside.astype(np.int32) - LO).astype(np.uint16).reshape(1, -1)
    t_cv, hist = best_of(lambda: cv2.calcHist([img], [0], None, [nbins], [0, nbins]))
    if not np.array_equal(hist.ravel().astype(np.int64), counts.astype(np.int64)):
        print("cv2.calcHist: counts differ from numpy.bincount")
    print(f"cv2.calcHist (uint16 image): {t_cv:8.1f} ms")
    kz_compare.row("CT histogram", ours / 1e3, "cv2.calcHist", t_cv / 1e3)
    return 0


if __name__ == "__main__":
    sys.exit(main())

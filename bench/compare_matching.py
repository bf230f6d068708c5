#!/usr/bin/python3
"""Compares the model matching's offset search (five point pairs, five candidates, 1000 x 1000 offsets of 0.01
in x and y) with the same search vectorised in numpy, in the same run.

    /usr/bin/python3 bench/compare_matching.py [path/to/bench_matching]

Runs our benchmark first (it writes its points to $TMPDIR/kz_bench_matching.txt), runs the numpy search on those
points with the same arithmetic (float32 points, offsets added in double and stored as float32, distances in
double rounded to float32, sums in float32 in point order, the first least sum in the order candidate, y, x), checks
that both find the same offset, and prints the times and the ratio. Skips cleanly (exit 0) when numpy or the
benchmark is missing.

Both sides run on the same number of threads: KZ_THREADS, else one (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

def main():
    # both sides on the same threads: KZ_THREADS, else 1
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, 'numpy (one thread by nature)')
    try:
        import numpy as np
    except ImportError as e:
        print(f"skipped: {e}")
        return 0
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_matching")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built (bash scripts/run.sh builds it)")
        return 0
    # the offset the benchmark reports, from one run; the time by the shared rule
    out = subprocess.run([bench, "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    b = json.loads(out)["benchmarks"][0]
    ours = next(iter(kz_compare.our_medians(bench).values())) * 1e3
    path = os.path.join(os.environ.get("TMPDIR") or tempfile.gettempdir(), "kz_bench_matching.txt")
    pts = np.loadtxt(path, dtype=np.float32)
    p1, base = pts[:5], pts[5:].reshape(5, 5, 3)
    off = 0.01 * np.arange(-500, 500, dtype=np.float64)

    def search():
        best, where = np.float32(1e10), (0, 0, 0)
        for i in range(5):
            s = np.zeros((1000, 1000), dtype=np.float32)  # [iy, ix]
            for k in range(5):
                dx = (base[i, k, 0].astype(np.float64) + off).astype(np.float32) - p1[k, 0]
                dy = (base[i, k, 1].astype(np.float64) + off).astype(np.float32) - p1[k, 1]
                dz = base[i, k, 2] - p1[k, 2]
                sq = (dx.astype(np.float64) ** 2)[None, :] + (dy.astype(np.float64) ** 2)[:, None]
                sq += np.float64(dz) ** 2
                d = np.where(sq < 1e-20, 0.0, np.sqrt(sq)).astype(np.float32)
                s += d
            flat = int(np.argmin(s))
            if s.flat[flat] < best:
                best, where = s.flat[flat], (i, flat % 1000 - 500, flat // 1000 - 500)
        return where

    t_np, where = kz_compare.peer_median(search)
    t_np *= 1e3
    ours_where = (int(b["i"]), int(b["ix"]), int(b["iy"]))
    print(f"offset found: ours {ours_where}, numpy {where} ({'same' if ours_where == where else 'DIFFERENT'})")
    kz_compare.row("model matching", ours / 1e3, "numpy", t_np / 1e3)
    return 0


if __name__ == "__main__":
    sys.exit(main())

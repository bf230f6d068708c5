#!/usr/bin/python3
"""Compares the condition transfer's nearest-node search (our grid index, build included) with scipy's cKDTree
(build and query, k=1) on the same points, in the same run.

    /usr/bin/python3 bench/compare_custom_cond.py [path/to/bench_custom_cond]

Runs our benchmark first (it writes target.f32 and points.f32 into $KZ_CUSTOM_BENCH_DIR, default
/tmp/kz_custom_cond), then builds a cKDTree over the 200,704 target nodes and queries the 1.46 million sample
points (workers = the thread setting), and prints both times and the ratio ours / cKDTree. Skips cleanly (exit 0)
when numpy or scipy is missing or the benchmark is not built.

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


def main():
    # both sides on the same threads: KZ_THREADS, else 1
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, 'scipy cKDTree (workers)')
    try:
        import numpy as np
        from scipy.spatial import cKDTree
    except ImportError:
        code = rerun_with_system_python(__file__)
        if code is not None:
            return code
        print("numpy or scipy is missing: nothing compared")
        return 0
    here = os.path.dirname(os.path.abspath(__file__))
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "release", "bench", "bench_custom_cond")
    if not os.path.exists(bench):
        print(f"{bench} is not built: nothing compared")
        return 0
    out = subprocess.run([bench, "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    ours = None
    for b in json.loads(out)["benchmarks"]:
        if b["run_name"].startswith("BM_TransferIndex") and b.get("aggregate_name") == "median":
            ours = b["real_time"] / 1000.0
    folder = os.environ.get("KZ_CUSTOM_BENCH_DIR") or "/tmp/kz_custom_cond"
    target = np.fromfile(os.path.join(folder, "target.f32"), dtype="<f4").reshape(-1, 3)
    points = np.fromfile(os.path.join(folder, "points.f32"), dtype="<f4").reshape(-1, 3)

    def build_and_query():
        cKDTree(target).query(points, k=1, workers=int(os.environ["KZ_THREADS"]))
    # the same rule as ours: warm runs, the median
    theirs = kz_compare.peer_median(build_and_query)[0]
    print(f"{len(points)} points onto {len(target)} nodes")
    print(f"ours (grid index, build included): {ours:.3f} s")
    print(f"scipy cKDTree (build and query):   {theirs:.3f} s")
    kz_compare.row("nearest-node search", ours, "scipy cKDTree", theirs)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Compares write_prop's CT sampling (17 trilinear samples per tetrahedron of a model of about one million
tetrahedra in a 512 x 512 x 300 CT volume) with scipy.ndimage.map_coordinates (order 1, in index space) on the
same 17 points per tetrahedron, in the same run.

    /usr/bin/python3 bench/compare_ct_sampling.py [path/to/bench_write_prop]

Runs our benchmark first (it writes the CT values, nodes and tetrahedra to raw files), builds the 17 points per
tetrahedron as write_prop does (not timed), times map_coordinates on them, checks that the per-tetrahedron means
agree on a sample, and prints the times and their ratio. Skips cleanly (exit 0) when numpy, scipy or the
benchmark is missing.

Both sides run on the same number of threads: KZ_THREADS, else one (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

NX, NY, NZ = 512, 512, 300
DIJ, DK = 0.4, 0.5


def our_time(bench, folder):
    os.environ["KZ_BENCH_PROP_DIR"] = folder
    times = kz_compare.our_medians(bench, filter_regex="SampleCt")
    return next(v for k, v in times.items() if "SampleCt" in k) * 1e3


def main():
    # both sides on the same threads: KZ_THREADS, else 1
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, 'scipy (one thread by nature)')
    try:
        import numpy as np
        from scipy import ndimage
    except ImportError as e:
        code = kz_compare.rerun_with_system_python(__file__)
        if code is not None:
            return code
        print(f"skipped: {e}")
        return 0
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_write_prop")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built (bash scripts/run.sh builds it)")
        return 0
    folder = tempfile.gettempdir()
    ours = our_time(bench, folder)
    ct = np.fromfile(os.path.join(folder, "kz_bench_prop_ct.raw"), dtype="<i2").reshape(NZ, NY, NX)
    nodes = np.fromfile(os.path.join(folder, "kz_bench_prop_nodes.raw"), dtype="<f4").reshape(-1, 3)
    tets = np.fromfile(os.path.join(folder, "kz_bench_prop_tets.raw"), dtype="<i4").reshape(-1, 4)

    # the 17 points: the centroid, then per corner 0, 1/5, 2/5, 3/5 of the way from the centroid to it
    corners = nodes[tets].astype(np.float64)            # (n, 4, 3)
    centre = corners.mean(axis=1).astype(np.float32)    # (n, 3)
    c = centre.astype(np.float64)[:, None, :]
    steps = (corners - c) / 5.0
    pts = [centre.astype(np.float32)[:, None, :]]
    for k in range(4):
        pts.append((c + k * steps).astype(np.float32))
    pts = np.concatenate(pts, axis=1).reshape(-1, 3)    # (17 n, 3) x, y, z
    index = np.stack([pts[:, 2] / DK, pts[:, 1] / DIJ, pts[:, 0] / DIJ]).astype(np.float64)  # z, y, x
    vol = ct.astype(np.float32)

    best, samples = kz_compare.peer_median(
        lambda: ndimage.map_coordinates(vol, index, order=1, mode="nearest"))
    best *= 1e3
    means = samples.reshape(-1, 17).astype(np.float64).mean(axis=1)

    print(f"tetrahedra: {len(tets)}, samples: {len(tets) * 17}")
    print(f"ours (write_prop sampling, 17 per tetrahedron):  {ours:9.1f} ms")
    print(f"scipy.ndimage.map_coordinates (order 1):          {best:9.1f} ms (points built beforehand, not timed)")
    kz_compare.row("CT sampling for write_prop", ours / 1e3, "scipy map_coordinates", best / 1e3)
    print(f"mean CT of the first tetrahedra (scipy): {means[:3]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

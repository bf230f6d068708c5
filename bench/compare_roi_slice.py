#!/usr/bin/python3
"""Compares the slice editor's slab runs with the same per-plane work in OpenCV and in
scipy.ndimage, on the data the benchmark writes (a synthetic 512 x 512 x 300 CT volume and its ROI volume,
raw files from a fixed seed), in the same run.

    /usr/bin/python3 bench/compare_roi_slice.py [path/to/bench_roi_slice]

Runs our benchmark first (it writes the raw files into $KZ_ROI_BENCH_DIR, default /tmp/kz_roi_slice), then
every plane along axis 2 (300 planes of 512 x 512) and along axis 0 (512 planes of 512 x 300) with OpenCV and
scipy (each plane cut out, processed and written back, as the editor does), and the whole-volume threshold
copy (cv2.inRange, with and without the same hole filling; numpy and scipy.ndimage.binary_fill_holes), and
prints one row a step and peer (ratio peer / ours). Last, the whole-volume copy against numpy's compare of the
whole array at once. Both sides by the shared rule: ours the median of the benchmark's three repetitions, the
peers' the median of three runs after an untimed one (each run on a fresh copy of the volume, the copy not
timed). Skips cleanly (exit 0) when numpy, OpenCV or scipy is missing or the benchmark is not built.

Both sides run on the same number of threads: KZ_THREADS, else one (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

NX, NY, NZ = 512, 512, 300
AREAVAL, FINE = 3, 50
STEPS = {1: "fill holes", 2: "open 3", 3: "close 3", 4: "erode 3", 5: "dilate 3", 6: "fill small 50",
         7: "remove small 50"}


def our_times(bench, *args):
    out = subprocess.run([bench, "--benchmark_format=json", *args], check=True, capture_output=True,
                         text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        # BM_SlabStep/step:1/axis:2/iterations:1/repeats:3_median, BM_WholeCopy/apaint:1/...
        name = b["run_name"].split("/")
        parts = dict(p.split(":") for p in name[1:] if ":" in p and not p.startswith(("iterations", "repeats")))
        key = ("copy", int(parts["apaint"])) if name[0] == "BM_WholeCopy" else (int(parts["step"]), int(parts["axis"]))
        times[key] = b["real_time"] / 1000.0
    return times


def views(vol, axis):
    """Views of the planes of a (z, y, x) volume along an axis: axis 2 planes run x fastest, then y; axis 0
    planes (x fixed) run y fastest, then z, as the editor's planes do."""
    if axis == 2:
        return [vol[k] for k in range(vol.shape[0])]
    return [vol[:, :, i] for i in range(vol.shape[2])]


def cv_steps(cv2, np):
    def fill_holes(m):
        h, w = m.shape
        pad = np.zeros((h + 2, w + 2), np.uint8)
        pad[1:-1, 1:-1] = m
        flood = pad.copy()
        cv2.floodFill(flood, None, (0, 0), 1)
        return m | (flood[1:-1, 1:-1] == 0).astype(np.uint8)

    def erode(m, d):
        dist = cv2.distanceTransform(m, cv2.DIST_L1, 3)
        return (dist > d).astype(np.uint8)

    def dilate(m, d):
        dist = cv2.distanceTransform(1 - m, cv2.DIST_L1, 3)
        return (dist <= d).astype(np.uint8)

    def small(m, n, value):
        src = (1 - m) if value else m
        count, labels, stats, _ = cv2.connectedComponentsWithStats(src, connectivity=4)
        small_labels = np.nonzero(stats[:, cv2.CC_STAT_AREA] <= n)[0]
        small_labels = small_labels[small_labels != 0]
        hit = np.isin(labels, small_labels)
        out = m.copy()
        out[hit] = value
        return out

    return {1: fill_holes, 2: lambda m: dilate(erode(m, AREAVAL), AREAVAL), 3: lambda m: erode(dilate(m, AREAVAL),
            AREAVAL), 4: lambda m: erode(m, AREAVAL), 5: lambda m: dilate(m, AREAVAL),
            6: lambda m: small(m, FINE, 1), 7: lambda m: small(m, FINE, 0)}


def scipy_steps(nd, np):
    def erode(m, d):
        return (nd.distance_transform_cdt(m, metric="taxicab") > d).astype(np.uint8)

    def dilate(m, d):
        return (nd.distance_transform_cdt(1 - m, metric="taxicab") <= d).astype(np.uint8)

    four = nd.generate_binary_structure(2, 1)

    def small(m, n, value):
        src = (1 - m) if value else m
        labels, count = nd.label(src, structure=four)
        sizes = np.bincount(labels.ravel())
        sizes[0] = n + 1
        out = m.copy()
        out[(sizes <= n)[labels]] = value
        return out

    return {1: lambda m: nd.binary_fill_holes(m, structure=four).astype(np.uint8),
            2: lambda m: dilate(erode(m, AREAVAL), AREAVAL), 3: lambda m: erode(dilate(m, AREAVAL), AREAVAL),
            4: lambda m: erode(m, AREAVAL), 5: lambda m: dilate(m, AREAVAL), 6: lambda m: small(m, FINE, 1),
            7: lambda m: small(m, FINE, 0)}


def timed(np, fn, vol, axis, runs=3):
    """Every plane along the axis: cut it out as a contiguous image, run the step, write it back. Timed by the
    shared rule on a fresh copy of the volume each run (the copy not timed): one untimed run, then the median of
    `runs`, as many as our benchmark's repetitions."""
    times = []
    for r in range(runs + 1):
        work = vol.copy()
        t0 = time.perf_counter()
        for v in views(work, axis):
            v[...] = fn(np.ascontiguousarray(v))
        if r:
            times.append(time.perf_counter() - t0)
    return sorted(times)[len(times) // 2]


def main():
    # both sides on the same threads: KZ_THREADS, else 1
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, 'OpenCV (numpy and scipy: one thread by nature)')
    try:
        import numpy as np
        import cv2
        import scipy.ndimage as nd
    except ImportError as e:
        print(f"skipped: {e}")
        return 0
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_roi_slice")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built (bash scripts/run.sh builds it)")
        return 0
    ours = our_times(bench)
    folder = os.environ.get("KZ_ROI_BENCH_DIR") or "/tmp/kz_roi_slice"
    roi = np.fromfile(os.path.join(folder, "roi_512x512x300_u8.raw"), dtype=np.uint8).reshape(NZ, NY, NX) & 1
    cvs, sps = cv_steps(cv2, np), scipy_steps(nd, np)
    for axis in (2, 0):
        for step, name in STEPS.items():
            t_cv, t_sp = timed(np, cvs[step], roi, axis), timed(np, sps[step], roi, axis)
            t = ours.get((step, axis), float("nan"))
            kz_compare.row("ROI slice %s along axis %d" % (name, axis), t, "OpenCV", t_cv)
            kz_compare.row("ROI slice %s along axis %d" % (name, axis), t, "scipy", t_sp)
    ct = np.fromfile(os.path.join(folder, "ct_512x512x300_s16.raw"), dtype="<i2").reshape(NZ, NY, NX)
    cv_fill, sp_fill = cvs[1], sps[1]
    copies = {
        0: (lambda c: cv2.inRange(c, 400, 32767) // 255, lambda c: ((c >= 400) & (c <= 32767)).astype(np.uint8)),
        1: (lambda c: cv_fill(cv2.inRange(c, 400, 32767) // 255),
            lambda c: sp_fill(((c >= 400) & (c <= 32767)).astype(np.uint8))),
    }
    for apaint, (cv_fn, sp_fn) in copies.items():
        name = "copy + fill holes" if apaint else "copy"
        t_cv, t_sp = timed(np, cv_fn, ct, 2), timed(np, sp_fn, ct, 2)
        t = ours.get(("copy", apaint), float("nan"))
        kz_compare.row("ROI %s along axis 2" % name, t, "OpenCV", t_cv)
        kz_compare.row("ROI %s along axis 2" % name, t, "scipy", t_sp)
    for step, name in STEPS.items():
        a2, a0 = ours.get((step, 2)), ours.get((step, 0))
        if a2 and a0:
            print(f"{name:18s} axis 0 / axis 2: {a0 / a2:.2f}")

    def whole_array(c):
        return ((c >= 400) & (c <= 32767)).astype(np.uint8)

    t_np = kz_compare.peer_median(lambda: whole_array(ct), runs=3)[0]
    kz_compare.row("ROI copy, against numpy's compare of the whole array", ours.get(("copy", 0), float("nan")),
                   "numpy", t_np)
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())

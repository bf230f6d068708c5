#!/usr/bin/python3
"""Compares the 3D ROI editor's whole-volume steps with the same work in numpy and scipy.ndimage, on the data
the benchmark writes (a synthetic 512 x 512 x 300 CT volume and its ROI volume, raw files from a fixed seed), in
the same run.

    /usr/bin/python3 bench/compare_roi_3d.py [path/to/bench_roi_3d]

Runs our benchmark first (it writes the raw files into $KZ_ROI3D_BENCH_DIR, or a temporary folder removed
afterwards), then:
pick = scipy.ndimage.label with face connectivity on the group mask and marking the seed's component; box,
extract, move and undo = numpy expressions; draw = scipy.ndimage.binary_erosion per slice with a 2D cross and
gathering the coordinates of the changed voxels; separation = per search pass, thresholding the preview box and
scipy.ndimage.label. Not like with like in one respect, which the output states: each of our steps runs through the
editor's update, which after pick, box, extract, move, undo and separation also draws the outline of the resulting
volume at full resolution (the group's and the preview's points, the work of the draw factor 0 row); numpy's rows
of those steps do not draw it, so they do less work than ours for the same user step. Both sides by the shared
rule: ours the median of the benchmark's repetitions, the anchors the median of kz_compare.RUNS runs after an
untimed one. Prints one row a step (ratio anchor / ours). Skips cleanly (exit 0) when numpy or scipy is missing or
the benchmark is not built.

Both sides run on the same number of threads: KZ_THREADS, else one (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

NX, NY, NZ = 512, 512, 300


def our_times(bench):
    run = subprocess.run([bench, "--benchmark_format=json"], check=True, capture_output=True, text=True)
    times, passes = {}, None
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"].split("/")
        key = name[0][3:] + ("/" + name[1] if len(name) > 1 and ":" in name[1] and
                             not name[1].startswith(("iterations", "repeats")) else "")
        times[key] = b["real_time"] / 1000.0
        if "passes" in b:
            passes = int(b["passes"])
    return times, passes


def main():
    # both sides on the same threads: KZ_THREADS, else 1
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, 'numpy and scipy (one thread by nature)')
    try:
        import numpy as np
        import scipy.ndimage as nd
    except ImportError as e:
        code = kz_compare.rerun_with_system_python(__file__)
        if code is not None:
            return code
        print(f"skipped: {e}")
        return 0
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_roi_3d")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built (bash scripts/run.sh builds it)")
        return 0
    with kz_compare.BenchFolder("KZ_ROI3D_BENCH_DIR") as folder:
        ours, passes = our_times(bench)
        roi = np.fromfile(os.path.join(folder, "roi_512x512x300_u8.raw"), dtype=np.uint8).reshape(NZ, NY, NX)
        ct = np.fromfile(os.path.join(folder, "ct_512x512x300_s16.raw"), dtype="<i2").reshape(NZ, NY, NX)
    xs = np.arange(NX, dtype=np.float32)
    body_a = roi.copy()
    body_a[:, :, :240][(roi[:, :, :240] & 1) != 0] |= 128
    face = nd.generate_binary_structure(3, 1)

    def pick():
        labels, _ = nd.label((roi & 1) != 0, structure=face)
        out = roi.copy()
        out[labels == labels[150, 256, 218]] |= 128
        return out

    def box():
        c = (np.float32(0.866), np.float32(0.5))
        dx = xs - 256
        dy = np.arange(NY, dtype=np.float32)[:, None] - 256
        vx = dx[None, :] * c[0] + dy * -c[1]
        vy = dx[None, :] * c[1] + dy * c[0]
        inside = (vx > -120) & (vx < 60) & (vy > -80) & (vy < 90)
        out = roi.copy()
        out[((roi & 1) != 0) & inside[None, :, :]] |= 128
        return out

    def extract():
        p = (body_a & 128) != 0
        return np.where(p, body_a & 127, body_a & 254)

    def move():
        p = (body_a & 128) != 0
        return np.where(p, (body_a & 126) | 4, body_a)

    def undo():
        return body_a & 127

    cross = nd.generate_binary_structure(2, 1)

    def draw(step):
        pts = []
        sub = body_a[::step, ::step, ::step]
        for k in range(sub.shape[0]):
            m = (sub[k] & 129) != 0
            inner = nd.binary_erosion(m, structure=cross, border_value=1)
            pts.append(np.nonzero(m & ~inner))
        return pts

    both = roi.copy()
    both[(roi & 1) != 0] |= 128
    zz, yy, xx = np.nonzero(both & 128)
    boxed = (slice(zz.min(), zz.max() + 1), slice(yy.min(), yy.max() + 1), slice(xx.min(), xx.max() + 1))

    def separation_pass():
        sub = ((both[boxed] & 128) != 0) & (ct[boxed] >= 600)
        nd.label(sub, structure=face)

    rows = [("pick", "Pick", pick), ("box", "Box", box), ("extract", "Operation/op:0", extract),
            ("move", "Operation/op:1", move), ("undo", "Undo", undo), ("draw factor 0", "Draw/factor:0",
            lambda: draw(1)), ("draw factor 1", "Draw/factor:1", lambda: draw(2))]
    # the same rule on both sides: ours the medians of the benchmark's repetitions, the anchors' the median of
    # kz_compare.RUNS runs after an untimed one
    for name, key, fn in rows:
        kz_compare.row("3D ROI %s" % name, ours[key], "numpy/scipy", kz_compare.peer_median(fn)[0])
    t = ours["Separation"]
    per = t / passes if passes else float("nan")
    print(f"separation: {passes} passes, {t:.3f} s in all")
    kz_compare.row("3D ROI separation, one pass", per, "scipy label", kz_compare.peer_median(separation_pass)[0])
    print(f"not like with like: ours draws the outline of the result after pick, box, extract, move, undo and "
          f"separation (the draw factor 0 row alone: {ours['Draw/factor:0']:.3f} s); numpy's rows of those steps do "
          "not draw it (less work than ours for the same step)")
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())

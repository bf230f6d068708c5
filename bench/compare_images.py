#!/usr/bin/python3
"""Times the Gaussians (3 x 3 and 7 x 7) and the 3 x 3 median of bench_images beside OpenCV's GaussianBlur and
medianBlur, on 200 slices of 512 x 512, each side on the thread setting (the benchmark sets OpenCV's threads from KZ_THREADS).

    /usr/bin/python3 bench/compare_images.py [path/to/bench_images]

Runs the benchmark once with three repetitions of each, ours and OpenCV's interleaved in random order, and
prints the best of the three of each side, the ratio (OpenCV's time / ours, above 1: ours faster) and the
load average. Skips cleanly (exit 0) when the benchmark is not built.

Both sides run on the same number of threads: KZ_THREADS, else one (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

PAIRS = [("Gaussian 3 x 3", "BM_Gauss/1", "BM_Gauss_OpenCV/1"),
         ("Gaussian 7 x 7", "BM_Gauss/3", "BM_Gauss_OpenCV/3"),
         ("median 3 x 3", "BM_Median", "BM_Median_OpenCV")]


def main():
    # both sides on the same threads: KZ_THREADS, else 1
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, 'OpenCV (set by the benchmark from KZ_THREADS)')
    bench = kz_compare.built_benchmark(os.path.join("build", "release", "bench", "bench_images"))
    if bench is None:
        return 0
    load = os.getloadavg()
    # both sides in one benchmark program, their repetitions interleaved; the median of each by the shared rule
    best = {k: v * 1e3 for k, v in kz_compare.interleaved_medians(bench, "Gauss|Median").items()}
    print(f"load average before the run: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}; "
          f"after: {' '.join('%.2f' % v for v in os.getloadavg())}")
    for label, ours, theirs in PAIRS:
        if ours in best and theirs in best:
            kz_compare.row(label, best[ours] / 1e3, "OpenCV", best[theirs] / 1e3,
                           target=0.67 if label.startswith("Gaussian") else 1.0)
    return 0


if __name__ == "__main__":
    sys.exit(main())

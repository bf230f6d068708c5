#!/usr/bin/python3
"""Times the reading of every stored step of the stress and displacement result files (one million elements or
nodes, three steps) against a plain sequential read of the same bytes, in one run of bench_result_files with
the two interleaved, the median of each.

    /usr/bin/python3 bench/compare_result_steps.py [path/to/bench_result_files]

Prints for each file the best step-read and plain-read times, their ratio (step read / plain read) against its
target, the thread setting of the step reads (KZ_THREADS, else the machine's; a block takes one thread for every
1 MB of its records at most) and the load average. Skips cleanly
(exit 0) when the benchmark is not built.

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

ROWS = [("stress result step read", "BM_StressEveryStep", "BM_StressPlainSequentialRead", 2.0),
        ("displacement result step read", "BM_DisplacementEveryStep", "BM_DisplacementPlainSequentialRead", 1.5)]


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'the plain read (one thread by nature)')
    bench = kz_compare.built_benchmark("build/release/bench/bench_result_files")
    if bench is None:
        return 0
    load_before = os.getloadavg()[0]
    # the targets hold on one thread too (a 2-core machine): the setting's run, then one on one thread
    for n in sorted({threads, 1}, reverse=True):
        os.environ["KZ_THREADS"] = str(n)
        t = {k: v * 1e3 for k, v in kz_compare.interleaved_medians(bench).items()}
        for label, ours, plain, target in ROWS:
            print("%-30s on %d thread(s): the step read %.2f times the plain read (at most %.1f)"
                  % (label, n, t[ours] / t[plain], target))
            kz_compare.row(label, t[ours] / 1e3, "plain read", t[plain] / 1e3, target=1.0 / target, threads=n)
    os.environ["KZ_THREADS"] = str(threads)
    load_after = os.getloadavg()[0]
    print("load average %.2f before, %.2f after" % (load_before, load_after))
    return 0


if __name__ == "__main__":
    sys.exit(main())

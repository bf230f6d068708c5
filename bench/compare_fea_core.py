#!/usr/bin/python3
"""Compares the analysis solver's adapter (`fea_core2.exe` of tools/, over CalculiX) with ccx alone on the input
the adapter translates, on bench_fea_core's model (60 000 tetrahedra, two steps): the whole adapter run (deck
read and checked, input written, ccx run, results read and written) against ccx's run, in one process with the
two sides' repetitions interleaved, the median of three of each (a run takes about 12 s).

    /usr/bin/python3 bench/compare_fea_core.py [path/to/bench_fea_core]

The target: the adapter adds at most 15 % to ccx's time (ratio ccx / adapter at least 0.87). Both run ccx on the
same threads (OMP_NUM_THREADS, set from KZ_THREADS, else every processor). Skips cleanly (exit 0) when the
benchmark is not built.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402


def main():
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, "ccx alone")
    bench = kz_compare.built_benchmark("build/release/bench/bench_fea_core")
    if bench is None:
        return 0
    t = kz_compare.interleaved_medians(bench, "^BM_(Adapter|CcxAlone)/", runs=3)
    ours = next((v for k, v in t.items() if k.startswith("BM_Adapter/")), None)
    peer = next((v for k, v in t.items() if k.startswith("BM_CcxAlone/")), None)
    if ours and peer:
        kz_compare.row("analysis solver adapter, 60 000 tetrahedra, two steps", ours, "ccx alone", peer,
                       target=1 / 1.15)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Compares the analysis solver's adapter (`fea_core2.exe` of tools/, over CalculiX) with ccx alone on the input
the adapter translates, on bench_fea_core's model (60 000 tetrahedra, two steps) and on a femur-like shaft of
200 000 tetrahedra (KZ_FEA_BENCH_TETS lists other sizes; a run of 200 000 takes about 15 s): the whole adapter run
(deck read and checked, input written, ccx run, results read and written) against ccx's run, in one process with
the two sides' repetitions interleaved, the median of three of each.

    /usr/bin/python3 bench/compare_fea_core.py [path/to/bench_fea_core]

The target: the adapter adds at most 15 % to ccx's time (ratio ccx / adapter at least 0.87), ccx alone in the
fastest configuration that solves right, the adapter's: its equation solver on at most two threads. Both run ccx on
the same threads (OMP_NUM_THREADS, set from KZ_THREADS, else every processor). Skips cleanly (exit 0) when the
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
    # the shafts of bone size: KZ_FEA_BENCH_TETS as set (such as 50000,200000,1000000), else 200 000
    os.environ.setdefault("KZ_FEA_BENCH_TETS", "200000")
    t = kz_compare.interleaved_medians(bench, "^BM_(Adapter|CcxAlone)/", runs=3)
    for size in sorted({int(k.split("/")[1]) for k in t}):
        ours = next((v for k, v in t.items() if k.startswith("BM_Adapter/%d/" % size)), None)
        peer = next((v for k, v in t.items() if k.startswith("BM_CcxAlone/%d/" % size)), None)
        if not (ours and peer):
            continue
        label = ("analysis solver adapter, 60 000 tetrahedra, two steps" if size == 0 else
                 "analysis solver adapter, femur-like shaft of %s tetrahedra, one step" % format(size, ",").replace(",", " "))
        kz_compare.row(label, ours, "ccx alone", peer, target=1 / 1.15)
    return 0


if __name__ == "__main__":
    sys.exit(main())

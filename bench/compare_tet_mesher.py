#!/usr/bin/python3
"""Compares the tetrahedral mesher job's adapter as a program (`FloatTetwild_bin.exe` of tools/, over TetGen)
with Debian's `tetgen` program on the same surface, switches and size bound (the same tetrahedra), at an edge of
0.05 and 0.02 of the surface's diagonal: bench_tet_mesher's program rows, run in one process with the two sides'
repetitions interleaved, the median of each.

    /usr/bin/python3 bench/compare_tet_mesher.py [path/to/bench_tet_mesher]

The target: ours at most 1.2 times tetgen's time (ratio tetgen / ours at least 0.83). Both programs run on one
thread (TetGen has no threads). Skips cleanly (exit 0) when the benchmark is not built.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402


def main():
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, "Debian's tetgen program (one thread by nature)")
    bench = kz_compare.built_benchmark("build/release/bench/bench_tet_mesher")
    if bench is None:
        return 0
    t = kz_compare.interleaved_medians(bench, "Program")
    for edge in ("50", "20"):
        ours, peer = t.get("BM_AdapterProgram/%s/real_time" % edge), t.get("BM_TetgenProgram/%s/real_time" % edge)
        if ours and peer:
            kz_compare.row("tetrahedral mesher job, edge 0.%s of the diagonal" % edge.rstrip("0").zfill(2),
                           ours, "tetgen program", peer, target=0.83)
    return 0


if __name__ == "__main__":
    sys.exit(main())

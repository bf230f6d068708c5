#!/usr/bin/python3
"""Compares the tetrahedral mesher job's adapter as a program (`FloatTetwild_bin.exe` of tools/, over TetGen)
with Debian's `tetgen` program on the same surface, switches and size bound (the same tetrahedra), at an edge of
0.05 and 0.02 of the surface's diagonal: bench_tet_mesher's program rows, run in one process with the two sides'
repetitions interleaved, the median of each.

    /usr/bin/python3 bench/compare_tet_mesher.py [path/to/bench_tet_mesher]

The target: ours at most 1.2 times tetgen's time (ratio tetgen / ours at least 0.83). Both programs run on one
thread (TetGen has no threads). Then the whole job (FloatTetwild_bin.exe and zonecarve.exe) on the femur-like
tube beside tetgen, once each, at the edges (micrometres) that KZ_TET_TUBE_EDGES lists (by default 2800 and 1550,
0.24M and 0.9M tetrahedra; 1000, 900 and 870 make 3.4M, 4.6M and about 5M and take minutes and some GB), the job's part that
parallelises on every processor. Skips cleanly (exit 0) when the benchmark is not built.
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
    edges = [e for e in os.environ.get("KZ_TET_TUBE_EDGES", "2800,1550").split(",") if e.strip().isdigit()]
    if edges:
        os.environ.pop("KZ_THREADS", None)
        t = kz_compare.interleaved_medians(bench, "BM_Tube(Job|Tetgen)/(%s)/" % "|".join(e.strip() for e in edges),
                                           runs=1)
        for edge in edges:
            edge = edge.strip()
            ours = t.get("BM_TubeJob/%s/iterations:1/real_time" % edge)
            peer = t.get("BM_TubeTetgen/%s/iterations:1/real_time" % edge)
            if ours and peer:
                kz_compare.row("mesher job and zonecarve, femur-like tube, edge %s mm" % (int(edge) / 1000), ours,
                               "tetgen program", peer, target=0.83,
                               threads=kz_compare.usable_processors())
    return 0


if __name__ == "__main__":
    sys.exit(main())

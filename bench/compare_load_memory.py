#!/usr/bin/python3
"""The memory each load takes against the raw size of what it leaves: bench_load_memory's cases (each in a fresh
process of its own; the growth of the maximum resident set over the resident set just before the load, against
the arrays' raw size, 4 bytes a value as the files store them), printed as rows of the comparison table with their
target, peak / raw at most 1.2.

    /usr/bin/python3 bench/compare_load_memory.py [path/to/bench_load_memory]

Skips cleanly (exit 0) when the benchmark is not built.
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

CASES = {"ModelAndProperties": "analysis model, 1,000,002 tetrahedra and 333,334 triangles, with its properties",
         "StressStepIntoField": "one stress step into the result field",
         "DisplacementStepIntoField": "one displacement step into the result field",
         "StressStepRecord": "one stress step into the readers' records",
         "DisplacementStepRecord": "one displacement step into the readers' records"}
TARGET = 1.2


def main():
    threads = kz_compare.both_threads(None)
    print("threads (KZ_THREADS): ours %d; the other side: none (a memory budget)" % threads)
    bench = kz_compare.built_benchmark("build/release/bench/bench_load_memory")
    if bench is None:
        return 0
    out = subprocess.run([bench, "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    for b in json.loads(out)["benchmarks"]:
        case = b["run_name"].split("/")[1]
        if case in CASES and "ratio" in b:
            kz_compare.figure("load memory: %s (%.1f MB / %.1f MB)" % (CASES[case], b["peak_MB"], b["raw_MB"]),
                              "peak / raw %.2f" % b["ratio"], "at most %.1f" % TARGET, b["ratio"] <= TARGET)
    return 0


if __name__ == "__main__":
    sys.exit(main())

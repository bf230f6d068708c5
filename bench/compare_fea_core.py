#!/usr/bin/python3
"""Compares the analysis solver's adapter (`fea_core2.exe` of tools/, over CalculiX) with the fastest right run of
ccx alone on the input the adapter translates, on bench_fea_core's model (60 000 tetrahedra, two steps) and on
femur-like shafts of 50 000 and 200 000 tetrahedra (KZ_FEA_BENCH_TETS lists other sizes, such as 435000 or
1000000, which takes 5 to 10 minutes a run and about 8 GB): the whole adapter run (deck read and checked, input
written, ccx run, every step checked at every free node, results written) against ccx alone in each configuration
of KZ_FEA_BENCH_CONFIGS (default T:1,T:2,T:4,T:8,T:T,4:2,-1,-2: O:S is ccx's own work on O threads and its direct
solver SPOOLES on S, T the processors this process may use; -1 and -2 its iterative solvers ITERATIVE SCALING and
ITERATIVE CHOLESKY), in one process with the repetitions interleaved, KZ_FEA_BENCH_RUNS of each (5 unless set). A
ccx run is right when its printout passes the adapter's own check. The peer of a size is the fastest right
configuration, chosen apart from the runs it is timed on: for each repetition, the configuration whose right runs in
the other repetitions have the least median, timed by its run in this one; the row's peer time is the median of
those (the row names the configurations so chosen). On a shared machine a single run swings by a fifth and more,
and the least of several configurations' medians, chosen and timed on the same few runs, lies below every one of
them by about that swing: a line before the row still gives that figure. A configuration none of whose runs was
right does not count; the line before each row names them all, with how many of its runs were right, and a line
names the fastest configuration right in every run where that is another. With one run of each
(KZ_FEA_BENCH_RUNS=1) the peer is the least time.

    /usr/bin/python3 bench/compare_fea_core.py [path/to/bench_fea_core]
    KZ_FEA_BENCH_RUNS=10 taskset -c 0,1 /usr/bin/python3 bench/compare_fea_core.py   (a two-processor mask)

The target: the adapter within 1.15 times the fastest right ccx run (ratio ccx / adapter at least 0.87). Without
KZ_THREADS the adapter chooses its threads as it does when it runs alone (the processors it may use, less those that
other work keeps busy at its start), and T is the processors of this process's mask; with it both sides run ccx's
own work on that many. Skips cleanly (exit 0) when the benchmark is not built.

Runs of 30 December (the machine's 15 processors shared with other builds, its load 5 to 25, masks of two and four
processors by taskset; bench/README.md has the rows): ccx alone with SPOOLES on 4 threads wrong in 11 of 66 runs
(on the bar 4 of 25, at 50 000 tetrahedra 3 of 16, at 200 000 2 of 20, at 435 000 2 of 5), on 8 in 3 of 40, on 2
in 1 of 220 and on 1 in 2 of 120 (ccx's own work on 2, 4, 8 or 15 threads); the adapter's first solve right in all
116 of its runs.
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

RUNS = int(os.environ.get("KZ_FEA_BENCH_RUNS", "5"))


def describe(config):
    if config > 100:
        return "ccx on %d, SPOOLES on %d" % (config // 100, config % 100)
    return {-1: "iterative scaling", -2: "iterative Cholesky"}.get(config, "SPOOLES on %d" % config)


def median(values):
    """The middle value (of an even count the upper of the two): the timing rule of every comparison."""
    return sorted(values)[len(values) // 2]


def held_out(configs):
    """The fastest right configuration's time, its choice kept apart from its timing: for each repetition, the
    configuration whose right runs in the other repetitions have the least median, and that configuration's time in
    this repetition when it was right; the median of those times and the configurations chosen, or None with fewer
    than two repetitions. The least of several medians, each of a few runs that swing by a fifth and more on a
    shared machine, lies below every configuration's own time by about that swing: chosen on the runs it is timed
    on, the peer would be timed on its luck. configs: per configuration, its runs by repetition, (time, right)."""
    reps = sorted({r for v in configs.values() for r in v})
    if len(reps) < 2:
        return None
    times, chosen = [], []
    for r in reps:
        pick = None
        for config, v in configs.items():
            others = [t for rr, (t, ok) in v.items() if ok and rr != r]
            if others and (pick is None or median(others) < pick[1]):
                pick = (config, median(others))
        if pick is None:
            continue
        t, ok = configs[pick[0]].get(r, (0.0, False))
        if ok:
            times.append(t)
            chosen.append(pick[0])
    return (median(times), chosen) if times else None


def main():
    given = os.environ.get("KZ_THREADS")
    # without KZ_THREADS: the processors of this process's mask (taskset), which the adapter may use
    threads = kz_compare.both_threads(None if given else kz_compare.usable_processors())
    kz_compare.say_threads(threads, "ccx alone")
    bench = kz_compare.built_benchmark("build/release/bench/bench_fea_core")
    if bench is None:
        return 0
    if not given:
        # the adapter chooses its threads by the processors it may use and the load it meets, as it does run alone
        for var in ("KZ_THREADS", "OMP_NUM_THREADS"):
            os.environ.pop(var, None)
    os.environ.setdefault("KZ_FEA_BENCH_TETS", "50000,200000")
    os.environ.setdefault("KZ_FEA_BENCH_CONFIGS", "%d:1,%d:2,%d:4,%d:8,%d:%d,4:2,-1,-2" % ((threads,) * 5 + (threads,)))
    print("the machine's load at the start: %.1f" % os.getloadavg()[0])
    cmd = [bench, "--benchmark_format=json", "--benchmark_repetitions=%d" % RUNS,
           "--benchmark_enable_random_interleaving=true", "--benchmark_filter=^BM_(Adapter|CcxAlone)/"]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    print("the machine's load at the end: %.1f" % os.getloadavg()[0])
    # per run name: every repetition's time and whether it was right (the adapter's are right by its check)
    runs = {}
    chose = {}  # per adapter run name: the threads it chose in each run, ccx's own : the equation solver's
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        runs.setdefault(b["run_name"], []).append((kz_compare.seconds(b), b.get("right", 1) >= 1,
                                                   b.get("ccx_peak_MB", 0), b.get("solved_again", 0),
                                                   b.get("repetition_index", 0)))
        if b["run_name"].startswith("BM_Adapter/"):
            chose.setdefault(b["run_name"], []).append("%g:%g" % (b.get("ccx_threads", 0), b.get("solver_threads", 0)))
    sizes = sorted({int(k.split("/")[1]) for k in runs})
    for size in sizes:
        ours = next((v for k, v in runs.items() if k.startswith("BM_Adapter/%d/" % size)), None)
        threads_chosen = next((v for k, v in chose.items() if k.startswith("BM_Adapter/%d/" % size)), [])
        if not ours:
            continue
        ours_s = median([t for t, _, _, _, _ in ours])
        again = sum(a for _, _, _, a, _ in ours)
        best = None
        sound = None  # the fastest configuration whose every run was right
        notes = []
        configs = {}  # per configuration: its runs by repetition, (time, right)
        for name, v in sorted(runs.items()):
            parts = name.split("/")
            if parts[0] != "BM_CcxAlone" or int(parts[1]) != size:
                continue
            config = int(parts[2])
            configs[config] = {rep: (t, ok) for t, ok, _, _, rep in v}
            right = [t for t, ok, _, _, _ in v if ok]
            notes.append("%s: %s, right in %d of %d" % (describe(config), "%.1f s" % median(right) if right else "-",
                                                         len(right), len(v)))
            if right and (best is None or median(right) < best[1]):
                best = (config, median(right))
            if right and len(right) == len(v) and (sound is None or median(right) < sound[1]):
                sound = (config, median(right))
        print("ccx alone at %s: %s; the adapter %.1f s (solved again in %d of %d; on %s)"
              % (size, "; ".join(notes), ours_s, again, len(ours), ", ".join(threads_chosen)))
        if best is None:
            continue
        if sound is not None and sound != best:
            print("the fastest configuration right in every run: %s, %.1f s; ratio %.2f"
                  % (describe(sound[0]), sound[1], sound[1] / ours_s))
        label = ("analysis solver adapter, 60 000 tetrahedra, two steps" if size == 0 else
                 "analysis solver adapter, femur-like shaft of %s tetrahedra, one step" % format(size, ",").replace(",", " "))
        held = held_out(configs)
        if held is None:
            # one run of each: the least time, chosen on the runs it is timed on (see held_out)
            kz_compare.row(label, ours_s, "fastest right ccx alone (%s; chosen on the same runs)" % describe(best[0]),
                           best[1], target=1 / 1.15, threads=threads)
            continue
        peer_s, chosen = held
        print("the least median of any configuration, chosen on the runs it is timed on: %s, %.1f s; ratio %.2f"
              % (describe(best[0]), best[1], best[1] / ours_s))
        picked = ", ".join("%s in %d" % (describe(c), chosen.count(c)) for c in sorted(set(chosen), key=chosen.index))
        kz_compare.row(label, ours_s, "fastest right ccx alone (each run's chosen by the others: %s)" % picked, peer_s,
                       target=1 / 1.15, threads=threads)
    return 0


if __name__ == "__main__":
    sys.exit(main())

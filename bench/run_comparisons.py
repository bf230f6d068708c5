#!/usr/bin/python3
"""Runs every comparison script of bench/ one after the other and writes their figures as one table.

    /usr/bin/python3 bench/run_comparisons.py [--build build/release] [--out bench/latest_run.md]
                                              [--threads N] [--isa avx512|avx2|default] [--only NAME ...]

Each compare_*.py runs with its benchmark from the build folder (the build users run: RelWithDebInfo, -O3 with
debug information); --threads sets KZ_THREADS for all of them (else each takes its own default, stated on its first
line); --isa sets KZ_ISA for all of them, the form every kernel with several takes (capped by the processor: see
platform/isa/isa.h; else each takes the processor's widest), and holds OpenCV, which picks its own forms, to the
same instruction sets (OPENCV_CPU_DISABLE); --only runs the scripts whose names contain one of the
words. The table written has every row the scripts
print (kz_compare.row: the row, threads, both times, the ratio peer / ours, its target and whether it is met), then
one line per script (its threads line, rows, exit code, time and the load average before and after it); the
machine's state (processors, build type and flags, commit, load) heads it, and the full output of every script
follows. Every ratio is taken within one script run, so that both sides of a row see the same machine. A script
that ends with another code than 0 (one that does not run, or fails on the way) makes the run end with 1, naming
it and its last line on standard error and in the table's list of scripts.
"""
import argparse
import datetime
import glob
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# a row of the table, as kz_compare.row and kz_compare.figure print it:
# row | name | threads | ours | peer and its time | ratio peer / ours | target | met or below
ROW = "row | "


def cache_value(build, key):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return "?"


def compile_flags(build):
    """The optimisation and debug flags the build's sources are compiled with (the most common of them)."""
    import collections
    import json
    try:
        with open(os.path.join(build, "compile_commands.json")) as f:
            commands = json.load(f)
    except (OSError, ValueError):
        return "?"
    seen = collections.Counter(
        " ".join(w for w in c.get("command", "").split() if re.fullmatch(r"-O\w*|-g\w*|-DNDEBUG", w))
        for c in commands)
    return seen.most_common(1)[0][0] if seen else "?"


def processor():
    """The processor's model and which of AVX-512F and AVX2 it has."""
    try:
        with open("/proc/cpuinfo") as f:
            text = f.read()
    except OSError:
        return "?"
    model = re.search(r"^model name\s*:\s*(.*)$", text, re.M)
    family = re.search(r"^cpu family\s*:\s*(\d+)$", text, re.M)
    number = re.search(r"^model\s*:\s*(\d+)$", text, re.M)
    flags = set((re.search(r"^flags\s*:\s*(.*)$", text, re.M) or re.match("", "")).group(0).split())
    has = [f for f in ("avx512f", "avx2", "fma") if f in flags]
    return "%s (family %s, model %s), with %s" % (model.group(1) if model else "?", family.group(1) if family else "?",
                                                number.group(1) if number else "?", ", ".join(has) or "neither")


def opencv_disabled(isa):
    """OpenCV's names of the processor's features above the instruction set `isa` (OPENCV_CPU_DISABLE)."""
    try:
        with open("/proc/cpuinfo") as f:
            flags = set((re.search(r"^flags\s*:\s*(.*)$", f.read(), re.M) or re.match("", "")).group(0).split())
    except OSError:
        return ""
    wide = [("avx512f", "AVX512F"), ("avx512cd", "AVX512CD"), ("avx512bw", "AVX512BW"), ("avx512dq", "AVX512DQ"),
            ("avx512vl", "AVX512VL")]
    if "avx512f" in flags:
        wide += [("avx512f", n) for n in ("AVX512-COMMON", "AVX512-SKX")]
    narrow = [("pni", "SSE3"), ("ssse3", "SSSE3"), ("sse4_1", "SSE4.1"), ("popcnt", "POPCNT"), ("sse4_2", "SSE4.2"),
              ("f16c", "FP16"), ("avx", "AVX"), ("fma", "FMA3"), ("avx2", "AVX2")]
    names = wide + (narrow if isa == "default" else []) if isa != "avx512" else []
    return ",".join(n for flag, n in names if flag in flags)


def bench_for(script, build):
    """The benchmark program a script compares: the one named in its default path, taken from `build`."""
    with open(script) as f:
        text = f.read()
    m = re.search(r"build/release/bench/(bench_[a-z0-9_]+)", text) or \
        re.search(r'"bench",\s*"(bench_[a-z0-9_]+)"', text)
    return os.path.join(build, "bench", m.group(1)) if m else None


def cell(text):
    return text.replace("|", "/").strip()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--out", default=os.path.join(HERE, "latest_run.md"))
    ap.add_argument("--threads", type=int)
    ap.add_argument("--isa", choices=["avx512", "avx2", "default"])
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--timeout", type=int, default=1800, help="seconds a script may take")
    args = ap.parse_args()
    scripts = sorted(glob.glob(os.path.join(HERE, "compare_*.py")))
    if args.only:
        scripts = [s for s in scripts if any(w in os.path.basename(s) for w in args.only)]
    env = dict(os.environ)
    if args.threads:
        env["KZ_THREADS"] = str(args.threads)
    else:
        env.pop("KZ_THREADS", None)
    if args.isa:
        env["KZ_ISA"] = args.isa
        # OpenCV chooses its own forms: it is held to the same instruction sets, as on a processor without the
        # wider ones
        off = opencv_disabled(args.isa)
        if off:
            env["OPENCV_CPU_DISABLE"] = off
    else:
        env.pop("KZ_ISA", None)
    flags = compile_flags(args.build)
    head = [
        "# Comparison run",
        "",
        "- started %s UTC on %d processors of the machine's %d (this run's CPU set); load average at the start "
        "%.2f %.2f %.2f" % ((datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"), len(os.sched_getaffinity(0)),
                            os.cpu_count()) + os.getloadavg()),
        "- build %s: %s, compiled with %s" % (args.build, cache_value(args.build, "CMAKE_BUILD_TYPE"), flags),
        "- commit %s" % subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"], capture_output=True,
                                       text=True).stdout.strip(),
        "- threads: %s" % (("KZ_THREADS=%d on both sides of every script" % args.threads) if args.threads
                           else "each script's default (its first line)"),
        "- instruction set: %s; the processor %s" % (
            ("KZ_ISA=%s, OpenCV held to it (OPENCV_CPU_DISABLE=%s)" % (args.isa, env.get("OPENCV_CPU_DISABLE", "")))
            if args.isa else "the processor's widest", processor()),
        "",
    ]
    rows, scripts_run, outputs, failed = [], [], [], []
    for script in scripts:
        name = os.path.basename(script)
        cmd = ["/usr/bin/python3", script]
        bench = bench_for(script, args.build)
        if bench:
            cmd.append(bench)
        before = os.getloadavg()[0]
        t0 = time.perf_counter()
        try:
            p = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=args.timeout)
            out, code = p.stdout + p.stderr, p.returncode
        except subprocess.TimeoutExpired as e:
            out, code = (e.stdout or b"").decode(errors="replace") + "\n(timed out)", -1
        took = time.perf_counter() - t0
        after = os.getloadavg()[0]
        lines = [ln.rstrip() for ln in out.splitlines() if ln.strip()]
        threads = next((ln for ln in lines if ln.startswith("threads")), "")
        found = [ln[len(ROW):].split(" | ") for ln in lines if ln.startswith(ROW)]
        rows += ["| %s | %s |" % (name[len("compare_"):-len(".py")], " | ".join(cell(c) for c in r)) for r in found]
        scripts_run.append("| %s | %s | %d | %s | %.0f | %.1f / %.1f |" % (
            name, cell(threads.split(":", 1)[-1]), len(found), "exit %d" % code, took, before, after))
        outputs += ["", "## %s (exit %d, %.0f s)" % (name, code, took), "", "```", *lines, "```"]
        print("%-32s %5.0f s  exit %d" % (name, took, code), flush=True)
        if code != 0:
            failed.append("%s (exit %d%s)" % (name, code, ": " + lines[-1] if lines else ""))
        # the table so far, rewritten after every script, so that a run cut short keeps what it measured
        write(args.out, head, rows, scripts_run, outputs, len(scripts_run) == len(scripts))
    print("written: %s" % args.out)
    # a script that did not run has no rows: the run fails, naming it
    if failed:
        print("failed: %d of %d scripts did not run: %s" % (len(failed), len(scripts), "; ".join(failed)),
              file=sys.stderr)
        return 1
    return 0


def write(path, head, rows, scripts_run, outputs, done):
    state = "Load average at the end: %.2f %.2f %.2f" % os.getloadavg() if done else "(run still going)"
    below = sum(1 for r in rows if r.endswith("| below |"))
    table = ["## Rows (ratio: the peer's time / ours, above 1 ours faster; the target is the least ratio)", "",
             "%d rows, %d at or above target, %d below" % (len(rows), len(rows) - below, below), "",
             "| script | row | threads | ours | peer | ratio | target | |", "|---|---|---|---|---|---|---|---|"]
    not_run = sum(1 for r in scripts_run if "| exit 0 |" not in r)
    per_script = ["", "## Scripts", "", "%d scripts, %d of them failed (an exit other than 0)" % (len(scripts_run), not_run),
                  "", "| script | threads | rows | exit | s | load before / after |", "|---|---|---|---|---|---|"]
    text = "\n".join(head + table + rows + per_script + scripts_run + ["", state, "", "# Output of every script"]
                     + outputs)
    with open(path + ".tmp", "w") as f:
        f.write(text + "\n")
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    sys.exit(main())

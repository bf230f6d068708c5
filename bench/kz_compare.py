"""Helpers shared by the comparison scripts of bench/."""
import os
import subprocess
import sys


def rerun_with_system_python(script):
    """Runs script again under the system interpreter, where Debian's Python packages live, when this is
    another python3 (for example a version manager's shim). Returns its exit code, or None when there is no
    other interpreter to try (then the caller reports the missing package)."""
    system = "/usr/bin/python3"
    if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system) \
            and not os.environ.get("KZ_COMPARE_REEXEC"):
        env = dict(os.environ, KZ_COMPARE_REEXEC="1")
        return subprocess.run([system, os.path.abspath(script)] + sys.argv[1:], env=env).returncode
    return None


class BenchFolder:
    """The folder where a benchmark writes the data its comparison reads: the one that the environment variable
    `name` gives (kept), else a temporary folder that is removed on leaving the block. Inside the block the
    variable names the folder, so the benchmark run from the script writes there."""

    def __init__(self, name):
        self.name = name
        self.temp = None

    def __enter__(self):
        import tempfile
        path = os.environ.get(self.name)
        if not path:
            self.temp = tempfile.TemporaryDirectory(prefix="kz_compare.")
            path = self.temp.name
            os.environ[self.name] = path
        return path

    def __exit__(self, *exc):
        if self.temp is not None:
            del os.environ[self.name]
            self.temp.cleanup()
        return False


def vtk_tetra_grid(coord, conn):
    """A vtkUnstructuredGrid of tetrahedra: coord (n x 3 float32) and conn (4 node indexes per cell, int64)."""
    import numpy as np
    from vtkmodules.util.numpy_support import numpy_to_vtk, numpy_to_vtkIdTypeArray
    from vtkmodules.vtkCommonCore import vtkPoints
    from vtkmodules.vtkCommonDataModel import VTK_TETRA, vtkCellArray, vtkUnstructuredGrid
    grid = vtkUnstructuredGrid()
    pts = vtkPoints()
    pts.SetData(numpy_to_vtk(coord, deep=1))
    grid.SetPoints(pts)
    ca = vtkCellArray()
    ca.SetData(numpy_to_vtkIdTypeArray(np.arange(0, len(conn) + 1, 4, dtype=np.int64), deep=1),
               numpy_to_vtkIdTypeArray(conn.copy(), deep=1))
    grid.SetCells(VTK_TETRA, ca)
    return grid


def run_benchmark(default):
    """Runs the benchmark named by the first command-line argument (else `default`) with JSON output and returns
    its benchmark records, or None after saying so when it is not built."""
    import json
    bench = sys.argv[1] if len(sys.argv) > 1 else default
    if not os.path.exists(bench):
        print(f"{bench} is not built: comparison skipped")
        return None
    out = subprocess.run([bench, "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"]


def skipped_import(script, error):
    """What a comparison returns when its packages cannot be imported: the exit code of a run under the system
    interpreter, or 0 after saying why it is skipped."""
    rc = rerun_with_system_python(script)
    if rc is not None:
        return rc
    print("skipped: %s" % error)
    return 0


def built_benchmark(default):
    """The benchmark named on the command line, else `default`; None after saying why when it is not built."""
    bench = sys.argv[1] if len(sys.argv) > 1 else default
    if not os.path.exists(bench):
        print("skipped: %s is not built" % bench)
        return None
    return bench


def usable_processors():
    """The processors this process may run on: those of its affinity mask (taskset, a job's CPU set), which is what
    our programs take as theirs too; the machine's count only where the mask cannot be read."""
    try:
        return len(os.sched_getaffinity(0)) or 1
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def both_threads(default=None):
    """The number of threads both sides of a comparison run on, and sets it for both: KZ_THREADS when it holds a
    number of 1 or more, else `default` (None: every processor this process may use). Our benchmarks started from here read it through
    KZ_THREADS; VTK's SMP tools and multithreader, OpenCV and the OpenMP/BLAS pools of numpy and scipy are limited
    to it (numpy's own loops run on one thread whatever the setting: scripts that compare with them say so)."""
    n = None
    try:
        n = int(os.environ.get("KZ_THREADS", ""))
    except ValueError:
        pass
    if not n or n < 1:
        n = default or usable_processors()
    os.environ["KZ_THREADS"] = str(n)
    for var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
        os.environ[var] = str(n)
    try:
        from vtkmodules.vtkCommonCore import vtkMultiThreader, vtkSMPTools
        vtkSMPTools.Initialize(n)
        vtkMultiThreader.SetGlobalMaximumNumberOfThreads(n)
        vtkMultiThreader.SetGlobalDefaultNumberOfThreads(n)
    except ImportError:
        pass
    try:
        import cv2
        cv2.setNumThreads(n)
    except ImportError:
        pass
    return n


class Cores:
    """Wall and processor time of a block of the peer's work: `with Cores() as c: ...`, then c.wall (s) and
    c.cores (processor time over wall time: the threads the peer really kept busy)."""

    def __enter__(self):
        import time
        self._w, self._c = time.perf_counter(), time.process_time()
        return self

    def __exit__(self, *exc):
        import time
        self.wall = time.perf_counter() - self._w
        self.cores = (time.process_time() - self._c) / self.wall if self.wall > 0 else 0.0
        return False


def say_threads(n, peer, peer_cores=None):
    """Prints the line that states both sides' threads: the setting and, where measured, the peer's busy cores."""
    busy = "" if peer_cores is None else ", measured %.1f cores busy" % peer_cores
    print("threads (KZ_THREADS): ours %d; the other side %d: %s%s" % (n, n, peer, busy))


# The timing rule of every comparison, the same on both sides: warm runs, the median taken. Ours: the benchmark's
# repetitions (RUNS of them unless the benchmark sets its own count), the median of each; the peer: one untimed
# run first, then the median of RUNS timed runs.
RUNS = 5


def peer_median(fn, runs=RUNS, before=None):
    """The peer's side of the rule: fn run once untimed, then `runs` times timed (each after `before`, untimed,
    when given: what puts the peer in the state our benchmark starts each run from). Returns (median wall time in
    s, fn's last result)."""
    import time
    r = fn()
    times = []
    for _ in range(runs):
        if before is not None:
            before()
        t0 = time.perf_counter()
        r = fn()
        times.append(time.perf_counter() - t0)
    return sorted(times)[len(times) // 2], r


def seconds(record):
    """A Google Benchmark record's real time in seconds, whatever its unit."""
    return record["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[record.get("time_unit", "ns")]


def our_medians(bench, runs=RUNS, filter_regex=None, threads=None):
    """Our side of the rule: the benchmark run with `runs` repetitions (unless it sets its own), optionally only
    the benchmarks matching filter_regex and on `threads` threads; the median real time in s of each benchmark by
    its name (without the repetition suffix)."""
    import json
    cmd = [bench, "--benchmark_format=json", "--benchmark_repetitions=%d" % runs,
           "--benchmark_report_aggregates_only=true"]
    if filter_regex:
        cmd.append("--benchmark_filter=" + filter_regex)
    env = dict(os.environ)
    if threads is not None:
        env["KZ_THREADS"] = str(threads)
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = "/".join(part for part in b["run_name"].split("/")
                        if not part.startswith(("repeats:", "iterations:", "threads:"))
                        and part not in ("real_time", "process_time", "manual_time"))
        times[name] = seconds(b)
    return times


def row(label, ours_s, peer, peer_s, target=1.0, threads=None):
    """Prints one row of the comparison table in the form bench/run_comparisons.py collects: the row's name, our
    time and the peer's (seconds), the ratio peer / ours (above 1: ours faster) and whether it meets `target` (the
    least ratio the row asks for; a row that lets ours take up to twice the peer's time has 0.5). The threads are
    those both sides ran on: KZ_THREADS as both_threads set it, unless given."""
    if threads is None:
        threads = os.environ.get("KZ_THREADS", "?")
    ratio = peer_s / ours_s if ours_s > 0 else float("inf")

    def ms(s):
        return "%.0f ms" % (s * 1e3) if s >= 0.1 else "%.3g ms" % (s * 1e3)
    print("row | %s | %s | %s | %s %s | %.2f | %.2f | %s"
          % (label, threads, ms(ours_s), peer, ms(peer_s), ratio, target, "met" if ratio >= target else "below"))
    return ratio


def figure(label, value, target, met, threads=None):
    """Prints a row of the table that is not a time ratio (a memory peak against its budget, say): its name, the
    figure and the target as texts, and whether it is met."""
    if threads is None:
        threads = os.environ.get("KZ_THREADS", "?")
    print("row | %s | %s | %s | - | - | %s | %s" % (label, threads, value, target, "met" if met else "below"))


def interleaved_medians(bench, filter_regex=None, runs=RUNS):
    """For a benchmark program that holds both sides of a comparison: `runs` repetitions of each benchmark, the two
    sides' repetitions interleaved in random order in one process, and the median real time in s of each by its
    run name. The same rule as our_medians and peer_median, on a program that times both."""
    import json
    cmd = [bench, "--benchmark_format=json", "--benchmark_repetitions=%d" % runs,
           "--benchmark_enable_random_interleaving=true"]
    if filter_regex:
        cmd.append("--benchmark_filter=" + filter_regex)
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type", "iteration") == "iteration":
            times.setdefault(b["run_name"], []).append(seconds(b))
    return {name: sorted(t)[len(t) // 2] for name, t in times.items()}

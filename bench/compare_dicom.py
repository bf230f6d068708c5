#!/usr/bin/env python3
"""Compares the DICOM reader with GDCM and pydicom on the series that bench_dicom writes (300 CT slices of
512 x 512, native, lossless JPEG and JPEG 2000 lossless), in one run:

    /usr/bin/python3 bench/compare_dicom.py [path/to/bench_dicom]

runs bench_dicom with the series kept in a temporary folder (its GDCM rows read the same files in the same
process when GDCM was found at build time), then pydicom on the same files, and prints each row's times and the
ratio peer / ours (target: at least 1). Given a folder instead (written earlier by bench_dicom with
KZ_DICOM_BENCH_DIR set), it times pydicom alone on it.

Lines: the headers of every native file (dcmread, pixel data not read), the pixels of every native file
(pixel_array, rescaled), and the pixels of every lossless file through pydicom's GDCM handler, which is left
out with a note when python3-gdcm is not installed.

Both sides are timed by the same rule: kz_compare.RUNS warm runs, the median (the peer's first run untimed).
Both sides run on the same number of threads: KZ_THREADS, else one (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.

Both sides' JPEG 2000 codecs (OpenJPEG's) run on the threads the row names: ours as KZ_THREADS sets it, GDCM's in
the benchmark set to the same count (its image reader's own codec would make a pool of every online processor of
the machine for each frame), so that the JPEG 2000 row is one thread against one (target: at least 1).

The DICOM interface rows: scanlink.exe (beside the benchmark's build, tools/) converting the JPEG 2000 series into
the CT volume file on every processor this run may use (its CPU set; its slices decoded on all threads), as a
program started for each run, against GDCM reading the same files in one process (the benchmark's row run again
with its codec on as many threads) and against pydicom with its GDCM handler (whose codec makes its pool of every
online processor, which the run's CPU set holds to its processors), each side on the same processors (target: at
least 1); and the peak memory of
that run against the volume's size (target: at most 1.2): the proportional set size (shared pages divided among
the processes that map them) of scanlink.exe and of its decoding programs together, sampled every few ms over one
more run (the kernel's count of a child's peak resident set would take in the pages of this Python process it was
forked from, and leave out every decoding program but the largest).
"""
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

try:
    import pydicom
except ImportError:
    sys.exit("compare_dicom.py needs pydicom (Debian package python3-pydicom)")


def timed(files, work):
    """pydicom's median time in ms over every file."""
    def run():
        for f in files:
            work(f)
    return kz_compare.peer_median(run)[0] * 1e3


def header(path):
    ds = pydicom.dcmread(path, stop_before_pixels=True)
    return ds.SeriesInstanceUID, float(ds.SliceLocation)


def pixels(path):
    ds = pydicom.dcmread(path)
    a = ds.pixel_array
    return a * float(ds.RescaleSlope) + float(ds.RescaleIntercept)


ROWS = [("headers (native)", "BM_DicomScanHeaders", "BM_GdcmHeaders", "native", header),
        ("pixels (native)", "BM_DicomPixelsNative", "BM_GdcmPixelsNative", "native", pixels),
        ("pixels (lossless)", "BM_DicomPixelsLossless", "BM_GdcmPixelsLossless", "lossless", pixels),
        ("pixels (JPEG 2000 lossless)", "BM_DicomPixelsJ2k", "BM_GdcmPixelsJ2k", "j2k", pixels)]
# the least ratio GDCM / ours a row asks for (the rest: 1)
TARGETS = {}


def pydicom_rows(root, ours):
    files = {kind: sorted(glob.glob(os.path.join(root, kind, "*.dcm"))) for kind in ("native", "lossless")}
    if not files["native"] or not files["lossless"]:
        sys.exit(f"no series under {root}: run bench_dicom with KZ_DICOM_BENCH_DIR={root} first")
    for label, mine, gdcm_name, kind, work in ROWS:
        if kind == "j2k":
            continue  # pydicom decodes JPEG 2000 only through GDCM or pylibjpeg: the GDCM row is the comparison
        if kind == "lossless":
            try:
                import gdcm  # noqa: F401
                from pydicom.pixel_data_handlers import gdcm_handler
                pydicom.config.pixel_data_handlers = [gdcm_handler]
            except ImportError:
                print(f"pydicom {label:<22} left out: python3-gdcm is not installed")
                continue
        t = timed(files[kind], work)
        print(f"pydicom {label:<22} {t:10.1f} ms ({len(files[kind])} files)")
        if mine in ours:
            kz_compare.row("DICOM %s, %d files" % (label, len(files[kind])), ours[mine] / 1e3, "pydicom", t / 1e3)


INTERFACE_TARGET = 1.0
MEMORY_TARGET = 1.2


def process_tree(pid):
    """pid and every process under it."""
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        try:
            for task in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/children" % (p, task)) as f:
                    todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return found


def pss_kb(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return 0


def sampled_peak_mb(proc):
    """The largest sum of the proportional set sizes of proc's process and those under it, sampled until it ends."""
    import time
    peak = 0
    while proc.poll() is None:
        peak = max(peak, sum(pss_kb(p) for p in process_tree(proc.pid)))
        time.sleep(0.003)
    if proc.returncode != 0:
        sys.exit("scanlink.exe refused the JPEG 2000 series")
    return peak / 1024.0


def interface_rows(bench, root, ours):
    """The DICOM interface on the JPEG 2000 series on all threads, against GDCM in one process and pydicom."""
    import subprocess
    import tempfile
    program = os.path.join(os.path.dirname(os.path.abspath(bench)), "..", "tools", "scanlink.exe")
    files = sorted(glob.glob(os.path.join(root, "j2k", "*.dcm")))
    if not os.path.exists(program) or not files:
        print("DICOM interface rows left out: %s" % ("no scanlink.exe beside the benchmark" if files else "no JPEG 2000 series"))
        return
    threads = kz_compare.usable_processors()
    # GDCM in one process with its codec on as many threads as ours has
    gdcm = kz_compare.our_medians(bench, filter_regex="^BM_GdcmPixelsJ2k", threads=threads)
    with tempfile.TemporaryDirectory() as work:
        listed = os.path.join(work, "scanlink.lst")
        with open(listed, "w") as f:
            f.write("# VXdicom-list_V60\nFILE-NUM %d\n" % len(files) + "".join(p + "\n" for p in files))
        env = dict(os.environ, KZ_THREADS=str(threads))
        command = [program, listed, os.path.join(work, "vx_tmp"), work, "F256", listed]

        def start():
            return subprocess.Popen(command, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def convert():
            if start().wait() != 0:
                sys.exit("scanlink.exe refused the JPEG 2000 series")
        t = kz_compare.peer_median(convert)[0]
        peak = [sampled_peak_mb(start())]
    print(f"ours    DICOM interface, {len(files)} JPEG 2000 files {t * 1e3:10.1f} ms on {threads} threads")
    label = "DICOM interface: %d JPEG 2000 lossless files into the CT volume file" % len(files)
    if "BM_GdcmPixelsJ2k" in gdcm:
        kz_compare.row(label, t, "GDCM in one process, its codec on %d threads" % threads, gdcm["BM_GdcmPixelsJ2k"],
                       INTERFACE_TARGET, threads)
    try:
        import gdcm  # noqa: F401
        from pydicom.pixel_data_handlers import gdcm_handler
        pydicom.config.pixel_data_handlers = [gdcm_handler]
        p = timed(files, pixels)
        print(f"pydicom JPEG 2000 pixels {p:10.1f} ms ({len(files)} files)")
        kz_compare.row(label, t, "pydicom (GDCM)", p / 1e3, INTERFACE_TARGET, threads)
    except ImportError:
        print("pydicom's JPEG 2000 row left out: python3-gdcm is not installed")
    first = pydicom.dcmread(files[0], stop_before_pixels=True)
    volume_mb = 2.0 * first.Rows * first.Columns * len(files) / (1024.0 * 1024.0)
    kz_compare.figure("DICOM interface peak memory, JPEG 2000, its decoding programs included (%.0f MB for a %.0f MB "
                      "volume)" % (peak[0], volume_mb),
                      "peak / volume %.2f" % (peak[0] / volume_mb), "at most %.1f" % MEMORY_TARGET,
                      peak[0] / volume_mb <= MEMORY_TARGET, threads)


def main():
    # both sides on the same threads: KZ_THREADS, else 1
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, "GDCM (its JPEG 2000 codec set to as many) and pydicom (one thread by nature)")
    arg = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench/bench_dicom"
    if os.path.isdir(arg):
        pydicom_rows(arg, {})
        return 0
    bench = kz_compare.built_benchmark(arg)
    if bench is None:
        return 0
    with kz_compare.BenchFolder("KZ_DICOM_BENCH_DIR") as root:
        ours = {name: t * 1e3 for name, t in kz_compare.our_medians(bench, filter_regex="-J2k").items()}
        # the JPEG 2000 rows, whose two sides decode with the same library, in one run with their repetitions
        # interleaved, so that a change of the machine's load falls on both
        for name, t in kz_compare.interleaved_medians(bench, filter_regex="J2k").items():
            ours[name.split("/")[0]] = t * 1e3
        for label, mine, gdcm_name, kind, work in ROWS:
            if mine not in ours:
                continue
            if gdcm_name in ours:
                kz_compare.row("DICOM %s" % label, ours[mine] / 1e3, "GDCM", ours[gdcm_name] / 1e3,
                               TARGETS.get(label, 1.0))
            else:
                print(f"ours    {label:<22} {ours[mine]:10.1f} ms")
        pydicom_rows(root, ours)
        interface_rows(bench, root, ours)
    return 0


if __name__ == "__main__":
    sys.exit(main())

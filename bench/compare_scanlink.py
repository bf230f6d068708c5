#!/usr/bin/env python3
"""Compares the DICOM interface with pydicom on the series that bench_scanlink writes (300 native CT slices of
512 x 512), in one run:

    /usr/bin/python3 bench/compare_scanlink.py [path/to/bench_scanlink]

runs bench_scanlink with the series kept in a temporary folder, then pydicom on the same files, and prints the
rows: the whole conversion of the list into the CT volume file (written) against pydicom reading the same files
into one volume array (dcmread, pixel_array, rescaled once) in one process (target: at least 1); and the peak memory of
scanlink.exe converting it against the volume's own size (target: at most 1.2).

Both sides are timed by the same rule: kz_compare.RUNS warm runs, the median (the peer's first run untimed).
Both sides run on one thread (pydicom's by nature; KZ_THREADS, else one); the first line printed states them. A
further row runs ours on every processor against the same pydicom time.
"""
import glob
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

try:
    import numpy as np
    import pydicom
except ImportError:
    sys.exit("compare_scanlink.py needs pydicom and numpy (Debian packages python3-pydicom, python3-numpy)")

TARGET_MEMORY = 1.2


def pydicom_volume(files):
    """The files' pixels into one volume of 32-bit values, rescaled in one pass at the end (the series shares one
    rescale): the least work pydicom can do for the volume."""
    first = pydicom.dcmread(files[0], stop_before_pixels=True)
    vol = np.empty((len(files), first.Rows, first.Columns), dtype=np.int32)
    for k, f in enumerate(files):
        vol[k] = pydicom.dcmread(f).pixel_array
    vol *= int(first.RescaleSlope)
    vol += int(first.RescaleIntercept)
    return vol


def main():
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, "pydicom (one thread by nature)")
    bench = kz_compare.built_benchmark("build/release/bench/bench_scanlink")
    if bench is None:
        return 0
    with kz_compare.BenchFolder("KZ_SCANLINK_BENCH_DIR") as root:
        ours = kz_compare.our_medians(bench, filter_regex="BM_ScanlinkNative")
        out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_filter=BM_ScanlinkPeak"], check=True,
                             capture_output=True, text=True).stdout
        peak = [b for b in json.loads(out)["benchmarks"] if "ratio" in b]
        files = sorted(glob.glob(os.path.join(root, "native", "*.dcm")))
        t = kz_compare.peer_median(lambda: pydicom_volume(files))[0]
        print(f"pydicom: {len(files)} files into one volume array {t * 1e3:.0f} ms")
        if "BM_ScanlinkNative" in ours:
            kz_compare.row("DICOM interface: %d native files into the CT volume file (written)" % len(files),
                           ours["BM_ScanlinkNative"], "pydicom into arrays", t)
        # the same conversion with its slices read on every processor this run may use, against the same pydicom time
        cores = kz_compare.usable_processors()
        if cores > threads:
            every = kz_compare.our_medians(bench, filter_regex="BM_ScanlinkNative", threads=cores)
            if "BM_ScanlinkNative" in every:
                kz_compare.row("DICOM interface: %d native files into the CT volume file (written), every processor"
                               % len(files), every["BM_ScanlinkNative"], "pydicom into arrays (one thread)", t,
                               threads=cores)
        for b in peak:
            kz_compare.figure("DICOM interface peak memory (%.0f MB for a %.0f MB volume)" % (b["peak_MB"], b["volume_MB"]),
                              "peak / volume %.2f" % b["ratio"], "at most %.1f" % TARGET_MEMORY,
                              b["ratio"] <= TARGET_MEMORY)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Times pydicom on the series that bench_dicom writes, for comparison with bench_dicom's figures.

Usage: KZ_DICOM_BENCH_DIR=/tmp/dcm build/rel/bench/bench_dicom   (writes and keeps the series)
       python3 bench/compare_dicom.py /tmp/dcm

Lines: the headers of every native file (dcmread, pixel data not read), the pixels of every native file
(pixel_array, rescaled), and the pixels of every lossless file through pydicom's GDCM handler, which is left
out with a note when python3-gdcm is not installed.

Both sides run on the same number of threads: KZ_THREADS, else one (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import glob
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

try:
    import pydicom
except ImportError:
    sys.exit("compare_dicom.py needs pydicom (Debian package python3-pydicom)")


def timed(label, files, work, repeat=3):
    best = None
    for _ in range(repeat):
        t0 = time.perf_counter()
        for f in files:
            work(f)
        t = time.perf_counter() - t0
        best = t if best is None or t < best else best
    print(f"{label:<40} {best * 1000:10.1f} ms  ({len(files)} files, best of {repeat})")


def header(path):
    ds = pydicom.dcmread(path, stop_before_pixels=True)
    return ds.SeriesInstanceUID, float(ds.SliceLocation)


def pixels(path):
    ds = pydicom.dcmread(path)
    a = ds.pixel_array
    return a * float(ds.RescaleSlope) + float(ds.RescaleIntercept)


def main():
    # both sides on the same threads: KZ_THREADS, else 1
    threads = kz_compare.both_threads(1)
    kz_compare.say_threads(threads, 'pydicom (one thread by nature)')
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    native = sorted(glob.glob(os.path.join(root, "native", "*.dcm")))
    lossless = sorted(glob.glob(os.path.join(root, "lossless", "*.dcm")))
    if not native or not lossless:
        sys.exit(f"no series under {root}: run bench_dicom with KZ_DICOM_BENCH_DIR={root} first")
    timed("pydicom headers (native)", native, header)
    timed("pydicom pixel_array (native)", native, pixels)
    try:
        import gdcm  # noqa: F401
        from pydicom.pixel_data_handlers import gdcm_handler

        pydicom.config.pixel_data_handlers = [gdcm_handler]
        timed("pydicom pixel_array (lossless, GDCM)", lossless, pixels)
    except ImportError:
        print("pydicom pixel_array (lossless, GDCM)     left out: python3-gdcm is not installed")


if __name__ == "__main__":
    main()

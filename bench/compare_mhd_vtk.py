#!/usr/bin/python3
"""Compares the MetaImage export of a CT box and the label read of the AI segmentation exchange with VTK's
MetaImage writer (uncompressed) and reader, on the data the benchmark writes, in the same run; and the
label-to-ROI mapping pass with its apply with the same pass as numpy expressions on the same arrays.

    /usr/bin/python3 bench/compare_mhd_vtk.py [path/to/bench_mhd]

Runs our benchmark first (it writes the 512 x 512 x 300 CT volume and the label pair into $KZ_MHD_BENCH_DIR,
default /tmp/kz_mhd), then vtkMetaImageWriter on the CT volume, vtkMetaImageReader on the label pair and the
numpy mapping, and prints the times and the ratios ours / VTK (ours / numpy for the mapping). Skips cleanly (exit
0) when numpy or VTK is missing or the benchmark is not built.

Timing, the shared rule: ours the median of the benchmark's repetitions, the other side the median of
kz_compare.RUNS runs after one untimed run (the benchmark runs each export form once untimed too, before its
first repetition, and puts its input files on disk when it writes them). Both exports replace a copy of the same
size that is already on disk:
before each timed export, untimed, the benchmark syncs its previous export.raw / export.mhd and this script VTK's
vtk_export.raw / vtk_export.mhd, so neither side waits on the disk's work on the copy written before (the copy
before is still removed inside the timed export: ours when the new file is renamed over it, VTK's when it
truncates the file).

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

NX, NY, NZ = 512, 512, 300


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK')
    try:
        import numpy as np
        from vtkmodules.vtkIOImage import vtkMetaImageReader, vtkMetaImageWriter
        from vtkmodules.vtkCommonDataModel import vtkImageData
        from vtkmodules.util.numpy_support import numpy_to_vtk
        from vtkmodules.util.vtkConstants import VTK_SHORT
        missing = None
    except ImportError as e:
        rc = kz_compare.rerun_with_system_python(__file__)
        if rc is not None:
            return rc
        missing = e
        try:
            import numpy as np
        except ImportError:
            print("skipped: %s" % e)
            return 0
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench/bench_mhd"
    if not os.path.exists(bench):
        print("skipped: %s is not built" % bench)
        return 0
    ours = kz_compare.our_medians(bench)  # also writes the data the other side reads
    d = os.environ.get("KZ_MHD_BENCH_DIR", "/tmp/kz_mhd")
    apply = mapping_apply(np, d)
    k = "BM_MapAndApply"
    kz_compare.row("mapping with apply", ours[k], "numpy", kz_compare.peer_median(apply)[0], threads=1)
    if missing is not None:
        print("VTK comparison skipped: %s" % missing)
        return 0
    ct = np.fromfile(os.path.join(d, "ct_512x512x300_s16.raw"), dtype="<i2")
    img = vtkImageData()
    img.SetDimensions(NX, NY, NZ)
    img.GetPointData().SetScalars(numpy_to_vtk(ct, deep=1, array_type=VTK_SHORT))
    names = ("vtk_export.raw", "vtk_export.mhd")

    def settle(folder_too=False):
        """The written pair (and its folder) on disk."""
        for name in names + (("",) if folder_too else ()):
            path = os.path.join(d, name)
            if os.path.exists(path):
                fd = os.open(path, os.O_RDONLY)
                os.fsync(fd)
                os.close(fd)

    def write(synced=False):
        w = vtkMetaImageWriter()
        w.SetCompression(False)
        w.SetFileName(os.path.join(d, names[1]))
        w.SetRAWFileName(os.path.join(d, names[0]))
        w.SetInputData(img)
        w.Write()
        if synced:  # the same durability as ours synced: both files and their folder on disk
            settle(True)

    def read():
        r = vtkMetaImageReader()
        r.SetFileName(os.path.join(d, "label.mhd"))
        r.Update()

    vtk = {"BM_ExportCtBox": kz_compare.peer_median(write, before=settle)[0],
           "BM_ExportCtBoxSynced": kz_compare.peer_median(lambda: write(True), before=settle)[0],
           "BM_ReadLabels": kz_compare.peer_median(read)[0]}
    for k, label, peer in (("BM_ExportCtBox", "MetaImage export of the CT box", "vtkMetaImageWriter"),
                           ("BM_ExportCtBoxSynced", "MetaImage export, synced", "vtkMetaImageWriter, synced"),
                           ("BM_ReadLabels", "label volume read", "vtkMetaImageReader")):
        kz_compare.row(label, ours[k], peer, vtk[k])
    return 0


def mapping_apply(np, d):
    """The benchmark's apply as numpy expressions: classes 1..3 (the labels) in groups 1..3, existing group 1
    kept and group 2 moved to 4; the snapshot taken first, preview 1 for the selected item (none), preview 2,
    the ROI bytes and the new snapshot."""
    labels = np.fromfile(os.path.join(d, "label.raw"), dtype="<u2").reshape(NZ, NY, NX)
    cls = labels.astype(np.int32)
    i = np.arange(NX)[None, None, :]
    j = np.arange(NY)[None, :, None]
    roi = np.broadcast_to(np.where(i < 50, 0, np.where(j < 256, 1, 2)).astype(np.uint8), (NZ, NY, NX)).copy()
    cbit = np.array([0, 1, 2, 4], dtype=np.uint8)
    to = np.zeros(256, dtype=np.uint8)
    keep = np.full(256, 255, dtype=np.uint8)
    add = np.zeros(256, dtype=np.uint8)
    for o in range(256):
        for p, g in ((1, 1), (2, 4)):
            b = 1 << (p - 1)
            if o & b:
                to[o] |= 1 << (g - 1)
                keep[o] &= ~b & 255
                add[o] = (add[o] & ~b & 255) | (1 << (g - 1))
    a = np.zeros_like(roi)
    sel = 6

    def apply():
        org = roi.copy()
        cb = cbit[cls]
        a[cls == sel] = cb[cls == sel]
        b = to[org] | cb
        roi[...] = (roi & keep[org]) | add[org] | cb
        org[...] = roi
        return b

    return apply


if __name__ == "__main__":
    sys.exit(main())

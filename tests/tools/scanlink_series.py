#!/usr/bin/env python3
"""Writes the DICOM series of the DICOM interface's tests (pydicom): one small synthetic volume, each case a folder
of its own and a DICOM list "<case>.lst" beside it.

Usage: scanlink_series.py FOLDER

The volume: NZ slices of NX x NY pixels, CT value 250 k + 17 j + 3 i - 600 at column i, row j, slice k (k rising
along the volume's slice axis; a case may shift it), pixels 0.5 mm (columns) by 0.75 mm (rows), slices 2.5 mm apart. Its first voxel
lies at (-20, -30) in the volume's rows and columns, its first slice at 10 mm along its slice axis; each case
says how a scanner would have stored it. The list names the files shuffled; the file of slice k is named
"IM<random>_k<k>".
"""
import math
import os
import random
import sys

import numpy as np
from pydicom.dataset import Dataset, FileDataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, ImplicitVRLittleEndian, generate_uid

NX, NY, NZ = 6, 4, 5
DX, DY, DZ = 0.5, 0.75, 2.5
OU, OV, S0 = -20.0, -30.0, 10.0
CT_IMAGE = "1.2.840.10008.5.1.4.1.1.2"
ENHANCED_CT = "1.2.840.10008.5.1.4.1.1.2.1"


def volume():
    k, j, i = np.mgrid[0:NZ, 0:NY, 0:NX]
    return (250 * k + 17 * j + 3 * i - 600).astype(np.int32)


def unit(v):
    v = np.asarray(v, dtype=float)
    return v / np.linalg.norm(v)


def geometry(u, v, w, flip_u=False, flip_v=False):
    """The stored rows and columns and each slice's first stored pixel for a volume along u, v, w (the positive
    axes the interface gives it) when the scanner stored rows along -u (flip_u) or columns along -v (flip_v)."""
    u, v, w = unit(u), unit(v), unit(w)
    row = -u if flip_u else u
    col = -v if flip_v else v
    first = []
    for k in range(NZ):
        p = OU * u + OV * v + (S0 + DZ * k) * w
        if flip_u:
            p = p + (NX - 1) * DX * u
        if flip_v:
            p = p + (NY - 1) * DY * v
        first.append(p)
    return row, col, first


def stored_slice(hu, flip_u, flip_v):
    """A slice of the volume (rows j, columns i) as the scanner stored it."""
    s = hu
    if flip_u:
        s = s[:, ::-1]
    if flip_v:
        s = s[::-1, :]
    return s


def dataset(path, sop_class=CT_IMAGE, syntax=ExplicitVRLittleEndian):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = syntax
    ds = FileDataset(path, {}, file_meta=meta, preamble=b"\0" * 128)
    ds.is_little_endian = True
    ds.is_implicit_VR = syntax == ImplicitVRLittleEndian
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = "CT"
    ds.PatientName = "Test^Volume"
    ds.PatientID = "SL0001"
    ds.SliceThickness = DZ
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.Rows = NY
    ds.Columns = NX
    ds.PixelSpacing = [DY, DX]
    ds.BitsAllocated = 16
    ds.BitsStored = 12
    ds.HighBit = 11
    ds.PixelRepresentation = 0
    ds.RescaleIntercept = -1024
    ds.RescaleSlope = 1
    return ds


def put_pixels(ds, hu, slope, intercept, signed, bits=12):
    stored = np.floor((hu - intercept) / slope).astype(np.int64)
    ds.RescaleSlope = slope
    ds.RescaleIntercept = intercept
    ds.PixelRepresentation = 1 if signed else 0
    ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelData = stored.astype("<i2" if signed else "<u2").tobytes()


def write_case(folder, name, opts):
    d = os.path.join(folder, name)
    os.makedirs(d, exist_ok=True)
    rng = random.Random(name)
    vol = volume()
    u, v, w = opts.get("axes", ((1, 0, 0), (0, 1, 0), (0, 0, 1)))
    fu, fv = opts.get("flip", (False, False))
    row, col, first = geometry(u, v, w, fu, fv)
    series = generate_uid()
    other = generate_uid()
    slope, intercept, signed = opts.get("rescale", (1, -1024, False))
    ks = [k for k in range(NZ) if k not in opts.get("leave_out", ())]
    paths = []
    for n, k in enumerate(ks):
        path = os.path.join(d, "IM%03d_k%d" % (rng.randrange(1000), k))
        ds = dataset(path, syntax=opts.get("syntax", ExplicitVRLittleEndian))
        ds.SeriesInstanceUID = other if k in opts.get("other_series", ()) else series
        ds.InstanceNumber = NZ - n  # against the slice order: the order comes from the positions
        pos = first[k]
        if k in opts.get("repeat", ()):
            pos = first[k - 1]
        if "tilt" in opts:
            # the gantry tilted about the x axis: the planes lean, the stack runs along z
            t = math.radians(opts["tilt"])
            row, col = np.array([1.0, 0, 0]), np.array([0, math.cos(t), math.sin(t)])
            pos = np.array([OU, OV, S0 + DZ * k])
        ds.ImagePositionPatient = [float("%.6f" % c) for c in pos]
        ds.ImageOrientationPatient = [float("%.6f" % c) for c in list(row) + list(col)]
        if k in opts.get("turn", ()):
            t = math.radians(10)  # this slice turned about the stack's axis
            ds.ImageOrientationPatient = [math.cos(t), math.sin(t), 0, -math.sin(t), math.cos(t), 0]
        hu = stored_slice(vol[k], fu, fv) + opts.get("shift", 0)
        if k in opts.get("wide", ()):
            ds.Columns = NX + 2
            hu = np.pad(hu, ((0, 0), (0, 2)))
        put_pixels(ds, hu, slope, intercept, signed, opts.get("bits", 12))
        if k in opts.get("coarse", ()):
            ds.PixelSpacing = [DY, 0.8]
        mono1 = opts.get("mono1", ())
        if mono1 == "all" or k in mono1:
            ds.PhotometricInterpretation = "MONOCHROME1"
            stored = np.frombuffer(ds.PixelData, dtype="<u2").astype(np.int64)
            ds.PixelData = ((1 << ds.BitsStored) - 1 - stored).astype("<u2").tobytes()
        ds.save_as(path, write_like_original=False)
        if k in opts.get("kind", {}):
            # a header that declares samples the reader does not read: each attribute as given
            for attr, value in opts["kind"][k].items():
                setattr(ds, attr, value)
            ds.save_as(path, write_like_original=False)
        if k in opts.get("huge", ()):
            ds.Rows = ds.Columns = 16000  # half a gigabyte claimed, the file's few bytes kept
            ds.save_as(path, write_like_original=False)
        if k in opts.get("truncate", ()):
            size = os.path.getsize(path)
            with open(path, "r+b") as f:
                f.truncate(size - NX * NY)
        paths.append(path)
    if opts.get("missing"):
        paths.append(os.path.join(d, "gone.dcm"))
    if opts.get("folder"):
        os.makedirs(os.path.join(d, "sub"), exist_ok=True)
        paths.append(os.path.join(d, "sub"))
    rng.shuffle(paths)
    write_list(folder, name, paths)


def write_multiframe(folder, name, flip=(False, False), rescale=None, mono1=False, thickness=None):
    """An enhanced CT file: all slices as frames, listed against their order, each with its plane position. With
    rescale "shared" or "per_frame" the Pixel Value Transformation and the slice thickness lie in the functional
    groups only (per frame: an intercept of its own for each frame, and the thickness in each frame's Pixel
    Measures), not in the image's own elements. mono1: stored as MONOCHROME1 (the stored samples turned end for
    end within their 12 bits). thickness: each frame's own slice thickness in its Pixel Measures, by slice k."""
    d = os.path.join(folder, name)
    os.makedirs(d, exist_ok=True)
    path = os.path.join(d, "enhanced.dcm")
    vol = volume()
    row, col, first = geometry((1, 0, 0), (0, 1, 0), (0, 0, 1), *flip)
    ds = dataset(path, sop_class=ENHANCED_CT)
    ds.SeriesInstanceUID = generate_uid()
    del ds.PixelSpacing
    order = [3, 0, 4, 1, 2]
    ds.NumberOfFrames = NZ
    shared = Dataset()
    measures = Dataset()
    measures.PixelSpacing = [DY, DX]
    measures.SliceThickness = DZ
    shared.PixelMeasuresSequence = Sequence([measures])
    orient = Dataset()
    orient.ImageOrientationPatient = [float(c) for c in list(row) + list(col)]
    shared.PlaneOrientationSequence = Sequence([orient])
    ds.SharedFunctionalGroupsSequence = Sequence([shared])
    frames = []
    intercepts = [-1024 + 40 * n if rescale == "per_frame" else -1024 for n in range(NZ)]
    for n, k in enumerate(order):
        f = Dataset()
        p = Dataset()
        p.ImagePositionPatient = [float(c) for c in first[k]]
        f.PlanePositionSequence = Sequence([p])
        if rescale == "per_frame":
            t = Dataset()
            t.RescaleIntercept = intercepts[n]
            t.RescaleSlope = 1
            t.RescaleType = "HU"
            f.PixelValueTransformationSequence = Sequence([t])
            m = Dataset()
            m.SliceThickness = DZ
            f.PixelMeasuresSequence = Sequence([m])
        if thickness:
            m = Dataset()
            m.SliceThickness = thickness[k]
            f.PixelMeasuresSequence = Sequence([m])
        frames.append(f)
    ds.PerFrameFunctionalGroupsSequence = Sequence(frames)
    put_pixels(ds, np.stack([stored_slice(vol[k], *flip) - intercepts[n] - 1024 for n, k in enumerate(order)]), 1,
               -1024, False)
    if rescale:
        del ds.RescaleIntercept
        del ds.RescaleSlope
        del ds.SliceThickness
    if rescale == "shared":
        t = Dataset()
        t.RescaleIntercept = -1024
        t.RescaleSlope = 1
        t.RescaleType = "HU"
        shared.PixelValueTransformationSequence = Sequence([t])
    if rescale == "per_frame" or thickness:
        del measures.SliceThickness
    if mono1:
        ds.PhotometricInterpretation = "MONOCHROME1"
        stored = np.frombuffer(ds.PixelData, dtype="<u2").astype(np.int64)
        ds.PixelData = (4095 - stored).astype("<u2").tobytes()
    ds.save_as(path, write_like_original=False)
    write_list(folder, name, [path])


def ybr422_luminance():
    """The luminance Y of the native YBR_FULL_422 series: YBR_SLICES slices of YBR_COLUMNS x YBR_ROWS pixels."""
    k, j, i = np.mgrid[0:YBR_SLICES, 0:YBR_ROWS, 0:YBR_COLUMNS]
    return ((7 * i + 3 * j + 50 * k) % 256).astype(np.uint8)


YBR_COLUMNS, YBR_ROWS, YBR_SLICES = 64, 48, 3


def write_ybr422(folder, name):
    """Native YBR_FULL_422: for each two pixels of a row their two luminance samples, then the pair's Cb and Cr
    (chroma that differs from pixel pair to pair, so that a chroma sample taken as a pixel shows). Large enough
    that the file holds fewer bytes than three samples a pixel would take."""
    d = os.path.join(folder, name)
    os.makedirs(d, exist_ok=True)
    y = ybr422_luminance()
    series = generate_uid()
    paths = []
    for k in range(YBR_SLICES):
        path = os.path.join(d, "IM_k%d" % k)
        ds = dataset(path)
        ds.SeriesInstanceUID = series
        ds.Rows, ds.Columns = YBR_ROWS, YBR_COLUMNS
        ds.SamplesPerPixel = 3
        ds.PhotometricInterpretation = "YBR_FULL_422"
        ds.PlanarConfiguration = 0
        ds.BitsAllocated = ds.BitsStored = 8
        ds.HighBit = 7
        ds.PixelRepresentation = 0
        ds.ImagePositionPatient = [OU, OV, S0 + DZ * k]
        ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        pairs = y[k].reshape(YBR_ROWS, YBR_COLUMNS // 2, 2)
        cb = (255 - pairs[:, :, 0]).reshape(YBR_ROWS, YBR_COLUMNS // 2, 1)
        cr = (pairs[:, :, 1] // 2 + 100).astype(np.uint8).reshape(YBR_ROWS, YBR_COLUMNS // 2, 1)
        ds.PixelData = np.concatenate([pairs, cb, cr], axis=2).astype(np.uint8).tobytes()
        ds.save_as(path, write_like_original=False)
        paths.append(path)
    write_list(folder, name, paths[::-1])
    y.astype("<i2").tofile(os.path.join(folder, name + ".y"))


def write_list(folder, name, paths):
    with open(os.path.join(folder, name + ".lst"), "w") as f:
        f.write("# VXdicom-list_V60\nFILE-NUM %d\n" % len(paths))
        for p in paths:
            f.write(p + "\n")


CASES = {
    "shuffled": {},
    "implicit": {"syntax": ImplicitVRLittleEndian},
    "prone": {"flip": (True, True)},
    "columns_up": {"flip": (False, True)},
    "coronal": {"axes": ((1, 0, 0), (0, 0, 1), (0, 1, 0)), "flip": (False, True)},
    "oblique": {"axes": ((math.cos(0.5), math.sin(0.5), 0), (-math.sin(0.5), math.cos(0.5), 0), (0, 0, 1))},
    "slope2": {"rescale": (2, -1000, False)},
    "slope_half": {"rescale": (0.5, -600, False), "bits": 16},
    "signed": {"rescale": (1, 0, True)},
    "unsigned16": {"rescale": (1, -32768, False), "bits": 16},
    "clamped": {"rescale": (1, 30000, True), "bits": 16, "shift": 32500},
    "mono1": {"mono1": "all"},
    "missing_slice": {"leave_out": (2,)},
    "two_series": {"other_series": (1, 3)},
    "repeated": {"repeat": (2,)},
    "tilted": {"tilt": 15},
    "wide": {"wide": (3,)},
    "turned": {"turn": (3,)},
    "coarse": {"coarse": (3,)},
    "mono1_one": {"mono1": (2,)},
    "truncated": {"truncate": (1,)},
    "huge": {"huge": (3,)},
    # headers whose samples the reader does not read, each refused by its own reason
    "bits12": {"kind": {1: {"BitsAllocated": 12}}},
    "palette": {"kind": {1: {"PhotometricInterpretation": "PALETTE COLOR"}}},
    "mono_three": {"kind": {1: {"SamplesPerPixel": 3}}},
    "missing_file": {"missing": True},
    "folder_listed": {"folder": True},
}


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    for name, opts in CASES.items():
        write_case(sys.argv[1], name, opts)
    write_multiframe(sys.argv[1], "multiframe")
    write_multiframe(sys.argv[1], "multiframe_prone", (True, True))
    write_multiframe(sys.argv[1], "multiframe_rescale_shared", rescale="shared")
    write_multiframe(sys.argv[1], "multiframe_rescale_per_frame", rescale="per_frame")
    write_multiframe(sys.argv[1], "multiframe_mono1_per_frame", rescale="per_frame", mono1=True)
    write_multiframe(sys.argv[1], "multiframe_thickness", thickness=[2.5, 2.0, 3.0, 2.25, 1.5])
    write_ybr422(sys.argv[1], "ybr422")
    return 0


if __name__ == "__main__":
    sys.exit(main())

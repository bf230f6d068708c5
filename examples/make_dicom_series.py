#!/usr/bin/env python3
"""Writes a CT volume as the CT series a scanner would send, for the main job's DICOM road.

Usage: make_dicom_series.py RAW_FILE GEOMETRY_JSON FOLDER

RAW_FILE and GEOMETRY_JSON are what examples/ctm_raw writes from a CT volume file: the voxels as little-endian
16-bit values and the geometry ({"dims", "origin", "dij", "dk", "signed"}). Each slice becomes one CT image of one
series (explicit VR little endian, 16-bit signed stored values with Rescale Intercept -1024, Image Position and
Orientation (Patient), Slice Location, Pixel Spacing, Slice Thickness); the files are named against the slice
order (CT0001 is the last slice), so that the import has to order them by their positions. Prints one line: the
slices, their size and spacing.
"""
import datetime
import json
import os
import sys

import numpy as np
from pydicom.dataset import FileDataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

CT_IMAGE_STORAGE = "1.2.840.10008.5.1.4.1.1.2"
INTERCEPT = -1024


def write_series(raw, geom, folder):
    nx, ny, nz = geom["dims"]
    dx, dy = geom["dij"]
    dk = geom["dk"]
    values = np.fromfile(raw, dtype="<i2").reshape(nz, ny, nx)
    os.makedirs(folder, exist_ok=True)
    series_uid = generate_uid()
    study_uid = generate_uid()
    now = datetime.datetime(2024, 1, 2, 9, 30)
    thickness = abs(dk[1] - dk[0]) if nz > 1 else 1.0
    for k in range(nz):
        meta = FileMetaDataset()
        meta.MediaStorageSOPClassUID = CT_IMAGE_STORAGE
        meta.MediaStorageSOPInstanceUID = generate_uid()
        meta.TransferSyntaxUID = ExplicitVRLittleEndian
        path = os.path.join(folder, "CT%04d" % (nz - k))
        ds = FileDataset(path, {}, file_meta=meta, preamble=b"\0" * 128)
        ds.is_little_endian = True
        ds.is_implicit_VR = False
        ds.SOPClassUID = CT_IMAGE_STORAGE
        ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
        ds.StudyDate = now.strftime("%Y%m%d")
        ds.Modality = "CT"
        ds.Manufacturer = "Synthetic"
        ds.InstitutionName = "Example Hospital"
        ds.ReferringPhysicianName = "Example^Doctor"
        ds.PatientName = "Example^Patient"
        ds.PatientID = "EX0001"
        ds.PatientBirthDate = "19600101"
        ds.PatientSex = "F"
        ds.PatientAge = "064Y"
        ds.SliceThickness = thickness
        ds.KVP = 120
        ds.ExposureTime = 500
        ds.XRayTubeCurrent = 200
        ds.GeneratorPower = 24
        ds.GantryDetectorTilt = 0
        ds.ConvolutionKernel = "B30f"
        ds.StudyInstanceUID = study_uid
        ds.SeriesInstanceUID = series_uid
        ds.InstanceNumber = k + 1
        ds.ImagePositionPatient = [geom["origin"][0], geom["origin"][1], dk[k]]
        ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        ds.SliceLocation = dk[k]
        ds.SamplesPerPixel = 1
        ds.PhotometricInterpretation = "MONOCHROME2"
        ds.Rows = ny
        ds.Columns = nx
        ds.PixelSpacing = [dy, dx]
        ds.BitsAllocated = 16
        ds.BitsStored = 16
        ds.HighBit = 15
        ds.PixelRepresentation = 1
        ds.RescaleIntercept = INTERCEPT
        ds.RescaleSlope = 1
        stored = values[k].astype(np.int32) - INTERCEPT
        if stored.min() < -32768 or stored.max() > 32767:
            raise SystemExit("make_dicom_series.py: slice %d does not fit 16-bit stored values" % k)
        ds.PixelData = stored.astype("<i2").tobytes()
        ds.save_as(path, write_like_original=False)
    spacing = (dk[-1] - dk[0]) / (nz - 1) if nz > 1 else thickness
    return "%d slices of %d x %d pixels of %g x %g mm, %g mm apart" % (nz, nx, ny, dx, dy, spacing)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    with open(sys.argv[2]) as f:
        geom = json.load(f)
    what = write_series(sys.argv[1], geom, sys.argv[3])
    print("DICOM series %s: %s" % (sys.argv[3], what))
    return 0


if __name__ == "__main__":
    sys.exit(main())

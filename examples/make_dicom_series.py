#!/usr/bin/env python3
"""Writes a synthetic CT series for the main job: a bone-like cylinder (cortex and marrow) in soft tissue.

Usage: make_dicom_series.py FOLDER [SLICES]

The slices are CT images of one series (explicit VR little endian, 16-bit signed values with a rescale),
with Image Position (Patient), Slice Location and Pixel Spacing. The file names run against the slice
order (CT0001 is the top slice), so the import has to order the slices by their position.
"""
import datetime
import os
import sys

import numpy as np
from pydicom.dataset import FileDataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

CT_IMAGE_STORAGE = "1.2.840.10008.5.1.4.1.1.2"
SIZE = 64
SPACING = 0.5  # mm, in-plane
THICKNESS = 1.0  # mm between slices


def slice_values(k, n):
    """CT values (HU) of slice k: soft tissue, a cylinder whose cortex thickens towards the bottom."""
    y, x = np.mgrid[0:SIZE, 0:SIZE]
    r = np.hypot(x - SIZE / 2 + 0.5, y - SIZE / 2 + 0.5)
    hu = np.full((SIZE, SIZE), 40, dtype=np.int16)  # soft tissue
    hu[r < 20] = 1200 - 20 * k  # cortex
    hu[r < 14 - 4 * k / max(n - 1, 1)] = 250  # marrow
    hu[r > 28] = -1000  # air
    return hu


def write_series(folder, n):
    os.makedirs(folder, exist_ok=True)
    series_uid = generate_uid()
    study_uid = generate_uid()
    now = datetime.datetime(2024, 1, 2, 9, 30)
    for k in range(n):
        meta = FileMetaDataset()
        meta.MediaStorageSOPClassUID = CT_IMAGE_STORAGE
        meta.MediaStorageSOPInstanceUID = generate_uid()
        meta.TransferSyntaxUID = ExplicitVRLittleEndian
        path = os.path.join(folder, "CT%04d" % (n - k))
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
        ds.SliceThickness = THICKNESS
        ds.KVP = 120
        ds.ExposureTime = 500
        ds.XRayTubeCurrent = 200
        ds.GeneratorPower = 24
        ds.GantryDetectorTilt = 0
        ds.ConvolutionKernel = "B30f"
        ds.StudyInstanceUID = study_uid
        ds.SeriesInstanceUID = series_uid
        ds.InstanceNumber = k + 1
        z = 0.0 - THICKNESS * k
        ds.ImagePositionPatient = [-SPACING * SIZE / 2, -SPACING * SIZE / 2, z]
        ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        ds.SliceLocation = z
        ds.SamplesPerPixel = 1
        ds.PhotometricInterpretation = "MONOCHROME2"
        ds.Rows = SIZE
        ds.Columns = SIZE
        ds.PixelSpacing = [SPACING, SPACING]
        ds.BitsAllocated = 16
        ds.BitsStored = 16
        ds.HighBit = 15
        ds.PixelRepresentation = 1
        ds.RescaleIntercept = -1024
        ds.RescaleSlope = 1
        stored = (slice_values(k, n).astype(np.int32) + 1024).astype("<i2")
        ds.PixelData = stored.tobytes()
        ds.save_as(path, write_like_original=False)
    return n


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    write_series(sys.argv[1], n)
    print("DICOM series: %d slices of %d x %d in %s" % (n, SIZE, SIZE, sys.argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

// The frame of the working project's ROI volume as an empty 2 x 2 x 2 rectilinear grid, shared by the modules
// read_roiempt and read_roimesh.
#pragma once

#include "forms/KZforms_roi.h"
#include "om.h"

namespace kz::roiframe {

// An empty grid: 3 space and grid dimensions, size 0 x 0 x 0. false after reporting the failed call.
bool clear(const char* module, OMobj_id field);
// The ROI file's header read after checking the file exists; false after a report. The caller frees it.
bool read_head(const char* module, const char* path, PRJform_roi* roi);
// The grid of size 2 x 2 x 2 spanning the volume, its far corner at the x and y given (in CT indices); the
// stored corners (x0, y0, z0) and (x1, y1, z1) go to corners. A header without slices leaves the grid empty.
bool write(const char* module, OMobj_id field, const PRJform_roi& roi, int far_i, int far_j, float corners[6]);

}  // namespace kz::roiframe

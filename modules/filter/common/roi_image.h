// What the conversions into ROI image pixels share: the image's size and corners, and the stock of the input
// coordinates last converted.
#pragma once

#include "om.h"

namespace kz::roiimage {

struct Image {
    int nx = 0, ny = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The 2D image `crd`: node count above 0, ndim 2, dims of at least 2 x 2, readable corners that differ in x and
// in y. False when it cannot serve (nothing is converted then).
bool read_image(OMobj_id crd, Image& img);

// Whether the 2 n coordinates equal those kept in `stock` ("nnodes" n, "coord" its first 2 n floats).
bool same_as_stock(OMobj_id stock, int n, const float* xy);

// Keeps the 2 n coordinates in `stock`: "nnodes" first, then "coord" (checked to hold 2 n floats). False when a
// write fails.
bool keep_in_stock(OMobj_id stock, int n, const float* xy);

}  // namespace kz::roiimage

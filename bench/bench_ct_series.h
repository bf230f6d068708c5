// The slices of the DICOM benchmarks' CT series: a body of soft tissue with a ring of bone, air around it, and
// noise, 12 bits stored (rescale -1024), one slice every 0.5 mm.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "modules/dicom_writer.h"

namespace bench_ct {

inline dcmtest::Image slice(int k, int size, const std::string& series_uid, std::mt19937& rng) {
    dcmtest::Image im;
    im.rows = im.cols = size;
    im.series_uid = series_uid;
    im.location = std::to_string(0.5 * k);
    im.position = "-150\\-150\\" + im.location;
    im.pixels.resize(static_cast<size_t>(size) * size);
    std::normal_distribution<double> noise(0, 12);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            const double d = std::hypot(r - 256.0, c - 250.0 - 20 * std::sin(k * 0.05));
            double v = d < 200 ? 1064 : 24;
            if (d > 60 && d < 80) v = 1024 + 900 + 200 * std::cos(d);
            v += noise(rng);
            im.pixels[static_cast<size_t>(r) * size + c] = static_cast<uint32_t>(std::clamp(v, 0.0, 4095.0));
        }
    return im;
}

}  // namespace bench_ct

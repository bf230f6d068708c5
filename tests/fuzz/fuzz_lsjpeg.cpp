// Lossless JPEG frame of a DICOM file: the stream decoded into a 16-bit image of its own size. Seeds: frames of
// every predictor and of two precisions written by the tests' lossless encoder.
#include <cstdint>
#include <string>
#include <vector>

#include "dicom/KZdicom.h"
#include "modules/dicom_writer.h"
#include "fuzz_common.h"

namespace {
constexpr int kRows = 5, kCols = 7;
}

void kz_fuzz::write_seeds(const std::string& dir) {
    std::vector<uint32_t> px(kRows * kCols);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint32_t>((i * 37 + 5) % 4096);
    for (int ss = 1; ss <= 7; ++ss)
        for (const int precision : {12, 16})
            dcmtest::write_bytes(in(dir, "frame-p" + std::to_string(ss) + "-" + std::to_string(precision) + ".jpg"),
                                 dcmtest::encode_lossless(px, kCols, kRows, precision, ss, ss == 7 ? 1 : 0));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KdicomImage im;
    KZdicom_image_init(&im);
    im.rows = kRows;
    im.columns = kCols;
    im.bits_allocated = 16;
    im.bits_stored = 12;
    im.high_bit = 11;
    im.pixel_representation = 0;
    KZdicom_lsjpeg_decode(data, size, &im);
    KZdicom_image_free(&im);
    return 0;
}

// DICOM file: the encoding and series check, then the whole file read with its pixels (native or lossless JPEG
// frames). Seeds: files of every encoding written by the tests' DICOM writer.
#include <string>
#include <utility>
#include <vector>

#include "dicom/KZdicom.h"
#include "modules/dicom_writer.h"
#include "fuzz_common.h"

void kz_fuzz::write_seeds(const std::string& dir) {
    using dcmtest::Enc;
    dcmtest::Image il, el, eb, bare, ls, ls8;
    il.enc = Enc::ImplicitLE;
    eb.enc = Enc::ExplicitBE;
    bare.enc = Enc::ImplicitLE;
    bare.meta = false;
    ls.lossless = true;
    ls.rows = 5, ls.cols = 7;
    ls8.lossless = true;
    ls8.bits_allocated = 8, ls8.bits_stored = 8, ls8.high_bit = 7, ls8.predictor = 7, ls8.point_transform = 1;
    const std::vector<std::pair<const char*, dcmtest::Image>> kinds = {
        {"implicit.dcm", il}, {"explicit.dcm", el}, {"big-endian.dcm", eb}, {"bare.dcm", bare},
        {"lossless.dcm", ls}, {"lossless8.dcm", ls8}};
    for (const auto& [name, im] : kinds) dcmtest::write_bytes(in(dir, name), dcmtest::make_file(im));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = kz_fuzz::as_file(data, size, ".dcm");
    const size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash), name = path.substr(slash + 1);
    uint8_t mode = 0;
    char uid[256] = {}, tsyntax[256] = {};
    KZdicom_check_format(path.c_str(), &mode, uid, sizeof uid, tsyntax);
    KdicomImage im;
    KZdicom_image_init(&im);
    for (const int with_pixels : {0, 1}) KZdicom_read_fileinfo(folder.c_str(), name.c_str(), &im, with_pixels);
    KZdicom_image_free(&im);
    return 0;
}

// DICOM file: the encoding and series check, then the whole file read with its pixels through the reader's one
// decoding entry (native, deflated, RLE, lossless JPEG by the reader; JPEG, JPEG-LS and JPEG 2000 by the decoding
// program over GDCM, whose crash is a refusal). Seeds: files of every encoding written by the tests' DICOM writer,
// and the same image compressed by DCMTK's and GDCM's encoders where they are installed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "dicom/KZdicom.h"
#include "modules/dicom_writer.h"
#include "fuzz_common.h"

void kz_fuzz::write_seeds(const std::string& dir) {
    using dcmtest::Enc;
    dcmtest::Image il, el, eb, bare, ls, ls8, frames;
    il.enc = Enc::ImplicitLE;
    eb.enc = Enc::ExplicitBE;
    bare.enc = Enc::ImplicitLE;
    bare.meta = false;
    ls.lossless = true;
    ls.rows = 5, ls.cols = 7;
    ls8.lossless = true;
    ls8.bits_allocated = 8, ls8.bits_stored = 8, ls8.high_bit = 7, ls8.predictor = 7, ls8.point_transform = 1;
    frames.frames = 3;
    const std::vector<std::pair<const char*, dcmtest::Image>> kinds = {
        {"implicit.dcm", il}, {"explicit.dcm", el},  {"big-endian.dcm", eb}, {"bare.dcm", bare},
        {"lossless.dcm", ls}, {"lossless8.dcm", ls8}, {"frames.dcm", frames}};
    for (const auto& [name, im] : kinds) dcmtest::write_bytes(in(dir, name), dcmtest::make_file(im));
    // the outside encoders' forms of one small image
    dcmtest::Image src;
    src.rows = 16, src.cols = 12;
    src.sop_class = "1.2.840.10008.5.1.4.1.1.2";
    src.sop_instance = "1.2.3.4";
    const std::string source = in(dir, "source.dcm");
    dcmtest::write_bytes(source, dcmtest::make_file(src));
    const std::vector<std::pair<const char*, std::vector<std::string>>> coders = {
        {"rle.dcm", {"dcmcrle"}},         {"jpeg-sv1.dcm", {"dcmcjpeg", "+e1"}}, {"jpeg-sv6.dcm", {"dcmcjpeg", "+el"}},
        {"jpeg-ext.dcm", {"dcmcjpeg", "+ee"}}, {"jpeg-ls.dcm", {"dcmcjpls"}},    {"j2k.dcm", {"gdcmconv", "--j2k"}},
        {"deflate.dcm", {"dcmconv", "+td"}}};
    for (const auto& [name, args] : coders) {
        std::vector<std::string> a = args;
        a.push_back(source);
        a.push_back(in(dir, name));
        if (!dcmtest::run_program(a)) std::fprintf(stderr, "fuzz_dicom: no seed %s (%s failed)\n", name, args[0].c_str());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef KZ_DICOM_DECODER_DIR
    static const bool decoder = (KZdicom_set_decoder_program(KZ_DICOM_DECODER_DIR), true);
    (void)decoder;
#endif
    const std::string path = kz_fuzz::as_file(data, size, ".dcm");
    const size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash), name = path.substr(slash + 1);
    uint8_t mode = 0;
    char uid[256] = {}, tsyntax[256] = {};
    KZdicom_check_format(path.c_str(), &mode, uid, sizeof uid, tsyntax);
    KdicomImage im;
    KZdicom_image_init(&im);
    for (const int with_pixels : {0, 1}) {
        const int r = KZdicom_read_fileinfo(folder.c_str(), name.c_str(), &im, with_pixels);
        // a read gives the whole image or nothing, and a refusal says why
        if (r == 1 && with_pixels &&
            im.pixels.size() != static_cast<size_t>(im.rows) * static_cast<size_t>(im.columns) *
                                    static_cast<size_t>(im.nframes))
            std::abort();
        if (r != 1 && (!im.pixels.empty() || !im.reason[0])) std::abort();
    }
    KZdicom_image_free(&im);
    return 0;
}

// The kit's ".x" image (big-endian width and height, then ARGB bytes), read through its library.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "kitimg.h"

namespace {
// The cast checks nothing: F must match the signature the library has under that name.
template <class F>
F fn(void* lib, const char* name) {
    return reinterpret_cast<F>(KITimglib_symbol(lib, name));
}
}  // namespace

void kz_fuzz::write_seeds(const std::string& dir) {
    void* lib = KITimglib_load("avsx");
    if (!lib) return;
    std::vector<unsigned char> argb(5 * 3 * 4);
    // The bytes wrap at 256: byte 15 is 255, byte 16 is 272 - 256 = 16.
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = static_cast<unsigned char>(i * 17);
    void* h = fn<KITimg_open_fn>(lib, "avsOpen")(in(dir, "five-by-three.x").c_str(), 2);
    if (h) {
        fn<KITimg_set_int_fn>(lib, "avsSetWidth")(h, 5);
        fn<KITimg_set_int_fn>(lib, "avsSetHeight")(h, 3);
        // No length goes with the pointer, so the 5 x 3 set before must agree with the 60 bytes of
        // argb.
        fn<KITimg_set_argb_fn>(lib, "avsSetARGBImage")(h, argb.data(), 0);
        fn<KITimg_close_fn>(lib, "avsClose")(h);
    }
    KITimglib_unload(lib);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // the kit's own ".x" codec, and the BMP, JPEG and TIFF readers (OpenCV's decoder behind the libraries' size
    // limits)
    struct Reader {
        const char* lib;
        const char* prefix;
        const char* suffix;
        // Joined to the prefix these give avsOpen and avsClose; the TIFF row replaces both, for
        // TIFFBegin and TIFFEnd.
        const char* open = "Open";
        const char* close = "Close";
    };
    static const Reader readers[] = {{"avsx", "avs", ".x"},
                                     {"xpbmp", "bmp", ".bmp"},
                                     {"xpjpeg", "jpeg", ".jpg"},
                                     {"xptif", "TIFF", ".tif", "Begin", "End"}};
    for (const Reader& r : readers) {
        void* lib = KITimglib_load(r.lib);
        // A library that does not load is passed over, so the remaining readers still get the
        // input.
        if (!lib) continue;
        const std::string p = r.prefix;
        void* h = fn<KITimg_open_fn>(lib, (p + r.open).c_str())(kz_fuzz::as_file(data, size, r.suffix), 1);
        if (h) {
            int w = 0, ht = 0;
            unsigned char* px = nullptr;
            if (fn<KITimg_get_int_fn>(lib, (p + "GetWidth").c_str())(h, &w) &&
                fn<KITimg_get_int_fn>(lib, (p + "GetHeight").c_str())(h, &ht) &&
                fn<KITimg_get_argb_fn>(lib, (p + "GetARGBImage").c_str())(h, &px) && px) {
                // every pixel the sizes promise must be there
                volatile unsigned sum = 0;
                // The volatile sum keeps the reads from being optimised away. Widening before
                // multiplying avoids int overflow: 50000 x 50000 x 4 is 10000000000.
                for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(ht) * 4; ++i) sum = sum + px[i];
            }
            // Reached after a failed getter too, and before the unload, as the close function
            // lives in the library.
            fn<KITimg_close_fn>(lib, (p + r.close).c_str())(h);
        }
        KITimglib_unload(lib);
    }
    return 0;
}

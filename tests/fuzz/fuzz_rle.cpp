// RLE lossless frame of a DICOM file: the segments decoded into the interleaved samples of an image of its own
// size. Seeds: frames of one, two and six segments as an RLE encoder of the tests' own writes them.
#include <cstdint>
#include <string>
#include <vector>

#include "dicom/dicom_internal.h"
#include "fuzz_common.h"

namespace {

constexpr int64_t kPixels = 35;

// PackBits of one byte plane: runs of equal bytes and literal stretches.
std::vector<uint8_t> pack(const std::vector<uint8_t>& plane) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < plane.size();) {
        size_t run = 1;
        while (i + run < plane.size() && run < 128 && plane[i + run] == plane[i]) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(1 - static_cast<int>(run)));
            out.push_back(plane[i]);
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < plane.size() && lit < 128 && plane[i + lit] != plane[i + lit - 1]) ++lit;
        out.push_back(static_cast<uint8_t>(lit - 1));
        out.insert(out.end(), plane.begin() + static_cast<long>(i), plane.begin() + static_cast<long>(i + lit));
        i += lit;
    }
    if (out.size() % 2) out.push_back(0x80);
    return out;
}

std::vector<uint8_t> frame(int segments) {
    std::vector<uint8_t> head(64, 0), body;
    head[0] = static_cast<uint8_t>(segments);
    for (int s = 0; s < segments; ++s) {
        const uint32_t at = static_cast<uint32_t>(64 + body.size());
        for (int k = 0; k < 4; ++k) head[4 + 4 * s + k] = static_cast<uint8_t>(at >> (8 * k));
        std::vector<uint8_t> plane(kPixels);
        for (int64_t i = 0; i < kPixels; ++i) plane[static_cast<size_t>(i)] = static_cast<uint8_t>(i / 5 * (s + 3));
        const std::vector<uint8_t> p = pack(plane);
        body.insert(body.end(), p.begin(), p.end());
    }
    head.insert(head.end(), body.begin(), body.end());
    return head;
}

}  // namespace

void kz_fuzz::write_seeds(const std::string& dir) {
    for (const int segments : {1, 2, 6}) {
        const std::vector<uint8_t> f = frame(segments);
        std::FILE* out = std::fopen(in(dir, "rle-" + std::to_string(segments) + ".bin").c_str(), "wb");
        if (!out) continue;
        std::fwrite(f.data(), 1, f.size(), out);
        std::fclose(out);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // the first segment count the data name decides the layout: 1 gray byte, 2 gray words, 3 or 6 colour
    const int segments = size >= 1 ? data[0] : 1;
    const int spp = segments % 3 == 0 ? 3 : 1, nbytes = segments == 2 || segments == 6 ? 2 : 1;
    std::vector<uint8_t> out(static_cast<size_t>(kPixels * spp * nbytes));
    std::string why;
    kzdicom::rle_decode_frame(data, size, kPixels, spp, nbytes, out.data(), &why);
    return 0;
}

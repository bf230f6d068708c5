// Slice decompression: the input is a 4-byte prefix (row length and rows, 1-64 each, and the
// signed flag) followed by the coded stream.
#include <cstdint>
#include <vector>

#include "futil/KZbinio.h"
#include "imgs/KZimgs.h"
#include "fuzz_common.h"

namespace {
std::vector<unsigned char> prefixed(int nx, int ny, int sign, const std::vector<unsigned char>& coded) {
    std::vector<unsigned char> b = {static_cast<unsigned char>(nx - 1), static_cast<unsigned char>(ny - 1),
                                    static_cast<unsigned char>(sign), 0};
    b.insert(b.end(), coded.begin(), coded.end());
    return b;
}
}  // namespace

void kz_fuzz::write_seeds(const std::string& dir) {
    for (const int sign : {0, 1}) {
        const int nx = 9, ny = 5;
        std::vector<int16_t> px(nx * ny);
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<int16_t>(i % 4 == 0 ? -30000 + 97 * i : 40 * i);
        std::vector<unsigned char> coded(3 * px.size());
        int32_t len = 0;
        KZimgs_image_compress(KimgDims{nx, ny, 1}, sign, px.data(), coded.data(), &len);
        coded.resize(static_cast<size_t>(len));
        const auto b = prefixed(nx, ny, sign, coded);
        kz::write_file_atomic(in(dir, sign ? "signed" : "unsigned"), b.data(), b.size());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int nx = data[0] % 64 + 1, ny = data[1] % 64 + 1, sign = data[2] & 1;
    // the stream in a buffer of its own length, so that a read past it is seen
    std::vector<unsigned char> coded(data + 4, data + size);
    std::vector<int16_t> out(static_cast<size_t>(nx) * ny);
    KZimgs_image_uncompress(KimgDims{nx, ny, 1}, sign, coded.data(), static_cast<int64_t>(coded.size()), out.data());
    return 0;
}

// The range images of read_voxelan on an 8 x 6 pixel grid: one input holds both files of an image, the depths
// (".DDT", int16 per pixel), the line "IDT", then the intensities (".IDT", a byte per pixel). Seeds: images
// with gaps in depth and intensity.
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "fuzz_studio.h"

int KZfunc_read_voxelan(const char* const names[4], const int pixel[2], float pitch, const OMobj_id out[4],
                        OMobj_id out_info);

namespace {

constexpr int kPixel[2] = {8, 6};
const std::string kMark = "\nIDT\n";

}  // namespace

void kz_fuzz::write_seeds(const std::string& dir) {
    const int n = kPixel[0] * kPixel[1];
    for (const int gap : {0, 5}) {
        std::string bytes;
        for (int i = 0; i < n; ++i) {
            const int16_t d = gap && i % gap == 0 ? int16_t(-32768) : int16_t(100 + 7 * i);
            bytes += static_cast<char>(d & 0xff), bytes += static_cast<char>((d >> 8) & 0xff);
        }
        bytes += kMark;
        for (int i = 0; i < n; ++i) bytes += static_cast<char>(gap && i % (gap + 2) == 1 ? 0 : 1 + i);
        put(in(dir, gap ? "gaps.pair" : "whole.pair"), bytes);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kz_fuzz;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t mark = bytes.find(kMark);
    const size_t head = mark == std::string::npos ? size : mark;
    const size_t from = mark == std::string::npos ? size : mark + kMark.size();
    const std::string base = scratch_folder("rangeimg") + "/scan";
    put(base + ".DDT", bytes.data(), head);
    put(base + ".IDT", bytes.data() + from, size - from);
    OMobj_id m = studio_object("read_voxelan rv;\n", "rv");
    const OMobj_id out[4] = {sub(m, "out1"), sub(m, "out2"), sub(m, "out3"), sub(m, "out4")};
    const std::string sys = base + ".sys", none = scratch_folder("rangeimg") + "/none.sys";
    const char* names[4] = {sys.c_str(), none.c_str(), none.c_str(), none.c_str()};
    KZfunc_read_voxelan(names, kPixel, 0.5f, out, sub(m, "out_info"));
    return 0;
}

// Module class KZrw_contour_slice: the contour-slice settings saved to and restored from their parameter file.
//
// The file is one line without header or line end: mode rot_x rot_y min max offset baxis_no degree above, each
// value followed by one blank; integers in decimal, reals with six significant digits ("%g"), "C" notation.
#include <cstdio>
#include <string>

#include "ixforms/KZixforms_text.h"
#include "bindings/modules.h"
#include "err.h"
#include "inout/common/inout_text.h"

namespace {

void report(const char* text) { ERRverror("rw_contour_slice", 96, " %s : Error!! %s", "rw_contour_slice", text); }

}  // namespace

int KZrw_contour_slice::KZfunc_read_file() {
    std::FILE* fp = FILEfopen(filename.c_str(), "r");
    if (!fp) return -1;
    std::string line;
    const bool got = kz::read_line(fp, line);
    std::fclose(fp);
    if (!got) return 1;
    // all nine values or none: a short first line changes no member
    const char* p = line.c_str();
    int32_t ints[3] = {};
    double reals[6] = {};
    bool ok = kz::parse_int32(p, ints[0]);
    for (int k = 0; k < 5 && ok; ++k) ok = kz::parse_real(p, reals[k]);
    ok = ok && kz::parse_int32(p, ints[1]) && kz::parse_real(p, reals[5]) && kz::parse_int32(p, ints[2]);
    if (!ok) return 1;
    mode = ints[0];
    rot_x = reals[0];
    rot_y = reals[1];
    min = reals[2];
    max = reals[3];
    offset = reals[4];
    baxis_no = ints[1];
    degree = reals[5];
    above = ints[2];
    return 1;
}

int KZrw_contour_slice::KZfunc_write_file() {
    std::string text = std::to_string(static_cast<int>(mode)) + " ";
    for (double v : {static_cast<double>(rot_x), static_cast<double>(rot_y), static_cast<double>(min),
                     static_cast<double>(max), static_cast<double>(offset)})
        text += kz::inout::format_g6(v) + " ";
    text += std::to_string(static_cast<int>(baxis_no)) + " ";
    text += kz::inout::format_g6(degree) + " ";
    text += std::to_string(static_cast<int>(above)) + " ";
    return kz::write_text_file(filename.c_str(), text) == 1 ? 1 : -1;
}

int KZrw_contour_slice::upd(unsigned, int seq_num) {
    enum { kNone, kRead, kWrite } action = kNone;
    if (go_read.changed(seq_num) && static_cast<int>(go_read) != 0) {
        filename = std::string(filename_tmp.c_str());
        action = kRead;
    } else if (go_write.changed(seq_num) && static_cast<int>(go_write) != 0) {
        filename = std::string(filename_tmp.c_str());
        action = kWrite;
    } else if (in_file.changed(seq_num)) {
        if (!*in_file.c_str()) return 1;  // a cleared name names no file
        filename = std::string(in_file.c_str());
        action = kRead;
    } else if (out_file.changed(seq_num)) {
        if (!*out_file.c_str()) return 1;
        filename = std::string(out_file.c_str());
        action = kWrite;
    }
    if (action == kRead && KZfunc_read_file() != 1) {
        report("KZfunc_read_file");
        return 0;
    }
    if (action == kWrite && KZfunc_write_file() != 1) {
        report("KZfunc_write_file");
        return 0;
    }
    return 1;
}

// The contour-slice parameter file of KZrw_contour_slice: one line of nine values. Seeds: files its own writer
// wrote.
#include <string>

#include "bindings/modules.h"
#include "fuzz_common.h"
#include "fuzz_studio.h"

namespace {

// One module object, made on first use and kept until the process ends, serves both the seed
// writer and the target. The seeds are made by filling its fields and calling its own writer; each
// input goes the other way, from a scratch file back into those fields. Values left by one input
// are therefore still in the object when the next is read.
KZrw_contour_slice* module() {
    static KZrw_contour_slice* view = new KZrw_contour_slice(
        kz_fuzz::studio_object("KZrw_contour_slice cs;\n", "cs"), nullptr, 3, nullptr, "KZrw_contour_slice");
    return view;
}

}  // namespace

void kz_fuzz::write_seeds(const std::string& dir) {
    KZrw_contour_slice* m = module();
    const struct {
        const char* name;
        int mode, axis, above;
        double rx, ry, mn, mx, off, deg;
    } rows[] = {{"plain.txt", 1, 2, 0, 10.5, -3.25, 0, 100, 2.5, 45},
                {"tiny.txt", 0, 0, 1, 1e-7, 1e12, -1e30, 3.5e-12, 0, -90}};
    for (const auto& r : rows) {
        m->mode = r.mode, m->rot_x = r.rx, m->rot_y = r.ry, m->min = r.mn, m->max = r.mx, m->offset = r.off;
        m->baxis_no = r.axis, m->degree = r.deg, m->above = r.above;
        m->filename = in(dir, r.name);
        // The writer takes no arguments, so the fields and the filename have to be set before this
        // call.
        m->KZfunc_write_file();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KZrw_contour_slice* m = module();
    m->filename = kz_fuzz::as_file(data, size, ".txt");
    m->KZfunc_read_file();
    return 0;
}

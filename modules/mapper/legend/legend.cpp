// Module legend: a bar whose points carry the fringe's values, the numbers beside it and a title above it.
#include "legend.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/numfmt.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs_io.h"

namespace {

constexpr const char* kModule = "legend";
constexpr int kLabelLen = 32;

int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

// Both builders live until the worker returns, by whichever path; the destructor frees the ones
// that were created.
struct Parts {
    KgeomBuilder* b = KZgeom_create(1);
    KgeomLabels* l = KZgeom_create_label(kLabelLen);
    ~Parts() {
        if (b) KZgeom_free(b);
        if (l) KZgeom_free_label(l);
    }
};

// A quadrilateral of four new points at z0 with one value.
bool quad(KgeomBuilder* b, float x0, float x1, float ya, float yb, float z0, float value) {
    // The corners run round the outline, not row by row, so the quadrilateral doesn't cross
    // itself.
    const float pts[12] = {x0, ya, z0, x1, ya, z0, x1, yb, z0, x0, yb, z0};
    const float data[4] = {value, value, value, value};
    return KZgeom_add_cell(b, pts, data, 4, 2) == 1;
}

}  // namespace

int KZfunc_legend(int visible, int mode, const float* range, const float* values, int nvalues, int n, int step,
                  const float* corner, const float* size, const char* digit, const char* title, OMobj_id out,
                  OMobj_id label) {
    // Both outputs are emptied before the visible test, so hiding the legend also removes the one
    // drawn before.
    KZgeom_init_output(out);
    KZgeom_init_label_output(label);
    if (visible == 0) return 1;
    // At least 2, because n - 1 is a divisor below.
    n = std::clamp(n, 2, 256);
    Parts P;
    if (!P.b || !P.l) return fail("memory allocation failure.");
    const float x0 = corner[0], y0 = corner[1], z0 = corner[2], w = size[0], h = size[1];
    const float mn = range[0], mx = range[1];
    bool ok = true;
    // Shares ok with the loops: once a step has failed, no further label is added and ok stays
    // false.
    auto number = [&](float v, float y) {
        const float at[3] = {x0 + w + 0.03f, y, z0};
        const std::string text = kz::mapper::format_number(digit, static_cast<double>(v), kLabelLen);
        ok = ok && KZgeom_add_label(P.l, at, text.c_str()) == 1;
    };
    if (mode == 0) {
        // 256 rows of a left and a right point: row 0 has mn at y0, row 255 has mx at y0 + h. Row
        // i owns points 2i and 2i + 1.
        for (int i = 0; i < 256 && ok; ++i) {
            const float y = y0 + static_cast<float>(i) * h / 255;
            const float v = (mx - mn) * static_cast<float>(i) / 255 + mn;
            const float pts[6] = {x0, y, z0, x0 + w, y, z0};
            const float data[2] = {v, v};
            ok = KZgeom_add_points(P.b, pts, data, 2) == 1;
        }
        for (int i = 0; i < 255 && ok; ++i) {
            // Joins row i to row i + 1 going round the cell; the first is 0, 1, 3, 2.
            const int32_t cell[4] = {2 * i, 2 * i + 1, 2 * i + 3, 2 * i + 2};
            ok = KZgeom_add_quadlist(P.b, cell) == 1;
        }
        // With n = 5 and a range of 0 to 100 the numbers are 0, 25, 50, 75 and 100, at quarters of
        // the height.
        for (int i = 0; i < n && ok; ++i)
            number((mx - mn) * static_cast<float>(i) / static_cast<float>(n - 1) + mn,
                   y0 + static_cast<float>(i) * h / static_cast<float>(n - 1));
    } else if (mode == 1 || mode == 2) {
        // Only the levels the value array holds are drawn.
        const int held = values ? std::min(n, std::max(nvalues, 0)) : 0;
        // Height of level j in proportion to its value. A range of no width would divide by zero,
        // so the levels are then spread evenly by index.
        auto y = [&](int j) {
            if (std::fabs(mx - mn) <= 1e-20f) return y0 + static_cast<float>(j) * h / static_cast<float>(n - 1);
            return y0 + (values[j] - mn) / (mx - mn) * h;
        };
        std::vector<char> labelled(static_cast<size_t>(held), 0);
        // The first and last levels held are labelled whatever the step: 10 levels with a step of
        // 4 mark 0, 4, 8 and 9.
        for (int j = 0, last = 0; j < held; ++j) {
            if (j == 0 || step <= 1 || j - last >= step || j == held - 1) {
                labelled[j] = 1;
                last = j;
            }
        }
        // A block carries the mean of the levels at its ends: levels 0, 10 and 30 give two blocks
        // of 5 and 20.
        if (mode == 1)
            for (int j = 0; j + 1 < held && ok; ++j)
                ok = quad(P.b, x0, x0 + w, y(j), y(j + 1), z0, (values[j] + values[j + 1]) / 2);
        for (int j = 0; j < held && ok; ++j) {
            if (!labelled[j]) continue;
            if (mode == 2) ok = quad(P.b, x0, x0 + w, y(j) - 0.007f, y(j) + 0.007f, z0, values[j]);
            if (ok) number(values[j], y(j));
        }
    }
    if (ok) {
        const float at[3] = {x0, y0 + h + 0.05f, z0};
        ok = KZgeom_add_label(P.l, at, title ? title : "") == 1;
    }
    if (!ok) return fail("memory allocation failure.");
    if (KZgeom_set_output(out, P.b) != 1) return fail("KZgeom_set_output");
    if (KZgeom_set_label_output(label, P.l) != 1) return fail("KZgeom_set_label_output");
    // A fixed extent, whatever the bar's position and size.
    const float lo[3] = {-5, -5, -5}, hi[3] = {5, 5, 5};
    if (FLDset_coord_extent(out, lo, hi) != 1) return fail("FLDset_coord_extent");
    // A legend of the title alone has no bar whose values could take the range.
    float range_copy[2] = {mn, mx};
    // The legend's range is set in place of that of the point values, which can be narrower:
    // blocks of 5 and 20 may belong to a range of 0 to 30.
    if (P.b->point_count > 0 &&
        FLDset_node_data_minmax(out, 0, reinterpret_cast<char*>(&range_copy[0]), reinterpret_cast<char*>(&range_copy[1]),
                                DTYPE_FLOAT) != 1)
        return fail("FLDset_node_data_minmax");
    return 1;
}

int KZlegend_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kModule);
    OMobj_id out = p.sub("out"), label = p.sub("label");
    double minval = 0, maxval = 0, xorg = 0, yorg = 0, zorg = 0, width = 0, height = 0;
    int visible = 0, mode = 0, sblock = 0, step = 0;
    std::string digit, info;
    if (!p.get("minval", minval) || !p.get("maxval", maxval) || !p.get("visible", visible) ||
        !p.get("cont_mode", mode) || !p.get("sblock", sblock) || !p.get("step_sblock", step) ||
        !p.get("xorg", xorg) || !p.get("yorg", yorg) || !p.get("zorg", zorg) || !p.get("width", width) ||
        !p.get("height", height) || !p.get("digit", digit) || !p.get("info", info))
        return 0;
    if (digit.size() > 63) digit.resize(63);  // a size limit of 64 with its terminator
    if (info.size() > 63) info.resize(63);
    float range[2] = {static_cast<float>(minval), static_cast<float>(maxval)};
    int n = sblock, nvalues = 0;
    float* values = nullptr;
    if (mode > 0) {
        OMobj_id in = p.sub("in"), level_set = OMnull_obj;
        // "in" may refer to a level set or be one itself: without a value to follow, it is used
        // directly.
        if (OMget_obj_val(in, &level_set) != 1) level_set = in;
        const KZmodule_params lv = p.at(level_set);
        double lo = 0, hi = 0;
        if (!lv.get("nLevel", n) || !lv.get("minValue", lo) || !lv.get("maxValue", hi)) return 0;
        // Above mode 0 the level set's own range and level count replace minval, maxval and
        // sblock.
        range[0] = static_cast<float>(lo);
        range[1] = static_cast<float>(hi);
        const int64_t held = kz::vacs::item_size(lv.obj(), "values");
        if (held < 0 || kz::vacs::Io(lv.obj(), false).p("values", &values).result() != 1) return lv.fail_get("values");
        // Capped before the narrowing to int, at the same 256 as n in the worker.
        nvalues = static_cast<int>(std::min<int64_t>(held, 256));
    }
    const float corner[3] = {static_cast<float>(xorg), static_cast<float>(yorg), static_cast<float>(zorg)};
    const float size[2] = {static_cast<float>(width), static_cast<float>(height)};
    const int r = KZfunc_legend(visible, mode, range, values, nvalues, n, step, corner, size, digit.c_str(),
                                info.c_str(), out, label);
    // The worker reads values, so they are released only after it has returned.
    kz::vacs::release(values);
    return r == 1 ? 1 : p.fail("KZfunc_legend");
}

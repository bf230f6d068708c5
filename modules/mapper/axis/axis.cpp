// Modules axis, axis_mesh and axis_bounds: one drawing of a triad or ruled axes around a region, each module
// with its own region.
#include "axis.h"

#include <algorithm>
#include <string>

#include "calc/KZcalc_rot.h"
#include "geom/KZgeom.h"
#include "mapper/common/extent.h"
#include "mapper/common/numfmt.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

// The three objects a module writes: line geometry, axis name labels and tick number labels.
// clear, write and the workers take them together so that an early return can't leave one of them
// stale.
struct Outputs {
    OMobj_id out, names, numbers;
};

// Owns the builder and both label sets for one drawing. Pass it on by reference, as draw and write
// do: a copy would release the same three pointers a second time.
struct Parts {
    KgeomBuilder* b;
    KgeomLabels* names;
    KgeomLabels* numbers;
    // number_len is the length for the tick numbers. It must match the number_len later given to
    // draw, which cuts the formatted numbers to it.
    Parts(int number_len) : b(KZgeom_create(0)), names(KZgeom_create_label(16)), numbers(KZgeom_create_label(number_len)) {}
    ~Parts() {
        // Each pointer is tested because one creation can fail while the others succeed, and the
        // workers still destroy the object then.
        if (b) KZgeom_free(b);
        if (names) KZgeom_free_label(names);
        if (numbers) KZgeom_free_label(numbers);
    }
    bool ok() const { return b && names && numbers; }
};

// Runs before a worker's first return, so an unsupported mode, an empty region or a failure shows
// nothing instead of the previous drawing.
void clear(const Outputs& o) {
    KZgeom_init_output(o.out);
    KZgeom_init_label_output(o.names);
    KZgeom_init_label_output(o.numbers);
}

// Adds one segment with two points of its own. Axes and ticks therefore share no points, and no
// index bookkeeping is needed here.
bool line(KgeomBuilder* b, const double* p, const double* q) {
    const float pts[6] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
                          static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])};
    return KZgeom_add_cell(b, pts, nullptr, 2, 1) == 1;
}

bool text(KgeomLabels* l, const double* p, const std::string& s) {
    const float at[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    return KZgeom_add_label(l, at, s.c_str()) == 1;
}

// The axes of mode 1 or 2 over the region lo-hi into the parts; false when a part cannot grow.
bool draw(Parts& P, int mode, double offset, double axislen, const char* digit, const int* tics, int number_len,
          const float* lo, const float* hi) {
    // d is the size of the region, O the common origin of the axes and L the length of a ruled
    // axis. For a region 0 to 10 with offset -0.1, O is -1 and L is 10 * 1.2 = 12, so the axis
    // runs from -1 to 11 and stands out by a tenth at both ends. A positive offset moves the
    // origin inside the region.
    double d[3], O[3], L[3];
    for (int j = 0; j < 3; ++j) {
        d[j] = static_cast<double>(hi[j]) - lo[j];
        O[j] = lo[j] + offset * d[j];
        L[j] = d[j] * (1 - 2 * offset);
    }
    static const char* const kNames[3] = {"X", "Y", "Z"};
    bool ok = true;
    // The first part that can't grow clears ok, which ends this loop and the inner ones. The
    // caller reads false as a memory failure, so no other cause may return it.
    for (int a = 0; a < 3 && ok; ++a) {
        double tip[3] = {O[0], O[1], O[2]};
        if (mode == 1) {
            // In mode 1 the axis length is a share of the region's size along that axis. With size
            // 10, O at -1 and axislen 0.2, the tip lies at -1 + 2 = 1. The tick counts and digit
            // play no part.
            tip[a] += axislen * d[a];
            ok = line(P.b, tip, O) && text(P.names, tip, kNames[a]);
            continue;
        }
        tip[a] += L[a];
        ok = line(P.b, O, tip);
        // A count of zero or less skips both tick loops, while the axis line and its name are
        // still drawn.
        const int n = tics[a];
        for (int i = 0; i < n && ok; ++i) {
            // A single tick stands at the start of the region.
            const double t = n == 1 ? lo[a] : d[a] * i / (n - 1) + lo[a];
            double p[3], q[3], at[3];
            for (int j = 0; j < 3; ++j) {
                // The tick runs one percent of the region to either side of the axis in both other
                // directions, so it is a diagonal in the plane across the axis.
                p[j] = O[j] - 0.01 * d[j];
                q[j] = O[j] + 0.01 * d[j];
                at[j] = O[j] - 0.03 * d[j];
            }
            // Ticks divide the region itself, not the axis line, which offset may lengthen or
            // shorten. From 10 to 20 with five ticks, t is 10, 12.5, 15, 17.5 and 20.
            p[a] = q[a] = at[a] = t;
            ok = line(P.b, p, q);
        }
        if (ok) ok = text(P.names, tip, kNames[a]);
        for (int i = 0; i < n && ok; ++i) {
            // Must stay the same formula as in the tick loop above, or the numbers drift away from
            // their marks.
            const double t = n == 1 ? lo[a] : d[a] * i / (n - 1) + lo[a];
            double at[3];
            // Three percent away from the axis puts the number beyond the end of its tick, which
            // reaches one percent.
            for (int j = 0; j < 3; ++j) at[j] = O[j] - 0.03 * d[j];
            at[a] = t;
            // The number shown is the coordinate t itself, formatted by digit and limited to the
            // length the label set was created with.
            ok = text(P.numbers, at, kz::mapper::format_number(digit, t, static_cast<size_t>(number_len)));
        }
    }
    return ok;
}

// Hands all three parts over and stops at the first refusal, so outputs set before it keep their
// new content. The parts stay owned by the caller.
int write(const char* module, const Parts& P, const Outputs& o) {
    if (KZgeom_set_output(o.out, P.b) != 1 || KZgeom_set_label_output(o.names, P.names) != 1 ||
        KZgeom_set_label_output(o.numbers, P.numbers) != 1) {
        KZmodule_error(module, "KZgeom_set_output");
        return -1;
    }
    return 1;
}

// Returns the -1 of the workers, so that a failure can be reported and returned in one statement.
int report(const char* module, const char* text) {
    KZmodule_error(module, text);
    return -1;
}

// The entry of all three: parameters in their order, then the worker.
template <class Worker>
int entry(OMobj_id obj, const char* module, const char* worker_name, Worker worker) {
    const KZmodule_params p(obj, module);
    OMobj_id in = p.sub("in");
    // tics holds the counts in x, y, z order, the order in which draw indexes them by axis.
    int mode = 0, tics[3] = {0, 0, 0};
    double offset = 0, axislen = 0;
    std::string digit;
    // Reading stops at the first parameter that can't be read. The entry then returns 0 before a
    // worker runs, so the outputs stay as they were.
    if (!p.get("mode", mode) || !p.get("offset", offset) || !p.get("axislen", axislen) || !p.get("digit", digit) ||
        !p.get("Xtic", tics[0]) || !p.get("Ytic", tics[1]) || !p.get("Ztic", tics[2]))
        return 0;
    if (digit.size() > 127) digit.resize(127);  // a size limit of 128 with its terminator
    const Outputs o{p.sub("out"), p.sub("label1"), p.sub("label2")};
    // The workers return 1 for nothing to draw as well, so this branch is reached after a reported
    // failure.
    if (worker(in, mode, offset, axislen, digit.c_str(), tics, o) != 1) return p.fail(worker_name);
    return 1;
}

}  // namespace

int KZfunc_axis(OMobj_id in, int mode, double offset, double axislen, const char* digit, const int* tics,
                OMobj_id out, OMobj_id names, OMobj_id numbers) {
    constexpr const char* kModule = "axis";
    const Outputs o{out, names, numbers};
    clear(o);
    if (mode != 1 && mode != 2) return 1;
    float lo[3], hi[3];
    const char* failure = nullptr;
    // Negative means a failure with its text in failure, zero means no region and counts as
    // success, and lo and hi are used after a positive result alone.
    const int r = kz::mapper::field_extent(in, lo, hi, &failure);
    if (r < 0) return report(kModule, failure);
    if (r == 0) return 1;
    // The same 32 goes to draw below. Change both together.
    Parts P(32);
    if (!P.ok() || !draw(P, mode, offset, axislen, digit, tics, 32, lo, hi))
        return report(kModule, "memory allocation failure.");
    return write(kModule, P, o);
}

int KZfunc_axis_mesh(OMobj_id in, int mode, double offset, double axislen, const char* digit, const int* tics,
                     OMobj_id out, OMobj_id names, OMobj_id numbers) {
    constexpr const char* kModule = "axis_mesh";
    const Outputs o{out, names, numbers};
    clear(o);
    if (mode != 1 && mode != 2) return 1;
    float lo[3], hi[3];
    const char* failure = nullptr;
    // Differs from the plain axis in its region, the union over the used mesh blocks, and in its
    // number labels of 16.
    const int r = kz::mapper::mblock_extent(in, lo, hi, &failure);
    if (r < 0) return report(kModule, failure);
    if (r == 0) return 1;
    Parts P(16);
    if (!P.ok() || !draw(P, mode, offset, axislen, digit, tics, 16, lo, hi))
        return report(kModule, "memory allocation failure.");
    return write(kModule, P, o);
}

// Unlike the other two workers it does not return early on the mode, because the box is drawn
// whatever the mode is.
int KZfunc_axis_bounds(OMobj_id in, int mode, float offset, float axislen, const char* digit, const int* tics,
                       OMobj_id out, OMobj_id names, OMobj_id numbers) {
    constexpr const char* kModule = "axis_bounds";
    const Outputs o{out, names, numbers};
    clear(o);
    float lo[3], hi[3];
    const char* failure = nullptr;
    const int r = kz::mapper::field_extent(in, lo, hi, &failure);
    if (r < 0) return report(kModule, failure);
    if (r == 0) return 1;
    float mat[16], xlate[3], centre[3], ocentre[3], dcentre[3];
    // Fetches the field's own transform, which is applied to the corners below so that the axes
    // fit the field as it is placed.
    if (KZvacs_get_default_xform_detail(OMfind_subobj(in, OMstr_to_name("xform"), OM_OBJ_RD), mat, xlate, centre,
                                        ocentre, dcentre) != 1)
        return report(kModule, "KZvacs_get_default_xform_detail");
    float corners[24], moved[24];
    // The corners are turned instead of lo and hi alone, because after a rotation the extremes can
    // come from any of the eight.
    for (int k = 0; k < 8; ++k) kz::mapper::box_corner(lo, hi, k, corners + 3 * k);
    KZcalc_rot_rotrans_node(8, corners, mat, xlate, centre, moved);
    for (int j = 0; j < 3; ++j) {
        // lo and hi now become the upright box around the moved corners. A unit cube turned 45
        // degrees about z spans about 1.414 in x and y, so the box can be larger than the field.
        lo[j] = hi[j] = moved[j];
        for (int k = 1; k < 8; ++k) {
            lo[j] = std::min(lo[j], moved[3 * k + j]);
            hi[j] = std::max(hi[j], moved[3 * k + j]);
        }
    }
    Parts P(16);
    // Box and axes go into the same builder, so they leave together in out.
    if (!P.ok() || kz::mapper::add_box(P.b, lo, hi) != 1) return report(kModule, "memory allocation failure.");
    if ((mode == 1 || mode == 2) && !draw(P, mode, offset, axislen, digit, tics, 16, lo, hi))
        return report(kModule, "memory allocation failure.");
    return write(kModule, P, o);
}

int KZaxis_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    return entry(obj, "axis", "KZfunc_axis",
                 [](OMobj_id in, int mode, double offset, double axislen, const char* digit, const int* tics,
                    const Outputs& o) { return KZfunc_axis(in, mode, offset, axislen, digit, tics, o.out, o.names, o.numbers); });
}

int KZaxis_mesh_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    return entry(obj, "axis_mesh", "KZfunc_axis_mesh",
                 [](OMobj_id in, int mode, double offset, double axislen, const char* digit, const int* tics,
                    const Outputs& o) {
                     return KZfunc_axis_mesh(in, mode, offset, axislen, digit, tics, o.out, o.names, o.numbers);
                 });
}

int KZaxis_bounds_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    return entry(obj, "axis_bounds", "KZfunc_axis_bounds",
                 [](OMobj_id in, int mode, double offset, double axislen, const char* digit, const int* tics,
                    const Outputs& o) {
                     // The worker takes these two as float, so the parameters read as double are
                     // narrowed here.
                     return KZfunc_axis_bounds(in, mode, static_cast<float>(offset), static_cast<float>(axislen),
                                               digit, tics, o.out, o.names, o.numbers);
                 });
}

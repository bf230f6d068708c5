// The module "pickking2": a stock of up to five picked points, listed in an information text and drawn as
// yellow spheres.
#include <cstring>
#include <string>

#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs_io.h"

// Keeps up to five picked points in the "stocks" object, as a flag array "stock_list" and
// coordinate triples in "stock_point", and draws the active ones as spheres. An update makes at
// most one kind of edit: a change of "in" empties the stock, otherwise a clear request empties the
// selected slot, otherwise a new pick fills it. Each edit of a slot also rewrites the information
// text, so text and arrays stay in step. The geometry is then rebuilt from the stored arrays, not
// from the pick just made.
int KZpickking2_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_pickking2_add(int slot, const float* point, OMobj_id stocks);
int KZfunc_pickking2_del(int slot, OMobj_id stocks);
int KZfunc_pickking2_geom(float radius, OMobj_id stocks, OMobj_id out);

namespace {

constexpr const char* kName = "pickking2";
constexpr int kSlots = 5;

OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RW); }

// Both arrays must be readable at full length: on false the caller's buffers may be partly filled
// and the failure is already reported.
bool get_stock(OMobj_id stocks, int* list, float* points) {
    if (kz::vacs::copy_array(sub(stocks, "stock_list"), OM_TYPE_INT, list, kSlots, false) != 1) {
        KZmodule_error_get(kName, "stock_list");
        return false;
    }
    if (kz::vacs::copy_array(sub(stocks, "stock_point"), OM_TYPE_FLOAT, points, 3 * kSlots, false) != 1) {
        KZmodule_error_get(kName, "stock_point");
        return false;
    }
    return true;
}

// Fills (point given) or empties a slot and rewrites the information text.
int change(int slot, const float* point, OMobj_id stocks) {
    int list[kSlots];
    float pts[3 * kSlots];
    if (kz::vacs::copy_array(sub(stocks, "stock_list"), OM_TYPE_INT, list, kSlots, false) != 1) {
        KZmodule_error_get(kName, "stock_list");
        return -1;
    }
    // The flag alone decides whether a slot counts as filled; coordinates of 0 0 0 are a legal
    // pick, so they can't serve as the mark for empty.
    list[slot] = point ? 1 : 0;
    if (kz::vacs::copy_array(sub(stocks, "stock_list"), OM_TYPE_INT, list, kSlots, true) != 1) {
        KZmodule_error_get(kName, "stock_list");
        return -1;
    }
    if (kz::vacs::copy_array(sub(stocks, "stock_point"), OM_TYPE_FLOAT, pts, 3 * kSlots, false) != 1) {
        KZmodule_error_get(kName, "stock_point");
        return -1;
    }
    // Slot s owns entries 3s to 3s+2, so emptying slot 2 zeroes entries 6, 7 and 8 and the other
    // slots keep their points.
    for (int k = 0; k < 3; ++k) pts[3 * slot + k] = point ? point[k] : 0.0f;
    if (kz::vacs::copy_array(sub(stocks, "stock_point"), OM_TYPE_FLOAT, pts, 3 * kSlots, true) != 1) {
        KZmodule_error_get(kName, "stock_point");
        return -1;
    }
    OMobj_id inform = sub(stocks, "inform");
    for (int i = 0; i <= kSlots; ++i) {
        std::string line;
        if (i == 0)
            line = "### pick information ###";
        else if (list[i - 1])
            line = KZmodule_format("NO.%01d ACTIVE %.3f %.3f %.3f", i, pts[3 * (i - 1)], pts[3 * (i - 1) + 1],
                                   pts[3 * (i - 1) + 2]);
        else
            line = KZmodule_format("NO.%01d NOT-ACTIVE", i);
        if (OMset_str_array_val(inform, i, line.c_str()) != 1) {
            KZmodule_error_get(kName, "inform");
            return -1;
        }
    }
    return 1;
}

bool valid(int slot) { return slot >= 0 && slot < kSlots; }

}  // namespace

// A slot outside 0 to 4 is ignored with result 1, because an unusable selection is not a failure;
// change() itself indexes without a test.
int KZfunc_pickking2_add(int slot, const float* point, OMobj_id stocks) {
    return valid(slot) ? change(slot, point, stocks) : 1;
}

int KZfunc_pickking2_del(int slot, OMobj_id stocks) { return valid(slot) ? change(slot, nullptr, stocks) : 1; }

int KZfunc_pickking2_geom(float radius, OMobj_id stocks, OMobj_id out) {
    if (KZgeom_init_output(out) != 1) {
        KZmodule_error(kName, "KZgeom_init_output");
        return -1;
    }
    int list[kSlots];
    float pts[3 * kSlots];
    if (!get_stock(stocks, list, pts)) return -1;
    // The builder is created after the stock has been read, so the early returns above have
    // nothing to free.
    KgeomBuilder* b = KZgeom_create(3);
    if (!b) {
        KZmodule_error(kName, "KZfunc_pickking2_geom");
        return -1;
    }
    const float yellow[3] = {1.0f, 1.0f, 0.0f};
    for (int s = 0; s < kSlots; ++s)
        if (list[s]) KZgeom_add_cell_uniform(b, pts + 3 * s, yellow, 1, 0);
    KZgeom_set_output_radius(out, b, radius);
    KZgeom_free(b);
    return 1;
}

int KZpickking2_update(OMobj_id obj, unsigned, int seq) {
    KZmodule_params p(obj, kName);
    int active = 0, clear = 0, select = 0;
    double size = 0;
    if (!p.get("active", active) || !p.get("clear", clear)) return 0;
    float pick[3];
    // An unreadable pick is no error here; it just rules out the adding branch below.
    const bool have_pick = kz::vacs::copy_array(p.sub("pick_in"), OM_TYPE_FLOAT, pick, 3, false) == 1;
    if (!p.get("sphere_size", size) || !p.get("select_no", select)) return 0;
    OMobj_id stocks = p.sub("stocks"), out = p.sub("out");
    // The branches exclude each other, so a pick that arrives together with a new "in" is not
    // stored. This reset works even when "active" is 0, unlike clearing and adding.
    if (p.changed("in", seq)) {
        for (int s = 0; s < kSlots; ++s)
            if (KZfunc_pickking2_del(s, stocks) != 1) return p.fail("KZfunc_pickking2_del");
    } else if (p.changed("clear", seq) && clear != 0 && active != 0) {
        if (KZfunc_pickking2_del(select, stocks) != 1) return p.fail("KZfunc_pickking2_del");
    } else if (p.changed("pick_in", seq) && have_pick && active != 0) {
        if (KZfunc_pickking2_add(select, pick, stocks) != 1) return p.fail("KZfunc_pickking2_add");
    }
    // Runs on every update that gets this far, so a change of "sphere_size" alone resizes the
    // spheres.
    if (KZfunc_pickking2_geom(static_cast<float>(size), stocks, out) != 1) return p.fail("KZfunc_pickking2_geom");
    return 1;
}

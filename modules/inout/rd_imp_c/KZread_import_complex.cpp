// The module "read_import_complex": the update, the clearing of slots, the reading of STL and import part
// files into a slot or the preview, and the glyphs rebuilt for the combined extents.
#include <cstdlib>
#include <cstring>
#include <string>

#include "calc/KZcalc_mat.h"
#include "futil/KZfutil.h"
#include "KZread_import_complex.h"
#include "arr.h"
#include "inout/rd_imp_s/KZread_import_simple.h"
#include "ixport/KZixport.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

// Fills and empties the ten slots of a multi-surface group and keeps the surface offset and
// transform groups in step with them. The update runs at most one action per call: clear one slot,
// clear all slots, resize the glyphs, or load a file or primitive. A load empties its slot first,
// then copies points, triangles and extents into it and raises its used flag last. Those flags
// live in the group, not here, and decide when the offset and transform are reset. Steps return 1
// or -1, which the update turns into 1 or 0.
const char* const kName = KZREAD_IMPORT_COMPLEX_NAME;

void report(const char* text) { KZmodule_error(kName, text); }

// Clears the slot, then makes the path of the name with the extension. 1 or -1 after a report.
int start_read(const char* name, const char* ext, int slot, OMobj_id msurf, OMobj_id offset, OMobj_id xform,
               char* path) {
    // Clearing comes before the name is resolved, so a bad name or an unreadable file leaves the
    // slot empty instead of still holding its former surface.
    if (KZfunc_read_import_complex_clear(slot, msurf, offset, xform) != 1) {
        report("KZfunc_read_import_complex_clear");
        return -1;
    }
    if (KZfutil_get_filname(name, ext, path) != 1) {
        report("KZfutil_get_filname");
        return -1;
    }
    return 1;
}

}  // namespace

// The slot indexes the flag array unchecked, so callers must pass 0 to 9. coord holds 3 * nnodes
// floats and tris 3 * ntri node indexes; both are copied and stay the caller's. A failure part way
// leaves the finished steps in place, but returns before the refresh.
int KZfunc_read_import_complex_store(int slot, int nnodes, int ntri, const float* coord, const int* tris,
                                     OMobj_id msurf, float* extents_out) {
    int used[KZIMPORT_NSLOT], count = 0;
    // The setter further down takes the whole flag array, so the present flags are read first and
    // one entry is changed; the other nine slots keep their state.
    if (KZvacs_get_multisurfbase_used(msurf, used, &count) != 1) {
        report("KZvacs_get_multisurfbase_used");
        return -1;
    }
    // The size has to be set before the arrays are fetched, because the copies below write 3 *
    // nnodes floats and 3 * ntri ints into them.
    if (KZvacs_set_multisurfbase_size(msurf, slot, nnodes, ntri) != 1) {
        report("KZvacs_set_multisurfbase_size");
        return -1;
    }
    float* c = nullptr;
    if (KZvacs_setp_multisurfbase_coord(msurf, slot, &c) != 1 || !c) {
        ARRfree(c);
        report("KZvacs_setp_multisurfbase_coord");
        return -1;
    }
    std::memcpy(c, coord, sizeof(float) * 3 * static_cast<size_t>(nnodes));
    ARRfree(c);
    int* t = nullptr;
    if (KZvacs_setp_multisurfbase_trilist(msurf, slot, &t) != 1 || !t) {
        ARRfree(t);
        report("KZvacs_setp_multisurfbase_trilist");
        return -1;
    }
    std::memcpy(t, tris, sizeof(int) * 3 * static_cast<size_t>(ntri));
    ARRfree(t);
    float extents[6];
    // Computed from the incoming points, so these extents cover this slot alone and not the other
    // slots in use.
    KZfunc_import_extents(nnodes, coord, extents);
    if (KZvacs_set_multisurfbase_extents(msurf, slot, extents) != 1) {
        report("KZvacs_set_multisurfbase_extents");
        return -1;
    }
    // The flag goes up after sizes, coordinates, triangles and extents are in place, so a slot is
    // not marked used while half filled.
    used[slot] = 1;
    if (KZvacs_set_multisurfbase_used(msurf, used) != 1) {
        report("KZvacs_set_multisurfbase_used");
        return -1;
    }
    KZvacs_set_multisurfbase_refresh(msurf);
    if (extents_out) std::memcpy(extents_out, extents, sizeof extents);
    return 1;
}

// Emptying the last used slot also resets the whole group, the offset and the transform. With
// slots 0 and 3 in use, clearing 3 leaves the transform alone, and clearing 0 afterwards resets
// it. Since loads clear first, reloading the sole used slot resets the transform too.
int KZfunc_read_import_complex_clear(int slot, OMobj_id msurf, OMobj_id offset, OMobj_id xform) {
    int used[KZIMPORT_NSLOT], count = 0;
    if (KZvacs_get_multisurfbase_used(msurf, used, &count) != 1) {
        report("KZvacs_get_multisurfbase_used");
        return -1;
    }
    const float box[6] = {0, 0, 0, 1, 1, 1};
    // The slot gets zero counts and a non-degenerate placeholder for its extents. The results of
    // these two calls are not checked; the flag write below is what decides success.
    KZvacs_set_multisurfbase_size(msurf, slot, 0, 0);
    KZvacs_set_multisurfbase_extents(msurf, slot, box);
    used[slot] = 0;
    if (KZvacs_set_multisurfbase_used(msurf, used) != 1) {
        report("KZvacs_set_multisurfbase_used");
        return -1;
    }
    bool any = false;
    // The local array already has this slot's flag lowered, so the test sees the state after the
    // clear.
    for (int s = 0; s < KZIMPORT_NSLOT; ++s) any = any || used[s] != 0;
    if (!any) {
        KZvacs_set_multisurfbase_init(msurf);
        KZvacs_set_surfoff_init(offset);
        const float trans[3] = {0, 0, 0}, scale = 1.0f;
        KmatF m;
        KZcalc_mat_init(m);
        if (KZvacs_set_matrix_value(xform, trans, m, &scale) != 1) {
            report("KZvacs_set_matrix_value");
            return -1;
        }
    }
    KZvacs_set_multisurfbase_refresh(msurf);
    return 1;
}

// Stops at the first slot that fails, leaving later ones untouched. The group reset runs from the
// last used slot onwards: with only slot 2 in use, slots 0 and 1 pass without it and slots 2 to 9
// each trigger it, harmlessly repeating the same values.
int KZfunc_read_import_complex_allclear(OMobj_id msurf, OMobj_id offset, OMobj_id xform) {
    for (int s = 0; s < KZIMPORT_NSLOT; ++s)
        if (KZfunc_read_import_complex_clear(s, msurf, offset, xform) != 1) {
            report("KZfunc_read_import_complex_clear");
            return -1;
        }
    return 1;
}

int KZfunc_read_import_complex_stl(const char* name, float scale, int slot, OMobj_id msurf, OMobj_id offset,
                                   OMobj_id xform) {
    char path[KZ_PATH_LEN];
    if (start_read(name, ".stl", slot, msurf, offset, xform, path) != 1) return -1;
    KimportFile r;
    if (r.read_stl(kName, path) != 1) return -1;
    // A file that reads well but yields no nodes or no triangles counts as success; the slot
    // simply stays cleared.
    if (r.nnodes < 1 || r.ntri < 1) return 1;
    float extents[6];
    if (KZfunc_read_import_complex_store(slot, r.nnodes, r.ntri, r.coord, r.tris, msurf, extents) != 1) return -1;
    // An STL file brings no offset settings here, so defaults are derived from the extents of the
    // surface just stored and the glyph scale.
    if (KZvacs_set_surfoff_defaultset(extents, &scale, offset) != 1) {
        report("KZvacs_set_surfoff_defaultset");
        return -1;
    }
    return 1;
}

int KZfunc_read_import_complex_imp(const char* name, float scale, int slot, OMobj_id msurf, OMobj_id offset,
                                   OMobj_id xform) {
    char path[KZ_PATH_LEN];
    if (start_read(name, ".imp", slot, msurf, offset, xform, path) != 1) return -1;
    KimportFile r;
    if (r.read_imp(kName, path) != 1) return -1;
    if (r.nnodes < 1 || r.ntri < 1) return 1;
    // No extents are requested, because the offset is set from the axis, points and base size read
    // from the part file and not from the surface's box.
    if (KZfunc_read_import_complex_store(slot, r.nnodes, r.ntri, r.coord, r.tris, msurf, nullptr) != 1) return -1;
    return KZfunc_import_offset_from_file(kName, offset, r.axis, r.cent_point, r.cent_base, r.disp_point,
                                          r.disp_base, r.basesize, r.axes, scale);
}

int KZfunc_read_import_complex_geo(int kind, const char* name, OMobj_id field) {
    // The preview field is initialised before the path is made, so a failed read does not leave
    // the earlier preview showing. The slots are not touched by this function.
    KZgeom_init_output(field);
    char path[KZ_PATH_LEN];
    // Kind 0 selects .stl and other values .imp; the update passes its mode, 0 or 1. Both
    // extensions then go through the same reader.
    if (KZfutil_get_filname(name, kind == 0 ? ".stl" : ".imp", path) != 1) {
        report("KZfutil_get_filname");
        return -1;
    }
    if (KZixport_read_stls(path, nullptr, field) != 1) {
        report("KZixport_read_stls");
        return -1;
    }
    return 1;
}

int KZfunc_read_import_complex_change(OMobj_id msurf, float scale, OMobj_id offset) {
    int nnodes = 0, ntri = 0;
    float extents[6];
    if (KZvacs_get_multisurfbase_allsize(msurf, &nnodes, &ntri, extents) != 1) {
        report("KZvacs_get_multisurfbase_allsize");
        return -1;
    }
    // With no surface stored there is nothing to size the glyphs by, so a change of scale is
    // accepted without effect.
    if (nnodes < 1 || ntri < 1) return 1;
    // The size comes from the largest side of the combined extents, so the glyphs follow all
    // stored surfaces and not just the latest one.
    return KZfunc_import_glyphs_resize(kName, offset, KZfunc_import_largest_side(extents), scale);
}

// ---------------- update ----------------

namespace {

std::string get_str(OMobj_id obj, const char* name) {
    // With p null on entry and a length of 0 the call allocates the string, so it must be freed
    // here after copying. A failed read gives an empty string, which the update treats as no file
    // chosen.
    char* p = nullptr;
    std::string s;
    if (OMget_name_str_val(obj, OMstr_to_name(name), &p, 0) == 1 && p) s = p;
    std::free(p);
    return s;
}

using Generator = int (*)(OMobj_id, const float*, float, int, OMobj_id, OMobj_id, OMobj_id);
// Ties a primitive's parameter group to its generator and to the name reported when that generator
// fails.
struct Primitive {
    const char* group;
    Generator make;
    const char* name;
};
// Indexed directly by md2_type, so the order is part of the module's interface: 0 box, 1 sphere, 2
// half sphere, 3 cylinder, 4 cone.
const Primitive kPrimitives[5] = {
    {"tool0_param", KZfunc_read_import_complex_create_rect, "KZfunc_read_import_complex_create_rect"},
    {"tool1_param", KZfunc_read_import_complex_create_sphere, "KZfunc_read_import_complex_create_sphere"},
    {"tool2_param", KZfunc_read_import_complex_create_hsphere, "KZfunc_read_import_complex_create_hsphere"},
    {"tool3_param", KZfunc_read_import_complex_create_cylind, "KZfunc_read_import_complex_create_cylind"},
    {"tool4_param", KZfunc_read_import_complex_create_cone, "KZfunc_read_import_complex_create_cone"},
};

}  // namespace

int KZread_import_complex_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    int mode = 0, clear = 0, aclear = 0, seqno = 0, go = 0;
    double size = 1.0;
    if (!KZmodule_get_int(kName, obj, "mode", mode) || !KZmodule_get_int(kName, obj, "clear", clear) ||
        !KZmodule_get_int(kName, obj, "aclear", aclear) || !KZmodule_get_real(kName, obj, "size", size) ||
        !KZmodule_get_int(kName, obj, "seqno", seqno) || !KZmodule_get_int(kName, obj, "go", go))
        return 0;
    auto port = [&](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); };
    auto member = [&](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD); };
    const OMobj_id msurf = port("msurf_out"), offset = port("soff_out"), xform = port("mat_out");
    const OMobj_id geo = port("geo_out");
    if (mode < 0 || mode > 2) return 1;
    int type = 0;
    float centre[3] = {0, 0, 0};
    if (mode == 2) {
        if (!KZmodule_get_int(kName, obj, "md2_type", type)) return 0;
        int t = OM_TYPE_FLOAT;
        void* p = nullptr;
        xp_long n = 0;
        // The values are requested as float and the returned array must be released with ARRfree,
        // whether or not it held the three needed values.
        const bool ok = OMget_array_sz_n(member("md2_offset"), &t, &p, &n, OM_GET_ARRAY_RD) == 1 && p && n >= 3;
        if (ok) std::memcpy(centre, p, sizeof centre);
        ARRfree(p);
        if (!ok) {
            KZmodule_error_get(kName, "md2_offset");
            return 0;
        }
    }
    const std::string name = mode == 0 ? get_str(obj, "md0_stlname") : mode == 1 ? get_str(obj, "md1_impname") : "";
    const float scale = static_cast<float>(size);
    // Lives until the function returns, so its scope spans the writes made by the branches below,
    // sync_out included.
    const KZmodule_own_writes own(obj);
    auto sync = [&] { return KZmodule_set_int(kName, obj, "sync_out", 1) ? 1 : 0; };
    auto failed = [&](const char* step) {
        report(step);
        return 0;
    };
    // a slot number outside 0-9 touches no slot
    auto slot_ok = [&] {
        if (seqno >= 0 && seqno < KZIMPORT_NSLOT) return true;
        KZmodule_error_get(kName, "seqno");
        return false;
    };
    const bool clear_fired = KZmodule_triggered(member("clear"), seq_num, clear) != 0;
    const bool go_fired = KZmodule_triggered(member("go"), seq_num, go) != 0;

    // Number 7 addresses the preview field for clears and file loads, so it is tested ahead of the
    // slot range check and returns without writing sync_out.
    if (clear_fired && seqno == 7) {
        KZgeom_init_output(geo);
        return 1;
    }
    if (clear_fired) {
        if (!slot_ok()) return 0;
        if (KZfunc_read_import_complex_clear(seqno, msurf, offset, xform) != 1)
            return failed("KZfunc_read_import_complex_clear");
        return sync();
    }
    // The branches are tried in a fixed order and the one that runs returns. If clear and go fire
    // in the same update, the slot is cleared and nothing is loaded.
    if (KZmodule_triggered(member("aclear"), seq_num, aclear)) {
        if (KZfunc_read_import_complex_allclear(msurf, offset, xform) != 1)
            return failed("KZfunc_read_import_complex_allclear");
        return sync();
    }
    if (OMchanged(member("size"), seq_num)) {
        if (KZfunc_read_import_complex_change(msurf, scale, offset) != 1)
            return failed("KZfunc_read_import_complex_change");
        return sync();
    }
    if (go_fired && mode <= 1 && !name.empty()) {
        if (seqno == 7) {
            if (KZfunc_read_import_complex_geo(mode, name.c_str(), geo) != 1)
                return failed("KZfunc_read_import_complex_geo");
            return 1;
        }
        if (!slot_ok()) return 0;
        if (mode == 0 && KZfunc_read_import_complex_stl(name.c_str(), scale, seqno, msurf, offset, xform) != 1)
            return failed("KZfunc_read_import_complex_stl");
        if (mode == 1 && KZfunc_read_import_complex_imp(name.c_str(), scale, seqno, msurf, offset, xform) != 1)
            return failed("KZfunc_read_import_complex_imp");
        return sync();
    }
    // The range test on type guards the table lookup; a type outside 0 to 4 falls through to a
    // plain success.
    if (go_fired && mode == 2 && type >= 0 && type <= 4) {
        if (!slot_ok()) return 0;
        const Primitive& p = kPrimitives[type];
        if (p.make(port(p.group), centre, scale, seqno, msurf, offset, xform) != 1) return failed(p.name);
    }
    return 1;
}

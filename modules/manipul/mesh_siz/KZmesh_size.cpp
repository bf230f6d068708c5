// The module "mesh_size": the element sizes of the outside meshers per mesh-block slot. It lists the used
// slots, loads the selected slot into the editor, writes the editor back on request, derives the global ICEM CFD
// sizes from the surface-mesh sizes, and draws the sizes as coloured tetrahedra at a corner of the model's box.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calc/KZcalc_glyph.h"
#include "misc/KZmisc.h"
#include "arr.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

// Keeps eight settings per slot in arrays of the module and shows one slot of them in the "info"
// editor. An update first stores the editor into the arrays when asked, then copies the arrays
// into a SlotArrays record that feeds the text list, the editor and the drawing, so a stored
// change shows in the same update. Storing and listing both turn "selected" into a slot through
// the order that used_slots gives, and must go on sharing it. A step that fails returns -1, and
// the update then reports it and returns 0.
int KZmesh_size_update(OMobj_id obj, unsigned event_mask, int seq_num);

namespace {

constexpr const char* kName = "mesh_size";
// Slots 0 to 6 are the ROI slots and 7 to 13 the import slots. Array length checks, copies and the
// s % 7 lookups rest on this layout.
constexpr int kNslot = 14;

struct SlotLook {
    const char* label;
    float rgb[3];
};
// Indexed by slot % 7, so a ROI slot and the import slot seven places later share label and
// colour: slots 1 and 8 are both GRN.
const SlotLook kSlot[7] = {{"YLW", {1, 1, 0}},       {"GRN", {0, 1, 0}},   {"SKY", {0, 1, 1}},    {"ORN", {1, 0.5f, 0}},
                           {"BLU", {0.25f, 0.5f, 1}}, {"MAG", {1, 0.3f, 1}}, {"RED", {1, 0.2f, 0.2f}}};

void report(const char* text) { KZmodule_error(kName, text); }

OMobj_id sub(OMobj_id parent, const char* name, int mode = OM_OBJ_RD) {
    return OMfind_subobj(parent, OMstr_to_name(name), mode);
}

bool get_int(OMobj_id p, const char* name, int& v) { return KZmodule_get_int(kName, p, name, v); }
bool get_real(OMobj_id p, const char* name, double& v) { return KZmodule_get_real(kName, p, name, v); }
bool set_int(OMobj_id p, const char* name, int v) { return KZmodule_set_int(kName, p, name, v); }
bool set_real(OMobj_id p, const char* name, double v) { return KZmodule_set_real(kName, p, name, v); }
// Editor values are written only when they differ, so that the editor's own "parts_val" does not look changed
// to the next update.
bool put_int(OMobj_id p, const char* name, int v) {
    int now = 0;
    // Only a value that was read and is equal skips the write; a failed read goes on to the write,
    // which then decides the result.
    if (OMget_name_int_val(p, OMstr_to_name(name), &now) == 1 && now == v) return true;
    return set_int(p, name, v);
}
bool put_real(OMobj_id p, const char* name, double v) {
    double now = 0;
    // Compared without a tolerance, so even the smallest difference is written.
    if (OMget_name_real_val(p, OMstr_to_name(name), &now) == 1 && now == v) return true;
    return set_real(p, name, v);
}

// The eight per-slot arrays.
struct SlotArrays {
    // Copies indexed by slot 0 to 13; changing them does not change the arrays of the module.
    int so_edge[kNslot], so_maxon[kNslot], ftw_parts[kNslot], ftw_simplify[kNslot];
    double so_mag[kNslot], so_maxsiz[kNslot], ftw_idealsize[kNslot], ftw_tolerance[kNslot];
};

// A per-slot array of the module held open through the kit (read or write), released on destruction.
class SlotArray {
public:
    // Accepts the array only with at least kNslot values, so that users can index slots 0 to 13
    // without a further check. On failure, a pointer already obtained is released and the error is
    // reported; ok() is then false and must be tested before as() is used.
    SlotArray(OMobj_id module, const char* name, int om_type, int mode) {
        int type = om_type;
        xp_long n = 0;
        OMobj_id arr = sub(module, name, mode == OM_GET_ARRAY_RD ? OM_OBJ_RD : OM_OBJ_RW);
        if (!OMis_null_obj(arr) && OMget_array_sz_n(arr, &type, &ptr_, &n, mode) == 1 && ptr_ && n >= kNslot) return;
        release();
        KZmodule_error_get(kName, name);
    }
    ~SlotArray() { release(); }
    // Not copyable, since two holders would release the same array.
    SlotArray(const SlotArray&) = delete;
    SlotArray& operator=(const SlotArray&) = delete;
    bool ok() const { return ptr_ != nullptr; }
    template <class T>
    T* as() const {
        // Nothing is checked here: T must fit the type given to the constructor.
        return static_cast<T*>(ptr_);
    }
    void release() {
        if (ptr_) ARRfree(ptr_);
        ptr_ = nullptr;
    }

private:
    void* ptr_ = nullptr;
};

struct ArraySpec {
    const char* name;
    int type;
};
// The positions matter: KZfunc_mesh_size_change uses them as a[0] to a[7], and
// KZfunc_mesh_size_main pairs them with dst. An entry that moves here must move in both, or a
// value lands in another setting, possibly with the wrong element type.
const ArraySpec kArrays[8] = {{"so_edge", OM_TYPE_INT},        {"so_mag", OM_TYPE_DOUBLE},
                              {"so_maxsiz", OM_TYPE_DOUBLE},   {"so_maxon", OM_TYPE_INT},
                              {"ftw_parts", OM_TYPE_INT},      {"ftw_simplify", OM_TYPE_INT},
                              {"ftw_idealsize", OM_TYPE_DOUBLE}, {"ftw_tolerance", OM_TYPE_DOUBLE}};

// The used slots in list order (ROI slots, then import slots). 1, or -1 after a report.
int used_slots(OMobj_id mb, std::vector<int>& used) {
    int roigrp[7], impgrp[7], mstype[7];
    double org[7], cal[7];
    if (KZvacs_get_mblock_group(mb, roigrp, impgrp, mstype, org, cal) != 1) {
        report("KZvacs_get_mblock_group");
        return -1;
    }
    used.clear();
    // Group 0 marks an unused slot. With groups in ROI slots 0 and 2 and in the second import
    // slot, the list becomes {0, 2, 8}.
    for (int s = 0; s < kNslot; ++s)
        if ((s < 7 ? roigrp[s] : impgrp[s - 7]) != 0) used.push_back(s);
    return 1;
}

}  // namespace

// Stores the editor values in the selected slot, but only those of the current mesher: the "ftw_"
// arrays for mesher_type 2, the "so_" arrays for any other. A selection outside the list stores
// nothing and still returns 1.
int KZfunc_mesh_size_change(OMobj_id module, OMobj_id mb, OMobj_id info, int selected, int mesher_type) {
    std::vector<int> used;
    if (used_slots(mb, used) != 1) return -1;
    if (selected < 1 || selected > static_cast<int>(used.size())) return 1;
    double gideal = 0, gtol = 0, mag = 0, maxsiz = 0, ideal = 0, tol = 0;
    int edge = 0, maxon = 0, parts = 0, simplify = 0;
    if (!get_real(module, "ftw_global_idealsize", gideal) || !get_real(module, "ftw_global_tolerance", gtol) ||
        !get_int(info, "edge_val", edge) || !get_real(info, "mag_val", mag) || !get_real(info, "maxsiz_val", maxsiz) ||
        !get_int(info, "maxon_val", maxon) || !get_int(info, "parts_val", parts) ||
        !get_int(info, "simplify_val", simplify) || !get_real(info, "idealsize_val", ideal) ||
        !get_real(info, "tolerance_val", tol))
        return -1;
    // The editor values are already read, and all eight arrays are opened before the first write,
    // so a failure cannot leave a slot half changed.
    std::vector<std::unique_ptr<SlotArray>> a;
    for (const ArraySpec& spec : kArrays) {
        a.push_back(std::make_unique<SlotArray>(module, spec.name, spec.type, OM_GET_ARRAY_RW));
        if (!a.back()->ok()) return -1;  // the arrays opened so far are released by their holders
    }
    // The selection counts list rows from 1: with used slots {0, 2, 8}, row 3 is slot 8, the
    // second import slot.
    const int s = used[static_cast<size_t>(selected - 1)];
    if (mesher_type == 2) {
        a[4]->as<int>()[s] = parts;
        // With the parts setting off, the slot's own size and tolerance are replaced by the global
        // ones and simplify becomes 0, so switching it on again does not bring the former values
        // back from the arrays.
        if (parts != 0) {
            a[6]->as<double>()[s] = ideal;
            a[5]->as<int>()[s] = simplify;
            // The edited tolerance counts only with simplify on; otherwise the global one is
            // stored.
            a[7]->as<double>()[s] = simplify != 0 ? tol : gtol;
        } else {
            a[6]->as<double>()[s] = gideal;
            a[5]->as<int>()[s] = 0;
            a[7]->as<double>()[s] = gtol;
        }
    } else {
        a[0]->as<int>()[s] = edge;
        a[1]->as<double>()[s] = mag;
        a[2]->as<double>()[s] = maxsiz;
        a[3]->as<int>()[s] = maxon;
    }
    return 1;
}

// Settles the global size range and copies the eight arrays into v. For so_auto outside 0 to 2,
// *so_min and *so_max keep what the caller put there.
int KZfunc_mesh_size_main(OMobj_id module, OMobj_id mb, int so_auto, const double* sh_size, double* so_min,
                          double* so_max, SlotArrays& v) {
    std::vector<int> used;
    if (used_slots(mb, used) != 1) return -1;
    // The smallest surface size of the used ROI slots, but at most 10; import slots do not count,
    // and ROI slot s has its size at sh_size[s + 1]. Sizes 2.5 and 4 give m = 2.5, so so_auto 0
    // sets so_min to 2.5 and so_max to 10. Without a used ROI slot the range is 10 to 40.
    double m = 10.0;
    for (int s : used)
        if (s < 7 && sh_size[s + 1] < m) m = sh_size[s + 1];
    if (so_auto == 0) {
        *so_min = m * 1.0;
        *so_max = m * 4.0;
        if (!set_real(module, "so_base", 1.0) || !set_real(module, "so_min", *so_min) ||
            !set_real(module, "so_max", *so_max))
            return -1;
    } else if (so_auto == 1 || so_auto == 2) {
        // Here the two sizes are inputs read from the module, whereas so_auto 0 overwrites them
        // there.
        if (!get_real(module, "so_min", *so_min) || !get_real(module, "so_max", *so_max)) return -1;
    }
    void* dst[8] = {v.so_edge, v.so_mag, v.so_maxsiz, v.so_maxon, v.ftw_parts, v.ftw_simplify, v.ftw_idealsize,
                    v.ftw_tolerance};
    for (int q = 0; q < 8; ++q) {
        SlotArray arr(module, kArrays[q].name, kArrays[q].type, OM_GET_ARRAY_RD);
        if (!arr.ok()) return -1;
        // The length follows the listed element type, so dst[q] must point to an array of that
        // same type.
        std::memcpy(dst[q], arr.as<void>(), kNslot * (kArrays[q].type == OM_TYPE_INT ? sizeof(int) : sizeof(double)));
    }
    return 1;
}

// Writes one text row per used slot and loads the selected slot into the editor. v must be copied
// after a pending edit has been stored, or the editor falls back to the old values.
int KZfunc_mesh_size_info(OMobj_id mb, int mesher_type, int selected, int so_auto, const SlotArrays& v,
                          OMobj_id info) {
    const bool en = KZlang_check_lang() == 1;
    const char* mag_word = en ? "Mag." : "倍率";
    const char* internal_word = en ? "Internal" : "内部";
    std::vector<int> used;
    if (used_slots(mb, used) != 1) return -1;
    if (!set_int(info, "ncolumn", static_cast<int>(used.size()) + 1)) return -1;
    OMobj_id comment = sub(info, "comment", OM_OBJ_RW);
    auto line = [&](int i, const std::string& text) {
        if (!OMis_null_obj(comment) && OMset_str_array_val(comment, i, text.c_str()) == 1) return true;
        KZmodule_error_set(kName, "comment");
        return false;
    };
    if (!line(0, "*** PARTS NO. ***")) return -1;
    int remembered = -1;
    for (size_t i = 0; i < used.size(); ++i) {
        const int s = used[i];
        const char* kind = s < 7 ? "ROI" : "IMP";
        // Numbers each kind from 1: slot 9 gives IMP, No. 3 and the label SKY.
        const int k = s % 7 + 1;
        char a[64] = "", b[64] = "", c[64] = "", text[256];
        // For a mesher_type other than 1 and 2 the three texts stay empty, and the row shows just
        // the slot's name.
        if (mesher_type == 1) {
            std::snprintf(a, sizeof a, "%s", v.so_edge[s] ? "edge=on " : "edge=off");
            if (so_auto <= 1) {
                std::snprintf(b, sizeof b, "%s=%.2f", mag_word, v.so_mag[s]);
            } else if (so_auto == 2) {
                std::snprintf(b, sizeof b, "SIZE=%.2f", v.so_maxsiz[s]);
                std::snprintf(c, sizeof c, v.so_maxon[s] ? "%s=on " : "%s=off", internal_word);
            }
        } else if (mesher_type == 2) {
            std::snprintf(a, sizeof a, "%s", v.ftw_simplify[s] ? "simp.=on " : "simp.=off");
            std::snprintf(b, sizeof b, "L=%.2f e=%.2f", v.ftw_idealsize[s], v.ftw_tolerance[s]);
        }
        if (mesher_type == 2 && v.ftw_parts[s] == 0)
            std::snprintf(text, sizeof text, "%s-No.%1d(%s) parts_setting=off", kind, k, kSlot[k - 1].label);
        else
            std::snprintf(text, sizeof text, "%s-No.%1d(%s) %s %s %s", kind, k, kSlot[k - 1].label, a, b, c);
        if (!line(static_cast<int>(i) + 1, text)) return -1;
        if (static_cast<int>(i) + 1 == selected) remembered = s;
    }
    // A selection outside the list, such as 4 with three used slots, sets "active" to 0 and leaves
    // the editor values as they are.
    if (!set_int(info, "active", remembered >= 0 ? 1 : 0)) return -1;
    if (remembered < 0) return 1;
    const int s = remembered;
    if (!put_int(info, "edge_val", v.so_edge[s]) || !put_real(info, "mag_val", v.so_mag[s]) ||
        !put_real(info, "maxsiz_val", v.so_maxsiz[s]) || !put_int(info, "maxon_val", v.so_maxon[s]) ||
        !put_int(info, "parts_val", v.ftw_parts[s]) || !put_int(info, "simplify_val", v.ftw_simplify[s]) ||
        !put_real(info, "idealsize_val", v.ftw_idealsize[s]) || !put_real(info, "tolerance_val", v.ftw_tolerance[s]))
        return -1;
    return 1;
}

int KZfunc_mesh_size_draw(OMobj_id in, OMobj_id mb, int dpos, int so_auto, double so_min, double so_max,
                          const double* so_maxsiz, OMobj_id out) {
    // Done before the early returns, so out is initialised even when nothing is drawn.
    KZgeom_init_output(out);
    // a corner outside 1-8 draws nothing
    if (dpos < 1 || dpos > 8) return 1;
    int nn = 0, nspace = 0;
    float lo[3] = {}, hi[3] = {};
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1 || FLDget_nspace(in, &nspace) != 1 || nspace != 3 ||
        FLDget_coord_extent(in, lo, hi) != 1)
        return 1;
    std::vector<int> used;
    if (used_slots(mb, used) != 1) return -1;
    KgeomBuilder* b = KZgeom_create(3);
    if (!b) return 1;
    float unit[12];
    const float one = 1.0f;
    KZcalc_geocrt_tetra(&one, unit);
    // All glyphs share one anchor, set in from the chosen corner by so_max along each axis. For a
    // box from 0 to 100 and so_max 8, corner 3 gives (92, 92, 8). The inset is so_max even for
    // so_auto 2, where the glyph sizes come from so_maxsiz.
    const double s = so_max;
    // Corners 1 to 4 go round the low z face as (low, low), (high, low), (high, high), (low, high)
    // in x and y; 5 to 8 repeat this at high z.
    const bool high_x = dpos == 2 || dpos == 3 || dpos == 6 || dpos == 7;
    const bool high_y = dpos == 3 || dpos == 4 || dpos == 7 || dpos == 8;
    const bool high_z = dpos >= 5;
    const double anchor[3] = {high_x ? hi[0] - s : lo[0] + s, high_y ? hi[1] - s : lo[1] + s,
                              high_z ? hi[2] - s : lo[2] + s};
    auto glyph = [&](double d, const float* rgb) {
        float pts[12];
        // Scales the four corners of the unit tetrahedron by d and shifts them to the anchor.
        for (int c = 0; c < 4; ++c)
            for (int a = 0; a < 3; ++a) pts[3 * c + a] = static_cast<float>(unit[3 * c + a] * d + anchor[a]);
        KZgeom_add_cell_uniform(b, pts, rgb, 4, 3);
    };
    static const float yellow[3] = {1, 1, 0}, red[3] = {1, 0, 0};
    if (so_auto == 0 || so_auto == 1) {
        glyph(so_min, yellow);
        glyph(so_max, red);
    } else if (so_auto == 2) {
        // One glyph per used slot, in the slot's list colour, so a ROI and an import slot with the
        // same number look alike.
        for (int slot : used) glyph(so_maxsiz[slot], kSlot[slot % 7].rgb);
    }
    KZgeom_set_output(out, b);
    KZgeom_free(b);
    return 1;
}

int KZmesh_size_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id in = sub(obj, "in"), mb = sub(obj, "multibase", OM_OBJ_RW), out = sub(obj, "out", OM_OBJ_RW);
    const OMobj_id info = sub(obj, "info", OM_OBJ_RW);
    int mesher_type = 0, so_auto = 0, selected = 0, dpos = 0, change = 0;
    double sh_size[8] = {};
    if (!get_int(obj, "mesher_type", mesher_type) || !get_int(obj, "so_auto", so_auto)) return 0;
    {
        int type = OM_TYPE_DOUBLE;
        void* p = nullptr;
        xp_long n = 0;
        OMobj_id arr = sub(obj, "sh_size");
        if (OMis_null_obj(arr) || OMget_array_sz_n(arr, &type, &p, &n, OM_GET_ARRAY_RD) != 1 || !p) {
            KZmodule_error_get(kName, "sh_size");
            return 0;
        }
        // Copied only when all eight values are there. The array is freed before the length
        // failure below returns, so both ways release it.
        if (n >= 8) std::memcpy(sh_size, p, sizeof sh_size);
        ARRfree(p);
        if (n < 8) {
            KZmodule_error_get(kName, "sh_size");
            return 0;
        }
    }
    if (!get_int(obj, "selected", selected) || !get_int(obj, "dpos", dpos)) return 0;
    const OMobj_id parts_val = sub(info, "parts_val");
    if (!get_int(obj, "change", change)) return 0;

    // Must come before KZfunc_mesh_size_main, which copies the arrays: run later, the list and
    // editor would show the values from before the edit. A change of "parts_val" stores the editor
    // at once, while edits of the other values wait for "change".
    if (OMchanged(parts_val, seq_num) || KZmodule_triggered(sub(obj, "change"), seq_num, change)) {
        if (KZfunc_mesh_size_change(obj, mb, info, selected, mesher_type) != 1) {
            report("KZfunc_mesh_size_change");
            return 0;
        }
    }
    // Zero stays in place for so_auto outside 0 to 2, a case in which KZfunc_mesh_size_draw adds
    // no glyph.
    double so_min = 0, so_max = 0;
    SlotArrays v{};
    if (KZfunc_mesh_size_main(obj, mb, so_auto, sh_size, &so_min, &so_max, v) != 1) {
        report("KZfunc_mesh_size_main");
        return 0;
    }
    if (KZfunc_mesh_size_info(mb, mesher_type, selected, so_auto, v, info) != 1) {
        report("KZfunc_mesh_size_info");
        return 0;
    }
    if (KZfunc_mesh_size_draw(in, mb, dpos, so_auto, so_min, so_max, v.so_maxsiz, out) != 1) {
        report("KZfunc_mesh_size_draw");
        return 0;
    }
    return 1;
}

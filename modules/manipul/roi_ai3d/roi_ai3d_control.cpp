// The ROI editor for segmentation results "roi_ai3d_control": on a change of "refresh" to non-zero it builds four
// display volumes from the ROI volume, the segmentation preview and the mapping module's class and snapshot
// arrays, and draws their outlines with the 3D ROI editor's outline test and group colours.
//
// Display volumes (O ROI byte, G preview byte, L class, S0 snapshot byte, gb the assigned group's bit; bit 7 is
// the mark of what the selected item brings into the group):
//   result item selected:   E = O,  S = G | 128 where G = gb and L = list_sel
//   existing group p:       E = O | 128 where O has gb and S0 has p,  S = G
//   both:                   E' = O (| 128 for a result item) where O has gb, else 0;  S' = G where G = gb, else 0
#include "roi_ai3d.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "arr.h"
#include "err.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "manipul/roi_3d/roi_3d.h"
#include "misc/KZmodule.h"

namespace {

constexpr const char* kModule = "roi_ai3d_control";

void report(const char* text) { KZmodule_error(kModule, text); }

void progress(int percent) {
    int stop = 0;
    OMstatus_check(percent, nullptr, &stop);
}

unsigned char bit(int g) { return g >= 1 && g <= 7 ? static_cast<unsigned char>(1u << (g - 1)) : 0; }

using Builder = std::unique_ptr<KgeomBuilder, void (*)(KgeomBuilder*)>;

// Copies n elements of an array member into buf; -1 when the member cannot be read, 0 when it holds fewer.
template <typename T>
int copy_array(OMobj_id obj, const char* name, int type, T* buf, int64_t n) {
    OMobj_id a = OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD);
    if (OMis_null_obj(a)) return -1;
    void* p = nullptr;
    xp_long size = 0;
    if (OMget_array_sz_n(a, &type, &p, &size, OM_GET_ARRAY_RD) != 1) return -1;
    const bool whole = p && size >= n;
    if (whole) std::memcpy(buf, p, sizeof(T) * static_cast<size_t>(n));
    if (p) ARRfree_f(p, __FILE__, __LINE__);
    return whole ? 1 : 0;
}

}  // namespace

int KZfunc_roi_ai3d_control_getin(OMobj_id roiorg_in, OMobj_id roiseg_in, int roigrp, int bone_num, int list_sel,
                                  const int* cls, const unsigned char* snap, int roidisp, int* dims, float** x,
                                  float** y, float** z, unsigned char** e, unsigned char** s, unsigned char** e2,
                                  unsigned char** s2) {
    *e = *s = *e2 = *s2 = nullptr;
    unsigned char* org = nullptr;
    const int r = kz::roi3d::read_volume(roiorg_in, kModule, OM_GET_ARRAY_RD, dims, x, y, z, &org);
    if (r != 1 || !org) return r;
    std::unique_ptr<float[]> hx(*x), hy(*y), hz(*z);
    *x = *y = *z = nullptr;
    struct KitBytes {
        char* p = nullptr;
        ~KitBytes() {
            if (p) ARRfree_f(p, __FILE__, __LINE__);
        }
    } ho{reinterpret_cast<char*>(org)}, hg;
    const int64_t n = int64_t(dims[0]) * dims[1] * dims[2];
    int gtype = DTYPE_BYTE;
    xp_long gsize = 0;
    // the preview volume must cover the grid it is read on
    if (FLDget_node_data_n(roiseg_in, 0, &gtype, &hg.p, &gsize, OM_GET_ARRAY_RD) != 1 || !hg.p || gsize < n)
        return report("FLDget_node_data"), -1;
    std::unique_ptr<unsigned char[]> ve(new (std::nothrow) unsigned char[static_cast<size_t>(n)]);
    std::unique_ptr<unsigned char[]> vs(new (std::nothrow) unsigned char[static_cast<size_t>(n)]);
    std::unique_ptr<unsigned char[]> ve2(new (std::nothrow) unsigned char[static_cast<size_t>(n)]);
    std::unique_ptr<unsigned char[]> vs2(new (std::nothrow) unsigned char[static_cast<size_t>(n)]);
    if (!ve || !vs || !ve2 || !vs2) return report("memory allocation failure!"), -1;
    if (roidisp == 0) {
        for (auto* v : {ve.get(), vs.get(), ve2.get(), vs2.get()}) std::memset(v, 0, static_cast<size_t>(n));
    } else {
        const unsigned char gb = bit(roigrp);
        const unsigned char* O = org;
        const auto* G = reinterpret_cast<const unsigned char*>(hg.p);
        if (list_sel <= bone_num) {
            for (int64_t v = 0; v < n; ++v) {
                const unsigned char o = O[v], g = G[v];
                const bool in_group = g == gb && g != 0;
                ve[v] = o;
                vs[v] = in_group && cls[v] == list_sel ? static_cast<unsigned char>(g | 128) : g;
                ve2[v] = (o & gb) ? static_cast<unsigned char>(o | 128) : 0;
                vs2[v] = in_group ? g : 0;
            }
        } else {
            const unsigned char pb = bit(list_sel - bone_num - 1);
            for (int64_t v = 0; v < n; ++v) {
                const unsigned char o = O[v], g = G[v];
                ve[v] = (o & gb) && (snap[v] & pb) ? static_cast<unsigned char>(o | 128) : o;
                vs[v] = g;
                ve2[v] = (o & gb) ? o : 0;
                vs2[v] = g == gb && g != 0 ? g : 0;
            }
        }
    }
    *x = hx.release(), *y = hy.release(), *z = hz.release();
    *e = ve.release(), *s = vs.release(), *e2 = ve2.release(), *s2 = vs2.release();
    progress(90);
    return 1;
}

int KZfunc_roi_ai3d_control_draw(OMobj_id roiorg_in, OMobj_id roiseg_in, int roigrp, int roidisp, int bone_num,
                                 int list_sel, const int* cls, const unsigned char* snap, OMobj_id out,
                                 OMobj_id out2, OMobj_id out3, OMobj_id out4) {
    for (OMobj_id o : {out, out2, out3, out4}) KZgeom_init_output(o);
    if (list_sel == 0 || list_sel == bone_num + 1) return 1;
    int d[3] = {0, 0, 0};
    float *x = nullptr, *y = nullptr, *z = nullptr;
    unsigned char *e = nullptr, *s = nullptr, *e2 = nullptr, *s2 = nullptr;
    const int r = KZfunc_roi_ai3d_control_getin(roiorg_in, roiseg_in, roigrp, bone_num, list_sel, cls, snap, roidisp,
                                                d, &x, &y, &z, &e, &s, &e2, &s2);
    if (r == -1) return report("KZfunc_roi_ai3d_control_getin"), -1;
    std::unique_ptr<float[]> hx(x), hy(y), hz(z);
    std::unique_ptr<unsigned char[]> he(e), hs(s), he2(e2), hs2(s2);
    if (!e) return 1;
    Builder a(KZgeom_create(3), KZgeom_free), b(KZgeom_create(3), KZgeom_free);
    Builder c(KZgeom_create(0), KZgeom_free), dd(KZgeom_create(0), KZgeom_free);
    if (!a || !b || !c || !dd) return report("memory allocation failure!"), -1;
    const unsigned char gb = bit(roigrp), mask = kz::roi3d::draw_mask(roigrp);
    const float* colour = kz::roi3d::group_colour(roigrp);
    const bool result_item = list_sel <= bone_num;
    const int64_t nx = d[0], nxy = nx * d[1];
    // whether voxel v is interior in a volume with the reference r: its four in-plane neighbours have (byte AND
    // the draw mask) = r
    auto interior = [&](const unsigned char* vol, int64_t v, unsigned r) {
        return (vol[v - 1] & mask) == r && (vol[v + 1] & mask) == r && (vol[v - nx] & mask) == r &&
               (vol[v + nx] & mask) == r;
    };
    for (int k = 0; k < d[2]; ++k)
        for (int j = 1; j < d[1] - 1; ++j)
            for (int i = 1; i < d[0] - 1; ++i) {
                const int64_t v = i + j * nx + k * nxy;
                const float p[3] = {x[i], y[j], z[k]};
                KgeomBuilder* to = nullptr;
                const float* data = nullptr;
                if (result_item) {
                    if (s[v] & mask) {
                        if (!kz::roi3d::outline_voxel(s, d, i, j, k, mask)) continue;
                        if (s[v] & 128)
                            to = b.get(), data = colour;
                        else if (s2[v] & gb)
                            to = dd.get();
                    } else if ((e[v] & gb) && !interior(e, v, e[v] & gb)) {
                        to = c.get();
                    }
                } else {
                    if ((s2[v] & gb) && KZgeom_add_cell(dd.get(), p, nullptr, 1, 0) != 1)
                        return report("memory allocation failure!"), -1;
                    // a voxel outside the group that the ROI volume marks (the 3D editor's preview mark) is drawn
                    // in the group colour where the group's outline passes it
                    if (e[v] == 0 || interior(e2, v, e2[v] & gb)) continue;
                    if (e[v] & 128)
                        to = a.get(), data = colour;
                    else if (e2[v] & gb)
                        to = c.get();
                }
                if (to && KZgeom_add_cell(to, p, data, 1, 0) != 1) return report("memory allocation failure!"), -1;
            }
    KZgeom_set_output(out, a.get());
    KZgeom_set_output(out2, b.get());
    KZgeom_set_output(out3, c.get());
    KZgeom_set_output(out4, dd.get());
    return 1;
}

namespace {

// The update's status range: every way out reports 100 before it is popped.
struct Range : KZmodule_progress {
    ~Range() { at(100); }
};

// A failure of the update: progress 100 first, then the report.
int fail(const std::string& text) {
    progress(100);
    report(text.c_str());
    return 0;
}
int fail_get(const char* name) {
    progress(100);
    KZmodule_error_get(kModule, name);
    return 0;
}
int fail_set(const char* name) {
    progress(100);
    KZmodule_error_set(kModule, name);
    return 0;
}

}  // namespace

int KZroi_ai3d_control_update(OMobj_id obj, unsigned /*event_mask*/, int seq) {
    Range range;
    range.at(70);
    const OMobj_id refresh_id = OMfind_subobj(obj, OMstr_to_name("refresh"), OM_OBJ_RW);
    int refresh = 0;
    if (OMis_null_obj(refresh_id) || OMget_int_val(refresh_id, &refresh) != 1) return fail_get("refresh");
    const char* const names[5] = {"roigrp", "bone_num", "list_sel", "roidisp", "list_init"};
    int val[5] = {0, 0, 0, 0, 0};
    for (int t = 0; t < 5; ++t)
        if (OMget_name_int_val(obj, OMstr_to_name(names[t]), &val[t]) != 1)
            return fail_get(names[t]);
    const int roigrp = val[0], bone_num = val[1], list_sel = val[2], roidisp = val[3];
    auto sub = [obj](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD); };
    const OMobj_id roiorg = sub("roiorg_in"), roiseg = sub("roiseg_in");
    const OMobj_id out = sub("out"), out2 = sub("out2"), out3 = sub("out3"), out4 = sub("out4");

    int* dp = nullptr;
    int nd = 0;
    if (FLDget_dims(roiorg, &dp, &nd) != 1 || !dp) return 1;
    int64_t n = 1;
    for (int a = 0; a < nd; ++a) n *= dp[a] > 0 ? dp[a] : 0;
    ARRfree_f(dp, __FILE__, __LINE__);
    if (nd < 1) n = 0;

    // The mapping module's arrays, taken only when a redraw may follow; arrays shorter than the grid (no result
    // read yet) leave nothing to draw.
    std::unique_ptr<int[]> cls;
    std::unique_ptr<unsigned char[]> snap;
    bool whole = false;
    if (n > 0 && refresh != 0) {
        cls.reset(new (std::nothrow) int[static_cast<size_t>(n)]);
        snap.reset(new (std::nothrow) unsigned char[static_cast<size_t>(n)]);
        if (!cls || !snap) {
            fail("memory allocation failure!");
            return -1;
        }
        const int rc = copy_array(obj, "list_arr", OM_TYPE_INT, cls.get(), n);
        if (rc < 0) return fail_get("list_arr");
        const int rs = copy_array(obj, "orglist_arr", OM_TYPE_BYTE, snap.get(), n);
        if (rs < 0) return fail_get("orglist_arr");
        whole = rc == 1 && rs == 1;
    }
    if (refresh != 0 && OMchanged(refresh_id, seq)) {
        if (!whole) {
            for (OMobj_id o : {out, out2, out3, out4}) KZgeom_init_output(o);
        } else {
            if (KZfunc_roi_ai3d_control_draw(roiorg, roiseg, roigrp, roidisp, bone_num, list_sel, cls.get(),
                                             snap.get(), out, out2, out3, out4) != 1)
                return fail("KZfunc_roi_ai3d_control_draw");
            if (OMset_name_int_val(obj, OMstr_to_name("mode"), 1) != 1) return fail_set("mode");
            if (OMset_name_int_val(obj, OMstr_to_name("m2_activate"), 1) != 1)
                return fail_set("m2_activate");
        }
    }
    if (OMset_name_int_val(obj, OMstr_to_name("end"), 1) != 1) return fail_set("end");
    return 1;
}

// Module disp_prop: one element group of the meshed model at a time, and the editing of the gap, contact and truss
// parameters of the property group. A change of the model rebuilds three stock fields (the outer faces of the 30
// solid groups, the 20 shell groups, one cell set for each special group) and refreshes the length parameter of every
// gap group; spec_no selects a special group, param_go writes the edited values back. Every special group has its
// own stock cell set, empty ones included, so the drawn set and the edited group are always the same group.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "forms/KZforms_prop.h"
#include "geom/KZgeom.h"
#include "mapper/common/mapper_cells.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "om.h"
#include "utilmap/KZutilmap.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

// Sorts the model's elements into stock cell sets by property group, draws one chosen set and
// moves special-group values between the module's parameters and the property group. In one update
// the entry takes at most one of three steps, rebuilding the stock, reading a group's values or
// writing them back, and then draws from the stock. Special groups share one numbering across all
// steps: gaps first, then contacts, then trusses. The stock has to be built before a group can be
// drawn, and the counts in the property group have to agree with those of the model for spec_no to
// mean the same group in both.
int KZfunc_disp_prop_init(OMobj_id in, OMobj_id geom_in, OMobj_id stk_solid, OMobj_id stk_shell, OMobj_id stk_spec,
                          OMobj_id iout);
int KZfunc_disp_prop_getparam(OMobj_id iout, int spec_no, int* spec_type, int* gap_select_l, double* gap_coeff,
                              float* gap_fric, float* gap_speed, float* touch_fric, float* touch_speed,
                              PRJform_prop_truss* truss);
int KZfunc_disp_prop_setparam(OMobj_id geom_in, int spec_no, int gap_select_l, double gap_coeff, float gap_fric,
                              float gap_speed, float touch_fric, float touch_speed, const PRJform_prop_truss* truss,
                              OMobj_id iout);
int KZfunc_disp_prop_draw(OMobj_id in, OMobj_id geom_in, OMobj_id stk_solid, OMobj_id stk_shell, OMobj_id stk_spec,
                          int model_no, int so_sh_select, int spec_no, float sphere_size, OMobj_id out_geom);

namespace {

constexpr const char* kName = "disp_prop";

// A store array handed out for reading, released when the holder goes.
template <typename T>
struct Held {
    // Filled by a getter through its address and released in the destructor. Pass holders by
    // reference: a copy would release the same array twice.
    T* p = nullptr;
    ~Held() { kz::vacs::release(p); }
};

int fail(const std::string& text) {
    KZmodule_error(kName, text.c_str());
    return -1;
}
bool ok(int status) { return status == OM_STAT_SUCCESS; }

// The length parameter of a gap group: factor 100, 10 or 1 (choice 0, 1, 2) times the mean of its areas.
bool gap_length(int select, const float* area, int npairs, double* out) {
    static const double factor[3] = {100, 10, 1};
    // Returning false leaves out untouched, and build_special relies on that to keep the stored
    // length.
    if (select < 0 || select > 2 || npairs < 1) return false;
    double sum = 0;
    // There are two areas per pair, hence the doubled bound and divisor. One pair with areas 2 and
    // 4 has the mean 3, and choice 1 makes it 30.
    for (int64_t k = 0; k < 2 * int64_t{npairs}; ++k) sum += area[k];
    *out = factor[select] * sum / (2.0 * npairs);
    return true;
}

// One entry of the property group's gap array.
struct GapEntry {
    // The whole entry is read and written as one. Changing a few fields therefore means reading it
    // first, or lencalc, minleng and fixleng would be overwritten with zeros.
    int lencalc = 0, select = 0;
    double minleng = 0, fixleng = 0, param_l = 0, coeff = 0;
    float fric = 0, speed = 0;
};
bool read_gap(OMobj_id iout, int i, GapEntry& e) {
    // The comma expression reports the failure and still yields false, so callers just return -1
    // without a second report.
    return KZvacs_get_prop_gap_param(iout, i, &e.lencalc, &e.minleng, &e.fixleng, &e.select, &e.param_l, &e.coeff,
                                     &e.fric, &e.speed) == K_SUCCESS ||
           (fail("KZvacs_get_prop_gap_param"), false);
}
bool write_gap(OMobj_id iout, int i, const GapEntry& e) {
    return KZvacs_set_prop_gap_param(iout, i, e.lencalc, &e.minleng, &e.fixleng, e.select, &e.param_l, &e.coeff,
                                     &e.fric, &e.speed) == K_SUCCESS ||
           (fail("KZvacs_set_prop_gap_param"), false);
}

// The node pairs and areas of gap group i of the model, checked against their count.
struct GapGroup {
    int npairs = 0, nshells = 0;
    Held<int> pairs, shells;
    Held<float> norm, area;
};
// Fills g for one gap group and reports by itself on failure. A group without pairs is accepted,
// arrays or not, so callers must look at npairs before reading them.
bool read_gap_group(OMobj_id geom_in, int i, GapGroup& g) {
    if (KZvacs_getp_geom_after_gapvalue(geom_in, i, &g.npairs, &g.nshells, &g.pairs.p, &g.norm.p, &g.area.p,
                                        &g.shells.p) == K_SUCCESS) {
        const OMobj_id e = kz::vacs::element(geom_in, "gapgrp", i, false);
        // The stored sizes are compared with the count because the callers index both arrays up to
        // 2 * npairs - 1. norm and shells are not checked here, so they need a check of their own
        // before any use.
        if (g.npairs < 1 || (g.pairs.p && g.area.p && kz::vacs::item_size(e, "gandlist") >= int64_t{g.npairs} * 2 &&
                             kz::vacs::item_size(e, "gaarea") >= int64_t{g.npairs} * 2))
            return true;
    }
    fail("KZvacs_getp_geom_after_gapvalue");
    return false;
}

// Cell set `index` of a stock field given its kind and cell count; the connectivity when there are cells.
int put_set(OMobj_id field, int index, const char* type, int64_t ncells, std::vector<xp_long> conn = {}) {
    OMobj_id cs = OMnull_obj;
    // The order counts: the kind is given to the cell set first, then the number of cells, then
    // the connectivity that fits both.
    if (!ok(FLDget_cell_set(field, index, &cs))) return fail("FLDget_cell_set");
    if (!ok(FLDset_cell_set(cs, type))) return fail("FLDset_cell_set");
    if (!ok(FLDset_ncells(cs, ncells))) return fail("FLDset_cell_set");
    // With no cells the set keeps its kind and gets no connectivity. That is enough for drawing,
    // which reads the nodes per cell even from empty sets.
    if (ncells > 0 && !conn.empty() &&
        !ok(FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY)))
        return fail("FLDset_node_connect_w");
    return 1;
}

// The elements of `n` cells of `per` nodes whose key is exactly 1 << k, in element order.
std::vector<xp_long> members(const xp_long* conn, const int* keys, int n, int per, int k) {
    std::vector<xp_long> out;
    for (int i = 0; i < n; ++i)
        if (keys[i] == (1 << k)) out.insert(out.end(), conn + int64_t{per} * i, conn + int64_t{per} * (i + 1));
    return out;
}

// Connectivity obtained from a field, released with ARRfree, unlike the store arrays of Held. n is
// the length in node ids, not in cells.
struct Conn {
    xp_long* p = nullptr;
    int64_t n = 0;
    ~Conn() {
        if (p) ARRfree(p);
    }
};

// The special groups into stk_spec, one cell set each, and the length parameter of every gap group.
int build_special(OMobj_id geom_in, const int ngaps[3], const int ntouchs[3], const int ntruss[2], OMobj_id stk_spec,
                  OMobj_id iout) {
    // The first number of each triple or pair switches the kind on; the group count is in
    // ngaps[2], ntouchs[1] and ntruss[1]. A kind switched off, or a negative count, contributes no
    // sets.
    const int ng = ngaps[0] >= 1 ? std::max(ngaps[2], 0) : 0;
    const int nc = ntouchs[0] >= 1 ? std::max(ntouchs[1], 0) : 0;
    const int nt = ntruss[0] >= 1 ? std::max(ntruss[1], 0) : 0;
    if (!ok(FLDset_ncell_sets(stk_spec, ng + nc + nt))) return fail("FLDset_ncell_sets");
    // c runs on through all three loops, which gives the order gaps, contacts, trusses that
    // spec_no refers to. It has to advance for empty groups too, or later sets would shift against
    // their parameters.
    int c = 0;
    for (int i = 0; i < ng; ++i, ++c) {
        GapGroup gg;
        if (!read_gap_group(geom_in, i, gg)) return -1;
        std::vector<xp_long> conn;
        // One node of each pair is enough for the marker, so the first is taken and the second
        // skipped.
        for (int k = 0; k < gg.npairs; ++k) conn.push_back(gg.pairs.p[2 * k]);
        if (put_set(stk_spec, c, "Point", std::max(gg.npairs, 0), conn) != 1) return -1;
        // An empty gap group has its cell set by now but no areas to average, so its stored length
        // is left alone.
        if (gg.npairs < 1) continue;
        GapEntry e;
        if (!read_gap(iout, i, e)) return -1;
        gap_length(e.select, gg.area.p, gg.npairs, &e.param_l);  // any other choice keeps the stored value
        if (!write_gap(iout, i, e)) return -1;
    }
    for (int i = 0; i < nc; ++i, ++c) {
        int n[2] = {};
        Held<int> m, s;
        if (KZvacs_getp_geom_after_touchvalue(geom_in, i, n, &m.p, &s.p) != K_SUCCESS)
            return fail("KZvacs_getp_geom_after_touchvalue");
        const OMobj_id g = kz::vacs::element(geom_in, "touchgrp", i, false);
        // Each side is a list of triangles with three node ids each; a side with a count has to
        // bring at least that many ids before they are copied.
        if ((n[0] > 0 && (!m.p || kz::vacs::item_size(g, "touchmlist") < int64_t{n[0]} * 3)) ||
            (n[1] > 0 && (!s.p || kz::vacs::item_size(g, "touchslist") < int64_t{n[1]} * 3)))
            return fail("KZvacs_getp_geom_after_touchvalue");
        std::vector<xp_long> conn;
        // The m list goes before the s list. The drawing tells the two apart by position alone,
        // taking the first n[0] triangles as the m side.
        if (n[0] > 0) conn.insert(conn.end(), m.p, m.p + 3 * int64_t{n[0]});
        if (n[1] > 0) conn.insert(conn.end(), s.p, s.p + 3 * int64_t{n[1]});
        if (put_set(stk_spec, c, "Tri", std::max(n[0], 0) + std::max(n[1], 0), conn) != 1) return -1;
    }
    for (int i = 0; i < nt; ++i, ++c) {
        int num = 0;
        Held<int> list;
        // Two node ids per truss element; the list is checked against the count before it is
        // copied.
        if (KZvacs_getp_geom_after_trussvalue(geom_in, i, &num, &list.p) != K_SUCCESS ||
            (num > 0 && (!list.p || kz::vacs::item_size(kz::vacs::element(geom_in, "trussgrp", i, false),
                                                        "trusslist") < int64_t{num} * 2)))
            return fail("KZvacs_getp_geom_after_trussvalue");
        std::vector<xp_long> conn;
        if (num > 0) conn.assign(list.p, list.p + 2 * int64_t{num});
        if (put_set(stk_spec, c, "Line", std::max(num, 0), conn) != 1) return -1;
    }
    return 1;
}

}  // namespace

int KZfunc_disp_prop_init(OMobj_id in, OMobj_id geom_in, OMobj_id stk_solid, OMobj_id stk_shell, OMobj_id stk_spec,
                          OMobj_id iout) {
    // All stock sets are emptied before the model is looked at, so a model without nodes, or a
    // failure further down, does not leave groups of the previous model behind.
    if (!ok(FLDset_ncell_sets(stk_solid, 30)) || !ok(FLDset_ncell_sets(stk_shell, 20)) ||
        !ok(FLDset_ncell_sets(stk_spec, 0)))
        return fail("FLDset_ncell_sets");
    for (int k = 0; k < 50; ++k)
        if (put_set(k < 30 ? stk_solid : stk_shell, k < 30 ? k : k - 30, "Tri", 0) != 1) return -1;
    xp_long nn = 0;
    if (!ok(FLDget_nnodes_n(in, &nn)) || nn < 1) return 1;

    // the first shell (3-node 2D) and the first tetrahedron (4-node 3D) cell sets of the model
    int nsets = 0;
    if (!ok(FLDget_ncell_sets(in, &nsets))) return fail("FLDget_ncell_sets");
    OMobj_id shell_set = OMnull_obj, tet_set = OMnull_obj;
    bool have_shell = false, have_tet = false;
    for (int s = 0; s < nsets; ++s) {
        OMobj_id cs = OMnull_obj;
        int ndim = 0, per = 0;
        if (!ok(FLDget_cell_set(in, s, &cs))) return fail("FLDget_cell_set");
        if (!ok(FLDget_cell_ndim(cs, &ndim))) return fail("FLDget_cell_ndim");
        if (!ok(FLDget_cell_set_nnodes(cs, &per))) return fail("FLDget_cell_set_nnodes");
        // The first match of each kind wins and later ones are ignored. Shells are optional,
        // tetrahedra are not.
        if (ndim == 2 && per == 3 && !have_shell) shell_set = cs, have_shell = true;
        if (ndim == 3 && per == 4 && !have_tet) tet_set = cs, have_tet = true;
    }
    if (!have_tet) return fail("unknown SOLID");
    int ntet = 0, ntri = 0;
    // Without a shell set ntri stays 0, and the comparison with nshell below then demands a
    // geometry group without shells.
    if (!ok(FLDget_ncells(tet_set, &ntet)) || (have_shell && !ok(FLDget_ncells(shell_set, &ntri))))
        return fail("FLDget_ncells");

    int nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, nprop = 0, ngaps[3] = {}, ntouchs[3] = {}, ntruss[2] = {};
    if (KZvacs_get_geom_after_param(geom_in, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop) != K_SUCCESS)
        return fail("KZvacs_get_geom_after_param");
    if (KZvacs_get_geom_after_truss_param(geom_in, ntruss) != K_SUCCESS)
        return fail("KZvacs_get_geom_after_truss_param");
    // Keys and group lists come from the geometry group while nodes and connectivity come from the
    // field. They are matched by index, so differing counts would assign elements to the wrong
    // groups or read past an array.
    if (nn != nnodes) return fail("un'match nnodes.");
    if (ntet != nsolid) return fail("un'match nsolid.");
    if (ntri != nshell) return fail("un'match nshell.");

    int b[10], bs[10], o[10], os[10], r[10];
    if (KZvacs_get_geom_after_items(geom_in, b, bs, o, os, r) != K_SUCCESS) return fail("KZvacs_get_geom_after_items");
    Held<int> sokeys, shkeys;
    // The key array is indexed by element up to nsolid, so a shorter one is refused.
    if (KZvacs_getp_geom_after_soprop(geom_in, &sokeys.p) != K_SUCCESS || !sokeys.p ||
        kz::vacs::item_size(geom_in, "soprop") < nsolid)
        return fail("KZvacs_getp_geom_after_soprop");
    if (nshell > 0 && (KZvacs_getp_geom_after_shprop(geom_in, &shkeys.p) != K_SUCCESS || !shkeys.p ||
                       kz::vacs::item_size(geom_in, "shprop") < nshell))
        return fail("KZvacs_getp_geom_after_shprop");

    Conn tets;
    if (!ok(FLDget_node_connect_w(tet_set, &tets.p, &tets.n, OM_GET_ARRAY_RD)) || !tets.p ||
        tets.n < int64_t{ntet} * 4)
        return fail("FLDget_node_connec_w");
    for (int k = 0; k < 30; ++k) {
        // The 30 solid groups are three blocks of ten counts: b for bits 0 to 9, o for 10 to 19, r
        // for 20 to 29. Group 12, for instance, has its count in o[2] and the key 4096.
        const int count = k < 10 ? b[k] : k < 20 ? o[k - 10] : r[k - 20];
        if (count < 1) continue;
        std::vector<xp_long> group = members(tets.p, sokeys.p, ntet, 4, k);
        // The elements found have to match the stored count, at four nodes each; otherwise the
        // group is passed over and its set stays empty.
        if (static_cast<int64_t>(group.size()) != int64_t{count} * 4) continue;
        int nf = 0;
        xp_long* faces = nullptr;
        // Keeps just the faces on the outside of this group. The face array is handed over to the
        // caller and released here on both paths.
        if (KZutilmap_external_faces(static_cast<int>(nn), count, group.data(), &nf, &faces) != 1) {
            if (faces) ARRfree(faces);
            continue;  // the group stays empty
        }
        std::vector<xp_long> f(faces, faces + int64_t{nf} * 3);
        if (faces) ARRfree(faces);
        if (put_set(stk_solid, k, "Tri", nf, std::move(f)) != 1) return -1;
    }
    if (have_shell && ntri > 0) {
        Conn tris;
        if (!ok(FLDget_node_connect_w(shell_set, &tris.p, &tris.n, OM_GET_ARRAY_RD)) || !tris.p ||
            tris.n < int64_t{ntri} * 3)
            return fail("FLDget_node_connec_w");
        for (int k = 0; k < 20; ++k) {
            // Shell groups come in two blocks of ten, bs and then os. Their triangles are used as
            // they are, with no search for outer faces.
            const int count = k < 10 ? bs[k] : os[k - 10];
            if (count < 1) continue;
            std::vector<xp_long> group = members(tris.p, shkeys.p, ntri, 3, k);
            // a group whose elements do not match its count shows nothing
            if (static_cast<int64_t>(group.size()) != int64_t{count} * 3) continue;
            if (put_set(stk_shell, k, "Tri", count, std::move(group)) != 1) return -1;
        }
    }
    // With no special kind switched on, the stock keeps the zero sets given at the start.
    if (ngaps[0] < 1 && ntouchs[0] < 1 && ntruss[0] < 1) return 1;
    return build_special(geom_in, ngaps, ntouchs, ntruss, stk_spec, iout);
}

// Returns 1 with values, 0 when spec_no names no group, -1 after a report. Only the outputs of the
// group's own kind are written, so the caller has to look at spec_type first.
int KZfunc_disp_prop_getparam(OMobj_id iout, int spec_no, int* spec_type, int* gap_select_l, double* gap_coeff,
                              float* gap_fric, float* gap_speed, float* touch_fric, float* touch_speed,
                              PRJform_prop_truss* truss) {
    if (spec_no < 0) return 0;
    int ng = 0, nc = 0, nt = 0;
    if (KZvacs_get_prop_spec_ngrp(iout, &ng, &nc, &nt) != K_SUCCESS) return fail("KZvacs_get_prop_spec_ngrp");
    if (spec_no >= ng + nc + nt) return 0;
    // spec_no is reduced by the groups before its kind. With 2 gaps, 1 contact and 3 trusses,
    // number 4 is a truss with index 4 - 2 - 1 = 1.
    if (spec_no < ng) {
        GapEntry e;
        if (!read_gap(iout, spec_no, e)) return -1;
        *gap_select_l = e.select;
        *gap_coeff = e.coeff;
        *gap_fric = e.fric;
        *gap_speed = e.speed;
        *spec_type = 0;
    } else if (spec_no < ng + nc) {
        if (KZvacs_get_prop_touch_param(iout, spec_no - ng, touch_fric, touch_speed) != K_SUCCESS)
            return fail("KZvacs_get_prop_touch_param");
        *spec_type = 1;
    } else {
        if (KZvacs_get_prop_truss_param(iout, spec_no - ng - nc, truss) != K_SUCCESS)
            return fail("KZvacs_get_prop_truss_param");
        *spec_type = 3;
    }
    return 1;
}

// Writes edited values to the group spec_no names, using the same numbering as the getter. It
// returns 0 without writing for a number or choice out of range or a gap group without pairs,
// which the update entry treats as a failure.
int KZfunc_disp_prop_setparam(OMobj_id geom_in, int spec_no, int gap_select_l, double gap_coeff, float gap_fric,
                              float gap_speed, float touch_fric, float touch_speed, const PRJform_prop_truss* truss,
                              OMobj_id iout) {
    if (spec_no < 0) return 0;
    int ng = 0, nc = 0, nt = 0;
    if (KZvacs_get_prop_spec_ngrp(iout, &ng, &nc, &nt) != K_SUCCESS) return fail("KZvacs_get_prop_spec_ngrp");
    if (spec_no >= ng + nc + nt) return 0;
    if (spec_no < ng) {
        // gap_length knows three choices. Refusing others here, together with the test for pairs
        // below, ensures that the length is recalculated before it is stored.
        if (gap_select_l < 0 || gap_select_l > 2) return 0;
        GapEntry e;
        if (!read_gap(iout, spec_no, e)) return -1;
        int nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, nprop = 0, ngaps[3] = {}, ntouchs[3] = {};
        if (KZvacs_get_geom_after_param(geom_in, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop) !=
            K_SUCCESS)
            return fail("KZvacs_get_geom_after_param");
        // The property group has been asked for its number of gap groups; the geometry is asked as
        // well, because the areas are read from there by the same index.
        if (spec_no >= ngaps[2]) return 0;
        GapGroup gg;
        if (!read_gap_group(geom_in, spec_no, gg)) return -1;
        if (gg.npairs < 1) return 0;
        e.select = gap_select_l;
        e.coeff = gap_coeff;
        e.fric = gap_fric;
        e.speed = gap_speed;
        // The length depends on the choice, so it is derived again from the areas instead of
        // keeping the old one beside a new choice.
        gap_length(e.select, gg.area.p, gg.npairs, &e.param_l);
        if (!write_gap(iout, spec_no, e)) return -1;
    } else if (spec_no < ng + nc) {
        if (KZvacs_set_prop_touch_param(iout, spec_no - ng, &touch_fric, &touch_speed) != K_SUCCESS)
            return fail("KZvacs_set_prop_touch_param");
    } else {
        if (K_CHECK(KZvacs_set_prop_truss_param(iout, spec_no - ng - nc, truss) != K_SUCCESS))
            return fail("KZvacs_set_prop_truss_param");
    }
    return 1;
}

// Draws one stock set. The output is reset first, so a return of 1 on an invalid selection or an
// empty set shows nothing; -1 follows a report or a failed output.
int KZfunc_disp_prop_draw(OMobj_id in, OMobj_id geom_in, OMobj_id stk_solid, OMobj_id stk_shell, OMobj_id stk_spec,
                          int model_no, int so_sh_select, int spec_no, float sphere_size, OMobj_id out_geom) {
    KZgeom_init_output(out_geom);
    xp_long nn = 0;
    if (!ok(FLDget_nnodes_n(in, &nn)) || nn < 1) return 1;
    if (so_sh_select < 0 || so_sh_select > 2) return 1;
    const OMobj_id stock = so_sh_select == 0 ? stk_solid : so_sh_select == 1 ? stk_shell : stk_spec;
    // Solid and shell groups share model_no, special groups use spec_no; so_sh_select decides
    // which one is read.
    const int index = so_sh_select == 2 ? spec_no : model_no;
    int nsets = 0;
    if (!ok(FLDget_ncell_sets(stock, &nsets))) return fail("FLDget_ncell_sets");
    if (index < 0 || index >= nsets) return 1;

    kz::mapper::Held<float> xyz;
    xp_long size = 0;
    if (!ok(FLDget_coord_n(in, &xyz.p, &size, OM_GET_ARRAY_RD)) || !xyz.p || size < nn * 3)
        return fail("FLDget_coord");
    // the contact group of a special set: the triangle sets up to it
    int contact = -1, per = 0;
    OMobj_id cs = OMnull_obj;
    // For solids and shells the loop runs once and just fetches the set. For special groups it
    // walks from set 0, so that contact ends as the index among triangle sets: with two gap sets
    // ahead, spec_no 3 gives contact 1. Afterwards cs and per describe the selected set.
    for (int s = so_sh_select == 2 ? 0 : index; s <= index; ++s) {
        if (!ok(FLDget_cell_set(stock, s, &cs))) return fail("FLDget_cell_set");
        if (!ok(FLDget_cell_set_nnodes(cs, &per))) return fail("FLDget_cell_set_nnodes");
        if (per == 3) ++contact;
    }
    int ncells = 0;
    if (!ok(FLDget_ncells(cs, &ncells))) return fail("FLDget_ncells");
    if (ncells < 1) return 1;
    Conn conn;
    if (!ok(FLDget_node_connect_w(cs, &conn.p, &conn.n, OM_GET_ARRAY_RD)) || !conn.p ||
        conn.n < int64_t{ncells} * per)
        return fail("FLDget_node_connect");
    // Node ids are checked against the node count before at() forms a coordinate pointer from
    // them; cells that fail are left out of the drawing.
    auto node = [&](int64_t c) { return conn.p[c] >= 0 && conn.p[c] < nn; };
    auto at = [&](int64_t c) { return xyz.p + 3 * conn.p[c]; };

    struct Builder {
        KgeomBuilder* b;
        ~Builder() { KZgeom_free(b); }
    } g{KZgeom_create(so_sh_select == 2 ? 3 : 0)};
    if (!g.b) return fail("memory allocation failure!");
    if (so_sh_select != 2) {
        std::vector<int32_t> tri;
        for (int64_t c = 0; c < int64_t{ncells} * 3; c += 3)
            if (node(c) && node(c + 1) && node(c + 2))
                tri.insert(tri.end(), {static_cast<int32_t>(conn.p[c]), static_cast<int32_t>(conn.p[c + 1]),
                                       static_cast<int32_t>(conn.p[c + 2])});
        // All model points are added, used or not, so that the node ids of the connectivity serve
        // unchanged as point indices.
        if (KZgeom_add_points(g.b, xyz.p, nullptr, static_cast<int>(nn)) != 1 ||
            KZgeom_add_trilists(g.b, tri.data(), static_cast<int>(tri.size() / 3)) != 1)
            return fail("memory allocation failure!");
        return KZgeom_set_output(out_geom, g.b) == 1 ? 1 : -1;
    }
    static const float white[3] = {1, 1, 1}, red[3] = {1, 0, 0}, master[3] = {1, 0, 1}, slave[3] = {0, 1, 0};
    // The nodes per cell tell the kind of special group: 1 is a gap, 2 a truss, 3 a contact.
    if (per == 1) {
        for (int64_t c = 0; c < ncells; ++c)
            if (node(c) && KZgeom_add_cell(g.b, at(c), white, 1, 0) != 1) return fail("memory allocation failure!");
        // The points become spheres through the radius given with the output, so the cells
        // themselves carry position and colour only.
        return KZgeom_set_output_radius(out_geom, g.b, sphere_size) == 1 ? 1 : -1;
    }
    if (per == 2) {
        for (int64_t c = 0; c < 2 * int64_t{ncells}; c += 2) {
            if (!node(c) || !node(c + 1)) continue;
            float ends[6];
            std::copy(at(c), at(c) + 3, ends);
            std::copy(at(c + 1), at(c + 1) + 3, ends + 3);
            // The cylinder gets half the sphere size as its radius, which keeps trusses thinner
            // than the gap markers.
            if (KZgeom_add_cylinder(g.b, ends, red, sphere_size * 0.5f) != 1) return fail("memory allocation failure!");
        }
        return KZgeom_set_output(out_geom, g.b) == 1 ? 1 : -1;
    }
    if (per != 3) return 1;
    int n[2] = {};
    Held<int> m, sl;
    if (KZvacs_getp_geom_after_touchvalue(geom_in, contact, n, &m.p, &sl.p) != K_SUCCESS)
        return fail("KZvacs_getp_geom_after_touchvalue");
    // The colours depend on where the m side ends, so the counts read now have to add up to the
    // cells stored when the stock was built.
    if (n[0] + n[1] != ncells) return fail("don't mutch ncells");
    for (int64_t t = 0; t < ncells; ++t) {
        const int64_t c = 3 * t;
        if (!node(c) || !node(c + 1) || !node(c + 2)) continue;
        float p[9];
        for (int j = 0; j < 3; ++j) std::copy(at(c + j), at(c + j) + 3, p + 3 * j);
        // Triangles before n[0] belong to the m side and get magenta, the rest green.
        if (KZgeom_add_cell_uniform(g.b, p, t < n[0] ? master : slave, 3, 2) != 1)
            return fail("memory allocation failure!");
    }
    return KZgeom_set_output(out_geom, g.b) == 1 ? 1 : -1;
}

int KZdisp_prop_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, kName);
    PRJform_prop_truss truss;
    init_prop_truss(&truss);
    struct Free {
        PRJform_prop_truss* t;
        ~Free() { free_prop_truss(t); }
    } free_truss{&truss};
    const OMobj_id in = p.sub("in"), geom = p.sub("geom_in");
    int model_no = 0, so_sh = 0, spec_no = 0, param_go = 0;
    double sphere = 0;
    if (!p.get("model_no", model_no) || !p.get("so_sh_select", so_sh) || !p.get("spec_no", spec_no) ||
        !p.get("param_go", param_go) || !p.get("sphere_size", sphere))
        return 0;
    const OMobj_id solid = p.sub("stk_solid"), shell = p.sub("stk_shell"), spec = p.sub("stk_spec"),
                   out = p.sub("out_geom"), iout = p.sub("iout");
    // The steps exclude each other and a changed model comes first: if spec_no changes in the same
    // update, the stock is rebuilt and the group's values are not read in that pass.
    if (p.changed("in", seq_num)) {
        if (KZfunc_disp_prop_init(in, geom, solid, shell, spec, iout) != 1) return p.fail("KZfunc_disp_prop_init");
    } else if (p.changed("spec_no", seq_num) && spec_no >= 0) {
        int type = 0, select = 0;
        double coeff = 0;
        float fric = 0, speed = 0, tfric = 0, tspeed = 0;
        // Only a result of 1 publishes values. A number without a group, or a failed read, leaves
        // the parameters as they are and goes on to the drawing.
        if (KZfunc_disp_prop_getparam(iout, spec_no, &type, &select, &coeff, &fric, &speed, &tfric, &tspeed, &truss) ==
            1) {
            if (!p.set("spec_type", type)) return 0;
            // Only the parameters of the group's kind are set; those of the other kinds keep what
            // they last held.
            if (type == 0 && (!p.set("gap_select_l", select) || !p.set("gap_coeff", coeff) ||
                              !p.set("gap_fric", double{fric}) || !p.set("gap_speed", double{speed})))
                return 0;
            if (type == 1 && (!p.set("touch_fric", double{tfric}) || !p.set("touch_speed", double{tspeed}))) return 0;
            if (type == 3) {
                if (K_CHECK(!ok(OMset_name_int_val(obj, OMstr_to_name("truss_tension"), truss.id))))
                    return p.fail_set("truss_tension");
                if (K_CHECK(!ok(OMset_name_real_val(obj, OMstr_to_name("truss_mag"), truss.mag)))) return p.fail_set("truss_mag");
            }
        }
    } else if (param_go != 0 && p.changed("param_go", seq_num)) {
        int select = 0;
        double coeff = 0, fric = 0, speed = 0, tfric = 0, tspeed = 0;
        if (!p.get("gap_select_l", select) || !p.get("gap_coeff", coeff) || !p.get("gap_fric", fric) ||
            !p.get("gap_speed", speed) || !p.get("touch_fric", tfric) || !p.get("touch_speed", tspeed))
            return 0;
        // the truss database is read only for a truss group
        int ng = 0, nc = 0, nt = 0;
        // If the counts cannot be read, is_truss is false and the setter fails on the same read.
        // For gaps and contacts the truss record stays as initialised, and the setter does not
        // look at it.
        const bool is_truss = KZvacs_get_prop_spec_ngrp(iout, &ng, &nc, &nt) == K_SUCCESS && spec_no >= ng + nc &&
                              spec_no < ng + nc + nt;
        if (is_truss) {
            double mag = 0;
            if (K_CHECK(!ok(OMget_name_int_val(obj, OMstr_to_name("truss_tension"), &truss.id)))) return p.fail_get("truss_tension");
            const OMobj_id db = p.sub("truss_db");
            if (K_CHECK(OMis_null_obj(db))) return -1;
            // The id chosen by the user selects the record in the database, which then fills
            // truss.
            if (K_CHECK(KZvacs_get_prop_truss_param(db, truss.id, &truss) != K_SUCCESS)) return -1;
            if (K_CHECK(!ok(OMget_name_real_val(obj, OMstr_to_name("truss_mag"), &mag)))) return p.fail_get("truss_mag");
            // Assigned after the database read, so that the magnification entered by the user is
            // the one written back.
            truss.mag = mag;
        }
        if (KZfunc_disp_prop_setparam(geom, spec_no, select, coeff, static_cast<float>(fric),
                                      static_cast<float>(speed), static_cast<float>(tfric),
                                      static_cast<float>(tspeed), &truss, iout) != 1)
            return p.fail("KZfunc_disp_prop_setparam");
    }
    free_prop_truss(&truss);
    // Runs whichever step was taken, even none, so a change of the selection or the sphere size
    // alone redraws from the existing stock.
    if (KZfunc_disp_prop_draw(in, geom, solid, shell, spec, model_no, so_sh, spec_no, static_cast<float>(sphere),
                              out) != 1)
        return p.fail("KZfunc_disp_prop_draw");
    return 1;
}

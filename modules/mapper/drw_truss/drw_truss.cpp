// Module draw_truss: the truss groups of the model on the panel that includes them in the analysis or excludes
// them. Included groups are drawn red into out1 (spheres at the truss ends) and out2 (bars); groups selected in
// the list while excluded are drawn into out3 and out4, and a selection redraws only those two. Truss ends
// outside the model's nodes are skipped.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "arr.h"
#include "fields/KZfields.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/stock_io.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

int KZfunc_draw_truss_clear(OMobj_id out1, OMobj_id out2, OMobj_id out3, OMobj_id out4, int ntruss, OMobj_id stock);
int KZfunc_draw_truss_stock(OMobj_id geom_in, OMobj_id stock);
int KZfunc_draw_truss_trussstr(OMobj_id stock, int ntruss);
int KZfunc_draw_truss_readtrussmat(OMobj_id list, int ntruss, int nselected, std::vector<int>& lines);
int KZfunc_draw_truss_selected(OMobj_id stock, int ntruss, const std::vector<int>& lines);
int KZfunc_draw_truss_changed(int line, int state, int ntruss, OMobj_id stock);
int KZfunc_draw_truss_draw(OMobj_id in, OMobj_id geom_in, int calc_mode, int set, int ntruss, int full,
                           double sphere_size, OMobj_id stock, OMobj_id out1, OMobj_id out2, OMobj_id out3,
                           OMobj_id out4);

namespace {

constexpr const char* kName = "draw_truss";

bool ok(int status) { return status == OM_STAT_SUCCESS; }

int fail(const std::string& text) {
    KZmodule_error(kName, text.c_str());
    return -1;
}

template <typename T>
bool get_array(OMobj_id g, const char* name, std::vector<T>& v, int64_t n) {
    return kz::stock::get(kName, g, name, v, n);
}
template <typename T>
bool set_array(OMobj_id g, const char* name, std::vector<T> v) {
    return kz::stock::set(kName, g, name, std::move(v));
}

// Gives each group two RGB triples, the first used for the end points and the second for the bar.
// With g = 1 both are white, with g = 0 both are red; two groups take 12 floats.
std::vector<float> colours(int n, float g) {
    std::vector<float> c;
    for (int i = 0; i < n; ++i) c.insert(c.end(), {1, g, g, 1, g, g});
    return c;
}

}  // namespace

// Empties the outputs and puts the groups back to state 0 and white. It does not touch the list
// text, so a caller has to rewrite that afterwards or the old ON marks remain.
int KZfunc_draw_truss_clear(OMobj_id out1, OMobj_id out2, OMobj_id out3, OMobj_id out4, int ntruss, OMobj_id stock) {
    for (OMobj_id o : {out1, out2, out3, out4}) KZgeom_init_output(o);
    if (ntruss <= 0) return 1;
    return set_array(stock, "truss_vis", std::vector<int>(static_cast<size_t>(ntruss), 0)) &&
                   set_array(stock, "truss_rgb", colours(ntruss, 1))
               ? 1
               : -1;
}

// Rebuilds the whole list from the stored counts and states. Three groups give four lines, the
// heading and No.1 to No.3. State 2 reads OFF, because a selected group is still excluded.
int KZfunc_draw_truss_trussstr(OMobj_id stock, int ntruss) {
    const char* name = KZlang_check_lang() == 1 ? "Truss Element" : "トラス要素";
    std::vector<int> value, vis;
    if (ntruss > 0 && (!get_array(stock, "truss_value", value, int64_t{ntruss} * 2) ||
                       !get_array(stock, "truss_vis", vis, ntruss)))
        return -1;
    std::vector<std::string> lines;
    lines.push_back(ntruss > 0 ? KZmodule_format("## %s (%d) ##", name, ntruss) : KZmodule_format("## %s (none) ##", name));
    for (int i = 0; i < ntruss; ++i)
        lines.push_back(KZmodule_format("No.%d %s %s (element=%d)", i + 1, vis[i] == 1 ? "ON " : "OFF", name, value[2 * i + 1]));
    return kz::stock::set_lines(kName, stock, "truss_strings", lines) ? 1 : -1;
}

// Rebuilds the stock for a new model, with the groups all excluded. The counts and states are
// stored before the text is made, since that step reads them back from the stock.
int KZfunc_draw_truss_stock(OMobj_id geom_in, OMobj_id stock) {
    int ntruss[2] = {};
    if (KZvacs_get_geom_after_truss_param(geom_in, ntruss) != K_SUCCESS) return fail("KZvacs_get_geom_after_truss_param");
    const int n = std::max(ntruss[1], 0);
    if (OMset_name_int_val(stock, OMstr_to_name("all_ntruss"), n) != OM_STAT_SUCCESS)
        return fail("set parameter(all_ntruss)");
    // Without groups only the count and the heading are written. The old arrays stay, and the
    // other functions do not read them when the count is 0.
    if (n <= 0) return KZfunc_draw_truss_trussstr(stock, n);
    std::vector<int> value;
    for (int i = 0; i < n; ++i) {
        int num = 0;
        if (KZvacs_get_geom_after_trussnum(geom_in, i, &num) != K_SUCCESS) return fail("KZvacs_get_geom_after_trussnum");
        // Stored as pairs: the group index at 2 * i and its element count at 2 * i + 1. The draw
        // step takes the index from here and the list text takes the count.
        value.insert(value.end(), {i, num});
    }
    if (!set_array(stock, "truss_value", value) || !set_array(stock, "truss_vis", std::vector<int>(static_cast<size_t>(n), 0)))
        return -1;
    if (KZfunc_draw_truss_trussstr(stock, n) != 1) return -1;
    return set_array(stock, "truss_rgb", colours(n, 1)) ? 1 : -1;
}

// Fetches the selected line numbers of the list. No selection gives an empty vector and 1; a
// failed read gives 0 instead of the usual -1, so callers have to compare with 1.
int KZfunc_draw_truss_readtrussmat(OMobj_id list, int ntruss, int nselected, std::vector<int>& lines) {
    lines.clear();
    if (ntruss <= 0 || nselected <= 0) return 1;
    lines.resize(static_cast<size_t>(nselected));
    // The length is tested first, so a list shorter than the announced number of selections is
    // refused before anything is copied.
    if (kz::vacs::item_size(list, "selectedItems") < nselected ||
        kz::vacs::copy_array(kz::stock::item(list, "selectedItems"), OM_TYPE_INT, lines.data(), nselected, false) != K_SUCCESS) {
        lines.clear();
        fail("get parameter(selectedItems)");
        return 0;
    }
    return 1;
}

int KZfunc_draw_truss_selected(OMobj_id stock, int ntruss, const std::vector<int>& lines) {
    if (ntruss <= 0 || lines.empty()) return 1;
    std::vector<int> vis;
    if (!get_array(stock, "truss_vis", vis, ntruss)) return -1;
    for (int& v : vis)
        if (v == 2) v = 0;
    for (int l : lines)
        if (l >= 1 && l <= ntruss && vis[l - 1] == 0) vis[l - 1] = 2;
    return set_array(stock, "truss_vis", vis) ? 1 : -1;
}

int KZfunc_draw_truss_changed(int line, int state, int ntruss, OMobj_id stock) {
    if (line < 1 || line > ntruss) return 1;
    std::vector<int> vis;
    std::vector<float> rgb;
    if (!get_array(stock, "truss_vis", vis, ntruss)) return -1;
    vis[line - 1] = state;
    // The states must be in the stock before the text is rebuilt, because the text is made from
    // the stored copy.
    if (!set_array(stock, "truss_vis", vis) || KZfunc_draw_truss_trussstr(stock, ntruss) != 1) return -1;
    if (!get_array(stock, "truss_rgb", rgb, int64_t{ntruss} * 6)) return -1;
    const float g = state == 1 ? 0.0f : 1.0f;
    const float row[6] = {1, g, g, 1, g, g};
    std::copy(row, row + 6, rgb.begin() + 6 * (line - 1));
    return set_array(stock, "truss_rgb", rgb) ? 1 : -1;
}

int KZfunc_draw_truss_draw(OMobj_id in, OMobj_id geom_in, int calc_mode, int set, int ntruss, int full,
                           double sphere_size, OMobj_id stock, OMobj_id out1, OMobj_id out2, OMobj_id out3,
                           OMobj_id out4) {
    // With full at 0 the outputs of the included groups are neither cleared nor set, so their last
    // picture stays while the selection is redrawn.
    if (full) {
        KZgeom_init_output(out1);
        KZgeom_init_output(out2);
    }
    KZgeom_init_output(out3);
    KZgeom_init_output(out4);
    xp_long nn = 0;
    // Outside calculation mode 2, or without nodes, the outputs just emptied stay empty and the
    // call counts as a success.
    if (calc_mode != 2 || !ok(FLDget_nnodes_n(in, &nn)) || nn < 1) return 1;
    int ncells = 0;
    OMobj_id cs = OMnull_obj;
    if (kz::stock::model_cells(kName, in, geom_in, set, nn, &cs, &ncells) != 1) return -1;
    KgeomBuilder* b[4] = {KZgeom_create(3), KZgeom_create(3), KZgeom_create(3), KZgeom_create(3)};
    // Frees the four builders on every return from here on, including the one taken when some of
    // them could not be created.
    struct Free {
        KgeomBuilder** b;
        ~Free() {
            for (int i = 0; i < 4; ++i) KZgeom_free(b[i]);
        }
    } free_builders{b};
    if (!b[0] || !b[1] || !b[2] || !b[3]) return fail("memory allocation failure!");
    if (ntruss >= 1) {
        std::vector<int> value, vis;
        std::vector<float> rgb;
        if (!get_array(stock, "truss_value", value, int64_t{ntruss} * 2) || !get_array(stock, "truss_vis", vis, ntruss) ||
            !get_array(stock, "truss_rgb", rgb, int64_t{ntruss} * 6))
            return -1;
        float* xyz = nullptr;
        xp_long size = 0;
        // The coordinates must hold three floats for each of the nn nodes, because the index test
        // in the loop checks only against nn.
        if (!ok(FLDget_coord_n(in, &xyz, &size, OM_GET_ARRAY_RD)) || !xyz || size < nn * 3) {
            // The array may have been obtained and yet be too short. The releasing guard is not
            // set up until later, so it is freed by hand.
            if (xyz) ARRfree(xyz);
            return fail("FLDget_coord");
        }
        struct Release {
            float* p;
            ~Release() { ARRfree(p); }
        } release{xyz};
        for (int p = 0; p < ntruss; ++p) {
            const int state = vis[p];
            // Included groups are passed over in a partial redraw, and states other than 1 and 2
            // are not drawn.
            if (state == 0 || (state == 1 && !full) || (state != 1 && state != 2)) continue;
            // Builders 0 and 1 go to out1 and out2 for included groups, 2 and 3 to out3 and out4
            // for selected ones.
            KgeomBuilder* s = state == 1 ? b[0] : b[2];
            KgeomBuilder* c = state == 1 ? b[1] : b[3];
            int num = 0, *list = nullptr;
            const int g = value[2 * p];
            // Each truss takes two node indexes, so 5 trusses need a stored list of at least 10
            // entries; a shorter one would be read past its end.
            if (KZvacs_getp_geom_after_trussvalue(geom_in, g, &num, &list) != K_SUCCESS ||
                (num > 0 && kz::vacs::item_size(kz::vacs::element(geom_in, "trussgrp", g, false), "trusslist") <
                                int64_t{num} * 2)) {
                // The fetch may have succeeded and only the length test failed, so the list has to
                // be released here too.
                kz::vacs::release(list);
                return fail("KZvacs_getp_geom_after_trussvalue");
            }
            const float* c1 = &rgb[6 * static_cast<size_t>(p)];
            bool good = true;
            for (int k = 0; good && k < num; ++k) {
                const int a = list[2 * k], e = list[2 * k + 1];
                if (a < 0 || a >= nn || e < 0 || e >= nn) continue;
                float ends[6];
                std::copy(xyz + 3 * int64_t{a}, xyz + 3 * int64_t{a} + 3, ends);
                std::copy(xyz + 3 * int64_t{e}, xyz + 3 * int64_t{e} + 3, ends + 3);
                // The first failed addition stops the loop through good instead of returning, so
                // that the list is released below. The bar gets half the sphere size: 3.0 gives
                // 1.5.
                good = KZgeom_add_cell(s, ends, c1, 1, 0) == 1 && KZgeom_add_cell(s, ends + 3, c1, 1, 0) == 1 &&
                       KZgeom_add_cylinder(c, ends, c1 + 3, static_cast<float>(sphere_size * 0.5)) == 1;
            }
            kz::vacs::release(list);
            if (!good) return fail("memory allocation failure!");
        }
    }
    if (full) {
        KZgeom_set_output_radius(out1, b[0], static_cast<float>(sphere_size));
        KZgeom_set_output(out2, b[1]);
    }
    KZgeom_set_output_radius(out3, b[2], static_cast<float>(sphere_size));
    KZgeom_set_output(out4, b[3]);
    return 1;
}

// Only one branch of the change tests runs per event, so their order decides when several inputs
// change together. Events that match none of them, such as a new sphere size, go on to a full
// redraw.
int KZdraw_truss_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, kName);
    const OMobj_id in = p.sub("in"), geom = p.sub("geom_in"), list = p.sub("selectlist"), stock = p.sub("stock");
    const OMobj_id o1 = p.sub("out1"), o2 = p.sub("out2"), o3 = p.sub("out3"), o4 = p.sub("out4");
    int active = 0, calc_mode = 0;
    if (!p.get("active", active)) active = 0;
    if (!p.get("calc_mode", calc_mode)) return 0;
    int kind = 0, set = 0;
    const int f = KZfields_check_factor(in, 0, &kind, &set);
    if (f < 0) return p.fail("KZfields_check_factor");
    // A model field that does not pass this test clears the picture and ends quietly; only a
    // negative result is an error.
    if (f == 0 || kind != 0) {
        for (OMobj_id o : {o1, o2, o3, o4}) KZgeom_init_output(o);
        return 1;
    }
    int include = 0, exclude = 0, tdisp = 0, ntruss = 0, nselected = 0;
    double sphere = 0;
    if (!p.get("include", include) || !p.get("exclude", exclude) || !p.get("tdisp", tdisp) ||
        !p.get("sphere_size", sphere))
        return 0;
    if (OMget_name_int_val(stock, OMstr_to_name("all_ntruss"), &ntruss) != OM_STAT_SUCCESS) return p.fail_get("all_ntruss");
    if (OMget_name_int_val(list, OMstr_to_name("numSelectedItems"), &nselected) != OM_STAT_SUCCESS)
        return p.fail_get("nselected");
    int full = 1;
    std::vector<int> lines;
    // Tested first because a new model makes the stored groups void. The clearing still works with
    // the old count; the rebuilt stock may hold another, which is why ntruss is read again.
    if (p.changed("geom_in", seq_num)) {
        if (KZfunc_draw_truss_clear(o1, o2, o3, o4, ntruss, stock) != 1) return p.fail("KZfunc_draw_truss_clear");
        if (KZfunc_draw_truss_stock(geom, stock) != 1) return p.fail("KZfunc_draw_truss_stock");
        OMget_name_int_val(stock, OMstr_to_name("all_ntruss"), &ntruss);
    } else if (p.changed("active", seq_num)) {
        return 1;
    } else if (p.changed("selectlist", seq_num)) {
        if (KZfunc_draw_truss_readtrussmat(list, ntruss, nselected, lines) != 1)
            return p.fail("KZfunc_draw_truss_readtrussmat");
        if (KZfunc_draw_truss_selected(stock, ntruss, lines) != 1) return p.fail("KZfunc_draw_truss_selected");
        // A selection does not alter the included groups, so their outputs need not be rebuilt.
        full = 0;
    } else if ((include && p.changed("include", seq_num)) || (exclude && p.changed("exclude", seq_num))) {
        const int state = include && p.changed("include", seq_num) ? 1 : 0;
        if (KZfunc_draw_truss_readtrussmat(list, ntruss, nselected, lines) != 1)
            return p.fail("KZfunc_draw_truss_readtrussmat");
        for (int l : lines)
            if (KZfunc_draw_truss_changed(l, state, ntruss, stock) != 1) return p.fail("KZfunc_draw_truss_changed");
    } else if (p.changed("tdisp", seq_num) && tdisp == 0) {
        if (KZfunc_draw_truss_clear(o1, o2, o3, o4, ntruss, stock) != 1) return p.fail("KZfunc_draw_truss_clear", -1);
        if (KZfunc_draw_truss_trussstr(stock, ntruss) != 1) return p.fail("KZfunc_draw_truss_trussstr", -1);
        return 1;
    }
    // Placed after the stock updates, so an inactive panel still keeps its states and list text
    // current.
    if (!active) return 1;
    if (KZfunc_draw_truss_draw(in, geom, calc_mode, set, ntruss, full, sphere, stock, o1, o2, o3, o4) != 1)
        return p.fail("KZfunc_draw_truss_draw");
    // tdisp is one of the inputs tested above, so the module's own write to it is made while this
    // guard exists. It has to be declared before the write and live until the return.
    const KZmodule_own_writes quiet(obj);
    return p.set("tdisp", 1) ? 1 : 0;
}

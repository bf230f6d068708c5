// edit_materialextend: the selected kind or surface drawn with a cross and its companions, and the kind and
// surface lists with their counters.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "manipul/edt_mat/KZmaterial_code.h"
#include "manipul/edt_mate/edt_mate.h"
#include "vacs/KZvacs.h"

using kz::material::CodeKind;
using kz::material::GeomCounts;
using kz::material::KitArray;
using kz::material::code_kind;
using kz::material::code_word;

namespace {

constexpr const char* kModule = kz::material::kExtendModule;

int fail(const char* text) {
    kz::material::report(kModule, text);
    return -1;
}

// The three builders of a drawing, freed when it goes.
struct Builders {
    // Slot 0 takes the selection, slot 1 the cross and slot 2 the companions; finish hands them to
    // the three outputs in the same order. The destructor frees them on every return path, so a
    // Drawing is passed by reference and not copied.
    KgeomBuilder* b[3] = {nullptr, nullptr, nullptr};
    ~Builders() {
        for (KgeomBuilder* x : b) KZgeom_free(x);
    }
};

// What both drawings read: the model's nodes and extent, the group's codes and the stock field.
struct Drawing {
    xp_long nnodes = 0;
    KitArray<float> coord;
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
    GeomCounts c;
    KitArray<int> kind2prop;
    int nkind = 0;
    Builders builders;
    bool cross_drawn = false;
};

// 1 ready to draw, 0 nothing to draw (no model nodes), -1 reported.
int begin(OMobj_id in, OMobj_id iout, const OMobj_id out[3], Drawing& d) {
    // The outputs are initialised before the first check, so this also happens when the model has
    // no nodes and nothing gets drawn.
    for (int i = 0; i < 3; ++i) KZgeom_init_output(out[i]);
    if (FLDget_nnodes_n(in, &d.nnodes) != 1 || d.nnodes <= 0) return 0;
    xp_long size = 0;
    if (FLDget_coord_n(in, d.coord.out(), &size, OM_GET_ARRAY_RD) != 1 || !d.coord || size < 3 * d.nnodes)
        return fail("FLDget_coord_n");
    if (FLDget_coord_extent(in, d.min, d.max) != 1) return fail("FLDget_coord_extent");
    if (kz::material::read_counts(iout, d.c, kModule) != 1) return -1;
    if (d.c.nkind <= 0) return fail("kind2pro is not > 0");
    if (KZvacs_getp_geom_before_kind2prop(iout, d.kind2prop.out()) != 1 || !d.kind2prop)
        return fail("KZvacs_getp_geom_before_kind2prop");
    // The smaller of the group's count and the real array length, so that kind2prop can be indexed
    // by each kind below nkind.
    d.nkind = static_cast<int>(std::min<xp_long>(d.c.nkind, kz::material::member_size(iout, "kind2prop")));
    for (KgeomBuilder*& b : d.builders.b)
        if (!(b = KZgeom_create(0))) return fail("KZgeom_create");
    const int n = static_cast<int>(d.nnodes);
    // The selection and companion builders receive all the model nodes in model order, which lets
    // add_set pass node numbers from the stock straight on as vertex indexes. The cross builder
    // gets no points here because each of its lines brings its own.
    if (KZgeom_add_points(d.builders.b[0], d.coord.get(), nullptr, n) != 1 ||
        KZgeom_add_points(d.builders.b[2], d.coord.get(), nullptr, n) != 1)
        return fail("KZgeom_add_points");
    return 1;
}

// The triangles of stock cell set k into builder `to` (0 the selection, with the cross, or 2 a companion).
// Triangles with a node outside the model are left out.
int add_set(OMobj_id stock_field, int k, int to, Drawing& d) {
    OMobj_id cs;
    xp_long ncells = 0, size = 0;
    if (FLDget_cell_set(stock_field, k, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDget_ncells_n(cs, &ncells) != 1) return fail("FLDget_ncells_n");
    // An empty set is not an error; it adds nothing, and an empty selection therefore has no cross
    // either.
    if (ncells <= 0) return 1;
    KitArray<int> conn;
    if (FLDget_node_connect_n(cs, conn.out(), &size, OM_GET_ARRAY_RD) != 1 || !conn)
        return fail("FLDget_node_connect_n");
    std::vector<int32_t> tris;
    for (xp_long t = 0; t < std::min(ncells, size / 3); ++t) {
        const int* v = conn.get() + 3 * t;
        // Checks all three corners against the present node count, since the stock is a separate
        // field from the model and an index past the end would read outside coord in the sum
        // below.
        if (std::all_of(v, v + 3, [&](int x) { return x >= 0 && x < d.nnodes; })) tris.insert(tris.end(), v, v + 3);
    }
    if (tris.empty()) return 1;
    if (KZgeom_add_trilists(d.builders.b[to], tris.data(), static_cast<int>(tris.size() / 3)) != 1)
        return fail("KZgeom_add_trilists");
    if (to != 0) return 1;
    // the cross through the mean of the corners, across the model's extent
    float sum[3] = {0, 0, 0};
    // Runs over corners, not distinct nodes, so a node shared by four triangles weighs four times.
    // The divisor tris.size() is the number of corners too, 6 for two triangles.
    for (int v : tris)
        for (int a = 0; a < 3; ++a) sum[a] += d.coord[3 * xp_long{v} + a];
    float centre[3];
    for (int a = 0; a < 3; ++a) centre[a] = sum[a] / static_cast<float>(tris.size());
    for (int a = 0; a < 3; ++a) {
        // One line per axis: both ends start at the centre, then the coordinate of axis a is
        // stretched to the extent. With centre (2, 3, 4) and an extent of 0 to 10, axis 0 gives
        // (0, 3, 4) to (10, 3, 4).
        float ends[6] = {centre[0], centre[1], centre[2], centre[0], centre[1], centre[2]};
        ends[a] = d.min[a];
        ends[3 + a] = d.max[a];
        if (KZgeom_add_cell(d.builders.b[1], ends, nullptr, 2, 1) != 1) return fail("KZgeom_add_cell");
    }
    return 1;
}

int finish(const OMobj_id out[3], Drawing& d) {
    for (int i = 0; i < 3; ++i)
        if (KZgeom_set_output(out[i], d.builders.b[i]) != 1) return fail("KZgeom_set_output");
    return 1;
}

// Gives the named stock field and its number of cell sets; the drawings call it before begin, so a
// failure here leaves the outputs untouched.
int stock_sets(OMobj_id stock, const char* name, OMobj_id& field, int& n) {
    field = kz::material::sub(stock, name);
    n = 0;
    if (FLDget_ncell_sets(field, &n) != 1) return fail("FLDget_ncell_sets");
    return 1;
}

// The word and number of a bone, other or rubber code in the lists: " <word> <n>".
std::string numbered(int m) {
    const CodeKind k = code_kind(m);
    // Numbers are shown from 1 within their type: bone code 0 gives 1, other code 12 gives 3,
    // rubber code 23 gives 4. Other kinds of code must not be passed, as they would fall into the
    // rubber case.
    const int n = k == CodeKind::Bone ? m + 1 : k == CodeKind::Other ? m - 9 : m - 19;
    return KZmodule_format(" %s %01d", code_word(k), n);
}

// One write of out_info; false after reporting "set parameter(<report>)".
bool put(OMobj_id info, const char* name, int v) { return kz::material::set_int(info, name, v, kModule); }
bool put_line(OMobj_id info, const char* array, int i, const std::string& text, const char* report) {
    const OMobj_id a = kz::material::sub(info, array);
    if (!OMis_null_obj(a) && OMset_str_array_val(a, i, text.c_str()) == OM_STAT_SUCCESS) return true;
    KZmodule_error_set(kModule, report);
    return false;
}

}  // namespace

// Cell set k of stk_solid is drawn for kind k. The selected kind goes to the first output with its
// cross in the second, and with disp on the other kinds of the same code go to the third.
int KZfunc_edit_materialextend_draw_solid(OMobj_id in, OMobj_id iout, OMobj_id stock, int disp, int so_select,
                                          OMobj_id out_geom1, OMobj_id out_geom2, OMobj_id out_geom3) {
    const OMobj_id out[3] = {out_geom1, out_geom2, out_geom3};
    OMobj_id field;
    int nsets = 0;
    if (stock_sets(stock, "stk_solid", field, nsets) != 1) return -1;
    Drawing d;
    const int r = begin(in, iout, out, d);
    if (r != 1) return r == 0 ? 1 : -1;
    // A selection outside the kinds draws neither a selection nor companions, but finish still
    // runs and sets the outputs.
    const bool valid = so_select >= 0 && so_select < d.nkind;
    const int code = valid ? d.kind2prop[so_select] : -1;
    for (int k = 0; k < std::min(nsets, d.nkind); ++k) {
        const bool selected = k == so_select;
        // Kinds without a code (-1) do not count as sharing a material, so an unset selection is
        // drawn alone.
        const bool companion = !selected && disp != 0 && valid && code != -1 && d.kind2prop[k] == code;
        if ((selected || companion) && add_set(field, k, selected ? 0 : 2, d) != 1) return -1;
    }
    return finish(out, d);
}

// Cell set k of stk_shell belongs to key row k. The surface list of code decides which rows are
// drawn at all: the selected one with the cross, the others only when disp is on.
int KZfunc_edit_materialextend_draw_shell(OMobj_id in, OMobj_id iout, OMobj_id stock, int disp, int code,
                                          int sh_select, OMobj_id out_geom1, OMobj_id out_geom2,
                                          OMobj_id out_geom3) {
    const OMobj_id out[3] = {out_geom1, out_geom2, out_geom3};
    OMobj_id field;
    int nsets = 0;
    if (stock_sets(stock, "stk_shell", field, nsets) != 1) return -1;
    Drawing d;
    const int r = begin(in, iout, out, d);
    if (r != 1) return r == 0 ? 1 : -1;
    KitArray<int> keys;
    int nshkey = 0;
    if (d.c.nshkey > 0) {
        if (KZvacs_getp_geom_before_shkeylists(iout, keys.out()) != 1 || !keys)
            return fail("KZvacs_getp_geom_before_shkeylists");
        nshkey = static_cast<int>(std::min<xp_long>(d.c.nshkey, kz::material::member_size(iout, "shkeylists") / 3));
    }
    const std::vector<int> list = kz::material::surface_list(d.kind2prop.get(), d.nkind, keys.get(), nshkey, code);
    // sh_select counts within the surface list, so it is translated to a key row here: with the
    // list {2, 5, 9}, a selection of 1 draws set 5. Out of range gives -1, which matches no row.
    const int selected = sh_select >= 0 && sh_select < static_cast<int>(list.size()) ? list[sh_select] : -1;
    for (int k : list) {
        // The stock may hold fewer sets than there are keys; rows without a set are passed over.
        if (k >= nsets) continue;
        if (k == selected) {
            if (add_set(field, k, 0, d) != 1) return -1;
        } else if (disp != 0 && add_set(field, k, 2, d) != 1) {
            return -1;
        }
    }
    return finish(out, d);
}

int KZfunc_edit_materialextend_info(OMobj_id iout, int factor_type, int so_select, int sh_select, int code,
                                    OMobj_id info) {
    // Both flags start at 0 and are raised only when the loops below reach the selected line, so a
    // selection outside the list leaves them at 0.
    if (!put(info, "so_addflag", 0) || !put(info, "sh_addflag", 0)) return -1;
    GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    KitArray<int> kind2prop, keys;
    int nkind = 0, nshkey = 0;
    if (c.nkind > 0) {
        if (KZvacs_getp_geom_before_kind2prop(iout, kind2prop.out()) != 1 || !kind2prop)
            return fail("KZvacs_getp_geom_before_kind2prop");
        nkind = static_cast<int>(std::min<xp_long>(c.nkind, kz::material::member_size(iout, "kind2prop")));
    }
    if (c.nshkey > 0) {
        if (KZvacs_getp_geom_before_shkeylists(iout, keys.out()) != 1 || !keys)
            return fail("KZvacs_getp_geom_before_shkeylists");
        nshkey = static_cast<int>(std::min<xp_long>(c.nshkey, kz::material::member_size(iout, "shkeylists") / 3));
    }
    // The list has a line for each counted kind even if kind2prop is shorter; kinds past the array
    // are shown as unset. so_num is one higher than so_material because of the header line.
    const int shown = std::max(c.nkind, 0);
    if (!put(info, "so_material", shown) || !put(info, "so_num", shown + 1)) return -1;

    // kind list
    if (!put_line(info, "so_labels", 0,
                  KZmodule_format("*** %s ***", KZlang_text("Material Type/NO. List", "材料種別/材料番号 リスト")),
                  "so_labels"))
        return -1;
    // One row per type (bone, other, rubber) and one column per number in use. The column is the
    // code's last digit: rubber code 23 marks act[2][3].
    int act[3][10] = {};
    int set_kinds = 0;
    for (int i = 1; i <= shown; ++i) {
        const int m = i - 1 < nkind ? kind2prop[i - 1] : -1;
        const CodeKind k = code_kind(m);
        std::string text;
        switch (k) {
            case CodeKind::Unset: text = " *********** "; break;
            case CodeKind::Bone:
            case CodeKind::Other:
            case CodeKind::Rubber:
                text = numbered(m);
                act[k == CodeKind::Bone ? 0 : k == CodeKind::Other ? 1 : 2][m % 10] = 1;
                break;
            case CodeKind::NoType: text = KZmodule_format(" ***** %02d", m - 29); break;
            case CodeKind::Excluded:
            case CodeKind::Beyond: text = KZmodule_format(" %s ", code_word(CodeKind::Excluded)); break;
        }
        // Code 100 counts as set, so an excluded kind does not hold back so_complete; -1 and codes
        // above 100 do.
        if (m >= 0 && m <= 100) ++set_kinds;
        if (!put_line(info, "so_labels", i, KZmodule_format("No.%03d%s", i, text.c_str()), "labels")) return -1;
        if (factor_type == 0 && i == so_select + 1 && !put(info, "so_addflag", 1)) return -1;
    }
    if (!put(info, "so_setmater", set_kinds) || !put(info, "so_complete", set_kinds == shown ? 1 : 0)) return -1;
    static const char* const kAct[3] = {"so_actbone", "so_actothe", "so_actrubb"};
    for (int t = 0; t < 3; ++t) {
        KitArray<int> a;
        int type = OM_TYPE_INT;
        xp_long n = 0;
        // The member arrays must already hold at least 10 ints, because all ten marks are written,
        // zeros included, to clear earlier ones.
        if (OMget_array_sz_n(kz::material::sub(info, kAct[t]), &type, reinterpret_cast<void**>(a.out()), &n,
                             OM_GET_ARRAY_RW) != OM_STAT_SUCCESS ||
            !a || n < 10)
            return KZmodule_params(info, kModule).fail_set(kAct[t], -1);
        std::copy(act[t], act[t] + 10, a.get());
    }

    // surface list of the chosen code
    int boundary = 0, determined = 0;
    const std::vector<int> list = kz::material::surface_list(kind2prop.get(), nkind, keys.get(), nshkey, code);
    // The counters take in the boundary keys of all materials, while the list above holds those of
    // the chosen code only; sh_complete is thus about the whole group. A state of 0 or 1 counts as
    // determined, other values as still open.
    for (int k = 0; k < nshkey; ++k) {
        const int* row = keys.get() + 3 * k;
        if (!kz::material::on_boundary(kind2prop.get(), nkind, row)) continue;
        ++boundary;
        if (row[2] == 0 || row[2] == 1) ++determined;
    }
    if (!put(info, "sh_material", boundary) || !put(info, "sh_num", static_cast<int>(list.size()) + 1)) return -1;
    const CodeKind header = code < 10 ? CodeKind::Bone : kz::material::is_rubber_code(code) ? CodeKind::Rubber
                                                                                           : CodeKind::Other;
    // The same numbering from 1 as in the kind list: code 4 gives 5, code 12 gives 3, code 23
    // gives 4.
    const int header_number = header == CodeKind::Bone ? code + 1 : header == CodeKind::Rubber ? code - 19 : code - 9;
    if (!put_line(info, "sh_labels", 0, KZmodule_format("*** %s %01d ***", code_word(header), header_number), "sh_labels"))
        return -1;
    const char* neighbour = KZlang_text("Shared with", "接する面");
    for (size_t j = 0; j < list.size(); ++j) {
        const int* row = keys.get() + 3 * list[j];
        const int line = static_cast<int>(j) + 1;
        const std::string state = row[2] == 0   ? KZmodule_format(" %s ", KZlang_text("Not set", "未使用"))
                                  : row[2] == 1 ? KZmodule_format(" %s ", KZlang_text("Set", "  使用"))
                                                : std::string(" ******* ");
        std::string text;
        const int other = row[1];
        // Indexing by the neighbour needs no further check, as the surface list holds boundary
        // keys only and their neighbour is -1 or a valid kind. The -2 is never printed, because
        // the first branch tests other itself.
        const int m = other == -1 ? -2 : kind2prop[other];
        if (other == -1)
            text = KZmodule_format("No.%03d %s (%s: %s)", line, state.c_str(), neighbour, KZlang_text("None", "なし"));
        else if (m == -1)
            text = KZmodule_format("No.%03d %s (%s: %s)", line, state.c_str(), neighbour,
                          KZlang_text("Unset Solid Element", "ソリッド要素未設定"));
        else if (m >= 0 && m <= 19)
            text = KZmodule_format("No.%03d %s (%s:%s)", line, state.c_str(), neighbour, numbered(m).c_str());
        else if (m >= 20 && m <= 99)
            text = KZmodule_format("No.%03d %s (%s: *****)", line, state.c_str(), neighbour);
        else
            text = KZmodule_format("No.%03d %s (%s: %s)", line, state.c_str(), neighbour,
                          KZlang_text("Excluded Elements", "未使用ソリッド要素"));
        if (!put_line(info, "sh_labels", line, text, "labels")) return -1;
        if (factor_type == 1 && line == sh_select + 1 && !put(info, "sh_addflag", 1)) return -1;
    }
    // Without any boundary key the surfaces are not complete, unlike the kinds, where an empty
    // list gives 0 == 0 and so 1.
    if (!put(info, "sh_setmater", determined) ||
        !put(info, "sh_complete", determined == boundary && boundary != 0 ? 1 : 0))
        return -1;
    return 1;
}

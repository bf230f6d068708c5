// edit_spec_material: the surfaces of the chosen material and the working item drawn on page 2, and the
// information lists of the panel (defined special elements, contact sides, surfaces of the chosen materials).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calc/KZcalc_glyph.h"
#include "misc/KZmodule.h"
#include "filter/KZfilter.h"
#include "misc/KZmisc.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "manipul/edt_mat/KZmaterial_code.h"
#include "manipul/edt_mate/edt_mate.h"
#include "manipul/edt_smat/edt_smat.h"
#include "vacs/KZvacs.h"

using kz::material::GeomCounts;
using kz::material::KitArray;

namespace {

using kz::specmat::fail;
using kz::specmat::kModule;

// Draws the chosen material's surfaces and the working item into two geometry outputs, and writes
// the text lists of the panel. The draw entry reads the node coordinates and the patch tables
// once, puts the coordinates in a Canvas, and passes it first to the surface drawing and then to
// the item drawing. The info entry reads the same tables and turns them into lines of text. Each
// drawing step fills its own builder, which a holder frees on every way out, and hands it to the
// output at the end.
struct BuilderHolder {
    KgeomBuilder* b = nullptr;
    ~BuilderHolder() { KZgeom_free(b); }
};

const float kWhite[3] = {1, 1, 1}, kMagenta[3] = {1, 0, 1}, kGreen[3] = {0, 1, 0}, kRed[3] = {1, 0, 0};

// What the drawing of the working item reads: the model's nodes and the builder it fills.
struct Canvas {
    int nnodes = 0;
    const float* coord = nullptr;
    KgeomBuilder* b = nullptr;
    const float* colour = nullptr;  // none for a builder without point data
    // Node numbers from stored lists may lie outside the model, so they pass through here before
    // they index the coordinates.
    bool valid(int node) const { return node >= 0 && node < nnodes; }
    bool valid_face(const int* f) const { return valid(f[0]) && valid(f[1]) && valid(f[2]); }
};

// The diamond of size 2 x scale around a node: six new points and eight triangles.
int add_diamond(Canvas& c, int node, float scale) {
    const float size = 2.0f * scale;
    float pts[6][3];
    int32_t cells[8][5];
    KZcalc_geocrt_diamond_polygon(&size, &pts[0][0], &cells[0][0]);
    for (auto& p : pts)
        for (int a = 0; a < 3; ++a) p[a] += c.coord[3 * static_cast<xp_long>(node) + a];
    // Taken before the points are added, because the count grows with them. With 12 points already
    // there, local corner 5 becomes point 17.
    const int base = c.b->point_count;
    // The colour decides the call: a builder created without point data gets plain points, the
    // others get a colour with their points.
    const int r = c.colour ? KZgeom_add_points_uniform(c.b, &pts[0][0], c.colour, 6)
                           : KZgeom_add_points(c.b, &pts[0][0], nullptr, 6);
    if (r != 1) return fail("KZgeom_add_points");
    for (auto& cell : cells) {
        const int32_t tri[3] = {base + cell[1], base + cell[2], base + cell[3]};
        if (KZgeom_add_trilist(c.b, tri) != 1) return fail("KZgeom_add_trilist");
    }
    return 1;
}

// One face as three new points of the canvas colour and one triangle, at the given coordinates.
int add_face(Canvas& c, const int* f, const float* coord) {
    // Corners are copied for every face, so neighbouring faces share no points and the same node
    // can appear in different colours.
    float pts[9];
    for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a) pts[3 * k + a] = coord[3 * static_cast<xp_long>(f[k]) + a];
    const int base = c.b->point_count;
    if (KZgeom_add_points_uniform(c.b, pts, c.colour, 3) != 1) return fail("KZgeom_add_points_uniform");
    const int32_t tri[3] = {base, base + 1, base + 2};
    if (KZgeom_add_trilist(c.b, tri) != 1) return fail("KZgeom_add_trilist");
    return 1;
}

// The faces of a list whose nodes all lie in the model: the others are left out of the drawing.
std::vector<int> valid_faces(const Canvas& c, const int* list, int count) {
    std::vector<int> out;
    // A null list gives an empty result, whatever the count says.
    for (int i = 0; list && i < count; ++i)
        if (c.valid_face(list + 3 * i)) out.insert(out.end(), list + 3 * i, list + 3 * i + 3);
    return out;
}

// The coordinates are passed apart from the canvas so that a shifted copy of the surface can be
// drawn with the same node numbers. The colour stays set on the canvas after the call.
int add_faces(Canvas& c, const std::vector<int>& faces, const float* coord, const float* colour) {
    c.colour = colour;
    for (size_t i = 0; i < faces.size(); i += 3)
        if (add_face(c, &faces[i], coord) != 1) return -1;
    return 1;
}

// The surfaces of the selection's material into out_geom1: all nodes of "in", then the triangles of the chosen
// surfaces from the stock. The list menu writes it empty.
int draw_surfaces(OMobj_id stock, const KspecSelection& sel, const Canvas& c, const int* kind2prop, int nkind,
                  const int* keys, int nshkey, OMobj_id out) {
    BuilderHolder h;
    if (!(h.b = KZgeom_create(0))) return fail("KZgeom_create");
    // With side 0 no points or triangles are added, but the empty builder still goes to the output
    // below.
    if (sel.side > 0) {
        // All model nodes go in first, so point numbers equal node numbers and the triangles from
        // the stock need no renumbering. Leaving out unused nodes would break that.
        if (KZgeom_add_points(h.b, c.coord, nullptr, c.nnodes) != 1) return fail("KZgeom_add_points");
        int nsets = 0;
        if (FLDget_ncell_sets(stock, &nsets) != 1) return fail("FLDget_ncell_sets");
        const std::vector<int> patches =
            kz::material::surface_list(kind2prop, nkind, keys, nshkey, sel.material < 0 ? -1 : sel.material);
        for (size_t k = 0; k < patches.size(); ++k) {
            // Counted from 1 over the whole list, including patches skipped below, so it agrees
            // with the numbers that surface_lines prints.
            const int number = static_cast<int>(k) + 1;
            if (sel.part != 0 && sel.part != number) continue;
            if (patches[k] >= nsets) continue;
            OMobj_id cs;
            xp_long ncells = 0, size = 0;
            if (FLDget_cell_set(stock, patches[k], &cs) != 1) return fail("FLDget_cell_set");
            if (FLDget_ncells_n(cs, &ncells) != 1) return fail("FLDget_ncells");
            if (ncells < 1) continue;
            KitArray<int> conn;
            if (FLDget_node_connect_n(cs, conn.out(), &size, OM_GET_ARRAY_RD) != 1 || !conn)
                return fail("FLDget_node_connect");
            // The smaller of the cell count and the triples returned limits the read, and
            // triangles with a node outside the model are dropped before the builder sees them.
            const std::vector<int> tris = valid_faces(c, conn.get(), static_cast<int>(std::min(ncells, size / 3)));
            if (!tris.empty() &&
                KZgeom_add_trilists(h.b, tris.data(), static_cast<int>(tris.size() / 3)) != 1)
                return fail("KZgeom_add_trilists");
        }
    }
    if (KZgeom_set_output(out, h.b) != 1) return fail("KZgeom_set_output");
    return 1;
}

// The working item into out_geom2 by its type.
int draw_item(OMobj_id spec_stock, const KspecSelection& sel, float scale, float offsval, Canvas& c,
              OMobj_id out) {
    int bprop[2] = {0, 0}, type = 0;
    // The working item is entry 0 of its stock. Its type decides how the two lists and their
    // counts are read below.
    if (KZvacs_get_geom_before_spec_param(spec_stock, 0, bprop, &type) != 1)
        return fail("KZvacs_get_geom_before_spec_param");
    // Leaves before any builder is made, so the output stays as KZgeom_init_output left it.
    if (type == 3) return 1;  // the retired gap form is not drawn
    int count1 = 0, count2 = 0, width1 = 0, width2 = 0;
    KitArray<int> list1, list2;
    if (KZvacs_getp_geom_before_spec_value(spec_stock, 0, &count1, &count2, &width1, &width2, list1.out(),
                                           list2.out()) != 1)
        return fail("KZvacs_getp_geom_before_spec_value");
    BuilderHolder h;
    // Separate nodes are drawn without point colours. The other types store three colour values
    // per point, so their points must be added with a colour.
    if (!(h.b = KZgeom_create(type == 0 ? 0 : 3))) return fail("KZgeom_create");
    c.b = h.b;
    switch (type) {
        case 0:
            c.colour = nullptr;
            for (int i = 0; list1 && i < count1; ++i)
                if (c.valid(list1[i]) && add_diamond(c, list1[i], scale) != 1) return -1;
            break;
        case 1:
            c.colour = kWhite;
            // For gaps the first list holds single nodes, drawn as white diamonds, and the second
            // holds faces of three nodes, drawn in magenta.
            for (int i = 0; list1 && i < count1; ++i)
                if (c.valid(list1[i]) && add_diamond(c, list1[i], scale) != 1) return -1;
            if (add_faces(c, valid_faces(c, list2.get(), count2), c.coord, kMagenta) != 1) return -1;
            break;
        case 2: {
            // Both contact lists hold faces. Side 1 shows the primary only, side 2 the secondary
            // only, in its true place, and side 0 shows both.
            if (sel.side != 2 && add_faces(c, valid_faces(c, list1.get(), count1), c.coord, kMagenta) != 1)
                return -1;
            const std::vector<int> secondary = valid_faces(c, list2.get(), count2);
            if (sel.side == 2 && add_faces(c, secondary, c.coord, kGreen) != 1) return -1;
            // An empty secondary side skips the offset filter, so a contact with only its primary
            // side chosen still draws.
            if (sel.side == 0 && !secondary.empty()) {
                // the secondary surface lifted off the primary one, so both sides can be seen
                float* moved = nullptr;
                if (KZfilter_offset_surf(c.nnodes, static_cast<int>(secondary.size() / 3), c.coord,
                                         secondary.data(), offsval, &moved) != 1 ||
                    !moved)
                    return fail("KZfilter_offset_surf");
                // The result is kept rather than tested at once, so that the shifted coordinates
                // are freed on failure as well.
                const int r = add_faces(c, secondary, moved, kGreen);
                std::free(moved);
                if (r != 1) return -1;
            }
            break;
        }
        case 4: {
            c.colour = kRed;
            // For trusses count2 is the number of node entries and count1 the number of elements,
            // so the diamonds run over count2.
            for (int i = 0; list1 && i < count2; ++i)
                if (c.valid(list1[i]) && add_diamond(c, list1[i], scale) != 1) return -1;
            // a bar only for elements whose two ends are stored node entries of the model
            for (int e = 0; list1 && e < count1 && 2 * e + 1 < count2; ++e) {
                const int a = list1[2 * e], b = list1[2 * e + 1];
                // An end outside the model drops the bar only; the valid end already has its
                // diamond.
                if (!c.valid(a) || !c.valid(b)) continue;
                float ends[6];
                for (int k = 0; k < 3; ++k) {
                    ends[k] = c.coord[3 * static_cast<xp_long>(a) + k];
                    ends[3 + k] = c.coord[3 * static_cast<xp_long>(b) + k];
                }
                if (KZgeom_add_cylinder(h.b, ends, kRed, 0.5f * scale) != 1) return fail("KZgeom_add_cylinder");
            }
            break;
        }
        default: return 1;
    }
    if (KZgeom_set_output(out, h.b) != 1) return fail("KZgeom_set_output");
    return 1;
}

// The kind-to-material table and the patch keys of the geometry-before group, bounded by their arrays.
struct Patches {
    GeomCounts c;
    KitArray<int> kind2prop, keys;
    int nkind = 0, nshkey = 0;
};

// The counts in p.c must be read before this call. A count of zero leaves its array null and its
// bounded count 0, which is not an error here.
int read_patches(OMobj_id iout, Patches& p) {
    if (p.c.nkind > 0) {
        if (KZvacs_getp_geom_before_kind2prop(iout, p.kind2prop.out()) != 1 || !p.kind2prop)
            return fail("KZvacs_getp_geom_before_kind2prop");
        // The stored count may exceed the array, so the smaller one is used: a count of 12 over an
        // array of 10 gives 10.
        p.nkind = static_cast<int>(std::min<xp_long>(p.c.nkind, kz::material::member_size(iout, "kind2prop")));
    }
    if (p.c.nshkey > 0) {
        if (KZvacs_getp_geom_before_shkeylists(iout, p.keys.out()) != 1 || !p.keys)
            return fail("KZvacs_getp_geom_before_shkeylists");
        p.nshkey =
            static_cast<int>(std::min<xp_long>(p.c.nshkey, kz::material::member_size(iout, "shkeylists") / 3));
    }
    return 1;
}

// The surface list of a material: header, all surfaces, then one line per surface by the material across it.
std::vector<std::string> surface_lines(const Patches& p, int m) {
    std::vector<std::string> lines;
    lines.push_back(KZmodule_format("*** %s ***", KZlang_text("Shared with", "接する面")));
    lines.push_back(KZmodule_format("[ %s ]", KZlang_text("All Surfaces", "全表面")));
    const char* none = KZlang_text("None", "なし");
    // The list is built by the same call as in draw_surfaces, so line No.02 names the surface
    // drawn for part 2.
    const std::vector<int> list = kz::material::surface_list(p.kind2prop.get(), p.nkind, p.keys.get(), p.nshkey, m);
    for (size_t j = 0; j < list.size(); ++j) {
        const int k = static_cast<int>(j) + 1;
        // The middle int of a key is the kind across the surface. A negative one means nothing
        // lies there, and w becomes -1 without a table lookup.
        const int other = p.keys[3 * static_cast<xp_long>(list[j]) + 1];
        const int w = other < 0 ? -1 : p.kind2prop[other];
        // Material indexes count from 0 in blocks of ten, and the label restarts at 1 in each
        // block: 12 is shown as Other NO. 3 and 25 as Rubber NO. 6. Anything else, such as -1 or
        // 30, is shown as None.
        if (w >= 0 && w <= 9)
            lines.push_back(KZmodule_format("No.%02d %s %01d", k, KZlang_text("Bone NO.", "骨材料"), w + 1));
        else if (w >= 10 && w <= 19)
            lines.push_back(KZmodule_format("No.%02d %s %01d", k, KZlang_text("Other NO.", "他材料"), w - 9));
        else if (w >= 20 && w <= 29)
            lines.push_back(KZmodule_format("No.%02d %s %01d", k, KZlang_text("Rubber NO.", "ゴム材料"), w - 19));
        else
            lines.push_back(KZmodule_format("No.%02d %s", k, none));
    }
    return lines;
}

// A count and the string array it sizes.
int put_lines(OMobj_id info, const char* count, const char* array, const std::vector<std::string>& lines) {
    // The count is written first because it sizes the string array filled below.
    if (!kz::material::set_int(info, count, static_cast<int>(lines.size()), kModule)) return -1;
    const OMobj_id a = kz::material::sub(info, array);
    for (size_t i = 0; i < lines.size(); ++i)
        if (OMis_null_obj(a) || OMset_str_array_val(a, static_cast<int>(i), lines[i].c_str()) != OM_STAT_SUCCESS)
            return KZmodule_error_set(kModule, array), -1;
    return 1;
}

}  // namespace

int KZfunc_edit_spec_material_draw(OMobj_id in, OMobj_id iout, OMobj_id stock, OMobj_id spec_stock,
                                   const KspecSelection& sel, float scale, float offsval, OMobj_id out_geom1,
                                   OMobj_id out_geom2) {
    // Both outputs are initialised before anything can return, so a model without nodes, or a
    // failure, does not leave the previous drawing in place.
    KZgeom_init_output(out_geom1);
    KZgeom_init_output(out_geom2);
    xp_long nnodes = 0;
    // A field without nodes is not an error: there is simply nothing to draw.
    if (FLDget_nnodes_n(in, &nnodes) != 1 || nnodes < 1) return 1;
    KitArray<float> coord;
    xp_long size = 0;
    if (FLDget_coord_n(in, coord.out(), &size, OM_GET_ARRAY_RD) != 1 || !coord || size < 3 * nnodes)
        return fail("FLDget_coord");
    Patches p;
    if (kz::material::read_counts(iout, p.c, kModule) != 1) return -1;
    // Without kinds no surface can be traced to a material, so this is reported instead of drawing
    // nothing.
    if (p.c.nkind < 1) return fail("kind2pro is not > 0");
    if (read_patches(iout, p) != 1) return -1;
    Canvas c;
    c.nnodes = static_cast<int>(nnodes);
    c.coord = coord.get();
    // The surfaces come first, so if they fail the working item is not drawn either.
    if (draw_surfaces(stock, sel, c, p.kind2prop.get(), p.nkind, p.keys.get(), p.nshkey, out_geom1) != 1) return -1;
    return draw_item(spec_stock, sel, scale, offsval, c, out_geom2);
}

int KZfunc_edit_spec_material_info(OMobj_id iout, OMobj_id spec_stock, int menu1_master, int menu2_slave,
                                   OMobj_id out_info) {
    Patches p;
    if (kz::material::read_counts(iout, p.c, kModule) != 1) return -1;
    // A model without nodes returns success and leaves the lists in the panel as they were.
    if (p.c.nnodes < 1) return 1;
    if (read_patches(iout, p) != 1) return -1;
    int flag = 0;
    if (!kz::material::get_int(spec_stock, "flag", flag, kModule)) return -1;

    static const char* const kTypeEn[5] = {"Separate Node", "Gap Element", "Contact Element",
                                           "*Gap(Old) Delete -> Reset", "Truss Element"};
    static const char* const kTypeJa[5] = {"節点分離", "ギャップ要素", "接触要素",
                                           "※ギャップ(古版) 削除→設定必須！", "トラス要素"};
    // The heading takes index 0, so entry i of the special elements stands at index i + 1.
    std::vector<std::string> list{KZmodule_format("*** %s ***", KZlang_text("Material Type/NO. List", "材料種別/材料番号 リスト"))};
    std::vector<std::string> bodies{KZmodule_format("**%s**", KZlang_text("Select Surface", "接触面選択"))};
    for (int i = 0; i < p.c.nspeckey; ++i) {
        int count1 = 0, count2 = 0, width1 = 0, width2 = 0, bprop[2] = {0, 0}, type = 0;
        if (KZvacs_get_geom_before_spec_param(iout, i, bprop, &type) != 1)
            return fail("KZvacs_get_geom_before_spec_param");
        if (KZvacs_get_geom_before_specnum(iout, i, &count1, &count2, &width1, &width2) != 1)
            return fail("KZvacs_get_geom_before_specnum");
        const char* label = KZlang_text(kTypeEn[type], kTypeJa[type]);
        const int no = i + 1;
        switch (type) {
            case 0: list.push_back(KZmodule_format("No.%02d %s (node=%d)", no, label, count1)); break;
            case 1: list.push_back(KZmodule_format("No.%02d %s (node=%d, face=%d)", no, label, count1, count2)); break;
            case 2:
                list.push_back(KZmodule_format("No.%02d %s (primary=%d, secondary=%d)", no, label, count1, count2));
                // Each contact adds two lines, primary then secondary, and
                // KZfunc_edit_spec_material_bodylist relies on that order: it takes body / 2 as
                // the contact and body % 2 as the side. Body 3 is the secondary side of the second
                // contact, at index 4 after the heading.
                bodies.push_back(KZmodule_format("No.%02d primary=%d", no, count1));
                bodies.push_back(KZmodule_format("No.%02d secondary=%d", no, count2));
                break;
            case 3: list.push_back(KZmodule_format("No.%02d %s (node=%d)", no, label, count1)); break;
            default: list.push_back(KZmodule_format("No.%02d %s (element=%d)", no, label, count1)); break;
        }
    }
    // The lists are written one after another, so a failure leaves those already written in place
    // and the rest untouched.
    if (put_lines(out_info, "sp_nlist", "sp_listlab", list) != 1) return -1;
    if (put_lines(out_info, "sp_nbody", "sp_bodylist", bodies) != 1) return -1;
    if (put_lines(out_info, "sp_num1", "sp_labels1", surface_lines(p, menu1_master)) != 1) return -1;
    return put_lines(out_info, "sp_num2", "sp_labels2", surface_lines(p, menu2_slave));
}

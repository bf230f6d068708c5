// The load glyphs shared by the load displays.
#include "load_glyph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "arr.h"
#include "calc/KZcalc_unit.h"
#include "err.h"
#include "calc/KZcalc_glyph.h"
#include "calc/KZcalc_rot.h"
#include "calc/KZcalc_triset.h"
#include "fld.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::loadglyph {

namespace {

bool ok(int status) { return status == OM_STAT_SUCCESS; }

// Loads smaller than this count as zero: plain draws a diamond for them and local_axes draws
// nothing.
constexpr double kTiny = 1e-10;

// The two angles that turn +z onto dir (a null direction leaves +z).
void angles(const double* dir, float* ax, float* ay) {
    // Converted to float before the null test, so a direction too small for a float also counts as
    // null and keeps both angles at 0.
    const float v[3] = {static_cast<float>(dir[0]), static_cast<float>(dir[1]), static_cast<float>(dir[2])};
    *ax = 0.0f;
    *ay = 0.0f;
    if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) return;
    KZcalc_rot_axis2vec_xydeg(v, ax, ay);
}

// The first triangle cell set's connectivity; false after a failed read.
bool first_triangles(OMobj_id in, Mesh& mesh) {
    int nsets = 0;
    // A field without readable cell sets is no failure. The mesh then simply keeps no triangles.
    if (!ok(FLDget_ncell_sets(in, &nsets))) return true;
    for (int s = 0; s < nsets; ++s) {
        OMobj_id cs;
        int ndim = 0, npc = 0, ncells = 0;
        // Sets that are unreadable or not made of triangles are passed over, and the search goes
        // on with the next one.
        if (!ok(FLDget_cell_set(in, s, &cs)) || !ok(FLDget_cell_ndim(cs, &ndim)) ||
            !ok(FLDget_cell_set_nnodes(cs, &npc)) || ndim != 2 || npc != 3 || !ok(FLDget_ncells(cs, &ncells)))
            continue;
        int* conn = nullptr;
        int size = 0;
        // The connectivity must hold three entries per cell before it is copied below. For an
        // empty set it is not read at all, and the copy then covers nothing.
        if (ncells > 0 && (!ok(FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD)) || !conn ||
                           size < ncells * 3)) {
            if (conn) ARRfree(conn);
            return false;
        }
        // The loop ends with the first triangle set, so later ones are not merged in.
        mesh.ntri = ncells;
        mesh.tris.assign(conn, conn + static_cast<size_t>(ncells) * 3);
        if (conn) ARRfree(conn);
        return true;
    }
    return true;
}

}  // namespace

int getin(const char* module, OMobj_id in, Mesh& mesh, bool triangles) {
    // Starts from an empty mesh, so data of an earlier field can't survive a return without nodes,
    // which counts as success.
    mesh = Mesh();
    int n = 0;
    if (!ok(FLDget_nnodes(in, &n)) || n < 0) n = 0;
    if (n == 0) return 1;
    float* c = nullptr;
    int size = 0;
    // A short array is refused as well, because the copy below takes three floats for each node.
    if (!ok(FLDget_coord(in, &c, &size, OM_GET_ARRAY_RD)) || !c || size < n * 3) {
        if (c) ARRfree(c);
        KZmodule_error(module, "FLDget_coord");
        return -1;
    }
    mesh.nnodes = n;
    // The coordinates are copied into the mesh, so the array can be freed at once and callers have
    // nothing to release.
    mesh.coords.assign(c, c + static_cast<size_t>(n) * 3);
    ARRfree(c);
    if (triangles && !first_triangles(in, mesh)) {
        // Emptied again, so that a failed call does not leave coordinates without their triangles.
        mesh = Mesh();
        KZmodule_error(module, "FLDget_node_connect");
        return -1;
    }
    return 1;
}

// Builds one glyph at the origin along z, then turns and scales it, moves it to pos and appends
// it. data is one set of values that all points of the glyph share.
void add(KgeomBuilder* b, const float* pos, const double* dir, int arrow, int display_type, float size,
         const float* data) {
    // Sized for the arrow, the larger glyph, with 19 points and 12 cells. The diamond uses 6
    // points and 8 cells. A cell row has five entries, a node count and up to four point numbers.
    float pts[19 * 3];
    int32_t polys[12 * 5];
    int np = 0, nc = 0;
    if (arrow) {
        const float one = 1.0f;
        KZcalc_geocrt_arrow_polygon(&one, pts, polys);
        np = 19;
        nc = 12;
        if (display_type)
            for (int k = 0; k < np; ++k) pts[k * 3 + 2] += 1.0f;
    } else {
        const float two = 2.0f;
        KZcalc_geocrt_diamond_polygon(&two, pts, polys);
        np = 6;
        nc = 8;
    }
    float ax = 0, ay = 0;
    angles(dir, &ax, &ay);
    const float origin[3] = {0, 0, 0};
    // Source and target are the same array. The position is added after this call, because turning
    // about the origin would otherwise swing the glyph away from its node.
    KZcalc_rot_xysrot_node(np, pts, origin, &ax, &ay, &size, pts);
    for (int k = 0; k < np; ++k)
        for (int d = 0; d < 3; ++d) pts[k * 3 + d] += pos[d];
    // Taken before the points go in, as the glyph's own numbers start at 0. With 100 points
    // present, a row 3, 0, 1, 2 becomes the triangle 100, 101, 102.
    const int32_t base = b->point_count;
    KZgeom_add_points_uniform(b, pts, data, np);
    for (int c = 0; c < nc; ++c) {
        const int32_t* r = &polys[c * 5];
        int32_t cell[4];
        for (int k = 0; k < 4; ++k) cell[k] = r[1 + k] + base;
        // The row's first entry decides the kind of cell. Rows with another count are dropped.
        switch (r[0]) {
            case 1: KZgeom_add_pointlist(b, cell); break;
            case 2: KZgeom_add_linelist(b, cell); break;
            case 3: KZgeom_add_trilist(b, cell); break;
            case 4: KZgeom_add_quadlist(b, cell); break;
            default: break;
        }
    }
}

int plain(const float* pos, int mode, const double* dir, double value, const float* rgb, const double* scale,
          int arrow, int display_type, KgeomBuilder* b) {
    // A load near zero has no arrow to show. Clearing the flag here also makes the next line take
    // the diamond's scale, scale[1].
    if (std::fabs(value) < kTiny) arrow = 0;
    const float size = static_cast<float>(arrow ? scale[0] : scale[1]);
    const float v = static_cast<float>(value);
    // In mode 1 the points carry the load value itself, otherwise the colour rgb. The builder has
    // to be made for the matching number of values per point.
    add(b, pos, dir, arrow, display_type, size, mode == 1 ? &v : rgb);
    return 1;
}

// Takes a point at distance along on the z axis through the same turn and scale as the glyphs, so
// offsets stay in step with them. For a direction along +z, -1.1 at scale 2 gives (0, 0, -2.2).
void turned_point(const double* dir, double along, float s, float* out) {
    float ax = 0, ay = 0;
    angles(dir, &ax, &ay);
    const float p[3] = {0, 0, static_cast<float>(along)};
    const float origin[3] = {0, 0, 0};
    KZcalc_rot_xysrot_node(1, p, origin, &ax, &ay, &s, out);
}

void plain_offset(const double* dir, const double* scale, int flag, float* out) {
    // The negative distance puts the point behind the node, against dir. flag selects the same
    // scale that plain uses for arrows, otherwise the one for diamonds.
    turned_point(dir, -1.1, static_cast<float>(flag ? scale[0] : scale[1]), out);
}

// Fills points, colours and segments in one call. The functions below count on 78 points and 72
// segments.
AxisArrows::AxisArrows(float len) { KZcalc_geocrt_rgbarrows_line(&len, pts, rgb, segs); }

// Shifts the points of a in place, so an AxisArrows can be added once: a second call would add its
// shift to the first.
void add_arrows(KgeomBuilder* b, AxisArrows& a, const float* shift) {
    for (int k = 0; k < 78; ++k)
        for (int d = 0; d < 3; ++d) a.pts[k * 3 + d] += shift[d];
    // The segments are numbered from 0 within the arrows, so they need the count of the points
    // already in the builder.
    const int32_t base = b->point_count;
    KZgeom_add_points(b, a.pts, a.rgb, 78);
    for (int s = 0; s < 72; ++s) {
        const int32_t seg[2] = {a.segs[s * 2] + base, a.segs[s * 2 + 1] + base};
        KZgeom_add_linelist(b, seg);
    }
}

// Draws the axes of a local system beside the load glyph. A load near zero draws nothing and still
// returns 1.
int local_axes(const double* matrix, const float* pos, const double* dir, double value, double scale,
               int display_type, KgeomBuilder* b) {
    if (std::fabs(value) < kTiny) return 1;
    float off[3];
    // The axes stand 1.3 glyph lengths from the node, in front of it or behind it by display_type,
    // so that they clear an arrow shown on that side.
    turned_point(dir, display_type ? 1.3 : -1.3, static_cast<float>(scale), off);
    AxisArrows a(1.0f);
    const float origin[3] = {0, 0, 0}, s = static_cast<float>(0.5 * scale);
    // Scaling and turning both work about the origin, so they come before the shift to the node.
    // Half the glyph scale keeps the axes smaller than the arrow.
    KZcalc_rot_scale_node(78, a.pts, origin, &s);
    KZcalc_rot_rotchange(matrix, origin, 78, a.pts);
    const float shift[3] = {off[0] + pos[0], off[1] + pos[1], off[2] + pos[2]};
    add_arrows(b, a, shift);
    return 1;
}

int moment(OMobj_id out, const float* pos, const double* dir, const double* scale, int translational) {
    // Made for three values per point, the colours handed over with the points below.
    KgeomBuilder* b = KZgeom_create(3);
    if (!b) return -1;
    float off[3];
    plain_offset(dir, scale, translational, off);
    AxisArrows a(static_cast<float>(2.0 * scale[1]));
    // The offset is the one plain_offset gives for the same direction and scales, so the moment
    // axes start behind the node.
    for (int k = 0; k < 78; ++k)
        for (int d = 0; d < 3; ++d) a.pts[k * 3 + d] += pos[d] + off[d];
    KZgeom_add_points(b, a.pts, a.rgb, 78);
    // The segment numbers need no base here, since the builder is fresh and the arrows' points are
    // its first.
    KZgeom_add_linelists(b, a.segs, 72);
    const int r = KZgeom_set_output(out, b);
    // Freed whether or not the output was accepted, as r already holds the result.
    KZgeom_free(b);
    return r == 1 ? 1 : -1;
}

}  // namespace kz::loadglyph

namespace kz::loadglyph {

int read_param(const char* module, OMobj_id force, int i, LoadCase& c) {
    // Clears the case first, so nodes and values collected for an earlier case don't mix with the
    // new one.
    c = LoadCase();
    if (KZvacs_get_force_param(force, i, &c.type, c.flags, &c.nnodes, &c.subnum, c.units, c.matrix, c.rotate,
                               &c.displace, c.sums) != 1) {
        KZmodule_error(module, "KZvacs_get_force_param");
        return -1;
    }
    return 1;
}

namespace {

// Releases an array read from the object on each way out, including the error returns between the
// reads.
template <typename T>
struct Held {
    T* p = nullptr;
    ~Held() { kz::vacs::release(p); }
};

}  // namespace

// Needs c as read_param left it, because c.nnodes decides whether the node arrays are read. Kept
// nodes are appended, so the case must not already hold any.
int read_nodes(const char* module, OMobj_id force, int i, const Mesh& mesh, LoadCase& c, bool extra) {
    if (KZvacs_get_force_nodenum(force, i, c.nodenum) != 1) {
        KZmodule_error(module, "KZvacs_get_force_nodenum");
        return -1;
    }
    Held<int> list;
    Held<double> para, area, weight;
    // A case without nodes skips the arrays. Its node pair and the additional loads are still
    // read.
    if (c.nnodes > 0) {
        if (KZvacs_getp_force_nlists(force, i, &list.p) != 1 || !list.p) {
            KZmodule_error(module, "KZvacs_getp_force_nlists");
            return -1;
        }
        if (KZvacs_getp_force_para(force, i, &para.p) != 1 || !para.p) {
            KZmodule_error(module, "KZvacs_getp_force_para");
            return -1;
        }
        if (extra && (KZvacs_getp_force_area(force, i, &area.p) != 1 || !area.p)) {
            KZmodule_error(module, "KZvacs_getp_force_area");
            return -1;
        }
        if (extra && (KZvacs_getp_force_weight(force, i, &weight.p) != 1 || !weight.p)) {
            KZmodule_error(module, "KZvacs_getp_force_weight");
            return -1;
        }
    }
    // The arrays hold nnodes entries by their type; entries naming no node of the mesh are left out.
    OMobj_id kase = kz::vacs::element(force, "case", i, false);
    // The loop is held to the shortest of the arrays, whatever the case claims. With nnodes 10 but
    // 8 stored values, 8 entries are read.
    int64_t n = c.nnodes;
    for (const char* name : {"nlists", "para_val"}) n = std::min<int64_t>(n, kz::vacs::item_size(kase, name));
    if (extra)
        for (const char* name : {"area_val", "weight_val"}) n = std::min<int64_t>(n, kz::vacs::item_size(kase, name));
    for (int64_t k = 0; k < n; ++k) {
        // An entry is left out of all lists together, so position k names the same node in nodes,
        // values, area and weight. c.nnodes keeps the stored count and may then exceed
        // c.nodes.size().
        if (!mesh.has(list.p[k])) continue;
        c.nodes.push_back(list.p[k]);
        c.values.push_back(para.p[k]);
        if (extra) {
            c.area.push_back(area.p[k]);
            c.weight.push_back(weight.p[k]);
        }
    }
    if (!c.nodes.empty()) {
        int32_t node = -1;
        // The call names the central node by its number in the mesh, while c.centre is a position
        // in c.nodes.
        KZcalc_geoms_centre_nlist(mesh.coords.data(), static_cast<int32_t>(c.nodes.size()), c.nodes.data(), &node);
        for (size_t k = 0; k < c.nodes.size(); ++k)
            if (c.nodes[k] == node) {
                // With nodes 7, 12, 9 and central node 12, centre becomes 1. If a node is listed
                // twice, its first position counts.
                c.centre = static_cast<int>(k);
                break;
            }
    }
    int count = 0, active[11];
    if (KZvacs_get_force_subval(force, i, c.subflag, c.subunit, c.submat, &count, active) != 1) {
        KZmodule_error(module, "KZvacs_get_force_subval");
        return -1;
    }
    return 1;
}

// The language is asked once for each object. info_lines makes a new one per call, so a changed
// language shows in the next text. A result other than 1 selects Japanese.
Texts::Texts() {
    const bool en = KZlang_check_lang() == 1;
    header = en ? "[ Info. of Selected Load Group ]" : "【 選択グループ荷重点情報 】";
    type[0] = en ? "Load Type: Load" : "荷重タイプ：並進荷重";
    type[1] = en ? "Load Type: Load + Moment" : "荷重タイプ：回転荷重";
    type[2] = en ? "Load Type: Forced Displacement" : "荷重タイプ：強制変位";
    nodes = en ? "Number of Loaded Nodes:" : "荷重点数：";
    direction = en ? "Load Direction:" : "荷重方向：";
    two_nodes = en ? "Load Direction:Two Nodes" : "荷重方向：2節点間";
    uniform = en ? "Uniform Load:" : "単位面積処理：";
    weighting = en ? "Arbitrary Weighting:" : "任意重み指定：";
    on = en ? "On" : "あり";
    off = en ? "Off" : "なし";
    sub_count = en ? "Number of Additional Load:" : "副荷重数：";
    sub_direction = en ? "Additional Load Direction:" : "副荷重方向：";
    total = en ? "Total Load:" : "荷重値合計：";
    load_state = en ? "Status of Load:" : "並進荷重の有無：";
    displacement = en ? "Forced Displacement(mm):" : "強制変位値(mm)：";
}

int write_info(const char* module, OMobj_id out_info, const std::vector<std::string>& lines, int ninfo) {
    KZmodule_params p(out_info, module);
    // A negative ninfo stands for all lines, which is what info_lines leaves when it counts no
    // additional loads.
    if (ninfo < 0) ninfo = static_cast<int>(lines.size());
    if (!p.set("ninfo", ninfo)) return -1;
    OMobj_id list = p.sub("infolist");
    // The smaller of the two counts limits the writing: five lines with ninfo 3 write three, and
    // three lines with ninfo 5 write three and touch no further entry.
    for (size_t k = 0; k < std::min(lines.size(), static_cast<size_t>(ninfo)); ++k)
        if (OMis_null_obj(list) || OMset_str_array_val(list, static_cast<int>(k), lines[k].c_str()) != 1) {
            KZmodule_error_set(module, "infolist");
            return -1;
        }
    return 1;
}

// The result depends on which read failed: 0 for the plain parameters, the value of fail_get for
// the two colours and -1 for the pressure unit. Callers should test for 1.
int read_display(const char* module, OMobj_id obj, DisplayParams& p, const char* func) {
    KZmodule_params m(obj, module);
    if (!m.get("active", p.active) || !m.get("all", p.all) || !m.get("grp_no", p.grp_no) || !m.get("mode", p.mode))
        return 0;
    if (kz::vacs::Io(obj, false).a("rgb", p.rgb, 3).result() != 1) return m.fail_get("rgb");
    if (kz::vacs::Io(obj, false).a("rgboff", p.rgboff, 3).result() != 1) return m.fail_get("rgboff");
    if (!m.get("centre", p.centre) || !m.get("scale", p.scale[0]) || !m.get("scale2", p.scale[1]) ||
        !m.get("unit_load", p.units[0]) || !m.get("unit_mome", p.units[1]))
        return 0;
    const int read = kz::vacs::Io(obj, false).i("unit_pres", &p.units[2]).result();
    if (do_K_CHECK(read != 1, "unit_pres read", __FILE__, __LINE__, func)) return -1;
    return 1;
}

void case_glyphs(const Mesh& mesh, const LoadCase& c, const double* dir, double ratio, const DisplayParams& p,
                 int mode, bool selected, int display_type, KgeomBuilder* b) {
    const float* rgb = selected ? p.rgb : p.rgboff;
    for (size_t k = 0; k < c.nodes.size(); ++k) {
        // With centre switched off all nodes get an arrow. Otherwise the central node alone gets
        // one and the others get diamonds.
        const int arrow = p.centre == 0 ? 1 : static_cast<int>(k) == c.centre;
        // ratio scales the value handed to the glyph, not its size. It still matters for the
        // shape, since a product near zero turns an arrow into a diamond.
        plain(mesh.at(c.nodes[k]), mode, dir, ratio * c.values[k], rgb, p.scale, arrow, display_type, b);
    }
    // The marks below belong to cases whose direction is given by two nodes, the ones info_lines
    // describes as a node pair.
    if (c.flags[2] != 1) return;
    // Marks are 1.3 times the size of the load glyphs, so they stay visible around a diamond on
    // the same node.
    const double marker[2] = {p.scale[0] * 1.3, p.scale[1] * 1.3}, none[3] = {0, 0, 0};
    const float mark[3] = {1, 1, selected ? 0.0f : 1.0f};  // yellow for the selected case, white for the others
    // nodenum counts from 1 with 0 for unset, unlike c.nodes, which counts from 0. Node 5 here is
    // mesh node 4. The null direction and zero value give an unturned diamond.
    for (int node : c.nodenum)
        if (node != 0 && mesh.has(node - 1)) plain(mesh.at(node - 1), mode, none, 0.0, mark, marker, 0, display_type, b);
}

namespace {

// The calls below pass kind 1 for pressure, 2 for load and 3 for moment. The text is copied into a
// string because the buffer ends with the function.
std::string unit_label(int kind, int unit) {
    char text[64] = "";
    KZcalc_unit_label(kind, unit, text);
    return text;
}

}  // namespace

// Builds the text for one load case. ninfo receives the line count to publish, or -1 for as many
// as there are, and both go on to write_info.
std::vector<std::string> info_lines(int type, const LoadCase& c, int total, const Shown& s, const int* units,
                                    bool subs, int* ninfo) {
    const Texts t;
    std::vector<std::string> lines{t.header};
    const auto state = [&](int f) { return f ? t.on : t.off; };
    const std::string nodes = KZmodule_format("%s( %d / %d )", t.nodes, c.nnodes, total);
    const std::string direction = KZmodule_format("%s(%.3f,%.3f,%.3f)", t.direction, s.dir[0], s.dir[1], s.dir[2]);
    // fixed is the number of lines without the individual additional loads, counting the line that
    // states their number. It must be adjusted when a line is added to or removed from the case
    // that calls this.
    const auto sub_lines = [&](int fixed) {
        if (!subs) return;
        lines.push_back(KZmodule_format("%s%d", t.sub_count, c.subnum));
        if (c.subnum >= 1)
            for (int k = 0; k < 10; ++k)
                if (c.subflag[k])
                    lines.push_back(KZmodule_format("  %sNo.%02d(%.3f,%.3f,%.3f)", t.sub_direction, k + 1,
                                                    c.subunit[k * 3], c.subunit[k * 3 + 1], c.subunit[k * 3 + 2]));
        *ninfo = fixed + std::max(c.subnum, 0);
    };
    *ninfo = -1;
    switch (type) {
        case 0: {
            lines.push_back(t.type[0]);
            lines.push_back(nodes);
            // With a node pair the direction follows from the nodes, so their numbers take the
            // place of the vector and the line count stays the same.
            if (c.flags[2])
                lines.push_back(KZmodule_format("%s (%d -> %d)", t.two_nodes, c.nodenum[0], c.nodenum[1]));
            else
                lines.push_back(direction);
            lines.push_back(KZmodule_format("%s%s", t.uniform, state(c.flags[0])));
            lines.push_back(KZmodule_format("%s%s", t.weighting, state(c.flags[1])));
            const double v = KZcalc_unit_load(0, &s.load, units[0]);
            lines.push_back(KZmodule_format("%s%.4g(%s)", t.total, v, unit_label(2, units[0]).c_str()));
            // Header, type, nodes, direction, uniform, weighting and total make seven lines, and
            // the count of additional loads is the eighth.
            sub_lines(8);
            break;
        }
        case 1: {
            lines.push_back(t.type[1]);
            lines.push_back(nodes);
            lines.push_back(KZmodule_format("%s%s", t.load_state, state(s.loaded)));
            const double v = KZcalc_unit_load(0, &s.load, units[0]);
            double m[3];
            // The three moments are converted one by one with the moment unit, while the total
            // load above uses the load unit.
            for (int k = 0; k < 3; ++k) m[k] = KZcalc_unit_moment(0, &s.moment[k], units[1]);
            lines.push_back(KZmodule_format("%s%.4g(%s) xrot(%.4g) yrot(%.4g) zrot(%.4g) (%s)", t.total, v,
                                            unit_label(2, units[0]).c_str(), m[0], m[1], m[2],
                                            unit_label(3, units[1]).c_str()));
            break;
        }
        case 2:
            lines.push_back(t.type[2]);
            lines.push_back(nodes);
            lines.push_back(direction);
            // Printed as stored, since the displacement is shown in mm and has no unit choice.
            lines.push_back(KZmodule_format("%s%.4g(mm)", t.displacement, s.load));
            // Two lines fewer than type 0, because the uniform load and weighting lines are absent
            // here.
            sub_lines(6);
            break;
        case 3: {
            lines.push_back(TMget_translation("NLS8_FOC_TYPE3"));
            lines.push_back(nodes);
            const double v = KZcalc_unit_pressure(0, &s.load, units[2]);
            lines.push_back(KZmodule_format("%s%.4g(%s)", TMget_translation("NLS8_FOC_PRESS"), v,
                                            unit_label(1, units[2]).c_str()));
            break;
        }
        // An unknown type leaves the header as the one line and ninfo at -1.
        default: break;
    }
    return lines;
}

}  // namespace kz::loadglyph

// Module draw_forcdisp: the load cases of the analysis drawn on the model. At every loaded node of a shown case
// a glyph (an arrow along the load direction, or a diamond), the markers of a two-node direction, the sub-load
// arrows at the centre node, the moment symbol of the selected Load + Moment case with one node, and the text
// about the selected case. Node indexes outside the mesh are skipped.
#include <algorithm>
#include <string>
#include <vector>

#include "mapper/common/load_glyph.h"
#include "geom/KZgeom.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace lg = kz::loadglyph;

namespace {

const char kName[] = "draw_forcdisp";
const float kMarkSel[3] = {1, 1, 0}, kMark[3] = {1, 1, 1};

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

}  // namespace

int KZfunc_draw_forcdisp_getin(OMobj_id in, lg::Mesh& mesh) { return lg::getin(kName, in, mesh, false); }

int KZfunc_draw_forcdisp_glyph(const float* pos, int mode, const double* dir, double value, const float* rgb,
                               const double* scale, int arrow, int display_type, KgeomBuilder* b) {
    return lg::plain(pos, mode, dir, value, rgb, scale, arrow, display_type, b);
}

void KZfunc_draw_forcdisp_offset(const double* dir, const double* scale, int flag, float* out) {
    lg::plain_offset(dir, scale, flag, out);
}

int KZfunc_draw_forcdisp_arrow(OMobj_id in, OMobj_id force, const lg::DisplayParams& p, OMobj_id out1, OMobj_id out2,
                               OMobj_id out_info) {
    // Without a centre setting of at least 1 the mode falls back to 0, and the local value, not
    // p.mode, has to be used from here on.
    const int mode = p.centre < 1 ? 0 : p.mode;
    lg::Mesh mesh;
    if (KZfunc_draw_forcdisp_getin(in, mesh) != 1) return fail("KZfunc_draw_forcdisp_getin");
    // With an empty mesh out_info is not written, so it keeps its earlier text and type.
    if (mesh.nnodes == 0) return 1;
    int ncase = 0;
    if (KZvacs_get_force_ncase(force, &ncase) != 1) {
        KZmodule_error_get(kName, "ncase");
        return 0;
    }
    // The argument is the number of data values per point: one in mode 1, otherwise three for a
    // colour. It must agree with the mode handed to the glyph calls below.
    lg::Builder g(mode == 1 ? 1 : 3);
    if (!g.b) return fail("KZgeom_create");
    // sel_type stays -1, and is reported as such, when the selected case is hidden, has no nodes
    // or does not exist.
    int total = 0, sel_type = -1;
    lg::LoadCase sel;
    for (int i = 0; i < ncase; ++i) {
        OMobj_id kase = kz::vacs::element(force, "case", i, false);
        if (OMis_null_obj(kase)) return fail("OMget_array_val(case)");
        KZmodule_params cp(kase, kName);
        int visible = 0, display_type = 0;
        if (!cp.get("visible", visible)) return -1;
        // The visible flag counts only while all is 0, and then it hides the selected case too.
        if (p.all == 0 && visible == 0) continue;
        if (!cp.get("display_type", display_type)) return -1;
        lg::LoadCase c;
        if (lg::read_param(kName, force, i, c) != 1) return -1;
        if (c.nnodes < 1) continue;
        if (lg::read_nodes(kName, force, i, mesh, c, false) != 1) return -1;
        total += c.nnodes;
        lg::case_glyphs(mesh, c, c.units, 1.0, p, mode, i == p.grp_no, display_type, g.b);
        // sub-loads in the case's colour lightened (the markers' colour when it has them)
        float rgb[3];
        std::copy_n(c.flags[2] == 1 ? (i == p.grp_no ? kMarkSel : kMark) : (i == p.grp_no ? p.rgb : p.rgboff), 3, rgb);
        // c.centre is an index into c.nodes and c.values, not a node number, and is negative when
        // there is no centre node, so it is tested before either is indexed.
        if (p.centre == 2 && c.subnum > 0 && c.type != 1 && c.centre >= 0) {
            // Adding 0.5 with a cap at 1 turns (0.2, 0.7, 0) into (0.7, 1, 0.5).
            for (float& v : rgb) v = std::min(1.0f, v + 0.5f);
            // Sub-loads sit in ten fixed slots that may have gaps, so the flags decide, not
            // subnum. Slot 4 has its direction at subunit[12].
            for (int k = 0; k < 10; ++k)
                if (c.subflag[k])
                    KZfunc_draw_forcdisp_glyph(mesh.at(c.nodes[c.centre]), mode, &c.subunit[k * 3],
                                               c.values[c.centre], rgb, p.scale, 1, display_type, g.b);
        }
        // nnodes alone is not enough: if the one node lies outside the mesh, c.nodes is empty and
        // c.nodes[0] must not be read. The symbol goes straight to out2, not through the builder.
        if (i == p.grp_no && c.type == 1 && c.nnodes == 1 && c.nodes.size() == 1) {
            if (lg::moment(out2, mesh.at(c.nodes[0]), c.units, p.scale, c.sums[0] >= 1e-10) != 1)
                return fail("KZfunc_draw_forcdisp_arrow");
        }
        // The move empties c, so this must remain the last use of c in the pass.
        if (i == p.grp_no) {
            sel_type = c.type;
            sel = std::move(c);
        }
    }
    if (KZgeom_set_output(out1, g.b) != 1) return fail("KZgeom_set_output");
    KZmodule_params info(out_info, kName);
    if (!info.set("ftype", sel_type)) return -1;

    // If no case was selected, sel still has its default values and the text is made from those
    // with type -1, while total still counts the nodes of the drawn cases.
    lg::Shown shown;
    shown.load = sel_type == 2 ? sel.displace : sel.sums[0];
    std::copy_n(sel.units, 3, shown.dir);
    std::copy_n(sel.rotate, 3, shown.moment);
    shown.loaded = sel.sums[0] >= 1e-10;
    int ninfo = -1;
    const auto lines = lg::info_lines(sel_type, sel, total, shown, p.units, true, &ninfo);
    return lg::write_info(kName, out_info, lines, ninfo);
}

int KZdraw_forcdisp_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    KZmodule_params m(obj, kName);
    lg::DisplayParams p;
    const int read = lg::read_display(kName, obj, p, __func__);
    if (read != 1) return read;
    const OMobj_id out1 = m.sub("out1"), out2 = m.sub("out2"), out_info = m.sub("out_info");
    // Both outputs are initialised before the active test, so switching the module off also clears
    // what it drew before.
    KZgeom_init_output(out1);
    KZgeom_init_output(out2);
    if (p.active == 0) return 1;
    if (KZfunc_draw_forcdisp_arrow(m.sub("in"), m.sub("force_in"), p, out1, out2, out_info) != 1)
        return m.fail("KZfunc_draw_forcdisp_arrow");
    return 1;
}

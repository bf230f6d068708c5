// Module draw_prim: the primitive tool solid placed by its transform (the solid copied only when it changes; a new
// placement rewrites its "xform"), its centre and direction markers in placed coordinates, and the picked points.
#include "mapper/drw_prim/drw_prim.h"

#include "mapper/common/placed_shape.h"
#include "misc/KZmodule.h"

namespace {

// Packs the module's six object handles into one kz::placed::Inputs record and passes it to the
// shared placed-shape code, which does the copying, placing and drawing. The step functions each
// rebuild the record from their arguments and choose an entry point or a single Step, so no state
// is kept here between calls. On an event the update function fetches the same handles by name and
// tells the shared code which group of inputs changed.
kz::placed::Inputs inputs(OMobj_id prim_in, OMobj_id mat_in, OMobj_id pdraw_in, OMobj_id out_geom,
                          OMobj_id out_geom2, OMobj_id out_geom3) {
    // The record is filled by position and its handles share one type, so a swapped pair would
    // still compile. prim_in takes two slots: draw_surf puts its surface and its offset group
    // there, and here the primitive serves as both.
    return {kz::placed::Kind::Prim, "draw_prim", prim_in, prim_in, mat_in, pdraw_in, out_geom, out_geom2, out_geom3};
}

}  // namespace

int KZfunc_draw_prim_copy(OMobj_id prim_in, OMobj_id mat_in, OMobj_id pdraw_in, OMobj_id out_geom, OMobj_id out_geom2,
                          OMobj_id out_geom3) {
    return kz::placed::copy(inputs(prim_in, mat_in, pdraw_in, out_geom, out_geom2, out_geom3));
}
int KZfunc_draw_prim_changed(OMobj_id prim_in, OMobj_id mat_in, OMobj_id pdraw_in, OMobj_id out_geom,
                             OMobj_id out_geom2, OMobj_id out_geom3) {
    return kz::placed::changed(inputs(prim_in, mat_in, pdraw_in, out_geom, out_geom2, out_geom3));
}

int KZfunc_draw_prim_cp1(OMobj_id prim_in, OMobj_id mat_in, OMobj_id pdraw_in, OMobj_id out_geom, OMobj_id out_geom2,
                         OMobj_id out_geom3) {
    return kz::placed::step(inputs(prim_in, mat_in, pdraw_in, out_geom, out_geom2, out_geom3),
                            kz::placed::Step::Cp1);
}
int KZfunc_draw_prim_chg1(OMobj_id prim_in, OMobj_id mat_in, OMobj_id pdraw_in, OMobj_id out_geom, OMobj_id out_geom2,
                          OMobj_id out_geom3) {
    return kz::placed::step(inputs(prim_in, mat_in, pdraw_in, out_geom, out_geom2, out_geom3),
                            kz::placed::Step::Chg1);
}
int KZfunc_draw_prim_cp2(OMobj_id prim_in, OMobj_id mat_in, OMobj_id pdraw_in, OMobj_id out_geom, OMobj_id out_geom2,
                         OMobj_id out_geom3) {
    return kz::placed::step(inputs(prim_in, mat_in, pdraw_in, out_geom, out_geom2, out_geom3),
                            kz::placed::Step::Cp2);
}
void KZfunc_draw_prim_picks(OMobj_id prim_in, OMobj_id mat_in, OMobj_id pdraw_in, OMobj_id out_geom, OMobj_id out_geom2,
                            OMobj_id out_geom3) {
    // The step's status is dropped here, so a caller cannot tell from this function whether the
    // picks were drawn.
    kz::placed::step(inputs(prim_in, mat_in, pdraw_in, out_geom, out_geom2, out_geom3), kz::placed::Step::Picks);
}

int KZdraw_prim_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, "draw_prim");
    const kz::placed::Inputs in =
        inputs(p.sub("prim_in"), p.sub("mat_in"), p.sub("pdraw_in"), p.sub("out_geom"), p.sub("out_geom2"),
               p.sub("out_geom3"));
    // The first flag stands for the solid, the second for its placement and display inputs. If
    // only mat_in changed, the call gets false and true; if only prim_in changed, true and false.
    return kz::placed::update(in, p.changed("prim_in", seq_num),
                              p.changed("mat_in", seq_num) || p.changed("pdraw_in", seq_num));
}

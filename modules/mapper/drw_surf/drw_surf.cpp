// Module draw_surf: the imported surface placed by its transform (the surface copied only when it or its offset
// group changes; a new placement rewrites its "xform"), the offset group's markers and axis in placed
// coordinates, and the picked points.
#include "mapper/drw_surf/drw_surf.h"

#include "mapper/common/placed_shape.h"
#include "misc/KZmodule.h"

namespace {

// Gathers the surface, its offset group, the transform, the display settings and three outputs
// into one record for the shared placed-shape code. The exported functions differ only in which
// entry point or Step they name, and each builds the record anew, so they hold no state between
// calls. The update function looks the handles up by name and sorts the changed inputs into two
// groups before handing over.
kz::placed::Inputs inputs(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in, OMobj_id out_geom,
                          OMobj_id out_geom2, OMobj_id out_geom3) {
    // Kind::Surf tells the shared code which sort of shape it handles. Unlike draw_prim, the two
    // slots after the module name hold different objects, the surface first and the offset group
    // second; both are OMobj_id, so the compiler would not notice an exchange.
    return {kz::placed::Kind::Surf, "draw_surf", surf_in, soff_in, mat_in, sdraw_in, out_geom, out_geom2, out_geom3};
}

}  // namespace

int KZfunc_draw_surf_copy(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in, OMobj_id out_geom,
                          OMobj_id out_geom2, OMobj_id out_geom3) {
    return kz::placed::copy(inputs(surf_in, soff_in, mat_in, sdraw_in, out_geom, out_geom2, out_geom3));
}
int KZfunc_draw_surf_changed(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in,
                             OMobj_id out_geom, OMobj_id out_geom2, OMobj_id out_geom3) {
    return kz::placed::changed(inputs(surf_in, soff_in, mat_in, sdraw_in, out_geom, out_geom2, out_geom3));
}

int KZfunc_draw_surf_cp1(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in, OMobj_id out_geom,
                         OMobj_id out_geom2, OMobj_id out_geom3) {
    return kz::placed::step(inputs(surf_in, soff_in, mat_in, sdraw_in, out_geom, out_geom2, out_geom3),
                            kz::placed::Step::Cp1);
}
int KZfunc_draw_surf_chg1(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in, OMobj_id out_geom,
                          OMobj_id out_geom2, OMobj_id out_geom3) {
    return kz::placed::step(inputs(surf_in, soff_in, mat_in, sdraw_in, out_geom, out_geom2, out_geom3),
                            kz::placed::Step::Chg1);
}
int KZfunc_draw_surf_cp2(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in, OMobj_id out_geom,
                         OMobj_id out_geom2, OMobj_id out_geom3) {
    return kz::placed::step(inputs(surf_in, soff_in, mat_in, sdraw_in, out_geom, out_geom2, out_geom3),
                            kz::placed::Step::Cp2);
}
void KZfunc_draw_surf_picks(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in, OMobj_id out_geom,
                            OMobj_id out_geom2, OMobj_id out_geom3) {
    // This is the one step whose status is discarded; the others return it to the caller.
    kz::placed::step(inputs(surf_in, soff_in, mat_in, sdraw_in, out_geom, out_geom2, out_geom3),
                     kz::placed::Step::Picks);
}

int KZdraw_surf_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, "draw_surf");
    const kz::placed::Inputs in = inputs(p.sub("surf_in"), p.sub("soff_in"), p.sub("mat_in"), p.sub("sdraw_in"),
                                         p.sub("out_geom"), p.sub("out_geom2"), p.sub("out_geom3"));
    // The offset group is grouped with the surface, not with the placement. A change of soff_in
    // alone therefore passes true and false, while a change of sdraw_in alone passes false and
    // true. An input left out of both tests would not be reported to the shared code as changed.
    return kz::placed::update(in, p.changed("surf_in", seq_num) || p.changed("soff_in", seq_num),
                              p.changed("mat_in", seq_num) || p.changed("sdraw_in", seq_num));
}

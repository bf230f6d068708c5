// Modules bounds and extender_mesh: extents as line geometry.
#include "bounds.h"

#include "geom/KZgeom.h"
#include "mapper/common/extent.h"
#include "misc/KZmodule.h"

namespace {

// Ends a step with the -1 that the update functions turn into a failed module.
int report(const char* module, const char* text) {
    KZmodule_error(module, text);
    return -1;
}

// Writes what `fill` adds to a fresh builder into out; 1 or -1 after a report.
template <class Fill>
int build(const char* module, OMobj_id out, Fill fill) {
    KgeomBuilder* b = KZgeom_create(0);
    if (!b) return report(module, "memory allocation failure.");
    // A fill that does not return 1 is reported as a memory failure, so a fill should have no
    // other way to fail.
    int r = fill(b) == 1 ? 1 : report(module, "memory allocation failure.");
    if (r == 1 && KZgeom_set_output(out, b) != 1) r = report(module, "KZgeom_set_output");
    // Reached on success and failure alike, since r collects the result instead of returning
    // early.
    KZgeom_free(b);
    return r;
}

}  // namespace

// The output is emptied first, so a field without nodes returns 1 and leaves no old box behind.
int KZfunc_bounds(OMobj_id in, OMobj_id out) {
    KZgeom_init_output(out);
    float lo[3], hi[3];
    const char* failure = nullptr;
    const int r = kz::mapper::field_extent(in, lo, hi, &failure);
    if (r < 0) return report("bounds", failure);
    if (r == 0) return 1;
    // lo and hi are captured by reference, which holds because build calls the fill before it
    // returns.
    return build("bounds", out, [&](KgeomBuilder* b) { return kz::mapper::add_box(b, lo, hi); });
}

int KZfunc_extender_mesh(OMobj_id in, OMobj_id out) {
    KZgeom_init_output(out);
    float lo[3], hi[3];
    const char* failure = nullptr;
    const int r = kz::mapper::mblock_extent(in, lo, hi, &failure);
    if (r < 0) return report("extender_mesh", failure);
    if (r == 0) return 1;
    return build("extender_mesh", out, [&](KgeomBuilder* b) {
        // One segment from the lowest to the highest corner. Its two end points alone span the
        // same extent as the whole box would.
        const float pts[6] = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
        return KZgeom_add_cell(b, pts, nullptr, 2, 1);
    });
}

int KZbounds_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, "bounds");
    // 1 also covers an empty region, so p.fail follows a reported error.
    return KZfunc_bounds(p.sub("in"), p.sub("out")) == 1 ? 1 : p.fail("KZfunc_bounds");
}

int KZextender_mesh_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, "extender_mesh");
    return KZfunc_extender_mesh(p.sub("in"), p.sub("out")) == 1 ? 1 : p.fail("KZfunc_extender_mesh");
}

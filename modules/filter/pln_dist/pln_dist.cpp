// Modules mesh_extent and plane_dist: the bounding box of a mesh, and every node's coordinate along the normal
// of a cutting plane. plane_dist keeps the node values while the plane only moves along its normal: they are
// made again when the plane turns or the mesh changes, and the normal they were made for is kept in the float
// array "plane_norm" of the output (not saved with the network).
#include <cmath>
#include <cstring>

#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "om.h"
#include "threads/threads.h"
#include "util_mat.h"

namespace {

// Measures a mesh's bounding box and projects its nodes onto the unit normal of a plane. Each
// update function wraps one worker, passes it the module's sub-objects and stores the numbers it
// returns. The plane worker finds the normal and offset on every call, then decides from the
// normal stored in the output and from sequence numbers whether the node values must be made
// again. The offset is therefore current even when the node values are kept.
constexpr const char* kExtent = "mesh_extent";
constexpr const char* kPlane = "plane_dist";

int fail(const char* module, const char* text) {
    KZmodule_error(module, text);
    return -1;
}

OMobj_id sub(OMobj_id obj, const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); }

// A kit array released on every way out.
struct Held {
    // Null means there is nothing to free. A holder takes over the pointer as soon as the kit has
    // returned it, so later error returns need no cleanup of their own.
    void* p = nullptr;
    ~Held() {
        if (p) ARRfree(p);
    }
};

}  // namespace

int KZfunc_mesh_extent(OMobj_id field, double* extent, double* min, double* max) {
    *extent = 1.0;
    // The defaults are set before the first test: a field without nodes returns success with a 0
    // to 1 box and an extent of 1.
    for (int k = 0; k < 3; ++k) {
        min[k] = 0.0;
        max[k] = 1.0;
    }
    int nnodes = 0, nspace = 0;
    if (FLDget_nnodes(field, &nnodes) != 1 || nnodes < 1 || FLDget_nspace(field, &nspace) != 1) return 1;
    if (nspace != 3) return fail(kExtent, "nspace is not 3.");
    float lo[3], hi[3];
    if (FLDget_coord_extent(field, lo, hi) != 1) return fail(kExtent, "FLDget_coord_extent");
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        const float d = hi[k] - lo[k];
        sum += static_cast<double>(d * d);
    }
    // The extent is the box diagonal: sides 3, 4 and 0 sum to 25 and give 5. A box shrunk to a
    // point keeps the extent 1, though min and max still take its coordinates.
    if (std::fabs(sum) > 1e-10) *extent = std::sqrt(sum);
    for (int k = 0; k < 3; ++k) {
        min[k] = lo[k];
        max[k] = hi[k];
    }
    return 1;
}

int KZmesh_extent_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kExtent);
    double extent = 1.0, min[3], max[3];
    if (KZfunc_mesh_extent(p.sub("fld_in"), &extent, min, max) != 1) return p.fail("KZfunc_mesh_extent");
    return p.set("extent", extent) && p.set("xmin", min[0]) && p.set("xmax", max[0]) && p.set("ymin", min[1]) &&
                   p.set("ymax", max[1]) && p.set("zmin", min[2]) && p.set("zmax", max[2])
               ? 1
               : 0;
}

int KZfunc_plane_dist(OMobj_id in, OMobj_id plane, OMobj_id out, float* dist) {
    *dist = 0.0f;
    int pspace = 0;
    if (FLDget_nspace(plane, &pspace) != 1) return fail(kPlane, "FLDget_nspace");
    float point[3] = {0.0f, 0.0f, 0.0f};
    {
        Held pts;
        float* p = nullptr;
        int size = 0;
        if (FLDget_points(plane, &p, &size, OM_GET_ARRAY_RD) != 1 || !p || size < 1) {
            // The call may have filled p although the test failed, so the holder gets it before
            // the return.
            pts.p = p;
            return fail(kPlane, "FLDget_points");
        }
        pts.p = p;
        // The first point is enough, since every point of a plane has the same coordinate along
        // its normal. Coordinates the plane lacks stay 0.
        for (int k = 0; k < pspace && k < 3 && k < size; ++k) point[k] = p[k];
    }
    float tp[16];
    const int has_tp = FLDget_xform(plane, tp);
    if (has_tp < 0) return fail(kPlane, "FLDget_xform");
    float ti[16];
    const int has_ti = FLDget_xform(in, ti);
    if (has_ti < 0) return fail(kPlane, "cannot get xform for field");
    // An identity matrix counts as no transform, which keeps such meshes on the fast loop below.
    const bool mesh_xform = has_ti > 0 && !MATmat_is_identity(ti);

    // In its own space the plane faces +z; its transform, if there is one, turns this normal and
    // moves the point.
    float normal[3] = {0.0f, 0.0f, 1.0f};
    if (has_tp > 0) {
        MATvec3_mat4_multiply(point, tp, point);
        const float z[1][3] = {{0.0f, 0.0f, 1.0f}};
        float n[1][3];
        MATxform_vecs(1, z, tp, n);
        std::memcpy(normal, n[0], sizeof normal);
    }
    const float len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // Written as a negated comparison so that a NaN length is refused too, before the division.
    if (!(len > 0.0f) || !std::isfinite(len)) return fail(kPlane, "plane normal of zero length");
    // Unit length makes the products below true lengths: normal (0, 0, 2) becomes (0, 0, 1), and
    // the point (1, 1, 5) then gives the offset 5.
    for (float& c : normal) c /= len;
    *dist = normal[0] * point[0] + normal[1] * point[1] + normal[2] * point[2];

    Held prev_hold;
    float* prev = nullptr;
    int prev_count = 0;
    if (FLDget_array_float(out, "plane_norm", &prev, &prev_count, OM_GET_ARRAY_RD) == 1 && prev) {
        prev_hold.p = prev;
    } else {
        prev = nullptr;
        if (FLDadd_float_array(out, "plane_norm", 3) != 1) return fail(kPlane, "cannot create normal array");
        OMset_obj_atts(sub(out, "plane_norm"), OM_OBJ_NOSAVE);
    }

    // An array just created holds no earlier normal, so prev is null and the values are made.
    bool recompute = prev == nullptr || prev_count < 3;
    if (!recompute) {
        const float cx = normal[1] * prev[2] - normal[2] * prev[1];
        const float cy = normal[2] * prev[0] - normal[0] * prev[2];
        const float cz = normal[0] * prev[1] - normal[1] * prev[0];
        const float dot = normal[0] * prev[0] + normal[1] * prev[1] + normal[2] * prev[2];
        // For unit vectors the cross product's length is the sine of the angle between them, so
        // 1e-4 is about 0.006 degrees. A flipped normal also has a cross product near zero; the
        // dot test catches it, as all values change sign.
        recompute = std::sqrt(cx * cx + cy * cy + cz * cz) >= 1e-4f || dot <= 0.0f;
    }
    if (!recompute) {
        int mesh_seq = 0, data_seq = 0;
        // A mesh sequence number above that of the node data means the mesh changed after the
        // values were written. If either number cannot be read, the values are made again.
        recompute = FLDget_subelem_seq(in, "Mesh", &mesh_seq) != 1 ||
                    FLDget_subelem_seq(out, "Node_Data", &data_seq) != 1 || mesh_seq > data_seq;
    }
    if (!recompute) return 1;

    int n = 0;
    if (FLDget_nnodes(in, &n) != 1) return fail(kPlane, "FLDget_nnodes");
    // The node count is set before the value array is requested, and the array's size is checked
    // against n before use.
    if (FLDset_nnodes(out, n) != 1) return fail(kPlane, "FLDset_nnodes");
    if (n < 1) return 1;
    int ns = 0;
    if (FLDget_nspace(in, &ns) != 1 || ns < 1) return fail(kPlane, "FLDget_nspace");
    Held coord_hold, value_hold;
    float* coord = nullptr;
    int csize = 0;
    const int got_coord = FLDget_coord(in, &coord, &csize, OM_GET_ARRAY_RD);
    coord_hold.p = coord;
    if (got_coord != 1 || !coord || csize < n * ns) return fail(kPlane, "FLDget_coord");
    char* data = nullptr;
    int type = DTYPE_FLOAT, vsize = 0;
    const int got_data = FLDget_node_data(out, 0, &type, &data, &vsize, OM_GET_ARRAY_WR);
    value_hold.p = data;
    if (got_data != 1 || !data || type != DTYPE_FLOAT || vsize < n) return fail(kPlane, "FLDget_node_data");
    float* value = reinterpret_cast<float*>(data);
    // Coordinates beyond the third are ignored, and a mesh with fewer than three gets zeros for
    // the rest.
    const int take = ns < 3 ? ns : 3;
    // every node on its own: the same values on any number of threads
    const float n0 = normal[0], n1 = normal[1], n2 = normal[2];
    kz::run_parts(kz::parts_for(n, 1 << 15), n, [&, coord, value, ns, take](int64_t begin, int64_t end, int) {
        if (ns == 3 && !mesh_xform) {
            // the common case in a form the compiler turns into whole-vector operations
            for (int64_t i = begin; i < end; ++i) {
                const float* x = coord + 3 * i;
                value[i] = x[0] * n0 + x[1] * n1 + x[2] * n2;
            }
            return;
        }
        for (int64_t i = begin; i < end; ++i) {
            float x[3] = {0.0f, 0.0f, 0.0f};
            for (int k = 0; k < take; ++k) x[k] = coord[static_cast<size_t>(i) * ns + k];
            // The plane's point and normal already carry the plane's transform, so nodes need the
            // mesh's own before the two can be compared.
            if (mesh_xform) MATvec3_mat4_multiply(x, ti, x);
            value[i] = x[0] * n0 + x[1] * n1 + x[2] * n2;
        }
    });
    // Stored last, once the values exist: after an earlier failure the next call still compares
    // with the older normal. Small turns are measured from this normal, not from the previous
    // call, so they add up until they pass the limit.
    if (FLDset_array_float(out, "plane_norm", 3, normal, OM_SET_ARRAY_COPY) != 1)
        return fail(kPlane, "FLDset_array_float");
    return 1;
}

int KZplane_dist_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kPlane);
    float dist = 0.0f;
    if (KZfunc_plane_dist(p.sub("in"), p.sub("plane"), p.sub("out"), &dist) != 1) return p.fail("KZfunc_plane_dist");
    return p.set("dist", static_cast<double>(dist)) ? 1 : 0;
}

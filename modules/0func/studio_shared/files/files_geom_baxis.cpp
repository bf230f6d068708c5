// The rotation of the analysis frame and the bone axes stored with the analysis model: read as stored or
// rotated into the analysis frame, and written back with the analysis coordinates.
#include <cstring>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_matinv.h"
#include "calc/KZcalc_rot.h"
#include "KZfiles.h"
#include "forms/KZforms.h"
#include "arr.h"
#include "files_internal.h"
#include "fld.h"
#include "vacs/KZvacs.h"

namespace kz::files {

namespace {

constexpr uint64_t kAxisBlock = 4 * KZ_NAXIS + KZ_NAXIS * (4 + 8 * (30 + 15 + 5 + 5));

// Rotates a defined axis part about centre by matrix (reverse: by its transpose) and recomputes the direction
// and the two angles of each segment from the rotated points.
void rotate_part(KaxisPart& p, const double* centre, const double* matrix, bool reverse) {
    double out[30];
    if (reverse)
        KZcalc_rot_rot_based_reverse(matrix, 10, p.point, centre, out);
    else
        KZcalc_rot_rot_based(matrix, 10, p.point, centre, out);
    std::memcpy(p.point, out, sizeof out);
    const double ref[2] = {0, 0};
    for (int s = 0; s < 5; ++s) {
        double v[3], n[3];
        KZcalc_measure_point2nvectd(p.point + 6 * s, p.point + 6 * s + 3, v);
        KZcalc_measure_vector_normd(v, n);
        std::memcpy(p.vector + 3 * s, n, sizeof n);
        KZcalc_xyz_2_alphabetad(ref, n, &p.alpha[s], &p.beta[s]);
    }
}

// From the start of the file to the bone-axis block, keeping the rotation, the analysis header and the
// position of coords3.
bool to_axes(BinReader& r, GeomBefore* b, GeomAfter* a, double* centre, double* matrix, uint64_t* coords3) {
    if (!geom_to_after(r, b, centre, matrix) || !geom_read_after(r, a)) return false;
    *coords3 = r.tell() + 24ull * a->nnodes;
    return geom_skip_after_arrays(r, *a) && geom_skip_groups(r, *a);
}

// Opens a file for the two readers: the analysis part must exist and the tested counts be positive.
int open_for_axes(const char* path, BinReader& r, double* centre, double* matrix, bool walk) {
    if (!path || !r.open(path)) return 0;
    GeomBefore b;
    GeomAfter a;
    uint64_t c3 = 0;
    if (!geom_read_header(r, &b) || b.reconst == 0 || b.nnodes < 1 || b.nsolid < 1 || b.nkind < 1 || b.nshkey < 1)
        return -1;
    if (!walk) return geom_skip_before_arrays(r, b, centre, matrix) ? 1 : -1;
    if (!r.seek(0) || !to_axes(r, &b, &a, centre, matrix, &c3)) return -1;
    return 1;
}

}  // namespace

}  // namespace kz::files

using namespace kz::files;

int KZfiles_read_geom_after_baxis(const char* path, int rotate, OMobj_id baxis) {
    kz::BinReader r;
    double centre[3], matrix[16];
    const int rc = open_for_axes(path, r, centre, matrix, true);
    if (rc != 1) return rc;
    int32_t calc[KZ_NAXIS];
    KaxisPart parts[KZ_NAXIS];
    if (!kz::read_bone_axes(r, calc, parts) || KZvacs_set_baxis_calc(baxis, calc) != 1) return -1;
    for (int i = 0; i < KZ_NAXIS; ++i) {
        KaxisPart& p = parts[i];
        if (rotate == 1 && calc[i] != 0) rotate_part(p, centre, matrix, false);
        if (KZvacs_set_baxis_parts(baxis, i, p.axistype, p.point, p.vector, p.alpha, p.beta) != 1) return -1;
    }
    return 1;
}

int KZfiles_read_geom_after_rotparam(const char* path, double* centre, double* matrix) {
    if (!centre || !matrix) return -1;
    kz::BinReader r;
    return open_for_axes(path, r, centre, matrix, false);
}

int KZfiles_rewrite_geom_coord(const char* path, OMobj_id field, OMobj_id baxis) {
    uint64_t coords3 = 0, axes = 0, size = 0;
    GeomBefore b;
    GeomAfter a;
    double centre[3], matrix[16];
    {
        kz::BinReader r;
        if (!path || !r.open(path)) return 0;
        if (!geom_read_header(r, &b) || b.nnodes < 1 || b.nsolid < 1 || b.nshell < 1 || b.nkind < 1 || b.nshkey < 1)
            return -1;
        if (!r.seek(0) || !to_axes(r, &b, &a, centre, matrix, &coords3)) return -1;
        if (a.nnodes < 1 || a.nsolid < 1 || a.nprop < 1 || r.remaining() < kAxisBlock) return -1;
        axes = r.tell();
        size = r.size();
    }
    xp_long nn = 0;
    int nspace = 0;
    if (FLDget_nnodes_n(field, &nn) != 1 || nn < 1 || nn != a.nnodes || FLDget_nspace(field, &nspace) != 1 ||
        nspace != 3)
        return -1;
    int32_t calc[KZ_NAXIS];
    KaxisPart parts[KZ_NAXIS];
    if (KZvacs_get_baxis_calc(baxis, calc) != 1) return -1;
    for (int i = 0; i < KZ_NAXIS; ++i) {
        KaxisPart& p = parts[i];
        int type = 0;
        if (KZvacs_get_baxis_parts(baxis, i, &type, p.point, p.vector, p.alpha, p.beta) != 1) return -1;
        p.axistype = type;
        if (calc[i] != 0) rotate_part(p, centre, matrix, true);
    }
    float* xyz = nullptr;
    xp_long n = 0;
    if (FLDget_coord_n(field, &xyz, &n, OM_GET_ARRAY_RD) != 1 || !xyz) return -1;
    bool ok = n >= 3 * nn;
    // a copy with coords3 and the bone axes replaced takes the file's place
    std::FILE* in = ok ? std::fopen(path, "rb") : nullptr;
    kz::AtomicFile out;
    ok = in && out.open(path);
    if (ok) {
        kz::BinWriter w(out.handle());
        ok = copy_range(in, out.handle(), 0, coords3) && w.f32s(xyz, 3 * static_cast<size_t>(nn)) &&
             copy_range(in, out.handle(), coords3 + 12ull * nn, axes) && kz::write_bone_axes(w, calc, parts) &&
             copy_range(in, out.handle(), axes + kAxisBlock, size) && w.ok();
    }
    ARRfree(xyz);
    if (in) std::fclose(in);
    return ok && out.commit() ? 1 : -1;
}

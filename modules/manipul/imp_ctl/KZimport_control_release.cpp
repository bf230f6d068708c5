// Release of an imported part: the part is taken out of its import group and written, with its placement,
// as an import part file "<base><g>.imp", so that it can be read in again as the current surface. The file
// is written before the group changes, so a failed write loses nothing.
#include <cstdio>
#include <cstring>
#include <new>

#include "calc/KZcalc_geom.h"
#include "futil/KZfutil.h"
#include "KZimport_control.h"
#include "ixport/KZixport.h"
#include "vacs/KZvacs.h"

namespace {

void report(const char* text) { KZimport_control_report(text); }

// Position of point q along the part's axis from its first end point, in percent of the axis length:
// negative on the side the axis points to.
float axis_position(const float* p0, const float* p1, const float* q, double length) {
    if (length <= 0.0) return 0.0f;
    double u[3], v[3], d = 0.0;
    KZcalc_measure_point2nvectfd(p0, p1, u);
    KZcalc_measure_lengfd(p0, q, &d);
    KZcalc_measure_point2nvectfd(p0, q, v);
    const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    return static_cast<float>(d / length * (dot >= 0.0 ? -100.0 : 100.0));
}

// Writes the part's surface and placement. 1 or -1 after a report.
int write_part(const char* path, const KimpSurface& s, const KimpPart& part) {
    float cent_point = 0, disp_point = 0;
    KZimport_axis_positions(part, &cent_point, &disp_point);
    if (KZixport_write_imp_param(path, s.nnodes, s.ntri, s.coord.data(), s.tris.data(), part.baseaxis, &cent_point,
                                 part.centre, &disp_point, part.disppos, &part.dispsiz, part.localvec,
                                 part.centre_org, part.localvec_org) != 1) {
        report("KZixport_write_imp_param");
        return -1;
    }
    return 1;
}

}  // namespace

void KZimport_axis_positions(const KimpPart& part, float* cent_point, float* disp_point) {
    const float* p0 = part.baseaxis;
    const float* p1 = part.baseaxis + 3;
    double length = 0.0;
    KZcalc_measure_lengfd(p0, p1, &length);
    *cent_point = axis_position(p0, p1, part.centre, length);
    *disp_point = axis_position(p0, p1, part.disppos, length);
}

int KZimport_release_path(const char* base_path, int g, char* path) {
    char name[KZ_PATH_LEN];
    const int len = base_path && *base_path ? std::snprintf(name, sizeof name, "%s%01d%s", base_path, g, ".imp") : -1;
    if (len < 0 || len >= static_cast<int>(sizeof name) || KZfutil_get_filname(name, ".imp", path) != 1) {
        path[0] = '\0';
        report("KZfutil_get_filname");
        return -1;
    }
    return 1;
}

int KZfunc_import_control_rel_all(const char* base_path, int g, OMobj_id mblock, char* path, float* centre) {
    if (g < 1 || g > KZIMP_NGROUP) return 0;
    if (KZimport_release_path(base_path, g, path) != 1) return -1;
    KimpGroup grp;
    if (grp.read(mblock, g) != 1) return -1;
    if (grp.parts() != 1) return 0;
    KimpSurface s;
    if (KZimport_read_group_field(mblock, g, &s) != 1) return -1;
    const KimpPart part = grp.get(0);
    if (write_part(path, s, part) != 1) return -1;
    std::memcpy(centre, part.centre, sizeof part.centre);
    if (KZvacs_set_mblock_init_seqno(mblock, g + 6) != 1) {
        report("KZvacs_set_mblock_init_seqno");
        return -1;
    }
    return 1;
}

int KZfunc_import_control_rel_parts(const char* base_path, int g, int k, OMobj_id mblock, char* path, char* label,
                                    float* centre) {
    if (g < 1 || g > KZIMP_NGROUP) return 0;
    if (KZimport_release_path(base_path, g, path) != 1) return -1;
    KimpGroup grp;
    if (grp.read(mblock, g) != 1) return -1;
    const int np = grp.parts();
    if (np == 0) return 0;
    if (np == 1 && (k == 0 || k == 1)) {
        const int rc = KZfunc_import_control_rel_all(base_path, g, mblock, path, centre);
        if (rc < 0) report("KZfunc_import_control_rel_all");
        return rc;
    }
    KimpSurface old;
    if (KZimport_read_group_field(mblock, g, &old) != 1) return -1;

    // part k and the others must both hold nodes and triangles, and add up to the field
    const bool named = k >= 1 && k <= np;
    long kn = 0, kt = 0, on = 0, ot = 0;
    for (int p = 0; p < np; ++p) {
        (p == k - 1 ? kn : on) += grp.nodearr[p];
        (p == k - 1 ? kt : ot) += grp.shellarr[p];
    }
    if (!named || kn < 1 || kt < 1 || on < 1 || ot < 1) {
        report("nnodes,ncells is under 1.");
        return -1;
    }
    if (kn + on != old.nnodes) {
        report("un'match nnodes.");
        return -1;
    }
    if (kt + ot != old.ntri) {
        report("un'match ncells.");
        return -1;
    }
    KimpSurface part_s, rest;
    try {
        part_s.coord.reserve(3 * static_cast<size_t>(kn));
        part_s.tris.reserve(3 * static_cast<size_t>(kt));
        rest.coord.reserve(3 * static_cast<size_t>(on));
        rest.tris.reserve(3 * static_cast<size_t>(ot));
    } catch (const std::bad_alloc&) {
        report("memory allocation failure!");
        return -1;
    }
    size_t in_node = 0, in_tri = 0;
    const int before = [&] {
        int n = 0;
        for (int p = 0; p < k - 1; ++p) n += grp.nodearr[p];
        return n;
    }();
    for (int p = 0; p < np; ++p) {
        const size_t pn = static_cast<size_t>(grp.nodearr[p]), pt = static_cast<size_t>(grp.shellarr[p]);
        KimpSurface& to = p == k - 1 ? part_s : rest;
        const int lower = p == k - 1 ? before : (p > k - 1 ? static_cast<int>(kn) : 0);
        to.coord.insert(to.coord.end(), old.coord.begin() + 3 * in_node, old.coord.begin() + 3 * (in_node + pn));
        for (size_t i = 3 * in_tri; i < 3 * (in_tri + pt); ++i) to.tris.push_back(old.tris[i] - lower);
        in_node += pn;
        in_tri += pt;
    }
    part_s.nnodes = static_cast<int>(kn);
    part_s.ntri = static_cast<int>(kt);
    rest.nnodes = static_cast<int>(on);
    rest.ntri = static_cast<int>(ot);

    // the file first: when it cannot be written the group stays as it was
    const KimpPart part = grp.get(k - 1);
    if (write_part(path, part_s, part) != 1) return -1;
    std::memcpy(centre, part.centre, sizeof part.centre);
    std::memcpy(label, grp.name(k - 1), 21);
    grp.remove(k - 1);
    grp.impgrp[g - 1] = grp.ngroup = np - 1;
    return grp.write(rest, true) == 1 ? 1 : -1;
}

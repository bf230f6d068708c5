// The minimum-density rule: raises low bone densities of a project's property record before the
// binary analysis input is written, and records the outcome in the settings file.
#include <algorithm>
#include <vector>

#include "calc/KZcalc_sort.h"
#include "KZcalcprop.h"
#include "forms/KZforms_geom.h"
#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"

namespace kz {
namespace {

// Bone group of a material mask: the lowest set bit among bits 0-9, or -1.
int bone_group(int32_t mask) {
    // A mask of 12 has bits 2 and 3 set and gives group 2.
    for (int g = 0; g < 10; ++g)
        if (mask & (1 << g)) return g;
    return -1;
}

// Clears limden_exe and rewrites the settings file when it was set.
int clear_exe(const char* setpath, PRJform_set* set) {
    // Skips the file write when the flag is already clear; the other recorded results stay as they
    // were read.
    if (set->limden_exe == 0) return K_SUCCESS;
    set->limden_exe = 0;
    return KZforms_write_set(setpath, set) == K_SUCCESS ? K_SUCCESS : -1;
}

// Owns the two records read from file, so each early return of the rule releases what was loaded.
// A flag is set only after its read succeeded; the struct must not be copied, or both copies would
// free the same data.
struct Records {
    PRJform_geom geom;
    PRJform_proplimit lim;
    bool have_geom = false, have_lim = false;
    ~Records() {
        if (have_geom) KZforms_free_geom(&geom);
        if (have_lim) KZforms_free_proplimit(&lim);
    }
};

// Face table of the solids: four sorted node triples per solid with the solid's index.
struct FaceTable {
    // Entry i is the triple at triples[3 * i] with its owner in solid[i]; build sorts the two
    // together, and find works only after that. A face shared by two solids appears twice.
    std::vector<int> triples;
    std::vector<int> solid;
    bool build(const PRJform_geom& g) {
        const size_t n = static_cast<size_t>(g.nsolid);
        // The sort takes an int count, and there are four faces per solid.
        if (4 * n > static_cast<size_t>(INT32_MAX)) return false;
        triples.resize(12 * n);
        solid.resize(4 * n);
        for (size_t e = 0; e < n; ++e) {
            int v[4] = {g.solist[4 * e], g.solist[4 * e + 1], g.solist[4 * e + 2], g.solist[4 * e + 3]};
            // Ascending nodes make a face comparable whatever the corner order. Solid (7,2,9,4)
            // yields (2,4,7), (2,4,9), (2,7,9) and (4,7,9), so a shell (9,2,4) finds the second.
            std::sort(v, v + 4);
            const int faces[4][3] = {{v[0], v[1], v[2]}, {v[0], v[1], v[3]}, {v[0], v[2], v[3]}, {v[1], v[2], v[3]}};
            for (int f = 0; f < 4; ++f) {
                for (int k = 0; k < 3; ++k) triples[12 * e + 3 * f + k] = faces[f][k];
                solid[4 * e + f] = static_cast<int>(e);
            }
        }
        return KZcalc_qsort3(triples.data(), solid.data(), static_cast<int>(4 * n)) == K_SUCCESS;
    }
    // The first solid on the shell's face whose mask has the group's bit, or -1.
    int find(const PRJform_geom& g, const int32_t* tri, int group) const {
        int key[3] = {tri[0], tri[1], tri[2]};
        std::sort(key, key + 3);
        const int n = static_cast<int>(solid.size());
        int at = KZcalc_bsearch3_first(key, triples.data(), n);
        if (at < 0) return -1;
        // Walks the run of equal triples, since the first solid on a shared face may belong to
        // another group.
        for (; at < n; ++at) {
            const int* t = &triples[3 * static_cast<size_t>(at)];
            if (t[0] != key[0] || t[1] != key[1] || t[2] != key[2]) break;
            if (g.soprop[solid[at]] & (1 << group)) return solid[at];
        }
        return -1;
    }
};

}  // namespace
}  // namespace kz

// Works in the order settings, geometry and limits, density range, solids, shells, settings again.
// prop is changed in memory only, and a -1 after the solid loop has begun can leave it already
// changed.
int KZcalcprop_mindensity(const char* base, PRJform_prop* prop) {
    if (!base || !prop) return -1;
    char setpath[KZ_PATH_LEN], geompath[KZ_PATH_LEN], proppath[KZ_PATH_LEN];
    if (KZfutil_get_filname(base, ".set", setpath) != 1) return -1;
    PRJform_set set;
    if (KZforms_read_set(setpath, &set) != K_SUCCESS) return -1;
    // If the rule is off or does not apply to this solver setup, a flag left from an earlier run
    // is cleared.
    if (!(set.limden == 1 && set.solver_type == 1 && set.solver2[2] == 1)) return kz::clear_exe(setpath, &set);

    if (KZfutil_get_filname(base, GEOM_NM, geompath) != 1 || KZfutil_get_filname(base, PROP_NM, proppath) != 1)
        return -1;
    kz::Records rec;
    if (KZforms_read_geom(geompath, 1, &rec.geom) != K_SUCCESS) return -1;
    rec.have_geom = true;
    if (KZforms_read_proplimit(proppath, &rec.lim) != K_SUCCESS) return -1;
    rec.have_lim = true;
    const PRJform_geom& g = rec.geom;
    // Geometry and property arrays are indexed by the same element number, so their counts must
    // agree.
    if (g.nsolid != prop->nsolid || g.nrubb != prop->nrubb || g.nshell != prop->nshell) return -1;
    // Slot 0 holds Young's modulus and slot 5 the density; the shell arrays are required only when
    // there are shells.
    if (!prop->sodat[0] || !prop->sodat[5] || (g.nshell > 0 && (!prop->shdat[0] || !prop->shdat[5]))) return -1;
    const PRJform_proplimit_bones& b = rec.lim.bones;

    // groups of the considered elements (-1: not considered)
    std::vector<int> sog(static_cast<size_t>(g.nsolid), -1), shg(static_cast<size_t>(g.nshell), -1);
    double dmin = 0.0, dmax = 0.0, emax = 0.0;
    bool any = false;
    // The first element seeds the range, so the zeros set above do not enter the minimum.
    auto consider = [&](double d, double e) {
        if (!any) {
            dmin = dmax = d;
            emax = e;
            any = true;
            return;
        }
        dmin = std::min(dmin, d);
        dmax = std::max(dmax, d);
        emax = std::max(emax, e);
    };
    for (int32_t i = 0; i < g.nsolid; ++i) {
        const int grp = kz::bone_group(g.soprop[i]);
        if (grp < 0 || b.proptype[grp] == 0) continue;
        sog[i] = grp;
        consider(prop->sodat[5][i], prop->sodat[0][i]);
    }
    for (int32_t i = 0; i < g.nshell; ++i) {
        const int grp = kz::bone_group(g.shprop[i]);
        // shells of fixed values (shell method 2) keep them and stay out of the range
        if (grp < 0 || b.sh_method[grp] == 2) continue;
        shg[i] = grp;
        consider(prop->shdat[5][i], prop->shdat[0][i]);
    }
    // The threshold is a fraction of the highest density, in single precision like the stored
    // densities. A multiplier of 0.05 and a maximum of 1.8e-6 give 9e-8.
    const float t = static_cast<float>(set.limden_mult * dmax);
    // If dmin equals t the run continues, but no element lies strictly below, so limden_exe ends
    // as 0.
    if (!any || dmin > t) return kz::clear_exe(setpath, &set);

    // Starting at the maxima, these minima are lowered by replaced elements alone and so describe
    // the new values.
    double stored_dmin = dmax, stored_emin = emax;
    auto stored = [&](double e, double d) {
        stored_dmin = std::min(stored_dmin, d);
        stored_emin = std::min(stored_emin, e);
    };
    int32_t nso = 0, nsh = 0;
    double out[2];
    // Solids come first because shells of method 1 read the solids' raised values further down.
    for (int32_t i = 0; i < g.nsolid; ++i) {
        if (sog[i] < 0) continue;
        if (KZcalcprop_mindensity_solid(&rec.lim, sog[i], &prop->sodat[5][i], &t, out) != K_SUCCESS) continue;
        prop->sodat[0][i] = static_cast<float>(out[0]);
        prop->sodat[5][i] = static_cast<float>(out[1]);
        stored(out[0], out[1]);
        ++nso;
    }
    if (g.nshell > 0) {
        kz::FaceTable faces;
        if (!faces.build(g)) return -1;
        for (int32_t i = 0; i < g.nshell; ++i) {
            const int grp = shg[i];
            // Written as a negated less-than, so a NaN density is skipped too. It also ensures
            // that the shell call below writes out, whose return value is not checked.
            if (grp < 0 || !(prop->shdat[5][i] < t)) continue;
            // shell methods: 0 computed from the cortex density, 1 the larger of its own values and the solid
            // under it
            const int method = b.sh_method[grp];
            if (method != 0 && method != 1) continue;
            int so = -1;
            if (method == 1) so = faces.find(g, &g.shlist[3 * static_cast<size_t>(i)], grp);
            KZcalcprop_mindensity_shell(&rec.lim, grp, &prop->shdat[5][i], &t, out);
            // The comparison is on density, and both values are then taken from the solid as a
            // pair. A computed 2e-7 over a solid of 3e-7 takes the solid's density and modulus;
            // with no solid found, the computed pair stays.
            if (method == 1 && so >= 0 && !(out[1] > prop->sodat[5][so])) {
                out[0] = prop->sodat[0][so];
                out[1] = prop->sodat[5][so];
            }
            prop->shdat[0][i] = static_cast<float>(out[0]);
            prop->shdat[5][i] = static_cast<float>(out[1]);
            stored(out[0], out[1]);
            ++nsh;
        }
    }
    // Records the counts of changed solids and shells, the density range before the change, and
    // the new minima of density and modulus beside the original maxima.
    set.limden_exe = (nso + nsh) > 0 ? 1 : 0;
    set.limden_nso[0] = nso;
    set.limden_nso[1] = nsh;
    set.limden_org[0] = dmin;
    set.limden_org[1] = dmax;
    set.limden_val1[0] = stored_dmin;
    set.limden_val1[1] = dmax;
    set.limden_val2[0] = stored_emin;
    set.limden_val2[1] = emax;
    return KZforms_write_set(setpath, &set) == K_SUCCESS ? K_SUCCESS : -1;
}

// Readers of the old geometry file layouts GEO100 to GEO6.0 into the upgrade record. The layouts form one
// family: the table below says per version which fields are there and how they are stored, and one routine
// reads them all. Every count is checked against the bytes that remain before anything is allocated.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "futil/KZbinio.h"
#include "KZfiles.h"
#include "filter/KZfilter.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "files_internal.h"

namespace {

struct GeoLayout {
    const char* magic;
    int key_words;      // special-material key: bprop[0] and bprop[1], or bprop[0] alone
    int max_type;       // highest special-material type the version knows
    bool type1_bare;    // a type-1 item stores no lists and becomes type 3
    bool has_nrubb;     // the after part's rubber-solid count
    int gap_words;      // ngaps: all three, or the node entries and the group count
    bool has_truss;     // ntruss and the truss groups
    int table_len;      // entries of each property table
    bool has_rubb_solid;
    int coord_sets;     // 3, or 2 with coords3 a copy of coords2
    bool gap_shells;    // each gap group stores its shells (else they are rebuilt from the tetrahedra)
    bool full_axes;     // five segments and a type a part (else the first segment only)
    bool widen;         // the standard tier's one-kind model grows to four kinds
};

//                                   key max bare  rubb gaps truss tab  rsol sets shells axes  widen
const GeoLayout k_v100 = {"GEO100", 2, 4, false, true, 3, true, 10, true, 3, true, true, false};
const GeoLayout k_v80 = {"GEO8.0", 1, 4, false, true, 3, true, 10, true, 3, true, true, false};
const GeoLayout k_v70 = {"GEO7.0", 1, 3, false, true, 3, false, 10, true, 3, true, true, false};
const GeoLayout k_v62 = {"GEO6.2", 1, 3, false, true, 3, false, 5, true, 3, true, true, false};
const GeoLayout k_v61 = {"GEO6.1", 1, 3, false, true, 3, false, 5, true, 2, true, false, false};
const GeoLayout k_v60 = {"GEO6.0", 1, 3, true, false, 2, false, 5, false, 2, false, false, true};

constexpr int k_standard_tier = 2;

// count x width values of T allocated and read; a count of 0 gives no array.
template <class T>
bool take(kz::BinReader& r, T** dst, int64_t count, int width) {
    const int64_t n = count * width;
    if (count < 0 || !r.fits(n, sizeof(T))) return false;
    if (n == 0) return true;
    if (do_K_ALLOC(dst, static_cast<int32_t>(sizeof(T)) * width, static_cast<int32_t>(count)) != K_SUCCESS)
        return false;
    if constexpr (std::is_same_v<T, float>)
        return r.f32s(*dst, size_t(n));
    else
        return r.i32s(*dst, size_t(n));
}

template <class T>
bool alloc(T** dst, int64_t count, int width) {
    return count * width == 0 ||
           do_K_ALLOC(dst, static_cast<int32_t>(sizeof(T)) * width, static_cast<int32_t>(count)) == K_SUCCESS;
}

bool read_before(kz::BinReader& r, const GeoLayout& l, KgeomFileData& g) {
    KgeomFileBefore& b = g.before;
    int32_t h[7];
    if (!r.bytes(g.magic, 8) || std::strncmp(g.magic, l.magic, 6) != 0 || !r.i32s(h, 7)) return false;
    g.reconst = h[0];
    b.nnodes = h[1], b.nsolid = h[2], b.nshell = h[3], b.nkind = h[4], b.nshkey = h[5], b.nspeckey = h[6];
    if (b.nnodes <= 0 || b.nsolid <= 0 || b.nshell <= 0 || b.nkind <= 0 || b.nshkey <= 0 || b.nspeckey < 0)
        return false;
    if (!take(r, &b.kind2prop, b.nkind, 1) || !take(r, &b.coords, b.nnodes, 3) || !take(r, &b.solist, b.nsolid, 4) ||
        !take(r, &b.sokind, b.nsolid, 1) || !take(r, &b.shlist, b.nshell, 3) || !take(r, &b.shpairs, b.nshell, 2) ||
        !take(r, &b.shkeylists, b.nshkey, 3) || !r.f64s(b.centre, 3) || !r.f64s(b.matrix, 16))
        return false;
    std::memset(g.magic, 0, sizeof g.magic);
    std::memcpy(g.magic, "GEO130", 6);
    return true;
}

// A one-kind model of the standard tier becomes four kinds with sixteen shell keys.
bool widen_kinds(KgeomFileBefore& b) {
    if (b.nkind != 1 || b.nshkey != 1) return true;
    int32_t *kinds = nullptr, *keys = nullptr;
    if (!alloc(&kinds, 4, 1) || !alloc(&keys, 16, 3)) {
        Kfree(&kinds);
        return false;
    }
    const int32_t k2p[4] = {0, 10, 20, 100};
    std::memcpy(kinds, k2p, sizeof k2p);
    const int32_t c = b.shkeylists[2];
    const int32_t rows[16][3] = {{b.shkeylists[0], b.shkeylists[1], c},
                                 {0, 1, c}, {0, 2, c}, {0, 3, c},
                                 {1, -1, 0}, {1, 0, 0}, {1, 2, 0}, {1, 3, 0},
                                 {2, -1, 0}, {2, 0, 0}, {2, 1, 0}, {2, 3, 0},
                                 {3, -1, 0}, {3, 0, 0}, {3, 1, 0}, {3, 2, 0}};
    std::memcpy(keys, rows, sizeof rows);
    Kfree(&b.kind2prop);
    Kfree(&b.shkeylists);
    b.kind2prop = kinds, b.shkeylists = keys;
    b.nkind = 4, b.nshkey = 16;
    return true;
}

bool read_items(kz::BinReader& r, const GeoLayout& l, KgeomFileBefore& b) {
    const int32_t n = b.nspeckey;
    if (n == 0) return true;
    if (!r.fits(n, 4ull * (l.key_words + 3)) || !alloc(&b.bprop, n, 2) || !alloc(&b.type, n, 1) ||
        !alloc(&b.counts, n, 2) || !alloc(&b.list1, n, 1) || !alloc(&b.list2, n, 1))
        return false;
    for (int32_t k = 0; k < n; ++k) {
        int32_t* key = b.bprop + 2 * k;
        int32_t* cnt = b.counts + 2 * k;
        if (!r.i32s(key, size_t(l.key_words)) || !r.i32(b.type[k]) || !r.i32s(cnt, 2)) return false;
        int32_t& t = b.type[k];
        if (t < 0 || t > l.max_type || cnt[0] < 0 || cnt[1] < 0) return false;
        if (t == 1 && l.type1_bare) {
            t = 3;
            cnt[1] = 0;
            continue;
        }
        if (!take(r, &b.list1[k], cnt[0], kz::files::spec_width(t, 0))) return false;
        if (t == 4) {
            // the second list of a type-4 item is not stored: every entry is the item's key. Its count has no
            // bytes in the file to be checked against; one larger than the whole file is taken for damage.
            if (uint64_t(cnt[1]) > r.size() || !alloc(&b.list2[k], cnt[1], 1)) return false;
            std::fill(b.list2[k], b.list2[k] + cnt[1], key[0]);
        } else if (!take(r, &b.list2[k], cnt[1], kz::files::spec_width(t, 1))) {
            return false;
        }
    }
    return true;
}

bool read_after_head(kz::BinReader& r, const GeoLayout& l, KgeomFileAfter& a) {
    if (!r.i32(a.nnodes) || !r.i32(a.nsolid) || (l.has_nrubb && !r.i32(a.nrubb)) || !r.i32(a.nshell)) return false;
    if (l.gap_words == 3 ? !r.i32s(a.ngaps, 3) : !r.i32(a.ngaps[0]) || !r.i32(a.ngaps[2])) return false;
    if (!r.i32s(a.ntouchs, 3) || (l.has_truss && !r.i32s(a.ntruss, 2)) || !r.i32(a.nprop)) return false;
    for (int32_t* t : {a.bones_solid, a.bones_shell, a.others_solid, a.others_shell, a.rubb_solid}) {
        if (t == a.rubb_solid && !l.has_rubb_solid) continue;
        if (!r.i32s(t, size_t(l.table_len))) return false;
    }
    if (a.nnodes <= 0 || a.nsolid <= 0 || a.nprop <= 0) return false;
    for (int32_t v : {a.nrubb, a.nshell, a.ngaps[0], a.ngaps[1], a.ngaps[2], a.ntouchs[0], a.ntouchs[1], a.ntouchs[2],
                      a.ntruss[0], a.ntruss[1]})
        if (v < 0) return false;
    // a single bone group recorded as 1 holds every solid
    bool single = a.bones_solid[0] == 1;
    for (int k = 1; k < 5; ++k) single = single && a.bones_solid[k] == 0;
    for (int k = 0; k < 5; ++k) single = single && a.others_solid[k] == 0;
    if (single && a.nsolid != 1) a.bones_solid[0] = a.nsolid;
    return true;
}

bool read_after_arrays(kz::BinReader& r, const GeoLayout& l, KgeomFileAfter& a) {
    if (!take(r, &a.coords1, a.nnodes, 3) || !take(r, &a.coords2, a.nnodes, 3)) return false;
    if (l.coord_sets == 3 ? !take(r, &a.coords3, a.nnodes, 3) : !alloc(&a.coords3, a.nnodes, 3)) return false;
    if (!take(r, &a.solist, a.nsolid, 4) || !take(r, &a.soprop, a.nsolid, 1)) return false;
    if (a.nshell > 0 && (!take(r, &a.shlist, a.nshell, 3) || !take(r, &a.shprop, a.nshell, 1))) return false;
    if (l.coord_sets == 2) std::memcpy(a.coords3, a.coords2, 12 * size_t(a.nnodes));
    return true;
}

// Gap groups that store their shells: each group's lists go after those of the groups before it.
bool read_gaps(kz::BinReader& r, KgeomFileAfter& a) {
    const int32_t ng = a.ngaps[2];
    if (ng == 0) return true;
    if (!r.fits(ng, 8) || !r.fits(a.ngaps[0], 28) || !r.fits(a.ngaps[1], 24) || !alloc(&a.ngapnd, ng, 1) ||
        !alloc(&a.ngapsh, ng, 1) || !alloc(&a.gandlist, a.ngaps[0], 2) || !alloc(&a.ganorm, a.ngaps[0], 3) ||
        !alloc(&a.gaarea, a.ngaps[0], 2) || !alloc(&a.gashlist, a.ngaps[1], 6))
        return false;
    int64_t nd = 0, sh = 0;
    for (int32_t k = 0; k < ng; ++k) {
        const int32_t& n = a.ngapnd[k];
        const int32_t& s = a.ngapsh[k];
        if (!r.i32(a.ngapnd[k]) || !r.i32(a.ngapsh[k]) || n < 0 || s < 0 || nd + n > a.ngaps[0] ||
            sh + s > a.ngaps[1] || !r.i32s(a.gandlist + 2 * nd, 2 * size_t(n)) ||
            !r.f32s(a.ganorm + 3 * nd, 3 * size_t(n)) || !r.f32s(a.gaarea + 2 * nd, 2 * size_t(n)) ||
            !r.i32s(a.gashlist + 6 * sh, 6 * size_t(s)))
            return false;
        nd += n, sh += s;
    }
    return nd == a.ngaps[0] && sh == a.ngaps[1];
}

// Gap groups of GEO6.0 store their node pairs only: the shells are the faces of the tetrahedra whose three
// nodes are all first members of the group's pairs.
bool rebuild_gaps(kz::BinReader& r, KgeomFileAfter& a) {
    const int32_t ng = a.ngaps[2];
    if (ng == 0) return a.ngaps[0] == 0;
    if (!r.fits(ng, 4) || !r.fits(a.ngaps[0], 28) || !alloc(&a.ngapnd, ng, 1) || !alloc(&a.ngapsh, ng, 1) ||
        !alloc(&a.gandlist, a.ngaps[0], 2) || !alloc(&a.ganorm, a.ngaps[0], 3) || !alloc(&a.gaarea, a.ngaps[0], 2))
        return false;
    std::vector<int32_t> shells;
    int64_t nd = 0;
    for (int32_t k = 0; k < ng; ++k) {
        const int32_t& n = a.ngapnd[k];
        if (!r.i32(a.ngapnd[k]) || n < 0 || nd + n > a.ngaps[0] || !r.i32s(a.gandlist + 2 * nd, 2 * size_t(n)) ||
            !r.f32s(a.ganorm + 3 * nd, 3 * size_t(n)) || !r.f32s(a.gaarea + 2 * nd, 2 * size_t(n)))
            return false;
        int count = 0;
        int* found = nullptr;
        if (KZfilter_extract_surf_matchs(a.nnodes, a.nsolid, n, a.solist, a.gandlist + 2 * nd, &count, &found) != 1)
            return false;
        shells.insert(shells.end(), found, found + 6 * size_t(count));
        std::free(found);
        a.ngapsh[k] = count;
        nd += n;
    }
    if (nd != a.ngaps[0] || shells.size() / 6 > size_t(INT32_MAX)) return false;
    a.ngaps[1] = static_cast<int32_t>(shells.size() / 6);
    if (!alloc(&a.gashlist, a.ngaps[1], 6)) return false;
    if (!shells.empty()) std::memcpy(a.gashlist, shells.data(), 4 * shells.size());
    return true;
}

bool read_touches(kz::BinReader& r, KgeomFileAfter& a) {
    const int32_t ng = a.ntouchs[1];
    if (ng > 0) {
        if (!r.fits(ng, 8) || !r.fits(a.ntouchs[0], 12) || !alloc(&a.ntouch, ng, 2) ||
            !alloc(&a.touchlist, a.ntouchs[0], 3))
            return false;
        int64_t at = 0;
        for (int32_t k = 0; k < ng; ++k) {
            int32_t* c = a.ntouch + 2 * k;
            if (!r.i32s(c, 2) || c[0] < 0 || c[1] < 0) return false;
            const int64_t n = int64_t{c[0]} + c[1];
            if (at + n > a.ntouchs[0] || !r.i32s(a.touchlist + 3 * at, 3 * size_t(n))) return false;
            at += n;
        }
        if (at != a.ntouchs[0]) return false;
    } else if (a.ntouchs[0] != 0) {
        return false;
    }
    return a.ntouchs[2] < 1 || take(r, &a.sp_limit, a.ntouchs[2], 2);
}

bool read_trusses(kz::BinReader& r, KgeomFileAfter& a) {
    const int32_t ng = a.ntruss[1];
    if (ng == 0) return a.ntruss[0] == 0;
    if (!r.fits(ng, 4) || !r.fits(a.ntruss[0], 8) || !alloc(&a.trussnum, ng, 1) || !alloc(&a.trusslist, a.ntruss[0], 2))
        return false;
    int64_t at = 0;
    for (int32_t k = 0; k < ng; ++k) {
        const int32_t& n = a.trussnum[k];
        if (!r.i32(a.trussnum[k]) || n < 0 || at + n > a.ntruss[0] || !r.i32s(a.trusslist + 2 * at, 2 * size_t(n)))
            return false;
        at += n;
    }
    return at == a.ntruss[0];
}

bool read_axes(kz::BinReader& r, const GeoLayout& l, KgeomFileAfter& a) {
    if (!r.i32s(a.axis_calc, KZ_NAXIS)) return false;
    for (KaxisPart& p : a.axis) {
        if (l.full_axes) {
            if (!r.i32(p.axistype) || !r.f64s(p.point, 30) || !r.f64s(p.vector, 15) || !r.f64s(p.alpha, 5) ||
                !r.f64s(p.beta, 5))
                return false;
            if (p.axistype != 4) continue;
            // segment 3 starts where segment 2 did; segment 2 shrinks to the midpoint of segment 1
            for (int q = 0; q < 3; ++q) {
                p.point[18 + q] = p.point[12 + q];
                p.point[15 + q] = (p.point[6 + q] + p.point[9 + q]) / 2;
                p.point[12 + q] = p.point[15 + q];
            }
            continue;
        }
        p = KaxisPart{};
        for (int s = 0; s < 5; ++s) p.point[6 * s + 5] = 1.0, p.vector[3 * s + 2] = 1.0;
        if (!r.f64s(p.point, 6) || !r.f64s(p.vector, 3) || !r.f64(p.alpha[0]) || !r.f64(p.beta[0])) return false;
    }
    return true;
}

int read_geomfile(const char* base, KgeomFileData* geom, const GeoLayout& l, int edition) {
    char path[KZ_PATH_LEN] = {};
    if (!geom || KZfutil_get_filname(base, ".geom", path) != 1) return -1;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    KgeomFileData& g = *geom;
    if (!read_before(r, l, g)) return -1;
    if (l.widen && edition == k_standard_tier && !widen_kinds(g.before)) return -1;
    if (!read_items(r, l, g.before)) return -1;
    if (g.reconst == 0) return 1;
    KgeomFileAfter& a = g.after;
    if (!read_after_head(r, l, a) || !read_after_arrays(r, l, a)) return -1;
    if (l.gap_shells ? !read_gaps(r, a) : !rebuild_gaps(r, a)) return -1;
    if (!read_touches(r, a) || (l.has_truss && !read_trusses(r, a)) || !read_axes(r, l, a)) return -1;
    g.reconst = 1;
    return r.ok() ? 1 : -1;
}

}  // namespace

int KZfiles_convert_geom_v100(const char* base, KgeomFileData* geom) { return read_geomfile(base, geom, k_v100, 0); }
int KZfiles_convert_geom_v80(const char* base, KgeomFileData* geom) { return read_geomfile(base, geom, k_v80, 0); }
int KZfiles_convert_geom_v62_70(const char* base, KgeomFileData* geom, int version) {
    return read_geomfile(base, geom, version == 62 ? k_v62 : k_v70, 0);
}
int KZfiles_convert_geom_v61(const char* base, KgeomFileData* geom) { return read_geomfile(base, geom, k_v61, 0); }
int KZfiles_convert_geom_v60(int edition, const char* base, KgeomFileData* geom) {
    return read_geomfile(base, geom, k_v60, edition);
}

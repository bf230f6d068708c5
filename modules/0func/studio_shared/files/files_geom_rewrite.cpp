// The geometry file rewritten from the geometry-before group and the bone-axis group: the mesh of the file is
// kept, the settings come from the groups, and the analysis model is built again from them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "calc/KZcalc_rot.h"
#include "KZfiles.h"
#include "files_internal.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

using namespace kz::files;

namespace {

// One special-material item. The counts are numbers of entries, so a list holds count times width
// integers: 4 entries of width 3 are 12 values.
struct Spec {
    int32_t bprop[2] = {};
    int32_t type = 0;
    int32_t counts[2] = {};
    std::vector<int32_t> list[2];
};

// The part before material assignment as it will be written.
struct Before {
    // The counts in n go into the file header while the list lengths come from the vectors, so
    // whoever changes one must change the other, as take_groups does for shells and items.
    GeomBefore n;
    std::vector<int32_t> kind2prop, solist, sokind, shlist, shpairs, shkeylists;
    std::vector<float> coords;
    double centre[3] = {}, matrix[16] = {};
    std::vector<Spec> spec;
    int32_t axis_calc[KZ_NAXIS] = {};
    KaxisPart axes[KZ_NAXIS] = {};
};

// The list items of a special-material entry by its type.
const char* const k_spec_lists[5][2] = {{"type0_list", ""},
                                        {"type1n_list", "type1c_list"},
                                        {"type2m_list", "type2s_list"},
                                        {"", ""},
                                        {"type4n_list", "type4m_list"}};

template <class T>
bool read_vec(kz::BinReader& r, std::vector<T>& v, int64_t n) {
    // The count is compared with the bytes left before the vector grows, so a damaged count cannot
    // ask for a huge allocation.
    if (!r.fits(n, sizeof(T))) return false;
    v.resize(static_cast<size_t>(n));
    // The element type picks the reader call at compile time: float goes to f32s, and the other
    // type used here is int32_t.
    if constexpr (std::is_same_v<T, float>)
        return r.f32s(v.data(), v.size());
    else
        return r.i32s(v.data(), v.size());
}

// 1, 0 when the file cannot be opened, -1 otherwise.
int read_file(const char* path, Before& b) {
    kz::BinReader r;
    if (!r.open(path)) return 0;
    GeomBefore& n = b.n;
    // Stricter than the header reader: every count except nspeckey must be at least 1. The reconst
    // flag is not looked at, because the analysis part is built anew.
    if (!geom_read_header(r, &n) || n.nnodes < 1 || n.nsolid < 1 || n.nshell < 1 || n.nkind < 1 || n.nshkey < 1)
        return -1;
    // The arrays must be read in file order. Reading ends at the matrix, since the
    // special-material items and all that follows are replaced.
    return read_vec(r, b.kind2prop, n.nkind) && read_vec(r, b.coords, 3ll * n.nnodes) &&
                   read_vec(r, b.solist, 4ll * n.nsolid) && read_vec(r, b.sokind, n.nsolid) &&
                   read_vec(r, b.shlist, 3ll * n.nshell) && read_vec(r, b.shpairs, 2ll * n.nshell) &&
                   read_vec(r, b.shkeylists, 3ll * n.nshkey) && r.f64s(b.centre, 3) && r.f64s(b.matrix, 16)
               ? 1
               : -1;
}

// n values of an array the store hands out, copied once the item is known to hold them.
template <class Get>
bool take(OMobj_id grp, const char* name, Get get, std::vector<int32_t>& out, int64_t n) {
    int* p = nullptr;
    // The getter must succeed and hand out an array; from here on that array has to be given back
    // through KZvacs_free_array.
    if (get(grp, &p) != 1 || !p) return false;
    // The stored length is tested before n values are copied, and the array is released whether or
    // not the test passes.
    const bool ok = holds(grp, name, n);
    if (ok) out.assign(p, p + n);
    KZvacs_free_array(p);
    return ok;
}

// The settings of the groups in place of the file's (mode 2 also the solid kinds, with the shells rebuilt).
bool take_groups(int mode, OMobj_id grp, OMobj_id axes, Before& b) {
    // On false b may be changed in part; the caller then gives up without writing, so the file on
    // disk keeps its state.
    int nn = 0, nsolid = 0, nshell = 0, nkind = 0, nneighb = 0, nshkey = 0, nspeckey = 0;
    if (KZvacs_get_geom_before_param(grp, &nn, &nsolid, &nshell, &nkind, &nneighb, &nshkey, &nspeckey) != 1)
        return false;
    GeomBefore& n = b.n;
    // The mesh counts must equal those of the file, as the group's arrays are indexed by the
    // file's solids and kinds. The item count may differ because the items are replaced, but it is
    // held to KFILTER_MAXSPEC before to_detail fills a slot for each.
    if (nn != n.nnodes || nsolid != n.nsolid || nshell != n.nshell || nkind != n.nkind || nshkey != n.nshkey ||
        nspeckey < 0 || nspeckey > KFILTER_MAXSPEC)
        return false;
    if (!take(grp, "kind2prop", KZvacs_getp_geom_before_kind2prop, b.kind2prop, n.nkind) ||
        !take(grp, "shkeylists", KZvacs_getp_geom_before_shkeylists, b.shkeylists, 3ll * n.nshkey))
        return false;
    if (mode == 2) {
        // New solid kinds can move the borders between kinds, so the shells read from the file no
        // longer fit and are derived again from the solids.
        if (!take(grp, "sokind", KZvacs_getp_geom_before_sokind, b.sokind, n.nsolid)) return false;
        int count = 0, *shlist = nullptr, *shkind = nullptr;
        const int rc = KZfilter_reconstruct_solid2shell(n.nsolid, b.solist.data(), b.sokind.data(), &count, &shlist,
                                                        &shkind);
        // Zero shells is a valid result and may come without arrays; the assignments below then
        // leave both vectors empty.
        const bool ok = rc == 1 && count >= 0 && (count == 0 || (shlist && shkind));
        if (ok) {
            // Three nodes and two kinds a shell. The header count changes with the vectors,
            // otherwise the written file could not be walked.
            b.shlist.assign(shlist, shlist + 3ll * count);
            b.shpairs.assign(shkind, shkind + 2ll * count);
            n.nshell = count;
        }
        // These two come from the filter and not from the store, hence std::free. They are
        // released before the result is tested, so a failure does not leak them.
        std::free(shlist);
        std::free(shkind);
        if (!ok) return false;
    }
    if (KZvacs_get_geom_before_matrix(grp, b.centre, b.matrix) != 1) return false;
    n.nspeckey = nspeckey;
    // Old and new item counts need not agree: the vector takes its size from the group, and each
    // element is filled in the loop.
    b.spec.resize(static_cast<size_t>(nspeckey));
    for (int i = 0; i < nspeckey; ++i) {
        Spec& s = b.spec[static_cast<size_t>(i)];
        int c[2] = {}, w[2] = {}, *l[2] = {};
        if (KZvacs_get_geom_before_spec_param(grp, i, s.bprop, &s.type) != 1) return false;
        const int rc = KZvacs_getp_geom_before_spec_value(grp, i, &c[0], &c[1], &w[0], &w[1], &l[0], &l[1]);
        // The type must be within 0 to 4 before it is used below as a row of k_spec_lists.
        bool ok = rc == 1 && c[0] >= 0 && c[1] >= 0 && s.type >= 0 && s.type <= 4;
        const OMobj_id item = kz::vacs::element(grp, "spec", i, false);
        // The loop ends at the first list that fails. Widths come from the store, and the product
        // is formed in 64 bits before it is compared with what the item holds.
        for (int k = 0; ok && k < 2; ++k) {
            const int64_t len = int64_t{c[k]} * w[k];
            s.counts[k] = c[k];
            // a list of entries must be handed out and hold every entry of its count
            if (len > 0) ok = l[k] && holds(item, k_spec_lists[s.type][k], len);
            if (ok && len > 0) s.list[k].assign(l[k], l[k] + len);
        }
        // Both lists are given back before the result is tested, so the early return below leaves
        // nothing behind.
        KZvacs_free_array(l[0]);
        KZvacs_free_array(l[1]);
        if (!ok) return false;
    }
    // The bone axes come from a second group; the values are only carried along here and are
    // written at the end of the file.
    if (KZvacs_get_baxis_calc(axes, b.axis_calc) != 1) return false;
    for (int i = 0; i < KZ_NAXIS; ++i) {
        KaxisPart& p = b.axes[i];
        if (KZvacs_get_baxis_parts(axes, i, &p.axistype, p.point, p.vector, p.alpha, p.beta) != 1) return false;
    }
    return true;
}

// A negative third value of a shell key whose kind has the property number 100 becomes 0.
void clamp_shell_keys(Before& b) {
    for (int32_t k = 0; k < b.n.nshkey; ++k) {
        int32_t* key = &b.shkeylists[3 * static_cast<size_t>(k)];
        // The kind number is tested before it indexes kind2prop. If kind 2 has property 100, the
        // key 2, 5, -1 becomes 2, 5, 0; with another property it stays as it is.
        if (key[0] >= 0 && key[0] < b.n.nkind && b.kind2prop[static_cast<size_t>(key[0])] == 100 && key[2] < 0)
            key[2] = 0;
    }
}

template <class T>
bool copy_block(const std::vector<T>& v, T** out) {
    *out = nullptr;
    // An empty vector gives a null pointer and true, so null in the record means no entries; a
    // failed allocation is told by the return value.
    if (v.empty()) return true;
    *out = static_cast<T*>(std::malloc(sizeof(T) * v.size()));
    if (*out) std::memcpy(*out, v.data(), sizeof(T) * v.size());
    return *out != nullptr;
}

// The working record of the mesh filters, a copy of the part before material assignment (the separation may
// change its nodes; the file keeps its own).
bool to_detail(const Before& b, KfilterDetailMesh* d) {
    // Note that shpairs goes into the field shkind. The copies belong to d even when false is
    // returned, and build_model releases them in both cases.
    d->nnodes = b.n.nnodes, d->nsolid = b.n.nsolid, d->nshell = b.n.nshell, d->nkind = b.n.nkind;
    d->nshkey = b.n.nshkey, d->nspeckey = b.n.nspeckey;
    bool ok = copy_block(b.kind2prop, &d->kind2prop) && copy_block(b.coords, &d->coords) &&
              copy_block(b.solist, &d->solist) && copy_block(b.sokind, &d->sokind) &&
              copy_block(b.shlist, &d->shlist) && copy_block(b.shpairs, &d->shkind) &&
              copy_block(b.shkeylists, &d->shkeylists);
    // The item loop does not start if a mesh array could not be copied, and it ends at the first
    // list that fails.
    for (size_t i = 0; ok && i < b.spec.size(); ++i) {
        KfilterSpecItem& s = d->spec[i];
        std::memcpy(s.bprop, b.spec[i].bprop, sizeof s.bprop);
        s.type = b.spec[i].type;
        std::memcpy(s.counts, b.spec[i].counts, sizeof s.counts);
        ok = copy_block(b.spec[i].list[0], &s.list1) && copy_block(b.spec[i].list[1], &s.list2);
    }
    return ok;
}

template <class T>
void put(kz::BinWriter& w, const std::vector<T>& v) {
    // No length is written here: a reader finds the end of the array from the counts in the
    // header, so the vectors must match them.
    if constexpr (std::is_same_v<T, float>)
        w.f32s(v.data(), v.size());
    else
        w.i32s(v.data(), v.size());
}

void write_before(kz::BinWriter& w, const Before& b) {
    kz::write_magic(w, "GEO130");
    // The leading 1 is the reconst flag; it promises the analysis part that write_after puts
    // behind this one, whatever the old file had.
    const int32_t head[7] = {1, b.n.nnodes, b.n.nsolid, b.n.nshell, b.n.nkind, b.n.nshkey, b.n.nspeckey};
    w.i32s(head, 7);
    put(w, b.kind2prop);
    put(w, b.coords);
    put(w, b.solist);
    put(w, b.sokind);
    put(w, b.shlist);
    put(w, b.shpairs);
    put(w, b.shkeylists);
    w.f64s(b.centre, 3);
    w.f64s(b.matrix, 16);
    // Same item layout as geom_skip_spec_items expects: two bprop values, the type, two counts and
    // then both lists.
    for (const Spec& s : b.spec) {
        w.i32s(s.bprop, 2);
        w.i32(s.type);
        w.i32s(s.counts, 2);
        put(w, s.list[0]);
        put(w, s.list[1]);
    }
}

template <class T>
void put_n(kz::BinWriter& w, const T* p, int64_t n) {
    // A count of 0 or less writes nothing and needs no array.
    if (n <= 0) return;
    // A missing array with a positive count marks the writer as failed, so write_file drops the
    // file instead of leaving a hole that would shift what follows.
    if (!p) return w.fail();
    if constexpr (std::is_same_v<T, float>)
        w.f32s(p, static_cast<size_t>(n));
    else
        w.i32s(p, static_cast<size_t>(n));
}

void write_after(kz::BinWriter& w, const KfilterMesh& m, const KfilterSpec& s, const std::vector<float>& rotated) {
    const int32_t* tables[5] = {s.bones_solid, s.bones_shell, s.others_solid, s.others_shell, s.rubb_solid};
    int32_t nprop = 0;
    // The property count is the number of used slots in the three solid tables: two in bones_solid
    // and one each in others_solid and rubb_solid give 4.
    for (int t : {0, 2, 4}) nprop += geom_count_used(tables[t]);
    // The order must match geom_read_after, which splits the 13 integers by position.
    const int32_t head[13] = {m.nnodes,     m.nsolid,   m.nrubb,    m.nshell,     s.ngapnd_all, s.ngapsh_all, s.ngaps,
                              s.ntouch_all, s.ntouchs,  s.nseppair, s.ntruss_all, s.ntrussgrp,  nprop};
    w.i32s(head, 13);
    for (const int32_t* t : tables) w.i32s(t, 10);
    put_n(w, m.coords, 3ll * m.nnodes);
    // The rotated nodes fill both the second and the third coordinate set. Both have to be there:
    // the readers skip two sets, 24 bytes a node, to reach the third.
    put(w, rotated);
    put(w, rotated);
    put_n(w, m.solist, 4ll * m.nsolid);
    put_n(w, m.soprop, m.nsolid);
    if (m.nshell > 0) {
        put_n(w, m.shlist, 3ll * m.nshell);
        put_n(w, m.shprop, m.nshell);
    }
    // Tested before the loops, which index per-group slots by these counts. Failing this late is
    // harmless to the old file, as the output still has its temporary name.
    if (s.ngaps > KFILTER_MAXSPEC || s.ntouchs > KFILTER_MAXSPEC || s.ntrussgrp > KFILTER_MAXSPEC) return w.fail();
    for (int i = 0; i < s.ngaps; ++i) {
        w.i32(s.ngapnd[i]);
        w.i32(s.ngapsh[i]);
        put_n(w, s.gandlist[i], 2ll * s.ngapnd[i]);
        put_n(w, s.ganorm[i], 3ll * s.ngapnd[i]);
        put_n(w, s.gaarea[i], 2ll * s.ngapnd[i]);
        put_n(w, s.gashlist[i], 6ll * s.ngapsh[i]);
    }
    for (int i = 0; i < s.ntouchs; ++i) {
        w.i32s(s.ntouch[i], 2);
        // The two lists follow each other directly; a reader separates them by the two counts
        // written just before.
        put_n(w, s.touchmlist[i], 3ll * s.ntouch[i][0]);
        put_n(w, s.touchslist[i], 3ll * s.ntouch[i][1]);
    }
    if (s.nseppair > 0) put_n(w, s.seppairs, 2ll * s.nseppair);
    for (int i = 0; i < s.ntrussgrp; ++i) {
        w.i32(s.trussnum[i]);
        put_n(w, s.trusslist[i], 2ll * s.trussnum[i]);
    }
}

// The new model built from the working record inside a progress range of its own.
bool build_model(const Before& b, KfilterMesh* m, KfilterSpec* s) {
    KfilterDetailMesh d;
    // The record is initialised before the copy, so that it can be released even if to_detail
    // stops halfway.
    KZfilter_struct_detailmesh_init(&d);
    bool ok = to_detail(b, &d);
    // Pushed and popped on the same path whether the build works or not, which keeps the caller's
    // progress range in place.
    OMpush_status_range(0, 100);
    if (ok) ok = KZfilter_separate_and_reconstruct_create(&d, m, s) == 1;
    int stop = 0;
    OMstatus_check(100, nullptr, &stop);
    OMpop_status_range();
    KZfilter_struct_detailmesh_free(&d);
    // The caller rotates m->coords and sizes an array by m->nnodes, so a result without nodes
    // counts as a failure.
    return ok && m->nnodes >= 1 && m->coords;
}

// The whole file under the temporary name, renamed over the old one only when it is complete.
bool write_file(const std::string& path, const Before& b, const KfilterMesh& m, const KfilterSpec& s,
                const std::vector<float>& rotated) {
    // The temporary file lies beside the target, so the rename stays within one directory.
    const std::string tmp = path + ".tt";
    if (tmp.size() >= KZ_PATH_LEN) return false;
    std::FILE* fp = std::fopen(tmp.c_str(), "wb");
    if (!fp) return false;
    kz::BinWriter w(fp);
    write_before(w, b);
    write_after(w, m, s, rotated);
    kz::write_bone_axes(w, b.axis_calc, b.axes);
    // Buffered data may fail only when it is flushed, so the flush is part of the test. The close
    // is a statement of its own and so runs even after a failed write.
    const bool written = w.ok() && std::fflush(fp) == 0;
    const bool closed = std::fclose(fp) == 0;
    if (!written || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Returns 1 on success, 0 for a null path or a file that cannot be opened, and -1 otherwise.
// Everything is read into memory and the model built before the first byte is written.
int KZfiles_rewrite_geom(int mode, const char* path, OMobj_id group, OMobj_id axes) {
    if (!path) return 0;
    Before b;
    const int rc = read_file(path, b);
    if (rc != 1) return rc;
    // Any mode other than 2 is treated as 3, which keeps the solid kinds and the shells of the
    // file.
    if (!take_groups(mode == 2 ? 2 : 3, group, axes, b)) return -1;
    // Must follow take_groups, which replaces the keys and kinds it looks at, and come before the
    // build, so that model and file get the same keys.
    clamp_shell_keys(b);
    KfilterMesh m;
    KfilterSpec s;
    KZfilter_struct_mesh_init(&m);
    KZfilter_struct_spec_init(&s);
    bool ok = build_model(b, &m, &s);
    std::vector<float> rotated;
    if (ok) {
        rotated.resize(3 * static_cast<size_t>(m.nnodes));
        // The rotation takes a float centre; the file itself keeps the double values held in b.
        const float centre[3] = {static_cast<float>(b.centre[0]), static_cast<float>(b.centre[1]),
                                 static_cast<float>(b.centre[2])};
        KZcalc_rot_rot_base(b.matrix, m.nnodes, m.coords, centre, rotated.data());
        ok = write_file(path, b, m, s, rotated);
    }
    // Reached on success and failure alike, which is why both records were initialised before the
    // build.
    KZfilter_struct_mesh_free(&m);
    KZfilter_struct_spec_free(&s);
    return ok ? 1 : -1;
}

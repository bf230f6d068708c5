// Load file written from the load-case, constraint and initial-velocity groups.
#include <type_traits>

#include "KZfiles.h"
#include "files_internal.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::files {

namespace {

constexpr int32_t kLimitRecords = 20;
constexpr int32_t kVelocRecords = 5;

// An array the store hands out read-only, released when it goes.
template <class T>
struct StoreArray {
    T* p = nullptr;
    StoreArray() = default;
    StoreArray(const StoreArray&) = delete;
    StoreArray& operator=(const StoreArray&) = delete;
    ~StoreArray() { KZvacs_free_array(p); }
};

// Fetches array `name` of case i (n entries wanted) through getp; false unless the store holds n entries.
template <class T>
bool fetch(StoreArray<T>& a, int (*getp)(OMobj_id, int, T**), OMobj_id grp, int i, const char* name, int64_t n) {
    return getp(grp, i, &a.p) == 1 && a.p && holds(kz::vacs::element(grp, "case", i, false), name, n);
}

template <class T>
bool put(BinWriter& w, const StoreArray<T>& a, int64_t n) {
    if constexpr (std::is_same_v<T, double>)
        return w.f64s(a.p, static_cast<size_t>(n));
    else
        return w.i32s(a.p, static_cast<size_t>(n));
}

bool write_force(BinWriter& w, OMobj_id force, int i) {
    int type = 0, flags[3], nnodes = 0, subnum = 0, nodenum[2], inf_id = 0, accept = 0, dtype = 0;
    double units[3], matrix[16], rotate[3], displace = 0, sums[3];
    char name[101] = {};
    if (KZvacs_get_force_param(force, i, &type, flags, &nnodes, &subnum, units, matrix, rotate, &displace, sums) != 1 ||
        KZvacs_get_force_nodenum(force, i, nodenum) != 1 || KZvacs_get_force_inform(force, i, &inf_id, &accept) != 1 ||
        KZvacs_get_force_dtype(force, i, &dtype) != 1 || KZvacs_get_force_name(force, i, name) != 1)
        return false;
    if (accept == 0) nnodes = 0;
    w.i32(type);
    w.i32s(flags, 3);
    w.i32(nnodes);
    w.i32(subnum);
    w.f64s(units, 3);
    w.f64s(matrix, 16);
    w.i32s(nodenum, 2);
    w.f64s(rotate, 3);
    w.f64(displace);
    w.f64s(sums, 3);
    w.i32(dtype);
    w.text(name, 100);
    if (nnodes < 1) return w.ok();

    StoreArray<double> para, area, weight;
    StoreArray<int> nlists;
    int subflag[10], count = 0, list[11];
    double subunit[30], submat[160];
    if (!fetch(para, KZvacs_getp_force_para, force, i, "para_val", nnodes) ||
        !fetch(area, KZvacs_getp_force_area, force, i, "area_val", nnodes) ||
        !fetch(weight, KZvacs_getp_force_weight, force, i, "weight_val", nnodes) ||
        !fetch(nlists, KZvacs_getp_force_nlists, force, i, "nlists", nnodes) ||
        KZvacs_get_force_subval(force, i, subflag, subunit, submat, &count, list) != 1)
        return false;
    // the sub-directions do not apply when the third flag is set
    if (flags[2] == 1)
        for (int& f : subflag) f = 0;
    put(w, para, nnodes);
    put(w, area, nnodes);
    put(w, weight, nnodes);
    put(w, nlists, nnodes);
    w.i32s(subflag, 10);
    w.f64s(subunit, 30);
    w.f64s(submat, 160);
    return w.ok();
}

bool write_limit(BinWriter& w, OMobj_id limit, int j) {
    int nnodes = 0, inf_id = 0, accept = 0, v[6];
    if (KZvacs_get_limit_nnodes(limit, j, &nnodes) != 1 || KZvacs_get_limit_inform(limit, j, &inf_id, &accept) != 1 ||
        KZvacs_get_limit_value(limit, j, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 1)
        return false;
    if (accept == 0) nnodes = 0;
    w.i32(nnodes);
    w.i32s(v, 6);
    if (nnodes < 1) return w.ok();
    StoreArray<int> nlists;
    if (!fetch(nlists, KZvacs_getp_limit_nlists, limit, j, "nlists", nnodes)) return false;
    return put(w, nlists, nnodes);
}

bool write_veloc(BinWriter& w, OMobj_id veloc, int k) {
    int nsolid = 0, nshell = 0, inf_id = 0, accept = 0, sequence = 0, dtype = 0;
    double units[3], matrix[16], magvalue = 0;
    if (KZvacs_get_veloc_item(veloc, k, &nsolid, &nshell, units, matrix, &magvalue) != 1 ||
        KZvacs_get_veloc_inform(veloc, k, &inf_id, &accept, &sequence) != 1 ||
        KZvacs_get_veloc_dtype(veloc, k, &dtype) != 1)
        return false;
    if (accept == 0) nsolid = nshell = 0;
    StoreArray<int> solidno, shellno;
    if ((nsolid > 0 && !fetch(solidno, KZvacs_getp_veloc_solidno, veloc, k, "solidno", nsolid)) ||
        (nshell > 0 && !fetch(shellno, KZvacs_getp_veloc_shellno, veloc, k, "shellno", nshell)))
        return false;
    w.i32(nsolid);
    w.i32(nshell);
    w.f64s(units, 3);
    w.f64s(matrix, 16);
    w.f64(magvalue);
    if (nsolid > 0) put(w, solidno, nsolid);
    if (nshell > 0) put(w, shellno, nshell);
    w.i32(sequence);
    w.i32(dtype);
    return w.ok();
}

}  // namespace

}  // namespace kz::files

using namespace kz::files;

int KZfiles_write_forc(const char* path, OMobj_id force, OMobj_id limit, OMobj_id veloc) {
    int ncase = 0;
    if (!path || KZvacs_get_force_ncase(force, &ncase) != 1 || ncase < 0) return -1;
    kz::AtomicFile f;
    if (!f.open(path)) return 0;
    kz::BinWriter w(f.handle());
    kz::write_magic(w, "FOC110");
    w.i32(ncase);
    w.i32(kLimitRecords);
    w.i32(kVelocRecords);
    if (!w.ok()) return -1;
    for (int i = 0; i < ncase; ++i)
        if (!write_force(w, force, i)) return -1;
    for (int j = 0; j < kLimitRecords; ++j)
        if (!write_limit(w, limit, j)) return -1;
    for (int k = 0; k < kVelocRecords; ++k)
        if (!write_veloc(w, veloc, k)) return -1;
    return f.commit() ? 1 : -1;
}

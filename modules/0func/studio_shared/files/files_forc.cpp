// Load file into the load-case, constraint and initial-velocity groups.
#include <cstring>
#include <type_traits>

#include "KZfiles.h"
#include "files_internal.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::files {

namespace {

// Fixed bytes of a load record without its node part, of a constraint record, of a velocity record.
constexpr uint64_t kForce = 4 + 12 + 4 + 4 + 24 + 128 + 8 + 24 + 8 + 24 + 4 + 100;
constexpr uint64_t kLimit = 28;
constexpr uint64_t kVeloc = 4 + 4 + 24 + 128 + 8 + 4 + 4;

// Reads n values into an array the store handed out (through setp), bounded by the item's size.
template <class T>
bool read_array(BinReader& r, OMobj_id entry, const char* name, int (*setp)(OMobj_id, int, T**), OMobj_id grp, int i,
                int64_t n) {
    T* p = nullptr;
    bool ok = setp(grp, i, &p) == 1 && p && holds(entry, name, n);
    if (ok) {
        if constexpr (std::is_same_v<T, double>)
            ok = r.f64s(p, static_cast<size_t>(n));
        else
            ok = r.i32s(p, static_cast<size_t>(n));
    }
    KZvacs_free_array(p);
    return ok;
}

bool read_force(BinReader& r, OMobj_id force, int i, int* loaded) {
    int32_t type, flags[3], nnodes, subnum, nodenum[2], dtype;
    double units[3], matrix[16], rotate[3], displace, sums[3];
    char name[101] = {};
    if (!r.i32(type) || !r.i32s(flags, 3) || !r.i32(nnodes) || !r.i32(subnum) || !r.f64s(units, 3) ||
        !r.f64s(matrix, 16) || !r.i32s(nodenum, 2) || !r.f64s(rotate, 3) || !r.f64(displace) || !r.f64s(sums, 3) ||
        !r.i32(dtype) || !r.text(name, 100))
        return false;
    // the node part must be in the file before the count sizes the case's arrays
    if (nnodes > 0 && !r.fits(nnodes, 28)) return false;
    if (KZvacs_set_force_param(force, i, type, flags, nnodes, subnum, units, matrix, rotate, &displace, sums) != 1 ||
        KZvacs_set_force_nodenum(force, i, nodenum) != 1 || KZvacs_set_force_dtype(force, i, dtype) != 1 ||
        KZvacs_set_force_name(force, i, name) != 1)
        return false;
    if (nnodes < 1) return true;
    OMobj_id e = kz::vacs::element(force, "case", i, true);
    int32_t subflag[10];
    double subunit[30], submat[160];
    if (!read_array<double>(r, e, "para_val", KZvacs_setp_force_para, force, i, nnodes) ||
        !read_array<double>(r, e, "area_val", KZvacs_setp_force_area, force, i, nnodes) ||
        !read_array<double>(r, e, "weight_val", KZvacs_setp_force_weight, force, i, nnodes) ||
        !read_array<int>(r, e, "nlists", KZvacs_setp_force_nlists, force, i, nnodes) || !r.i32s(subflag, 10) ||
        !r.f64s(subunit, 30) || !r.f64s(submat, 160))
        return false;
    if (KZvacs_set_force_subval(force, i, subflag, subunit, submat) != 1 || KZvacs_set_force_inform(force, i, 0, 1) != 1)
        return false;
    ++*loaded;
    return true;
}

bool read_limit(BinReader& r, OMobj_id limit, int i, int* loaded) {
    int32_t v[7];  // nnodes, then the six fixity flags
    if (!r.i32s(v, 7) || (v[0] > 0 && !r.fits(v[0], 4))) return false;
    if (KZvacs_set_limit_nnodes(limit, i, v[0]) != 1 ||
        KZvacs_set_limit_value(limit, i, v[1], v[2], v[3], v[4], v[5], v[6]) != 1)
        return false;
    if (v[0] < 1) return true;
    if (!read_array<int>(r, kz::vacs::element(limit, "case", i, true), "nlists", KZvacs_setp_limit_nlists, limit, i,
                         v[0]) ||
        KZvacs_set_limit_inform(limit, i, 0, 1) != 1)
        return false;
    ++*loaded;
    return true;
}

bool read_veloc(BinReader& r, OMobj_id veloc, int i, int* loaded) {
    int32_t nsolid, nshell, sequence, dtype;
    double units[3], matrix[16], magvalue;
    if (!r.i32(nsolid) || !r.i32(nshell) || !r.f64s(units, 3) || !r.f64s(matrix, 16) || !r.f64(magvalue)) return false;
    if ((nsolid > 0 && !r.fits(nsolid, 4)) || (nshell > 0 && !r.fits(nshell, 4)) ||
        KZvacs_set_veloc_item(veloc, i, nsolid, nshell, units, matrix, &magvalue) != 1)
        return false;
    OMobj_id e = kz::vacs::element(veloc, "case", i, true);
    int lists = 0;
    if (nsolid > 0) {
        if (!read_array<int>(r, e, "solidno", KZvacs_setp_veloc_solidno, veloc, i, nsolid)) return false;
        ++lists;
    }
    if (nshell > 0) {
        if (!read_array<int>(r, e, "shellno", KZvacs_setp_veloc_shellno, veloc, i, nshell)) return false;
        ++lists;
    }
    if (!r.i32(sequence) || KZvacs_set_veloc_inform(veloc, i, 0, lists > 0 ? 1 : 0, sequence) != 1 || !r.i32(dtype) ||
        KZvacs_set_veloc_dtype(veloc, i, dtype) != 1)
        return false;
    ++*loaded;
    return true;
}

}  // namespace

}  // namespace kz::files

using namespace kz::files;

int KZfiles_read_forc(const char* path, OMobj_id force, OMobj_id limit, OMobj_id veloc, int* nforce_loaded,
                      int* nlimit_loaded, int* nveloc_loaded) {
    int dummy[3];
    int* nf = nforce_loaded ? nforce_loaded : &dummy[0];
    int* nl = nlimit_loaded ? nlimit_loaded : &dummy[1];
    int* nv = nveloc_loaded ? nveloc_loaded : &dummy[2];
    *nf = *nl = *nv = 0;
    KZvacs_set_force_init(force);
    KZvacs_set_limit_init(limit);
    KZvacs_set_veloc_init(veloc);
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    int32_t n[3];  // load, constraint and velocity records
    if (!kz::read_magic(r, "FOC110", 6) || !r.i32s(n, 3) || n[0] < 0 || n[1] < 0 || n[2] < 0) return -1;
    if (kForce * n[0] + kLimit * n[1] + kVeloc * n[2] > r.remaining()) return -1;
    if (KZvacs_set_force_ncase(force, n[0]) != 1) return -1;
    for (int32_t i = 0; i < n[0]; ++i)
        if (!read_force(r, force, i, nf)) return -1;
    for (int32_t i = 0; i < n[1]; ++i)
        if (!read_limit(r, limit, i, nl)) return -1;
    for (int32_t i = 0; i < n[2]; ++i)
        if (!read_veloc(r, veloc, i, nv)) return -1;
    return 1;
}

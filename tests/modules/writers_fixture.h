// Load-case, constraint, velocity and time groups filled with distinct values through the parameter store, and
// their filed values read back as flat lists, so that a group written and loaded again can be compared with the
// group it came from.
#pragma once

#include <string>
#include <vector>

#include "module_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

namespace kz_test {

// Distinct values: every call gives a new one.
struct Seq {
    int n = 0;
    int i() { return ++n; }
    double d() { return ++n + 0.25; }
    template <class T>
    std::vector<T> many(size_t k) {
        std::vector<T> v(k);
        for (auto& x : v) x = static_cast<T>(++n) + (std::is_floating_point_v<T> ? 0.5 : 0);
        return v;
    }
};

template <class T>
void put_array(int (*setp)(OMobj_id, int, T**), OMobj_id grp, int i, const std::vector<T>& v) {
    T* p = nullptr;
    ASSERT_EQ(setp(grp, i, &p), 1);
    ASSERT_NE(p, nullptr);
    std::copy(v.begin(), v.end(), p);
    KZvacs_free_array(p);
}

// Load case i of the given type over the node numbers, switched on or off; flag2 is the third word of "flags".
inline void fill_force(OMobj_id force, int i, int type, const std::vector<int>& nodes, int accept, Seq& s,
                       int flag2 = 0) {
    const int flags[3] = {s.i(), s.i(), flag2};
    const auto units = s.many<double>(3), matrix = s.many<double>(16), rotate = s.many<double>(3),
               sums = s.many<double>(3);
    const double displace = s.d();
    const int nn = static_cast<int>(nodes.size());
    ASSERT_EQ(KZvacs_set_force_param(force, i, type, flags, nn, s.i(), units.data(), matrix.data(), rotate.data(),
                                     &displace, sums.data()),
              1);
    const int nodenum[2] = {s.i(), s.i()};
    ASSERT_EQ(KZvacs_set_force_nodenum(force, i, nodenum), 1);
    ASSERT_EQ(KZvacs_set_force_dtype(force, i, s.i()), 1);
    ASSERT_EQ(KZvacs_set_force_name(force, i, ("case " + std::to_string(s.i())).c_str()), 1);
    ASSERT_EQ(KZvacs_set_force_inform(force, i, s.i(), accept), 1);
    const auto subflag = s.many<int>(10);
    const auto subunit = s.many<double>(30), submat = s.many<double>(160);
    ASSERT_EQ(KZvacs_set_force_subval(force, i, subflag.data(), subunit.data(), submat.data()), 1);
    if (nn < 1) return;
    put_array(KZvacs_setp_force_para, force, i, s.many<double>(nodes.size()));
    put_array(KZvacs_setp_force_area, force, i, s.many<double>(nodes.size()));
    put_array(KZvacs_setp_force_weight, force, i, s.many<double>(nodes.size()));
    put_array(KZvacs_setp_force_nlists, force, i, nodes);
}

inline void fill_limit(OMobj_id limit, int j, const std::vector<int>& nodes, int accept, Seq& s) {
    ASSERT_EQ(KZvacs_set_limit_nnodes(limit, j, static_cast<int>(nodes.size())), 1);
    ASSERT_EQ(KZvacs_set_limit_value(limit, j, s.i(), s.i(), s.i(), s.i(), s.i(), s.i()), 1);
    ASSERT_EQ(KZvacs_set_limit_inform(limit, j, s.i(), accept), 1);
    if (!nodes.empty()) put_array(KZvacs_setp_limit_nlists, limit, j, nodes);
}

inline void fill_veloc(OMobj_id veloc, int k, int nsolid, int nshell, int accept, Seq& s) {
    const auto units = s.many<double>(3), matrix = s.many<double>(16);
    const double mag = s.d();
    ASSERT_EQ(KZvacs_set_veloc_item(veloc, k, nsolid, nshell, units.data(), matrix.data(), &mag), 1);
    if (nsolid > 0) put_array(KZvacs_setp_veloc_solidno, veloc, k, s.many<int>(static_cast<size_t>(nsolid)));
    if (nshell > 0) put_array(KZvacs_setp_veloc_shellno, veloc, k, s.many<int>(static_cast<size_t>(nshell)));
    ASSERT_EQ(KZvacs_set_veloc_inform(veloc, k, s.i(), accept, s.i()), 1);
    ASSERT_EQ(KZvacs_set_veloc_dtype(veloc, k, s.i()), 1);
}

// The time group: times 0, 1, 2 ... over kukan entries; one case per entry of `ntimes` (0: no time points, else
// the interval count), each with distinct switches and tables.
inline void fill_times(OMobj_id times, double start, int kukan, const std::vector<int>& ntimes, Seq& s) {
    const double send = s.d(), dend = s.d();
    ASSERT_EQ(KZvacs_set_times_time(times, &start, &send, &dend), 1);
    std::vector<double> t(11);
    for (int k = 0; k < 11; ++k) t[k] = k * 0.5;
    ASSERT_EQ(KZvacs_set_times_kukan(times, kukan, t.data(), s.many<int>(11).data()), 1);
    ASSERT_EQ(KZvacs_set_times_ncase(times, static_cast<int>(ntimes.size())), 1);
    for (int i = 0; i < static_cast<int>(ntimes.size()); ++i) {
        ASSERT_EQ(KZvacs_set_times_used(times, i, s.i(), s.i(), s.i(), s.i()), 1);
        const auto loadno = s.many<int>(11);
        const auto b = s.many<double>(11), r = s.many<double>(11), d = s.many<double>(11), p = s.many<double>(11);
        ASSERT_EQ(KZvacs_set_times_magnify(times, i, loadno.data(), b.data(), r.data(), d.data(), p.data()), 1);
        if (ntimes[i] != kukan) {
            OMobj_id c = kz::vacs::element(times, "case", i, true);
            ASSERT_EQ(OMset_name_int_val(c, OMstr_to_name("ntimes"), ntimes[i]), 1);
        }
    }
}

// ---- what a file records of a group, as flat lists ----

template <class T>
void append(std::vector<double>& out, const T* v, int n) {
    for (int k = 0; k < n; ++k) out.push_back(static_cast<double>(v[k]));
}

template <class T>
void append_store(std::vector<double>& out, int (*getp)(OMobj_id, int, T**), OMobj_id grp, int i, int n) {
    T* p = nullptr;
    EXPECT_EQ(getp(grp, i, &p), 1);
    if (p) append(out, p, n);
    KZvacs_free_array(p);
}

inline std::vector<double> filed_force(OMobj_id force, int i) {
    int type = 0, flags[3], nn = 0, subnum = 0, nodenum[2], dtype = 0;
    double units[3], matrix[16], rotate[3], displace = 0, sums[3];
    char name[101] = {};
    EXPECT_EQ(KZvacs_get_force_param(force, i, &type, flags, &nn, &subnum, units, matrix, rotate, &displace, sums), 1);
    EXPECT_EQ(KZvacs_get_force_nodenum(force, i, nodenum), 1);
    EXPECT_EQ(KZvacs_get_force_dtype(force, i, &dtype), 1);
    EXPECT_EQ(KZvacs_get_force_name(force, i, name), 1);
    std::vector<double> v = {double(type), double(nn), double(subnum), displace, double(dtype)};
    append(v, flags, 3), append(v, units, 3), append(v, matrix, 16), append(v, rotate, 3), append(v, sums, 3);
    append(v, nodenum, 2), append(v, name, 100);
    if (nn < 1) return v;
    append_store(v, KZvacs_getp_force_para, force, i, nn);
    append_store(v, KZvacs_getp_force_area, force, i, nn);
    append_store(v, KZvacs_getp_force_weight, force, i, nn);
    append_store(v, KZvacs_getp_force_nlists, force, i, nn);
    int subflag[10], count = 0, list[11];
    double subunit[30], submat[160];
    EXPECT_EQ(KZvacs_get_force_subval(force, i, subflag, subunit, submat, &count, list), 1);
    append(v, subflag, 10), append(v, subunit, 30), append(v, submat, 160);
    return v;
}

inline std::vector<double> filed_limit(OMobj_id limit, int j) {
    int nn = 0, f[6];
    EXPECT_EQ(KZvacs_get_limit_nnodes(limit, j, &nn), 1);
    EXPECT_EQ(KZvacs_get_limit_value(limit, j, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]), 1);
    std::vector<double> v = {double(nn)};
    append(v, f, 6);
    if (nn > 0) append_store(v, KZvacs_getp_limit_nlists, limit, j, nn);
    return v;
}

inline std::vector<double> filed_veloc(OMobj_id veloc, int k) {
    int ns = 0, nh = 0, inf = 0, acc = 0, seq = 0, dtype = 0;
    double units[3], matrix[16], mag = 0;
    EXPECT_EQ(KZvacs_get_veloc_item(veloc, k, &ns, &nh, units, matrix, &mag), 1);
    EXPECT_EQ(KZvacs_get_veloc_inform(veloc, k, &inf, &acc, &seq), 1);
    EXPECT_EQ(KZvacs_get_veloc_dtype(veloc, k, &dtype), 1);
    std::vector<double> v = {double(ns), double(nh), mag, double(seq), double(dtype)};
    append(v, units, 3), append(v, matrix, 16);
    if (ns > 0) append_store(v, KZvacs_getp_veloc_solidno, veloc, k, ns);
    if (nh > 0) append_store(v, KZvacs_getp_veloc_shellno, veloc, k, nh);
    return v;
}

inline std::vector<double> filed_times(OMobj_id times) {
    double start = 0, send = 0, dend = 0, t[11];
    int kukan = 0, divide[11], ncase = 0;
    EXPECT_EQ(KZvacs_get_times_time(times, &start, &send, &dend), 1);
    EXPECT_EQ(KZvacs_get_times_kukan(times, &kukan, t, divide), 1);
    EXPECT_EQ(KZvacs_get_times_ncase(times, &ncase), 1);
    std::vector<double> v = {send, dend, double(kukan), double(ncase)};
    append(v, t, kukan), append(v, divide, kukan);
    for (int i = 0; i < ncase; ++i) {
        int used[4], nt = 0, loadno[11];
        double tab[11], b[11], r[11], d[11], p[11];
        EXPECT_EQ(KZvacs_get_times_used(times, i, &used[0], &used[1], &used[2], &used[3]), 1);
        EXPECT_EQ(KZvacs_get_times_magnify(times, i, &nt, loadno, tab, b, r, d, p), 1);
        append(v, used, 4);
        v.push_back(nt);
        append(v, loadno, nt), append(v, tab, nt), append(v, b, nt), append(v, r, nt), append(v, d, nt);
        append(v, p, nt);
    }
    return v;
}

}  // namespace kz_test

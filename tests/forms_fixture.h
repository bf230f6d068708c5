// Project files generated for the tests: a small FE model file written field by field, and
// truncation / corruption runs over a valid file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "futil/KZbinio.h"

namespace kz_test {

struct GeomModel {
    std::vector<float> coords;  // set 0; sets 1 and 2 are shifted by (100, 200, 300)
    std::vector<int32_t> solist, soprop, shlist, shprop;
    struct Gap {
        std::vector<int32_t> nd;  // 2 per entry
        std::vector<int32_t> sh;  // 6 per entry
    };
    std::vector<Gap> gaps;
    struct Touch {
        std::vector<int32_t> master, slave;  // 3 per triangle
    };
    std::vector<Touch> touches;
    std::vector<int32_t> touchpairs;
    std::vector<std::vector<int32_t>> trusses;  // 2 per member
    std::vector<int32_t> special_types;          // one special-material record per entry
    int32_t reconst = 1;
    int32_t nrubb = 0;

    int32_t nnodes() const { return static_cast<int32_t>(coords.size() / 3); }
    int32_t nsolid() const { return static_cast<int32_t>(soprop.size()); }
    int32_t nshell() const { return static_cast<int32_t>(shprop.size()); }
};

// Two tetrahedra sharing the face (1, 2, 3), one shell on a face of the first.
inline GeomModel small_model() {
    GeomModel g;
    g.coords = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    g.solist = {0, 1, 2, 3, 1, 2, 3, 4};
    g.soprop = {1 << 1, 1 << 2};
    g.shlist = {0, 1, 2};
    g.shprop = {1 << 1};
    return g;
}

inline void write_geom_file(const std::string& path, const GeomModel& g) {
    kz::AtomicFile f(path);
    ASSERT_TRUE(f.is_open());
    kz::BinWriter w(f.handle());
    const int32_t nn = g.nnodes(), ns = g.nsolid(), nsh = g.nshell();
    kz::write_magic(w, "GEO130");
    w.i32(g.reconst);
    // mesher part: one kind, one shell key
    const int32_t mc[6] = {nn, ns, nsh, 1, 1, static_cast<int32_t>(g.special_types.size())};
    w.i32s(mc, 6);
    w.i32(0);  // kind2prop
    w.f32s(g.coords.data(), g.coords.size());
    w.i32s(g.solist.data(), g.solist.size());
    for (int32_t i = 0; i < ns; ++i) w.i32(1);
    w.i32s(g.shlist.data(), g.shlist.size());
    for (int32_t i = 0; i < nsh; ++i) {
        w.i32(1);
        w.i32(-1);
    }
    const int32_t key[3] = {1, -1, 1};
    w.i32s(key, 3);
    w.zeros(3 * 8 + 16 * 8);
    for (int32_t t : g.special_types) {
        const int32_t h[5] = {0, 1, t, 2, 1};  // a = 2, b = 1
        w.i32s(h, 5);
        const int sizes[5] = {8, 8 + 12, 12 * 3, 0, 16 + 4};
        if (t >= 0 && t < 5) w.zeros(sizes[t]);
    }
    if (!g.reconst) {
        ASSERT_TRUE(w.ok() && f.commit());
        return;
    }
    int32_t ngnd = 0, ngsh = 0, ntri = 0, nmem = 0;
    for (const auto& x : g.gaps) {
        ngnd += static_cast<int32_t>(x.nd.size() / 2);
        ngsh += static_cast<int32_t>(x.sh.size() / 6);
    }
    for (const auto& x : g.touches) ntri += static_cast<int32_t>((x.master.size() + x.slave.size()) / 3);
    for (const auto& x : g.trusses) nmem += static_cast<int32_t>(x.size() / 2);
    const int32_t c[13] = {nn,
                           ns,
                           g.nrubb,
                           nsh,
                           ngnd,
                           ngsh,
                           static_cast<int32_t>(g.gaps.size()),
                           ntri,
                           static_cast<int32_t>(g.touches.size()),
                           static_cast<int32_t>(g.touchpairs.size() / 2),
                           nmem,
                           static_cast<int32_t>(g.trusses.size()),
                           2};
    w.i32s(c, 13);
    for (int k = 0; k < 50; ++k) w.i32(k == 1 || k == 2 ? 1 : 0);
    for (int set = 0; set < 3; ++set)
        for (size_t i = 0; i < g.coords.size(); ++i) w.f32(g.coords[i] + (set == 0 ? 0.0f : 100.0f * (i % 3 + 1)));
    w.i32s(g.solist.data(), g.solist.size());
    w.i32s(g.soprop.data(), g.soprop.size());
    if (nsh >= 1) {
        w.i32s(g.shlist.data(), g.shlist.size());
        w.i32s(g.shprop.data(), g.shprop.size());
    }
    for (const auto& x : g.gaps) {
        const int32_t nd = static_cast<int32_t>(x.nd.size() / 2), sh = static_cast<int32_t>(x.sh.size() / 6);
        w.i32(nd);
        w.i32(sh);
        if (nd >= 1) {
            w.i32s(x.nd.data(), x.nd.size());
            for (int32_t i = 0; i < 3 * nd; ++i) w.f32(i % 3 == 2 ? 1.0f : 0.0f);
            for (int32_t i = 0; i < 2 * nd; ++i) w.f32(0.5f);
        }
        if (sh >= 1) w.i32s(x.sh.data(), x.sh.size());
    }
    for (const auto& x : g.touches) {
        w.i32(static_cast<int32_t>(x.master.size() / 3));
        w.i32(static_cast<int32_t>(x.slave.size() / 3));
        w.i32s(x.master.data(), x.master.size());
        w.i32s(x.slave.data(), x.slave.size());
    }
    w.i32s(g.touchpairs.data(), g.touchpairs.size());
    for (const auto& x : g.trusses) {
        w.i32(static_cast<int32_t>(x.size() / 2));
        w.i32s(x.data(), x.size());
    }
    for (int k = 0; k < 5; ++k) w.i32(k + 1);
    for (int a = 0; a < 5; ++a) {
        w.i32(a);
        for (int k = 0; k < 55; ++k) w.f64(a * 100 + k);
    }
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(f.commit());
}

// Runs read(path) over every shorter copy of the valid file (each must give -1) and over
// copies with one 4-byte word replaced by hostile values (each must give 1 or -1). The reader
// releases what it read; the sanitizers catch overruns and leaks.
// Plain overwrite of a scratch copy (no atomic replace needed for test copies).
inline bool put_bytes(const std::string& path, const unsigned char* data, size_t n) {
    std::remove(path.c_str());  // a fresh file: rewriting a truncated one would force a flush
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    const bool ok = std::fwrite(data, 1, n, fp) == n;
    return std::fclose(fp) == 0 && ok;
}

inline void fuzz_file(const std::string& path, const std::function<int(const char*)>& read, size_t min_ok = 0) {
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    const std::string copy = path + ".fuzz";
    const size_t full = min_ok ? min_ok : raw.size();
    // every length of a small file; near both ends and about 4096 in between for a large one
    const size_t step = full > 16384 ? full / 4096 : 1;
    for (size_t len = 0; len < full; len += (len < 64 || len + 64 >= full) ? 1 : step) {
        ASSERT_TRUE(put_bytes(copy, raw.data(), len));
        ASSERT_EQ(read(copy.c_str()), -1) << "truncated to " << len;
    }
    // every word of a small file; the first 256 bytes and about 4096 words of a large one
    const uint32_t hostile[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x40000000u, 1000u, 301u};
    const size_t wstride = raw.size() > 16384 ? (raw.size() / 4096) & ~size_t(3) : 4;
    for (size_t at = 8; at + 4 <= raw.size(); at += at < 256 ? 4 : (wstride ? wstride : 4)) {
        for (uint32_t h : hostile) {
            std::vector<unsigned char> bad = raw;
            std::memcpy(&bad[at], &h, 4);
            ASSERT_TRUE(put_bytes(copy, bad.data(), bad.size()));
            const int rc = read(copy.c_str());
            ASSERT_TRUE(rc == 1 || rc == -1) << "word at " << at;
        }
    }
}

}  // namespace kz_test

#include "forms/KZforms_prop.h"

namespace kz_test {

// A property record for nsolid solids and nshell shells with gap, contact and truss data;
// every value distinct. Released with KZforms_free_prop.
inline void make_prop(PRJform_prop* p, int32_t nsolid, int32_t nshell, int32_t ngap = 0, int32_t ngapsh = 0,
                      int32_t ntouch = 0, int32_t ntruss = 0) {
    KZforms_init_prop(p);
    std::memcpy(p->magic, "PRP130\0\0", 8);
    p->nsolid = nsolid;
    p->nrubb = 0;
    p->nshell = nshell;
    p->ngap = ngap;
    p->ngapsh = ngapsh;
    p->ntouchgrp = ntouch;
    p->ntrussgrp = ntruss;
    auto fill = [](float** a, int32_t n, float base) {
        do_K_ALLOC(a, 4, n);
        for (int32_t i = 0; i < n; ++i) (*a)[i] = base + i;
    };
    do_K_ALLOC(&p->rubbflag, 1, nsolid);
    for (int k = 0; k < 6; ++k) fill(&p->sodat[k], nsolid, 100.0f * (k + 1));
    p->sodat[5][0] = 1e-7f;  // densities in kg/mm3
    for (int32_t i = 0; i < nsolid; ++i) p->sodat[5][i] = 1e-7f * (i + 1);
    do_K_ALLOC(&p->soyieldfunc, 4, nsolid);
    for (int k = 0; k < 5; ++k) fill(&p->sooptparam[k], nsolid, 1000.0f * (k + 1));
    if (nshell > 0) {
        for (int k = 0; k < 7; ++k) fill(&p->shdat[k], nshell, 2000.0f * (k + 1));
        for (int32_t i = 0; i < nshell; ++i) p->shdat[5][i] = 1e-8f * (i + 1);
        do_K_ALLOC(&p->shyieldfunc, 4, nshell);
        for (int k = 0; k < 5; ++k) fill(&p->shoptparam[k], nshell, 3000.0f * (k + 1));
    }
    if (ngap > 0) {
        fill(&p->gadat[0], ngap, 1.0f);
        fill(&p->gadat[1], 3 * ngap, 2.0f);
        fill(&p->gadat[2], ngap, 3.0f);
    }
    if (ngapsh > 0) {
        fill(&p->gashdat[0], ngapsh, 4.0f);
        fill(&p->gashdat[1], ngapsh, 5.0f);
    }
    if (ntouch > 0) {
        fill(&p->touchdat[0], ntouch, 0.25f);
        fill(&p->touchdat[1], ntouch, 0.5f);
    }
    init_prop_trusses(ntruss, &p->trusses);
    for (int32_t t = 0; t < ntruss; ++t) {
        PRJform_prop_truss& x = p->trusses[t];
        x.id = 10 + t;
        x.mag = 1.5 + t;
        if (t % 2 == 0) {  // every other record has a name and a table
            const char* name = "ligament";
            x.name.len = 8;
            do_K_ALLOC(&x.name.chars, 1, 9);
            std::memcpy(x.name.chars, name, 8);
            x.table.len = 2;
            do_K_ALLOC(&x.table.rows, 16, 2);
            x.table.rows[0] = {0.0, 0.0};
            x.table.rows[1] = {0.1, 40.0};
        }
    }
}

// Group settings with a table in every law block form and two gap groups.
inline void make_proplimit(PRJform_proplimit* lim) {
    std::memset(lim, 0, sizeof(*lim));
    KZforms_init_proplimit(lim);
    PRJform_proplimit_bones& b = lim->bones;
    for (int g = 0; g < 10; ++g) {
        b.proptype[g] = 1;
        b.f_young_did[g] = 1;
        b.sh_method[g] = 0;
        b.dens_val2[g] = 1.0;
        b.f_refimp[g] = -1;
    }
    b.f_young_type[1] = 2;
    b.f_young_n[1] = 3;
    do_K_ALLOC(&b.f_young_pnt[1], 8, 15);
    for (int i = 0; i < 15; ++i) b.f_young_pnt[1][i] = i * 0.5;
    b.f_relax_type[9] = 1;
    b.f_relax_n[9] = 3;
    do_K_ALLOC(&b.f_relax_pnt[9], 8, 6);
    for (int i = 0; i < 6; ++i) b.f_relax_pnt[9][i] = 7.0 + i;
    lim->others.mat_kinds[4] = 3;
    lim->rubber.rubb_c2[9] = 0.125;
    lim->gaps.gap_ngrp = 2;
    do_K_ALLOC(&lim->gaps.gaps, static_cast<int32_t>(sizeof(PRJform_gapgroup)), 2);
    lim->gaps.gaps[1].gap_coeff = 0.75;
    const uint32_t bits = 0x7FA00001u;  // a signalling NaN pattern must survive unchanged
    std::memcpy(&lim->gaps.gaps[1].gap_fric, &bits, 4);
    lim->gaps.gaps[1].gap_speed = 3.5f;
}

}  // namespace kz_test

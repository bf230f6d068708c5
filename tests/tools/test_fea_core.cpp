// The analysis solver over CalculiX (fea_core.exe / fea_core2.exe), run in-process on decks written by the
// project's card routines: uniform states reproduced exactly by linear tetrahedra, a cantilever against beam
// theory, per-element materials, shells in every orientation and a shell tube, equilibrium of loads and constraint
// forces where shells meet solids, the end codes of models that cannot be analysed and the reasons of every
// failure, the log, and ccx run directly on the same model. The results are read back by the
// project's result readers. Without ccx the tests that need it are skipped.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fea_core.h"
#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "forms/KZforms_results.h"
#include "clock/clock.h"
#include "process/process.h"
#include "futil/KZbinio.h"
#include "fake_helpers.h"
#include "test_util.h"
#include "threads/threads.h"
#include "tools/fea_decks.h"

namespace fs = std::filesystem;
using fea_test::DeckSpec;

namespace {

std::string read_text(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Bstr {
    PRJform_bstr rec{};
    PRJform_bstropt opt{};
    ~Bstr() {
        KZforms_free_bstr(&rec);
        KZforms_free_bstropt(&opt);
    }
};

class FeaCore : public ::testing::Test {
protected:
    void SetUp() override {
        if (kz::tools::find_ccx("").empty()) GTEST_SKIP() << "ccx (Debian package calculix-ccx) is not installed";
    }
    std::string w(const std::string& name) const { return dir.path() + "/" + name; }
    // ccx run alone, in the folder `alone`, on the input the adapter wrote for it: its printed results
    void ccx_alone(kz_test::TempDir& alone, std::string& printed) {
        fs::copy_file(w("EXEC.ccx.inp"), alone.file("EXEC.ccx.inp"));
        kz::pf::Process ccx;
        std::string err;
        char buf[4096];
        ASSERT_TRUE(ccx.start({kz::tools::find_ccx(""), "-i", "EXEC.ccx"}, alone.path(), true, &err)) << err;
        while (ccx.running()) {
            ccx.read_some(buf, sizeof buf);
            kz::pf::system_clock().sleep_ms(10);
        }
        ASSERT_TRUE(ccx.succeeded());
        printed = read_text(alone.file("EXEC.ccx.dat"));
    }

    // Writes the deck and runs the solver on it: the end line's code and flag; out holds what it printed.
    void run(const DeckSpec& d, int version = 2) {
        ASSERT_TRUE(fea_test::write_deck(w("EXEC.INP"), d));
        run_deck(version);
    }
    void run_deck(int version = 2, const std::string& path_env = "") {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        kz::tools::FeaOptions opt;
        opt.work_dir = dir.path();
        opt.version = version;
        opt.path_env = path_env;
        kz::tools::fea_main(opt, f);
        std::rewind(f);
        out.clear();
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
        const size_t at = out.rfind("##$$ExSv end ");
        code = flag = 99;
        if (at != std::string::npos) std::sscanf(out.c_str() + at, "##$$ExSv end %d %d", &code, &flag);
        log = read_text(w("EXEC.LOG"));
    }
    // The displacement of node n (0-based) in step s (0-based).
    void displacements(int s, PRJform_bdsp& rec) { ASSERT_EQ(KZforms_read_step_bdsp(w("EXEC.Bdsp").c_str(), s, &rec), 1); }
    void stresses(int s, const DeckSpec& d, Bstr& b) {
        kz::BinReader r;
        int32_t version = 0;
        ASSERT_EQ(KZforms_open_bstr(r, w("EXEC.Bstr").c_str(), &version), 1);
        const size_t ns = d.tets.size() / 4, nsh = d.tris.size() / 3;
        std::vector<float> crit(ns + nsh + 1, 10.0f), yield(ns + nsh + 1, 12.0f);
        const float* const strengths[4] = {crit.data(), yield.data(), crit.data(), yield.data()};
        ASSERT_EQ(KZforms_read_step_bstr_v2(r, s, strengths, static_cast<int32_t>(ns), static_cast<int32_t>(nsh), &b.rec,
                                            &b.opt),
                  1);
    }
    // The sum of a node list's vectors.
    static void sum_list(const PRJform_bdsp& rec, int k, double s[3]) {
        s[0] = s[1] = s[2] = 0;
        for (int32_t i = 0; i < rec.nl[k]; ++i)
            for (int q = 0; q < 3; ++q) s[q] += rec.lvalue[k][3 * i + q];
    }

    kz_test::TempDir dir;
    std::string out, log;
    int code = 99, flag = 99;
};

// A bar fixed on z = 0 so that it may contract freely: z held there, x and y at the origin, y at (a, 0, 0).
void hold_bar_base(DeckSpec& d, double a) {
    d.fixes.push_back({d.where(2, 0.0), 1000});
    d.fixes.push_back({{d.at(0, 0, 0)}, 110000});
    d.fixes.push_back({{d.at(a, 0, 0)}, 10000});
}

// Uniform states: a bar pulled along z (uniaxial stress) and a cube sheared by the displacements of its faces
// (pure shear). Linear tetrahedra reproduce both exactly: every node's displacement and every element's stresses
// match the closed form to 1e-6 of the largest value, whichever node order the tetrahedra are listed in and when
// the bar is two blocks tied at their touching nodes; a skin of shells without thickness on the bar carries the
// bar's stress.
TEST_F(FeaCore, UniformStatesAreReproducedExactly) {
    const double E = 1500, nu = 0.3, p = 2.5, a = 2, L = 6;
    const double gamma = 1e-3, G = E / (2 * (1 + nu));
    // the bar's exact displacement under uniaxial stress p along z
    const auto tension = [&](double x, double y, double z, double u[3]) {
        u[0] = -nu * p * x / E, u[1] = -nu * p * y / E, u[2] = p * z / E;
    };
    struct Case {
        const char* name;
        std::function<DeckSpec()> make;
        std::function<void(double, double, double, double[3])> u;  // exact displacement at x, y, z
        double s[3];                                                // principal stresses, ordered
    } cases[] = {
        {"bar in tension",
         [&] {
             DeckSpec d = fea_test::box(2, 2, 6, 1.0, static_cast<float>(E), static_cast<float>(nu));
             hold_bar_base(d, a);
             d.loads.push_back(fea_test::traction(d, 2, L, 0, 0, p));
             return d;
         },
         tension,
         {p, 0, 0}},
        {"bar in tension, its tetrahedra in either node order and a skin without thickness on x = 0",
         [&] {
             DeckSpec d = fea_test::box(2, 2, 6, 1.0, static_cast<float>(E), static_cast<float>(nu));
             for (size_t e = 1; e < d.tets.size() / 4; e += 2) std::swap(d.tets[4 * e + 1], d.tets[4 * e + 2]);
             for (int k = 0; k < 6; ++k)
                 for (int j = 0; j < 2; ++j) {
                     const int32_t n0 = d.at(0, j, k), n1 = d.at(0, j + 1, k), n2 = d.at(0, j + 1, k + 1),
                                   n3 = d.at(0, j, k + 1);
                     d.tris.insert(d.tris.end(), {n0, n1, n2, n0, n2, n3});
                 }
             const size_t nsh = d.tris.size() / 3;
             d.thickness.assign(nsh, 0.0f);
             d.shell_young.assign(nsh, static_cast<float>(E));
             d.shell_poisson.assign(nsh, static_cast<float>(nu));
             hold_bar_base(d, a);
             d.loads.push_back(fea_test::traction(d, 2, L, 0, 0, p));
             return d;
         },
         tension,
         {p, 0, 0}},
        {"bar in tension made of two blocks whose touching nodes are tied",
         [&] {
             DeckSpec d = fea_test::box(2, 2, 3, 1.0, static_cast<float>(E), static_cast<float>(nu));
             const DeckSpec upper = fea_test::box(2, 2, 3, 1.0, static_cast<float>(E), static_cast<float>(nu));
             const int32_t n0 = d.nnodes();
             for (int32_t n = 0; n < upper.nnodes(); ++n)
                 d.coords.insert(d.coords.end(), {static_cast<float>(upper.x(n, 0)), static_cast<float>(upper.x(n, 1)),
                                                  static_cast<float>(upper.x(n, 2) + 3)});
             for (int32_t v : upper.tets) d.tets.push_back(v + n0);
             d.young.insert(d.young.end(), upper.young.begin(), upper.young.end());
             d.poisson.insert(d.poisson.end(), upper.poisson.begin(), upper.poisson.end());
             for (int32_t n : upper.where(2, 0.0)) d.ties.insert(d.ties.end(), {d.at(upper.x(n, 0), upper.x(n, 1), 3), n + n0});
             hold_bar_base(d, a);
             d.loads.push_back(fea_test::traction(d, 2, L, 0, 0, p));
             return d;
         },
         tension,
         {p, 0, 0}},
        {"cube in pure shear",
         [&] {
             DeckSpec d = fea_test::box(3, 3, 3, 1.0, static_cast<float>(E), static_cast<float>(nu));
             fea_test::DeckLoad l;
             l.disp = true;
             l.nodes = d.where([](double x, double y, double z) {
                 return x == 0 || y == 0 || z == 0 || x == 3 || y == 3 || z == 3;
             });
             for (int32_t n : l.nodes)
                 l.values.insert(l.values.end(), {static_cast<float>(gamma / 2 * d.x(n, 1)),
                                                  static_cast<float>(gamma / 2 * d.x(n, 0)), 0.0f});
             d.loads.push_back(l);
             d.fixes.push_back({l.nodes, 0});  // the group of the prescribed displacements, no digit released
             return d;
         },
         [&](double x, double y, double, double u[3]) { u[0] = gamma / 2 * y, u[1] = gamma / 2 * x, u[2] = 0; },
         {G * gamma, 0, -G * gamma}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeckSpec d = c.make();
        run(d);
        ASSERT_EQ(code, 0) << out << log;
        EXPECT_EQ(flag, 1);
        PRJform_bdsp rec;
        displacements(0, rec);
        ASSERT_EQ(rec.nnodes, d.nnodes());
        double umax = 0;
        for (int32_t n = 0; n < d.nnodes(); ++n) {
            double u[3];
            c.u(d.x(n, 0), d.x(n, 1), d.x(n, 2), u);
            for (double v : u) umax = std::max(umax, std::fabs(v));
        }
        for (int32_t n = 0; n < d.nnodes(); ++n) {
            double u[3];
            c.u(d.x(n, 0), d.x(n, 1), d.x(n, 2), u);
            for (int q = 0; q < 3; ++q) ASSERT_NEAR(rec.disp[3 * n + q], u[q], 1e-6 * umax) << "node " << n + 1;
        }
        KZforms_free_bdsp(&rec);
        Bstr b;
        stresses(0, d, b);
        const double smax = std::max(std::fabs(c.s[0]), std::fabs(c.s[2]));
        for (int32_t e = 0; e < b.rec.nsolid; ++e) {
            for (int q = 0; q < 3; ++q) ASSERT_NEAR(b.rec.so_w0[3 * e + q], c.s[q], 1e-6 * smax) << "solid " << e + 1;
            const double mises = std::sqrt(0.5 * (std::pow(c.s[0] - c.s[1], 2) + std::pow(c.s[1] - c.s[2], 2) +
                                                  std::pow(c.s[2] - c.s[0], 2)));
            ASSERT_NEAR(b.rec.so_w2[e], mises, 1e-6 * smax);
            // principal strains from Hooke's law; the strain energy density half of stress times strain
            double eps[3];
            for (int q = 0; q < 3; ++q) eps[q] = (c.s[q] - nu * (c.s[(q + 1) % 3] + c.s[(q + 2) % 3])) / E;
            for (int q = 0; q < 3; ++q) ASSERT_NEAR(b.rec.so_w1[3 * e + q], eps[q], 1e-6 * smax / E);
            ASSERT_NEAR(b.rec.so_w4[e], 0.5 * (c.s[0] * eps[0] + c.s[1] * eps[1] + c.s[2] * eps[2]),
                        1e-6 * smax * smax / E);
            ASSERT_EQ(b.rec.so_w3[e], 0.0f);  // no plastic strain
            ASSERT_EQ(b.rec.so_codes[e], 0);  // neither cracked nor crushed
        }
        // a skin without thickness follows the bar: in plane stress, the bar's stress along its length
        for (int32_t e = 0; e < b.rec.nshell; ++e)
            for (int l = 0; l < 3; ++l) {
                ASSERT_NEAR(b.rec.sh_w0[6 * e + 2 * l], c.s[0], 1e-6 * smax) << "shell " << e + 1;
                ASSERT_NEAR(b.rec.sh_w0[6 * e + 2 * l + 1], 0.0, 1e-6 * smax) << "shell " << e + 1;
            }
    }
}

// A cantilever of 4 800 tetrahedra (ten through its depth: linear tetrahedra are stiff in bending on coarser
// meshes), clamped at z = 0 and loaded across its depth at its free end: the end's deflection within 5 % of beam
// theory (bending and shear), and the constraint forces equal to minus the load.
TEST_F(FeaCore, CantileverBendsAsBeamTheorySaysAndStaysInEquilibrium) {
    const double E = 2000, nu = 0.0, h = 2, b = 0.4, L = 8, P = 1.0;
    DeckSpec d = fea_test::box(10, 2, 40, h / 10, b / 2, L / 40, static_cast<float>(E), static_cast<float>(nu));
    ASSERT_GE(d.tets.size() / 4, 2000u);
    d.fixes.push_back({d.where(2, 0.0), 111000});
    d.loads.push_back(fea_test::traction(d, 2, L, -P / (b * h), 0, 0));
    run(d);
    ASSERT_EQ(code, 0) << out << log;
    PRJform_bdsp rec;
    displacements(0, rec);
    double tip = 0;
    const std::vector<int32_t> end = d.where(2, L);
    for (int32_t n : end) tip += rec.disp[3 * n] / static_cast<double>(end.size());
    const double I = b * h * h * h / 12, A = b * h, G = E / (2 * (1 + nu));
    const double beam = -(P * L * L * L / (3 * E * I) + P * L / (5.0 / 6 * G * A));
    EXPECT_NEAR(tip / beam, 1.0, 0.05) << "tip " << tip << ", beam theory " << beam;
    double load[3], react[3];
    sum_list(rec, 0, load);
    sum_list(rec, 2, react);
    EXPECT_NEAR(load[0], -P, 1e-5);
    for (int q = 0; q < 3; ++q) EXPECT_NEAR(react[q], -load[q], 1e-4 * P) << q;
    KZforms_free_bdsp(&rec);
}

}  // namespace

namespace {

// Two halves of a bar, the upper one twice as stiff: every element at the applied stress, the end displaced as two
// springs in series, from a deck of either version. And many distinct moduli: binned into materials within 0.5 %, as the log says.
TEST_F(FeaCore, ElementsKeepTheirOwnMaterials) {
    const double E = 1000, p = 3.0, L = 6;
    DeckSpec d = fea_test::box(2, 2, 6, 1.0, static_cast<float>(E), 0.0f);  // no contraction to differ
    for (size_t e = 0; e < d.young.size(); ++e) {
        double zc = 0;
        for (int k = 0; k < 4; ++k) zc += d.x(d.tets[4 * e + k], 2) / 4;
        if (zc > L / 2) d.young[e] = static_cast<float>(2 * E);
    }
    hold_bar_base(d, 2);
    d.loads.push_back(fea_test::traction(d, 2, L, 0, 0, p));
    for (int version : {2, 1}) {  // fea_core2 on a version-2 deck, fea_core on a version-1 deck
        SCOPED_TRACE(version);
        d.version = version;
        run(d, version);
        ASSERT_EQ(code, 0) << out << log;
        EXPECT_NE(log.find("materials: one per distinct (Young's modulus, Poisson's ratio) pair: 2"), std::string::npos)
            << log;
        PRJform_bdsp rec;
        displacements(0, rec);
        const double end = p * (L / 2) / E + p * (L / 2) / (2 * E);
        for (int32_t n : d.where(2, L)) EXPECT_NEAR(rec.disp[3 * n + 2], end, 1e-6 * end);
        for (int32_t n : d.where(2, L / 2)) EXPECT_NEAR(rec.disp[3 * n + 2], p * (L / 2) / E, 1e-6 * end);
        KZforms_free_bdsp(&rec);
        Bstr b;
        stresses(0, d, b);
        for (int32_t e = 0; e < b.rec.nsolid; ++e) ASSERT_NEAR(b.rec.so_w0[3 * e], p, 1e-6 * p) << e;
    }

    // 1 200 distinct moduli or Poisson's ratios (four digits on the card): the property with many values binned, one
    // with a single value exact (read back from the CalculiX input: every material's value as the deck has it)
    const struct {
        const char* name;
        bool vary_e, vary_nu;
        const char* what;  // in the log
    } many_cases[] = {
        {"graded moduli, one Poisson's ratio", true, false, "materials: Young's modulus binned into "},
        {"one modulus, graded Poisson's ratios", false, true, "materials: Poisson's ratio binned into "},
        {"both graded", true, true, "materials: Young's modulus and Poisson's ratio binned into "},
    };
    for (const auto& c : many_cases) {
        SCOPED_TRACE(c.name);
        DeckSpec many = fea_test::box(10, 10, 2, 1.0, static_cast<float>(E), 0.25f);
        for (size_t e = 0; e < many.young.size(); ++e) {
            if (c.vary_e) many.young[e] = static_cast<float>(E * (1 + 2.0 * e / 1200));
            if (c.vary_nu) many.poisson[e] = static_cast<float>(0.1 + 0.3 * ((e * 7) % 1200) / 1200);
        }
        many.fixes.push_back({many.where(2, 0.0), 111000});
        many.loads.push_back(fea_test::traction(many, 2, 2, 0, 0, p));
        run(many);
        ASSERT_EQ(code, 0) << out << log;
        const size_t at = log.find(c.what);
        ASSERT_NE(at, std::string::npos) << log;
        int materials = 0;
        double largest = 1;
        ASSERT_EQ(std::sscanf(log.c_str() + at + std::strlen(c.what),
                              "%d materials, relative error at most 0.5 %% (largest %lf", &materials, &largest),
                  2)
            << log.substr(at, 160);
        EXPECT_LT(materials, 1200);
        EXPECT_GT(materials, 10);
        EXPECT_LE(largest, 0.5);
        // the property of one value exactly as the deck has it in every material
        std::istringstream inp(read_text(w("EXEC.ccx.inp")));
        int elastic = 0;
        for (std::string line; std::getline(inp, line);) {
            if (line != "*ELASTIC") continue;
            std::getline(inp, line);
            double e = 0, nu = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf, %lf", &e, &nu), 2) << line;
            ++elastic;
            if (!c.vary_e) { ASSERT_EQ(e, E) << line; }
            if (!c.vary_nu) { ASSERT_NEAR(nu, static_cast<double>(0.25f), 1e-12) << line; }
        }
        EXPECT_EQ(elastic, materials);
    }
}

// A plate of shells pulled at its edge (membrane): the uniform stress F / (b t) in every layer of every shell and
// the displacements of the closed form. An anchor tetrahedron, held at all its nodes, gives the stress file the
// solid the readers expect.
TEST_F(FeaCore, ShellPlateCarriesItsEdgeLoad) {
    const double E = 1000, nu = 0.3, t = 0.2, F = 4.0, a = 4;
    DeckSpec d;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i) d.coords.insert(d.coords.end(), {static_cast<float>(i), static_cast<float>(j), 0.0f});
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const int32_t n0 = j * 5 + i, n1 = n0 + 1, n2 = n0 + 6, n3 = n0 + 5;
            d.tris.insert(d.tris.end(), {n0, n1, n2, n0, n2, n3});
        }
    const size_t nsh = d.tris.size() / 3;
    d.thickness.assign(nsh, static_cast<float>(t));
    d.shell_young.assign(nsh, static_cast<float>(E));
    d.shell_poisson.assign(nsh, static_cast<float>(nu));
    const int32_t base = d.nnodes();
    d.coords.insert(d.coords.end(), {10, 10, 0, 11, 10, 0, 10, 11, 0, 10, 10, 1});
    d.tets = {base, base + 1, base + 2, base + 3};
    d.young = {static_cast<float>(E)};
    d.poisson = {static_cast<float>(nu)};
    d.fixes.push_back({{base, base + 1, base + 2, base + 3}, 111000});
    d.fixes.push_back({d.where(0, 0.0), 101000});  // the edge x = 0 held along x and out of the plane
    d.fixes.push_back({{d.at(0, 0, 0)}, 10000});
    d.fixes.push_back({d.where([&](double x, double, double z) { return x > 0 && x <= a && z == 0; }), 1000});
    fea_test::DeckLoad pull;
    for (int j = 0; j <= 4; ++j) {
        pull.nodes.push_back(d.at(a, j, 0));
        pull.values.insert(pull.values.end(), {static_cast<float>(F / 4 * (j == 0 || j == 4 ? 0.5 : 1.0)), 0, 0});
    }
    d.loads.push_back(pull);
    run(d);
    ASSERT_EQ(code, 0) << out << log;
    // the shells' solution checked at every free node like the solids', from their printed stresses
    EXPECT_NE(log.find("; each step's solution is checked at every free node, the elements' forces against its loads "
                       "(K u = f), tolerance 1e-05"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("step 1 result: "), std::string::npos) << log;
    EXPECT_NE(log.find("; K u = f holds to "), std::string::npos) << log;
    const double s = F / (a * t);
    PRJform_bdsp rec;
    displacements(0, rec);
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i) {
            const int32_t n = d.at(i, j, 0);
            EXPECT_NEAR(rec.disp[3 * n], s * i / E, 1e-6 * s * a / E) << i << "," << j;
            EXPECT_NEAR(rec.disp[3 * n + 1], -nu * s * j / E, 1e-6 * s * a / E) << i << "," << j;
        }
    KZforms_free_bdsp(&rec);
    Bstr b;
    stresses(0, d, b);
    ASSERT_EQ(b.rec.nshell, static_cast<int32_t>(nsh));
    for (size_t e = 0; e < nsh; ++e)
        for (int l = 0; l < 3; ++l) {
            EXPECT_NEAR(b.rec.sh_w0[6 * e + 2 * l], s, 1e-5 * s) << "shell " << e + 1 << " layer " << l + 1;
            EXPECT_NEAR(b.rec.sh_w0[6 * e + 2 * l + 1], 0.0, 1e-5 * s) << "shell " << e + 1 << " layer " << l + 1;
            EXPECT_NEAR(b.rec.sh_w2[3 * e + l], s, 1e-5 * s);  // equivalent stress
        }
}

// Truss bars: a bar of three members along x, held at one end and pulled at the other, stretches by the tension
// per strain of its table (tension F gives the strain F / 5000 with the table's 50 at 1 %).
// A chain of unit bars held at one end and pulled at the other: each bar stretches by its tension over its table's
// slope. In a long chain a bar's stretch is a small difference of large displacements, whose printed digits the
// solution check must allow for (their size, not the stretch's): the right solution is accepted at once (a pull
// of many digits, so that the printed displacements are rounded).
TEST_F(FeaCore, TrussBarsStretchByTheirTensionTable) {
    const struct {
        int bars;
        float pull;
    } cases[] = {{3, 2.0f}, {300, 1.234567f}};
    for (const auto [bars, force] : cases) {
        SCOPED_TRACE(std::to_string(bars) + " bars");
        DeckSpec d;
        std::vector<int32_t> free_nodes;
        for (int n = 0; n <= bars; ++n) {
            d.coords.insert(d.coords.end(), {static_cast<float>(n), 0, 0});
            if (n > 0) d.trusses.insert(d.trusses.end(), {n - 1, n}), free_nodes.push_back(n);
        }
        d.fixes.push_back({{0}, 111000});
        d.fixes.push_back({free_nodes, 11000});
        fea_test::DeckLoad pull;
        pull.nodes = {bars};
        pull.values = {force, 0, 0};
        d.loads.push_back(pull);
        run(d);
        ASSERT_EQ(code, 0) << out << log;
        EXPECT_EQ(log.find("solved again"), std::string::npos) << log;
        PRJform_bdsp rec;
        displacements(0, rec);
        for (int n = 0; n <= bars; ++n) EXPECT_NEAR(rec.disp[3 * n], force / 5000.0 * n, 1e-9 + 1e-6 * force / 5000.0 * n) << n;
        KZforms_free_bdsp(&rec);
    }
}

// Models that cannot be analysed end with the code of their fault and a log that says what it is; no result file
// is left under a result name, not even one of an earlier run, and a model refused for its elements' shapes leaves no
// CalculiX input.
TEST_F(FeaCore, ModelsThatCannotBeAnalysedEndWithTheirCode) {
    auto bar = [] {
        DeckSpec d = fea_test::box(1, 1, 2, 1.0, 1000.0f, 0.3f);
        d.loads.push_back(fea_test::traction(d, 2, 2, 0, 0, 1.0));
        return d;
    };
    // two tetrahedra on one face, the second folded back over the first
    auto folded = [](float apex_z) {
        DeckSpec d;
        d.coords = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.2f, 0.2f, apex_z};
        d.tets = {0, 1, 2, 3, 0, 2, 1, 4};
        d.young = {1000, 1000};
        d.poisson = {0.3f, 0.3f};
        d.fixes.push_back({{0, 1, 2}, 111000});
        fea_test::DeckLoad l;
        l.nodes = {3};
        l.values = {0, 0, 1};
        d.loads.push_back(l);
        return d;
    };
    struct Case {
        const char* name;
        std::function<DeckSpec()> make;
        int code;
        const char* log;
    } cases[] = {
        {"no constraint", bar, -4, "the model is not held: no node is constrained"},
        {"a second bar without constraint",
         [&] {
             DeckSpec d = bar();
             d.fixes.push_back({d.where(2, 0.0), 111000});
             const int32_t n0 = d.nnodes();
             d.coords.insert(d.coords.end(), {5, 5, 5, 6, 5, 5, 5, 6, 5, 5, 5, 6});
             d.tets.insert(d.tets.end(), {n0, n0 + 1, n0 + 2, n0 + 3});
             d.young.push_back(1000);
             d.poisson.push_back(0.3f);
             return d;
         },
         -4, "the model is not held: a part of 4 nodes (13 14 15 16) has no constraint"},
        {"held along z only",
         [&] {
             DeckSpec d = bar();
             d.fixes.push_back({d.where(2, 0.0), 1000});
             return d;
         },
         -4, "the model is not held: a part of 12 nodes (1 2 3 4 5 6 7 8 9 10 11 12) is free to move in 3 of its 6 "
             "rigid-body motions (along x, along y, about z)"},
        {"folded tetrahedron", [&] { return folded(0.5f); }, -3,
         "SOLID 2 (line 10) is inverted: it folds over SOLID 1 (line 9) across their shared face"},
        {"flat tetrahedron", [&] { return folded(0.0f); }, -3, "SOLID 2 (line 10) is degenerate (no volume)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* stale : {"EXEC.Bdsp", "EXEC.Bstr"}) std::ofstream(w(stale)) << "an earlier run";
        fs::remove(w("EXEC.ccx.inp"));
        run(c.make());
        EXPECT_EQ(code, c.code) << out << log;
        EXPECT_EQ(flag, 0);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        EXPECT_NE(log.substr(0, log.find('\n')).find("linear elastic"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(w("EXEC.Bdsp")));
        EXPECT_FALSE(fs::exists(w("EXEC.Bstr")));
        // the elements' shapes are checked while the input is written: a model they refuse leaves no input
        if (c.code == -3) { EXPECT_FALSE(fs::exists(w("EXEC.ccx.inp"))); }
    }
}

}  // namespace

namespace {

// A deck that cannot be read ends -2 with the line and card named, and nothing under a result name; so does a
// number that no model can hold (not finite, or far beyond any quantity) in any field. A field that is no number
// is named by its columns, interval times that go back by the card and field, a folder in the deck's place as a
// folder; the end line quotes whatever the deck holds in printable text.
TEST_F(FeaCore, UnreadableDecksEndWithTheLineAndCard) {
    DeckSpec d = fea_test::box(1, 1, 2, 1.0, 1000.0f, 0.3f);
    hold_bar_base(d, 1);
    d.loads.push_back(fea_test::traction(d, 2, 2, 0, 0, 1.0));
    ASSERT_TRUE(fea_test::write_deck(w("good.INP"), d));
    std::vector<std::string> lines;
    {
        std::ifstream f(w("good.INP"));
        for (std::string l; std::getline(f, l);) lines.push_back(l);
    }
    ASSERT_GT(lines.size(), 40u);
    auto deck_of = [&](size_t keep, const std::string& last) {
        std::ofstream f(w("EXEC.INP"));
        for (size_t i = 0; i < keep; ++i) f << lines[i] << "\n";
        f << last;
    };
    // the deck with one field of the first card of key replaced by text (right-aligned in its columns); the
    // reason names that card's line
    auto with_field = [&](const char* key, size_t col, size_t width, const std::string& text) {
        std::ofstream f(w("EXEC.INP"));
        bool done = false;
        std::string line_no;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string l = lines[i];
            if (!done && l.rfind(key, 0) == 0) {
                l.resize(std::max(l.size(), col - 1 + width), ' ');
                l.replace(col - 1, width, std::string(width - text.size(), ' ') + text);
                line_no = std::to_string(i + 1);
                done = true;
            }
            f << l << "\n";
        }
        return "line " + line_no;
    };
    std::string at;  // the line a field was replaced on
    struct Case {
        const char* name;
        std::function<void()> write;
        int version;
        std::string log;
    } cases[] = {
        {"cut after a whole card", [&] { deck_of(30, ""); }, 2, "line 30, card \"CNTR3\": the deck ends before its END card"},
        {"cut inside a node card", [&] { deck_of(5, lines[5].substr(0, 22)); }, 2, "line 6, card \"NODE"},
        {"a number that is none", [&] { deck_of(2, "NODE          3 0.1000000E+0X 0.00000000E+00 0.00000000E+00\n"); }, 2,
         "line 3, card \"NODE\": the field in columns 16-30 (0.1000000E+0X) is not a number"},
        {"a field of asterisks", [&] { at = with_field("NODE ", 31, 15, "***************"); }, 2,
         ", card \"NODE\": the field in columns 31-45 (***************) is not a number (a value too wide for its "
         "field is written as asterisks)"},
        {"a whole number that is none", [&] { at = with_field("SOLID", 26, 10, "12x"); }, 2,
         ", card \"SOLID\": the field in columns 26-35 (12x) is not a whole number"},
        {"interval times that go back",
         [&] {
             DeckSpec back = d;
             back.times = {0, 1, 0.5};
             back.divisions = {0, 1, 1};
             ASSERT_TRUE(fea_test::write_deck(w("EXEC.INP"), back));
             std::ifstream f(w("EXEC.INP"));
             int n = 0;
             for (std::string l; std::getline(f, l);)
                 if (++n, l.rfind("KUKAN", 0) == 0) at = "line " + std::to_string(n);
         },
         2,
         ", card \"KUKAN\": the end time 0.5000000E+00 in columns 31-45 lies before the time before it (1): interval "
         "times cannot go back"},
        {"a folder named EXEC.INP", [&] { fs::create_directory(w("EXEC.INP")); }, 2,
         "EXEC.INP: the deck " + w("EXEC.INP") + " is a folder, not a file"},
        {"binary garbage for a card", [&] { deck_of(lines.size() - 1, "\x01\xfe\xff\x1b[31mGARBAGE\nEND  \n"); }, 2,
         "card \"\\x01\\xfe\\xff\\x1b[\": unknown card"},
        {"a card no deck holds", [&] { deck_of(lines.size() - 1, "BOGUS  1\nEND  \n"); }, 2,
         "card \"BOGUS\": unknown card"},
        {"a deck of the other version", [&] { deck_of(lines.size(), ""); }, 1, "a deck of version 2, this program runs version 1"},
        {"no title", [&] { std::ofstream(w("EXEC.INP")) << "CNTND          0\n"; }, 2,
         "line 1, card \"CNTND\": the first card is no title card of version 1 or 2"},
        {"a time of an interval that is no number", [&] { at = with_field("KUKAN", 6, 15, "NaN"); }, 2,
         ", card \"KUKAN\": the field in columns 6-20 (NaN) is not a finite number"},
        {"a force that is no number", [&] { at = with_field("FORCE", 16, 15, "nan"); }, 2,
         ", card \"FORCE\": the field in columns 16-30 (nan) is not a finite number"},
        {"an infinite Young's modulus", [&] { at = with_field("PROPT", 31, 10, "Infinity"); }, 2,
         ", card \"PROPT\": the field in columns 31-40 (Infinity) is not a finite number"},
        {"a coordinate that is no number", [&] { at = with_field("NODE ", 16, 15, "NaN"); }, 2,
         ", card \"NODE\": the field in columns 16-30 (NaN) is not a finite number"},
        {"a coordinate of 1e30", [&] { at = with_field("NODE ", 31, 15, "0.1000000E+31"); }, 2,
         ", card \"NODE\": the field in columns 31-45 (0.1000000E+31) is beyond the largest value a deck may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* stale : {"EXEC.Bdsp", "EXEC.Bstr"}) std::ofstream(w(stale)) << "an earlier run";
        at.clear();
        fs::remove_all(w("EXEC.INP"));
        c.write();
        run_deck(c.version);
        EXPECT_EQ(code, -2) << out << log;
        EXPECT_EQ(flag, 0);
        EXPECT_NE(log.find(at + c.log), std::string::npos) << log;
        // the end line names the reason too, in printable text
        const std::string end_line = out.substr(out.rfind("##$$ExSv end "));
        EXPECT_NE(end_line.find(at + c.log), std::string::npos) << end_line;
        EXPECT_TRUE(std::all_of(end_line.begin(), end_line.end() - 1, [](char ch) { return ch >= 0x20 && ch < 0x7f; }))
            << end_line;
        EXPECT_FALSE(fs::exists(w("EXEC.Bdsp")));
        EXPECT_FALSE(fs::exists(w("EXEC.Bstr")));
    }
}

// The program as installed, run by /bin/sh with the script (its standard error joined to its output): what it
// printed. FEA in the script stands for the program, DIR for the work folder.
std::string run_installed(const std::string& dir, std::string script) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"FEA", KZ_BINARY_DIR "/tools/fea_core2.exe"},
                                     {"DIR", dir}})
        for (size_t at; (at = script.find(key)) != std::string::npos;) script.replace(at, key.size(), "'" + value + "'");
    kz::pf::Process p;
    std::string err, printed;
    if (!p.start({"/bin/sh", "-c", script}, dir, true, &err)) return "cannot start /bin/sh: " + err;
    char buf[4096];
    while (p.running() || p.available() > 0) {
        const long n = p.read_some(buf, sizeof buf);
        if (n > 0) printed.append(buf, static_cast<size_t>(n));
        else kz::pf::system_clock().sleep_ms(10);
    }
    return printed;
}

// Every failure names its reason in the log, on standard error and after the end line's code and flag: ccx
// missing (the results and temporaries of an earlier run are removed all the same), a work folder that cannot be
// written, a disk that fills up while ccx writes its results; a full disk, and nothing else, ends with the exit
// code 5. The last two run in a private mount namespace (unshare) on a file system of their own (tmpfs):
// read-only, and too small for ccx's results, at many sizes.
TEST(FeaCoreFailures, EveryEndBelowZeroNamesItsReason) {
    kz_test::TempDir dir;
    DeckSpec d = fea_test::box(4, 4, 8, 1.0, 1000.0f, 0.3f);
    hold_bar_base(d, 4);
    d.loads.push_back(fea_test::traction(d, 2, 8, 0, 0, 1.0));
    ASSERT_TRUE(fea_test::write_deck(dir.file("deck.INP"), d));
    const size_t deck_kb = fs::file_size(dir.file("deck.INP")) / 1024 + 1;
    const std::string room = std::to_string(deck_kb + 48) + "k";
    const std::string in_tmpfs = "unshare --mount --map-root-user sh -c \"mount -t tmpfs -o size=SIZE tmpfs DIR/w && "
                                 "cp DIR/deck.INP DIR/w/EXEC.INP && REMOUNT cd DIR/w && FEA 2>&1; echo EXIT:\\$?; "
                                 "cat EXEC.LOG; echo LEFT:; ls\"";
    auto namespaced = [&](const std::string& size, const std::string& remount) {
        std::string s = in_tmpfs;
        s.replace(s.find("SIZE"), 4, size);
        s.replace(s.find("REMOUNT"), 7, remount);
        return s;
    };
    struct Case {
        const char* name;
        std::string script;
        std::string reason;  // on the end line, on standard error and in the log
        bool logged;
    } cases[] = {
        {"ccx missing", "mkdir -p DIR/w && cp DIR/deck.INP DIR/w/EXEC.INP && cd DIR/w && PATH=DIR/w FEA 2>&1; cat EXEC.LOG",
         "ccx (CalculiX, Debian package calculix-ccx) not found on the program search path", true},
        {"a read-only work folder", namespaced("1m", "mount -o remount,ro DIR/w && "),
         "the work folder cannot be written: the log ./EXEC.LOG cannot be written: Read-only file system", false},
        {"a disk that fills up", namespaced(room, ""), "No space left on device", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(dir.file("w"));
        for (const char* stale : {"EXEC.Bdsp", "EXEC.Bstr", "EXEC.Bstr.tmp999999999.1.1"})
            std::ofstream(dir.file("w/" + std::string(stale))) << "an earlier run";
        const std::string printed = run_installed(dir.path(), c.script);
        ASSERT_EQ(printed.find("unshare:"), std::string::npos) << "private mount namespaces are needed: " << printed;
        const size_t end = printed.find("##$$ExSv end -1 0 ");
        ASSERT_NE(end, std::string::npos) << printed;
        EXPECT_NE(printed.substr(end, printed.find('\n', end) - end).find(c.reason), std::string::npos) << printed;
        EXPECT_NE(printed.find("fea_core2: error: "), std::string::npos) << printed;
        EXPECT_GE(std::count(printed.begin(), printed.end(), '\n') , 2) << printed;
        size_t seen = 0;
        for (size_t at = 0; (at = printed.find(c.reason, at)) != std::string::npos; ++at) ++seen;
        EXPECT_EQ(seen, c.logged ? 3u : 2u) << printed;  // the log too, where it can be written
        // the exit code tells a full disk, and nothing else, whatever the words
        if (const size_t exit = printed.find("EXIT:"); exit != std::string::npos) {
            EXPECT_EQ(printed.substr(exit, 6), c.reason == "No space left on device" ? "EXIT:5" : "EXIT:1") << printed;
        }
        // every clause once on standard error
        const size_t error = printed.find("fea_core2: error: ");
        const std::string said = printed.substr(error, printed.find('\n', error) - error);
        for (const char* clause : {"the work folder cannot be written", "the log ./EXEC.LOG cannot be written",
                                   "No space left on device", "ccx (CalculiX"})
            if (const size_t at = said.find(clause); at != std::string::npos) {
                EXPECT_EQ(said.find(clause, at + 1), std::string::npos) << said;
            }
        // (a file system mounted on the folder hides what lies in it)
        if (c.script.find("unshare") == std::string::npos) {
            for (const char* stale : {"EXEC.Bdsp", "EXEC.Bstr", "EXEC.Bstr.tmp999999999.1.1"})
                EXPECT_FALSE(fs::exists(dir.file("w/" + std::string(stale)))) << stale;
        }
        fs::remove_all(dir.file("w"));
    }
    // a disk that fills up anywhere: while the input for ccx is written, while ccx prints its results, while the
    // result files are written; a run that fails says so, and names the file
    int failed = 0, results_refused = 0;
    for (int extra : {16, 40, 96, 256, 300}) {
        SCOPED_TRACE(extra);
        fs::create_directories(dir.file("w"));
        const std::string printed = run_installed(dir.path(), namespaced(std::to_string(deck_kb + extra) + "k", ""));
        const size_t end = printed.find("##$$ExSv end ");
        ASSERT_NE(end, std::string::npos) << printed;
        const std::string line = printed.substr(end, printed.find('\n', end) - end);
        fs::remove_all(dir.file("w"));
        const size_t exit = printed.find("EXIT:");
        ASSERT_NE(exit, std::string::npos) << printed;
        if (line.rfind("##$$ExSv end 0 1", 0) == 0) {
            EXPECT_EQ(printed.substr(exit, 6), "EXIT:0") << printed;
            continue;
        }
        ++failed;
        // a full disk by its exit code: that of the write that failed, though the run's removals left room again
        EXPECT_EQ(printed.substr(exit, 6), "EXIT:5") << printed;
        results_refused += line.find("cannot write ./EXEC.B") != std::string::npos ? 1 : 0;
        EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
        EXPECT_NE(line.find("EXEC."), std::string::npos) << line;
        // what the failed run leaves on the full disk: the deck, the log and ccx's input at most
        const size_t left = printed.rfind("LEFT:\n");
        ASSERT_NE(left, std::string::npos) << printed;
        std::istringstream names(printed.substr(left + 6));
        for (std::string name; std::getline(names, name);)
            EXPECT_TRUE(name == "EXEC.INP" || name == "EXEC.LOG" || name == "EXEC.ccx.inp") << name << "\n" << printed;
    }
    EXPECT_GE(failed, 3);
    EXPECT_GE(results_refused, 1);  // the result files' own writes among them
    // a larger model whose result files do not fit, on a disk where removing ccx's output and the refused file's
    // temporary leaves more than a megabyte free again: the refused write still tells a full disk
    DeckSpec big = fea_test::box(8, 8, 16, 1.0, 1000.0f, 0.3f);
    hold_bar_base(big, 8);
    big.loads.push_back(fea_test::traction(big, 2, 16, 0, 0, 1.0));
    ASSERT_TRUE(fea_test::write_deck(dir.file("deck.INP"), big));
    const size_t big_kb = fs::file_size(dir.file("deck.INP")) / 1024 + 1;
    for (int extra : {1500, 2500}) {
        SCOPED_TRACE(extra);
        fs::create_directories(dir.file("w"));
        const std::string printed = run_installed(dir.path(), namespaced(std::to_string(big_kb + extra) + "k", ""));
        fs::remove_all(dir.file("w"));
        const size_t end = printed.find("##$$ExSv end -1 0 cannot write ./EXEC.B");
        ASSERT_NE(end, std::string::npos) << printed;
        EXPECT_NE(printed.find("No space left on device", end), std::string::npos) << printed;
        ASSERT_NE(printed.find("EXIT:"), std::string::npos) << printed;
        EXPECT_EQ(printed.substr(printed.find("EXIT:"), 6), "EXIT:5") << printed;
    }
}

// A log that cannot be written whole (its writes refused part of the way, here by a library preloaded into the
// program) fails the run as a full disk does, the results not stored: a used-up disk quota is named as such and,
// as a full disk, ends with the exit code 5.
TEST(FeaCoreFailures, ALogCutShortFailsTheRunAsAFullDiskDoes) {
    kz_test::TempDir dir;
    DeckSpec d = fea_test::box(2, 2, 4, 1.0, 1000.0f, 0.3f);
    hold_bar_base(d, 2);
    d.loads.push_back(fea_test::traction(d, 2, 4, 0, 0, 1.0));
    ASSERT_TRUE(fea_test::write_deck(dir.file("EXEC.INP"), d));
    const struct {
        const char* error;
        const char* said;
    } cases[] = {{"EDQUOT", "Disk quota exceeded"}, {"ENOSPC", "No space left on device"}};
    for (const auto& c : cases)
        for (const char* bytes : {"933", "0"}) {
            SCOPED_TRACE(std::string(c.error) + " after " + bytes + " bytes");
            const std::string printed = run_installed(
                dir.path(), std::string("LD_PRELOAD='") + KZ_FAKES_DIR + "/libwrite_limit.so' "
                                "ASAN_OPTIONS=verify_asan_link_order=0 FAKE_WRITE_FILE=EXEC.LOG FAKE_WRITE_BYTES=" +
                                bytes + " FAKE_WRITE_ERROR=" + c.error + " FEA 2>&1; echo EXIT:$?");
            const std::string reason = std::string("the log ./EXEC.LOG is cut short: ") + c.said;
            EXPECT_NE(printed.find("##$$ExSv end -1 0 " + reason + "\n"), std::string::npos) << printed;
            EXPECT_NE(printed.find("fea_core2: error: " + reason + "\n"), std::string::npos) << printed;
            EXPECT_NE(printed.find("EXIT:5"), std::string::npos) << printed;
            if (std::string(c.error) == "EDQUOT") {
                EXPECT_EQ(printed.find("No space left"), std::string::npos) << printed;
            }
            EXPECT_FALSE(fs::exists(dir.file("EXEC.Bdsp")));
            EXPECT_FALSE(fs::exists(dir.file("EXEC.Bstr")));
            EXPECT_EQ(fs::file_size(dir.file("EXEC.LOG")), static_cast<uintmax_t>(std::stoul(bytes)));
        }
    // the same log written whole: the run ends well
    const std::string printed = run_installed(dir.path(), "FEA 2>&1; echo EXIT:$?");
    EXPECT_NE(printed.find("##$$ExSv end 0 1\nEXIT:0"), std::string::npos) << printed;
}

// A run killed at any rename it makes (strace stops it there with SIGKILL, after ccx has ended too) leaves the
// result pair whole, or no displacements: never displacements without their stresses. The next run removes what a
// killed one left.
TEST(FeaCoreFailures, AKillLeavesNoDisplacementsWithoutTheirStresses) {
    ASSERT_TRUE(fs::exists("/usr/bin/strace")) << "strace (Debian package strace) kills the run at its renames";
    kz_test::TempDir dir;
    DeckSpec d = fea_test::box(2, 2, 4, 1.0, 1000.0f, 0.3f);
    hold_bar_base(d, 2);
    d.loads.push_back(fea_test::traction(d, 2, 4, 0, 0, 1.0));
    ASSERT_TRUE(fea_test::write_deck(dir.file("EXEC.INP"), d));
    bool finished = false;
    int killed = 0, told = 0;
    auto temporaries = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().find(".tmp") != std::string::npos) names.push_back(e.path().filename());
        return names;
    };
    for (int k = 1; k <= 20 && !finished; ++k) {
        SCOPED_TRACE("killed at rename " + std::to_string(k));
        const size_t stale = temporaries().size();
        const std::string printed = run_installed(
            dir.path(), "cd DIR && strace -qq -o /dev/null -e trace=rename,renameat,renameat2 -e inject=all:signal=SIGKILL:when=" +
                            std::to_string(k) + " FEA 2>&1");
        finished = printed.find("##$$ExSv end 0 1") != std::string::npos;
        killed += printed.find("##$$ExSv end ") == std::string::npos ? 1 : 0;
        const bool dsp = fs::exists(dir.file("EXEC.Bdsp")), str = fs::exists(dir.file("EXEC.Bstr"));
        EXPECT_TRUE(str || !dsp) << printed;
        // one temporary at most where it was killed, none of a temporary; the run after says what it removed
        const std::vector<std::string> left = temporaries();
        EXPECT_LE(left.size(), 1u);
        for (const std::string& name : left) EXPECT_EQ(name.find(".tmp"), name.rfind(".tmp")) << name;
        const std::string log = read_text(dir.file("EXEC.LOG"));
        if (stale > 0 && log.find("linear elastic static analysis") != std::string::npos) {
            ++told;
            EXPECT_NE(log.find("removed " + std::to_string(stale) + (stale == 1 ? " temporary file" : " temporary files") +
                               " that a run which was killed left in the work folder"),
                      std::string::npos)
                << log;
        }
        if (dsp && str) {
            EXPECT_EQ(KZforms_short_result(dir.file("EXEC.Bdsp").c_str(), dir.file("EXEC.Bstr").c_str(), false), nullptr);
        }
    }
    EXPECT_TRUE(finished);
    EXPECT_GE(killed, 3);
    EXPECT_GE(told, 1);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A stop signal while ccx runs (a stand-in that waits) stops ccx and ends with the code of a stopped run, -100,
// with no result files.
TEST(FeaCoreFailures, AStopEndsWithTheStopCode) {
    kz_test::TempDir dir, bin;
    DeckSpec d = fea_test::box(1, 1, 2, 1.0, 1000.0f, 0.3f);
    hold_bar_base(d, 1);
    d.loads.push_back(fea_test::traction(d, 2, 2, 0, 0, 1.0));
    ASSERT_TRUE(fea_test::write_deck(dir.file("EXEC.INP"), d));
    const std::string ccx = kz_test::install_fake(bin.path(), "ccx", "print  STEP 1\nsleep 60000\n");
    kz::pf::Process p;
    std::string err, printed;
    ASSERT_TRUE(p.start({"/bin/sh", "-c", "PATH='" + bin.path() + "' exec '" KZ_BINARY_DIR "/tools/fea_core2.exe' 2>&1"},
                        dir.path(), true, &err))
        << err;
    kz::pf::Clock& clock = kz::pf::system_clock();
    for (int i = 0; i < 1000 && !fs::exists(ccx + ".args"); ++i) clock.sleep_ms(10);
    ASSERT_TRUE(fs::exists(ccx + ".args"));
    ::kill(p.pid(), SIGTERM);
    char buf[4096];
    for (int i = 0; i < 1000 && (p.running() || p.available() > 0); ++i) {
        const long n = p.read_some(buf, sizeof buf);
        if (n > 0) printed.append(buf, static_cast<size_t>(n));
        else clock.sleep_ms(10);
    }
    EXPECT_FALSE(p.running()) << printed;
    EXPECT_NE(printed.find("##$$ExSv end -100 0 stopped by a stop signal"), std::string::npos) << printed;
    EXPECT_NE(read_text(dir.file("EXEC.LOG")).find("error: stopped by a stop signal"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("EXEC.Bdsp")));
}

// The help names the settings that decide the threads, in both languages.
TEST(FeaCoreThreads, TheHelpNamesTheThreadSettings) {
    kz_test::TempDir dir;
    for (const char* lang : {"C", "japanese"}) {
        SCOPED_TRACE(lang);
        const std::string help = run_installed(dir.path(), std::string("XP_LANG=") + lang + " FEA --help");
        for (const char* name : {"KZ_THREADS", "OMP_NUM_THREADS", "CCX_NPROC_EQUATION_SOLVER"})
            EXPECT_NE(help.find(name), std::string::npos) << name << "\n" << help;
        // the rule as it is: the processors other work keeps busy, never the machine's load
        EXPECT_NE(help.find(*lang == 'C' ? "less those that other work keeps busy at the start"
                                         : "起動時に他の処理がふさいでいないもの"),
                  std::string::npos)
            << help;
        EXPECT_EQ(help.find(*lang == 'C' ? "machine's load" : "マシンの負荷"), std::string::npos) << help;
    }
}

// Given arguments, or started where there is no deck, the program prints its usage, ends 2 and writes nothing
// (whoever watches it still reads an end line where it was started as a run is).
TEST(FeaCoreThreads, WithoutADeckOrWithArgumentsItPrintsItsUsageAndWritesNothing) {
    kz_test::TempDir dir;
    for (const char* lang : {"C", "japanese"})
        for (const char* args : {"", " EXEC.INP", " a b c"}) {
            SCOPED_TRACE(std::string(lang) + args);
            const std::string printed =
                run_installed(dir.path(), std::string("XP_LANG=") + lang + " FEA" + args + " 2>&1; echo EXIT:$?; ls");
            EXPECT_NE(printed.find(*lang == 'C' ? "usage: fea_core2.exe" : "使い方: fea_core2.exe"), std::string::npos)
                << printed;
            EXPECT_NE(printed.find("EXIT:2\n"), std::string::npos) << printed;
            EXPECT_EQ(printed.substr(printed.find("EXIT:2\n") + 7), "") << printed;  // nothing in the folder
            EXPECT_EQ(printed.find("##$$ExSv end -2 0 ") != std::string::npos, *args == '\0') << printed;
        }
}

// ccx's threads where the caller sets none: its own work on the processors this program may use less those other
// work keeps busy (the sum of their busy shares, rounded), at least two; the equation solver on two where four
// processors or more, or two free ones, are there, else on one. Work on other processors, however much, does not
// enter; the model's size does not either.
TEST(FeaCoreThreads, TheThreadsFollowTheProcessorsAndHowBusyTheyAreTheEquationSolverKeepsToTwo) {
    auto times = [](int n, double b) { return std::vector<double>(static_cast<size_t>(n), b); };
    const struct {
        const char* name;
        int processors;
        std::vector<double> busy;
        int ccx, solver, busy_count;
    } cases[] = {
        {"seven quiet processors (the machine busy elsewhere)", 7, times(7, 0.0), 7, 2, 0},
        {"their counters unknown", 7, {}, 7, 2, 0},
        {"a little work beside on each", 7, times(7, 0.05), 7, 2, 0},
        {"three of them busy", 7, {1, 1, 1, 0, 0, 0, 0}, 4, 2, 3},
        {"each half busy", 7, times(7, 0.5), 4, 2, 3},
        {"all of them busy", 7, times(7, 1.0), 2, 2, 7},
        {"three, all busy", 3, times(3, 1.0), 2, 1, 3},
        {"three, one busy", 3, {0, 1, 0}, 2, 2, 1},
        {"two quiet ones", 2, {0, 0}, 2, 2, 0},
        {"two, one of them busy", 2, {0, 1}, 2, 1, 1},
        {"two, a third of each busy", 2, {0.3, 0.3}, 2, 1, 1},
        {"one", 1, {0}, 1, 1, 0},
        {"one, busy", 1, {1}, 1, 1, 1},
        {"none known", 0, {}, 1, 1, 0},
        {"a quota of four on a set of 15, eleven busy", 4, [] {
             std::vector<double> b(15, 1.0);
             std::fill(b.begin(), b.begin() + 4, 0.0);
             return b;
         }(), 4, 2, 0},
        {"a quota of four on a set of 15, fourteen busy", 4, [] {
             std::vector<double> b(15, 1.0);
             b[0] = 0.0;
             return b;
         }(), 2, 2, 3},
        {"shares out of range or unknown", 4, {std::nan(""), 2.0, -1.0, 0.0}, 3, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kz::tools::CcxThreads t = kz::tools::ccx_threads(c.processors, c.busy);
        EXPECT_EQ(t.ccx, c.ccx);
        EXPECT_EQ(t.solver, c.solver);
        EXPECT_EQ(t.busy, c.busy_count);
    }
}

// ccx's own failures become end codes; its messages go into the log's reason.
TEST(FeaCoreCcxFailure, OutputDecidesTheEndCode) {
    const struct {
        const char* output;
        bool signaled;
        int exit_code;
        int code;
        const char* why;
    } cases[] = {
        {"\n Using 1 threads\n\n matrix found to be singular\n", false, 255, -4, "the stiffness matrix is singular"},
        {" *ERROR in e_c3d: nonpositive jacobian\n        determinant in element           7\n", false, 201, -3,
         "*ERROR in e_c3d: nonpositive jacobian\n        determinant in element           7"},
        {" *ERROR in allocation: could not allocate 800000000 bytes\n", false, 1, -5, "ccx ran out of memory"},
        {" *ERROR reading *MATERIAL: no name\n", false, 201, -1, "ccx ended with 201; ccx says:\n*ERROR reading *MATERIAL"},
        {" STEP 1\n", true, -1, -1, "ccx died by a signal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const kz::tools::FeaEnd e = kz::tools::ccx_failure(c.output, c.signaled, c.exit_code);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.flag, 0);
        EXPECT_NE(e.why.find(c.why), std::string::npos) << e.why;
    }
}

// The same model written by hand as a CalculiX input and run by ccx alone: the displacements the adapter's result
// file gives back through the project's reader agree to 1e-6. Two steps of a ramped load: the program (as
// installed, started in its work folder without arguments) reports the steps it solves and stores each.
TEST_F(FeaCore, AgreesWithCcxRunAloneAndStoresEveryStep) {
    // a wedge of two tetrahedra, its base held, its apex pulled sideways and up
    DeckSpec d;
    d.coords = {0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 2, 2, 2};
    d.tets = {0, 1, 2, 3, 1, 2, 3, 4};
    d.young = {1500, 700};
    d.poisson = {0.3f, 0.2f};
    d.fixes.push_back({{0, 1, 2}, 111000});
    fea_test::DeckLoad l;
    l.nodes = {3, 4};
    l.values = {0.5f, 0, 1, 0, 0.25f, 2};
    l.times = {0, 2};
    l.factors = {0, 1};
    d.loads.push_back(l);
    d.times = {0, 1, 2};
    d.divisions = {0, 5, 5};
    ASSERT_TRUE(fea_test::write_deck(w("EXEC.INP"), d));
    // the program itself
    kz::pf::Process p;
    std::string err;
    ASSERT_TRUE(p.start({KZ_BINARY_DIR "/tools/fea_core2.exe"}, dir.path(), true, &err)) << err;
    std::string printed;
    char buf[4096];
    while (p.running() || p.available() > 0) {
        const long n = p.read_some(buf, sizeof buf);
        if (n > 0) printed.append(buf, static_cast<size_t>(n));
        else kz::pf::system_clock().sleep_ms(10);
    }
    EXPECT_NE(printed.find("##$$ExSv proc 50\n##$$ExSv proc 90\n##$$ExSv proc 100\n##$$ExSv end 0 1\n"),
              std::string::npos)
        << printed;
    int32_t steps = 0;
    ASSERT_EQ(KZforms_search_bdsp(w("EXEC.Bdsp").c_str(), &steps), 1);
    EXPECT_EQ(steps, 2);
    ASSERT_EQ(KZforms_search_bstr(w("EXEC.Bstr").c_str(), &steps), 1);
    EXPECT_EQ(steps, 2);

    // ccx alone on the hand-written input, in a folder of its own
    kz_test::TempDir alone;
    std::ofstream(alone.file("wedge.inp")) << R"(*NODE, NSET=NALL
1, 0, 0, 0
2, 2, 0, 0
3, 0, 2, 0
4, 0, 0, 2
5, 2, 2, 2
*ELEMENT, TYPE=C3D4, ELSET=A
1, 1, 2, 3, 4
*ELEMENT, TYPE=C3D4, ELSET=B
2, 2, 3, 4, 5
*MATERIAL, NAME=MA
*ELASTIC
1500., 0.3
*MATERIAL, NAME=MB
*ELASTIC
700., 0.2
*SOLID SECTION, ELSET=A, MATERIAL=MA
*SOLID SECTION, ELSET=B, MATERIAL=MB
*BOUNDARY
1, 1, 3, 0.
2, 1, 3, 0.
3, 1, 3, 0.
*STEP
*STATIC
*CLOAD
4, 1, 0.25
4, 3, 0.5
5, 2, 0.125
5, 3, 1.
*NODE PRINT, NSET=NALL
U
*END STEP
*STEP
*STATIC
*CLOAD
4, 1, 0.5
4, 3, 1.
5, 2, 0.25
5, 3, 2.
*NODE PRINT, NSET=NALL
U
*END STEP
)";
    kz::pf::Process ccx;
    ASSERT_TRUE(ccx.start({kz::tools::find_ccx(""), "-i", "wedge"}, alone.path(), true, &err)) << err;
    while (ccx.running()) {
        ccx.read_some(buf, sizeof buf);
        kz::pf::system_clock().sleep_ms(10);
    }
    ASSERT_TRUE(ccx.succeeded());
    std::ifstream dat(alone.file("wedge.dat"));
    std::vector<std::vector<double>> alone_u;
    for (std::string line; std::getline(dat, line);) {
        if (line.find("displacements") != std::string::npos) alone_u.emplace_back(15, 0.0);
        int node;
        double u[3];
        if (!alone_u.empty() && std::sscanf(line.c_str(), "%d %lf %lf %lf", &node, &u[0], &u[1], &u[2]) == 4)
            for (int q = 0; q < 3; ++q) alone_u.back()[3 * (node - 1) + q] = u[q];
    }
    ASSERT_EQ(alone_u.size(), 2u);
    for (int s = 0; s < 2; ++s) {
        PRJform_bdsp rec;
        displacements(s, rec);
        EXPECT_EQ(rec.head[0], 5 * (s + 1));  // the calculation step at the end of the interval
        float t;
        std::memcpy(&t, &rec.head[1], 4);
        EXPECT_EQ(t, static_cast<float>(s + 1));
        double umax = 0;
        for (double v : alone_u[s]) umax = std::max(umax, std::fabs(v));
        ASSERT_GT(umax, 0);
        for (int k = 0; k < 15; ++k) EXPECT_NEAR(rec.disp[k], alone_u[s][k], 1e-6 * umax) << "step " << s + 1 << ", " << k;
        KZforms_free_bdsp(&rec);
    }
}

// Three steps of different loads on a wedge, one base node held only across x with a load along x: each step's
// constraint forces balance its loads, and the free direction of that node has no constraint force. The steps'
// results as ccx printed them, with the constraint forces of the last step scaled by 0.9091 (a run of ccx that
// went wrong), played back by a stand-in for ccx: ccx's equation solver runs on one thread; a run out of balance
// is made once more with ccx on one thread, and when that is out of balance too, the end is -1 0 with no result
// files and the log names the step and the sums.
TEST_F(FeaCore, StepsOutOfEquilibriumAreSolvedAgainOrRefused) {
    DeckSpec d;
    d.coords = {0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 2, 2, 2};
    d.tets = {0, 1, 2, 3, 1, 2, 3, 4};
    d.young = {1500, 700};
    d.poisson = {0.3f, 0.2f};
    d.fixes.push_back({{0, 1}, 111000});
    d.fixes.push_back({{2}, 11000});  // y and z held, x free
    fea_test::DeckLoad l;
    l.nodes = {3, 4, 2};
    l.values = {0.5f, 0, 1, 0, 0.25f, 2, 3, 0, 0};
    l.times = {0, 1, 2, 3};
    l.factors = {0, 1, -2, 0.5f};
    d.loads.push_back(l);
    d.times = {0, 1, 2, 3};
    d.divisions = {0, 1, 1, 1};
    run(d);
    ASSERT_EQ(code, 0) << out << log;
    EXPECT_NE(log.find("the direct solver SPOOLES"), std::string::npos) << log;
    const std::string inp = read_text(w("EXEC.ccx.inp"));
    size_t asked = 0;
    for (size_t at = 0; (at = inp.find("*STATIC, SOLVER=SPOOLES\n", at)) != std::string::npos; ++at) ++asked;
    EXPECT_EQ(asked, 3u) << inp;
    const double factor[3] = {1, -2, 0.5};
    for (int s = 0; s < 3; ++s) {
        PRJform_bdsp rec;
        displacements(s, rec);
        double load[3], react[3];
        sum_list(rec, 0, load);
        sum_list(rec, 2, react);
        EXPECT_NEAR(load[0], 3.5 * factor[s], 1e-6) << "step " << s + 1;
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(react[q], -load[q], 1e-4) << "step " << s + 1 << ", " << q;
        for (int32_t i = 0; i < rec.nl[2]; ++i) {
            if (rec.lindex[2][i] == 2) {
                EXPECT_EQ(rec.lvalue[2][3 * i], 0.0f) << "step " << s + 1;
            }
        }
        KZforms_free_bdsp(&rec);
    }

    // ccx's printed results of the same input, and a copy with the last step out of balance
    kz_test::TempDir alone;
    std::string good;
    ASSERT_NO_FATAL_FAILURE(ccx_alone(alone, good));
    const size_t last = good.rfind("forces (fx,fy,fz) for set NREACT");
    ASSERT_NE(last, std::string::npos) << good;
    // every constraint force of the last step at 0.9091 of itself
    std::istringstream rows(good.substr(last));
    std::string bad = good.substr(0, last), row;
    bool block = true;  // up to the next block head
    for (int node; std::getline(rows, row);) {
        double f[3];
        if (row.find('(') != std::string::npos && bad.size() > last) block = false;
        if (block && std::sscanf(row.c_str(), "%d %lf %lf %lf", &node, &f[0], &f[1], &f[2]) == 4) {
            char scaled[160];
            std::snprintf(scaled, sizeof scaled, "%10d %13.6E %13.6E %13.6E", node, 0.9091 * f[0], 0.9091 * f[1],
                          0.9091 * f[2]);
            row = scaled;
        }
        bad += row + "\n";
    }
    ASSERT_NE(bad, good);
    // the last step's displacement of node 5 (free, loaded) a thousandth off along x, its constraint forces as they
    // were: the sums still balance, K u = f does not. ccx's equation solver on 15 threads on a busy machine gave such
    // solutions on the benchmark's bar (60 000 tetrahedra): 4 runs of 12 wrong in their second step, three of them
    // balanced within 1e-3 while K u = f was off by 8 to 20 % at some node; the right ones hold to 3e-7
    const size_t last_u = good.rfind("displacements (vx,vy,vz) for set NALL");
    ASSERT_NE(last_u, std::string::npos);
    std::string off = good;
    {
        const size_t row = off.find("\n         5 ", last_u);
        ASSERT_NE(row, std::string::npos) << good.substr(last_u);
        const size_t row_end = off.find('\n', row + 1);
        int node = 0;
        double u[3];
        ASSERT_EQ(std::sscanf(off.c_str() + row + 1, "%d %lf %lf %lf", &node, &u[0], &u[1], &u[2]), 4);
        ASSERT_NE(u[0], 0.0);
        char moved[160];
        std::snprintf(moved, sizeof moved, "%10d %13.6E %13.6E %13.6E", node, 1.001 * u[0], u[1], u[2]);
        off.replace(row + 1, row_end - row - 1, moved);
    }
    std::ofstream(alone.file("good.dat")) << good;
    std::ofstream(alone.file("bad.dat")) << bad;
    std::ofstream(alone.file("off.dat")) << off;

    // ccx's threads as the caller sets them, given back after the run
    const char* omp = std::getenv("OMP_NUM_THREADS");
    const std::string omp_before = omp ? omp : "";
    setenv("OMP_NUM_THREADS", "3", 1);
    unsetenv("CCX_NPROC_EQUATION_SOLVER");
    struct Case {
        const char* name;
        const char* plan;  // of the stand-in for ccx, in the work folder
        int code, flag, runs;
        const char* why;   // of the run again, and of the end when it fails
    } cases[] = {
        {"in balance, K u = f", "append runs x\nrequire_env OMP_NUM_THREADS 3\nrequire_env CCX_NPROC_EQUATION_SOLVER 2\n"
                                "copy GOOD EXEC.ccx.dat\n", 0, 1, 1, ""},
        {"out of balance once", "append runs x\nskip_if_exists ran 3\nwrite ran x\ncopy BAD EXEC.ccx.dat\nexit 0\n"
                                "require_env OMP_NUM_THREADS 1\nrequire_env CCX_NPROC_EQUATION_SOLVER 1\n"
                                "copy GOOD EXEC.ccx.dat\n", 0, 1, 2, "step 3 is not in equilibrium: constraint forces ("},
        {"out of balance twice", "append runs x\ncopy BAD EXEC.ccx.dat\n", -1, 0, 2, "step 3 is not in equilibrium"},
        {"balanced, K u = f off once", "append runs x\nskip_if_exists ran 3\nwrite ran x\ncopy OFF EXEC.ccx.dat\nexit 0\n"
                                       "require_env OMP_NUM_THREADS 1\nrequire_env CCX_NPROC_EQUATION_SOLVER 1\n"
                                       "copy GOOD EXEC.ccx.dat\n", 0, 1, 2, "step 3 does not solve K u = f: its residual is "},
        {"balanced, K u = f off twice", "append runs x\ncopy OFF EXEC.ccx.dat\n", -1, 0, 2,
         "step 3 does not solve K u = f: its residual is "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kz_test::TempDir bin;
        std::string plan = c.plan;
        for (const auto& [key, file] : {std::pair<std::string, std::string>{"GOOD", "good.dat"}, {"BAD", "bad.dat"},
                                        {"OFF", "off.dat"}})
            for (size_t at; (at = plan.find(key)) != std::string::npos;) plan.replace(at, key.size(), alone.file(file));
        kz_test::install_fake(bin.path(), "ccx", plan);
        fs::remove(w("runs"));
        fs::remove(w("ran"));
        run_deck(2, bin.path());
        EXPECT_EQ(code, c.code) << out << log;
        EXPECT_EQ(flag, c.flag) << out;
        EXPECT_EQ(read_text(w("runs")).size(), static_cast<size_t>(c.runs)) << log;
        EXPECT_EQ(fs::exists(w("EXEC.Bdsp")), c.code == 0);
        EXPECT_EQ(fs::exists(w("EXEC.Bstr")), c.code == 0);
        EXPECT_NE(log.find(" -i EXEC.ccx on 3 threads (OMP_NUM_THREADS=3 as set), the direct solver SPOOLES on 2 threads "
                           "(CCX_NPROC_EQUATION_SOLVER=2: on more Debian's ccx solves wrongly now and then); each step's "
                           "solution is checked at every free node, the elements' forces against its loads (K u = f), "
                           "tolerance 1e-05"),
                  std::string::npos)
            << log;
        EXPECT_STREQ(std::getenv("OMP_NUM_THREADS"), "3");
        EXPECT_EQ(std::getenv("CCX_NPROC_EQUATION_SOLVER"), nullptr);
        if (c.runs > 1) {
            EXPECT_NE(log.find(std::string("ccx: ") + c.why), std::string::npos) << log;
            EXPECT_NE(log.find("run again with OMP_NUM_THREADS=1 and the equation solver on one thread"),
                      std::string::npos)
                << log;
        }
        if (c.code == 0) {
            const size_t result = log.find("step 3 result: ");
            ASSERT_NE(result, std::string::npos) << log;
            EXPECT_NE(log.find("; K u = f holds to "), std::string::npos) << log;
            // a second solution says so on its step's result line
            const std::string line = log.substr(result, log.find('\n', result) - result);
            EXPECT_EQ(line.find("; solved again on one thread (the solution on 2 threads of the equation solver failed "
                                "its check)") != std::string::npos,
                      c.runs > 1)
                << line;
        } else {
            EXPECT_NE(log.find(std::string("error: ") + c.why), std::string::npos) << log;
        }
    }
    // on many threads the equation solver keeps to two, unless the caller sets its own count
    setenv("OMP_NUM_THREADS", "12", 1);
    for (const char* own : {"", "12"}) {
        SCOPED_TRACE(own);
        if (*own) setenv("CCX_NPROC_EQUATION_SOLVER", own, 1);
        kz_test::TempDir bin;
        kz_test::install_fake(bin.path(), "ccx",
                              "require_env OMP_NUM_THREADS 12\nrequire_env CCX_NPROC_EQUATION_SOLVER " +
                                  std::string(*own ? own : "2") + "\ncopy " + alone.file("good.dat") + " EXEC.ccx.dat\n");
        run_deck(2, bin.path());
        EXPECT_EQ(code, 0) << out << log;
        EXPECT_NE(log.find(*own ? "SPOOLES on 12 threads (CCX_NPROC_EQUATION_SOLVER=12 as set); each"
                                : "SPOOLES on 2 threads (CCX_NPROC_EQUATION_SOLVER=2: on more Debian's ccx solves "
                                  "wrongly now and then); each"),
                  std::string::npos)
            << log;
        unsetenv("CCX_NPROC_EQUATION_SOLVER");
    }
    // the log states the threads ccx and its equation solver run on and why, whichever settings are given: the
    // caller's OMP_NUM_THREADS, else KZ_THREADS, else the processors this program may use (a mask of one or two)
    unsetenv("OMP_NUM_THREADS");
    const char* kz_threads = std::getenv("KZ_THREADS");
    const std::string kz_threads_before = kz_threads ? kz_threads : "";
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    const struct {
        const char *omp, *kz;
        int cpus;  // a mask of that many processors (0: as it is)
        const char *ccx, *solver, *said;
    } settings[] = {
        {nullptr, "1", 0, "1", "1",
         " -i EXEC.ccx on one thread (OMP_NUM_THREADS=1 as KZ_THREADS sets), the direct solver SPOOLES on one thread "
         "(CCX_NPROC_EQUATION_SOLVER=1: no more than ccx's own); each"},
        {nullptr, "6", 0, "6", "2",
         " -i EXEC.ccx on 6 threads (OMP_NUM_THREADS=6 as KZ_THREADS sets), the direct solver SPOOLES on 2 threads "
         "(CCX_NPROC_EQUATION_SOLVER=2: on more Debian's ccx solves wrongly now and then); each"},
        {"3", "1", 0, "3", "2", " -i EXEC.ccx on 3 threads (OMP_NUM_THREADS=3 as set), the direct solver SPOOLES on 2 threads"},
        {nullptr, nullptr, 1, "1", "1",
         " -i EXEC.ccx on one thread (OMP_NUM_THREADS=1: the one processor this program may use), the direct solver "
         "SPOOLES on one thread (CCX_NPROC_EQUATION_SOLVER=1: no more than ccx's own); each"},
        // on two processors the threads depend on how busy other work keeps them
        {nullptr, nullptr, 2, nullptr, nullptr, ": the 2 processors this program may use"},
    };
    for (const auto& t : settings) {
        SCOPED_TRACE(t.said);
        if (t.omp) setenv("OMP_NUM_THREADS", t.omp, 1);
        else unsetenv("OMP_NUM_THREADS");
        if (t.kz) setenv("KZ_THREADS", t.kz, 1);
        else unsetenv("KZ_THREADS");
        if (t.cpus > 0) {
            cpu_set_t few;
            CPU_ZERO(&few);
            for (int c = 0, n = 0; c < CPU_SETSIZE && n < t.cpus; ++c)
                if (CPU_ISSET(c, &mask)) CPU_SET(c, &few), ++n;
            ASSERT_EQ(sched_setaffinity(0, sizeof few, &few), 0);
        }
        if (t.cpus == 0 || kz::usable_processors() == t.cpus) {
            kz_test::TempDir bin;
            kz_test::install_fake(bin.path(), "ccx",
                                  (t.ccx ? "require_env OMP_NUM_THREADS " + std::string(t.ccx) : std::string()) +
                                      (t.solver ? "\nrequire_env CCX_NPROC_EQUATION_SOLVER " + std::string(t.solver) : "") +
                                      "\ncopy " + alone.file("good.dat") + " EXEC.ccx.dat\n");
            run_deck(2, bin.path());
            EXPECT_EQ(code, 0) << out << log;
            EXPECT_NE(log.find(t.said), std::string::npos) << log;
            EXPECT_EQ(log.find("one for every"), std::string::npos) << log;
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
    }
    if (kz_threads) setenv("KZ_THREADS", kz_threads_before.c_str(), 1);
    else unsetenv("KZ_THREADS");
    if (omp) setenv("OMP_NUM_THREADS", omp_before.c_str(), 1);
    else unsetenv("OMP_NUM_THREADS");
    // ccx's output that a killed run left is removed by the next run, which says so as it does of its temporaries
    {
        kz_test::TempDir bin;
        kz_test::install_fake(bin.path(), "ccx", "copy " + alone.file("good.dat") + " EXEC.ccx.dat\n");
        std::ofstream(w("EXEC.ccx.frd")) << std::string(3000000, 'x');
        std::ofstream(w("spooles.out")) << std::string(500000, 'x');
        run_deck(2, bin.path());
        EXPECT_EQ(code, 0) << out << log;
        EXPECT_NE(log.find("removed 2 files of ccx's output (3.5 MB) that a run which was killed left in the work folder\n"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(fs::exists(w("EXEC.ccx.frd")));
        EXPECT_FALSE(fs::exists(w("spooles.out")));
        run_deck(2, bin.path());
        EXPECT_EQ(code, 0) << out << log;
        EXPECT_EQ(log.find("of ccx's output"), std::string::npos) << log;
    }
}

}  // namespace

namespace {

// A plate of nx x ny cells of shells (4 x 4 of edge 1 unless told) from the origin along the unit axes a and b, its
// nodes numbered along a first, with an anchor tetrahedron held at all its nodes far from it (the stress file's
// readers expect a solid). swap: every triangle listed the other way round (its normal reversed).
DeckSpec shell_plate(const double a[3], const double b[3], double E, double nu, double t, bool swap = false, int nx = 4,
                     int ny = 4, double la = 4, double lb = 4) {
    DeckSpec d;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double u = la * i / nx, v = lb * j / ny;
            d.coords.insert(d.coords.end(), {static_cast<float>(u * a[0] + v * b[0]), static_cast<float>(u * a[1] + v * b[1]),
                                             static_cast<float>(u * a[2] + v * b[2])});
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int32_t n0 = j * (nx + 1) + i, n1 = n0 + 1, n2 = n0 + nx + 2, n3 = n0 + nx + 1;
            if (swap) d.tris.insert(d.tris.end(), {n0, n2, n1, n0, n3, n2});
            else d.tris.insert(d.tris.end(), {n0, n1, n2, n0, n2, n3});
        }
    const size_t nsh = d.tris.size() / 3;
    d.thickness.assign(nsh, static_cast<float>(t));
    d.shell_young.assign(nsh, static_cast<float>(E));
    d.shell_poisson.assign(nsh, static_cast<float>(nu));
    const int32_t base = d.nnodes();
    d.coords.insert(d.coords.end(), {20, 20, 20, 21, 20, 20, 20, 21, 20, 20, 20, 21});
    d.tets = {base, base + 1, base + 2, base + 3};
    d.young = {static_cast<float>(E)};
    d.poisson = {static_cast<float>(nu)};
    d.fixes.push_back({{base, base + 1, base + 2, base + 3}, 111000});
    return d;
}

// Shells in every orientation, at a uniaxial stress s along an in-plane direction (every node displaced as that
// state has it): in every layer of every shell the principal stresses s and 0, the principal strains s / E and
// -nu s / E, the angle of the largest principal stress from the shell's first edge, the equivalent stress and the
// first-crack strength ratio (critical stress 10) of the closed form.
TEST_F(FeaCore, ShellResultsHoldInEveryOrientation) {
    const double E = 1000, nu = 0.3, t = 0.2, s = 5;
    const double r2 = std::sqrt(0.5), r3 = std::sqrt(1.0 / 3), r6 = std::sqrt(1.0 / 6);
    const struct Case {
        const char* name;
        double a[3], b[3];  // the plate's axes
        double along[2];    // the stress direction in them
        bool swap;
    } cases[] = {
        {"x-y plane, along x", {1, 0, 0}, {0, 1, 0}, {1, 0}, false},
        {"x-y plane, along the diagonal", {1, 0, 0}, {0, 1, 0}, {r2, r2}, false},
        {"x-z plane, along z", {1, 0, 0}, {0, 0, 1}, {0, 1}, false},
        {"y-z plane, along y", {0, 1, 0}, {0, 0, 1}, {1, 0}, false},
        {"y-z plane, along z, triangles reversed", {0, 1, 0}, {0, 0, 1}, {0, 1}, true},
        {"upright at 45 degrees, along z", {r2, r2, 0}, {0, 0, 1}, {0, 1}, false},
        {"oblique, at 30 degrees to its axes", {r3, r3, r3}, {-2 * r6, r6, r6}, {std::sqrt(0.75), 0.5}, false},
        {"oblique, triangles reversed", {r3, r3, r3}, {-2 * r6, r6, r6}, {0.5, -std::sqrt(0.75)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeckSpec d = shell_plate(c.a, c.b, E, nu, t, c.swap);
        double dir[3], across[3];
        for (int k = 0; k < 3; ++k) {
            dir[k] = c.along[0] * c.a[k] + c.along[1] * c.b[k];
            across[k] = -c.along[1] * c.a[k] + c.along[0] * c.b[k];
        }
        fea_test::DeckLoad l;
        l.disp = true;
        for (int32_t n = 0; n < 25; ++n) {
            double along = 0, side = 0;
            for (int k = 0; k < 3; ++k) along += dir[k] * d.x(n, k), side += across[k] * d.x(n, k);
            l.nodes.push_back(n);
            for (int k = 0; k < 3; ++k)
                l.values.push_back(static_cast<float>(s / E * (along * dir[k] - nu * side * across[k])));
        }
        d.loads.push_back(l);
        d.fixes.push_back({l.nodes, 0});
        run(d);
        ASSERT_EQ(code, 0) << out << log;
        Bstr b;
        stresses(0, d, b);
        ASSERT_EQ(b.rec.nshell, 32);
        for (int32_t e = 0; e < 32; ++e) {
            // the shell's first edge and its normal by the node order of its card (the stored order's first,
            // third and second node)
            const int32_t tri[3] = {d.tris[3 * e], d.tris[3 * e + 2], d.tris[3 * e + 1]};
            double e1[3], n[3], e2[3], q[3];
            for (int k = 0; k < 3; ++k) e1[k] = d.x(tri[1], k) - d.x(tri[0], k), q[k] = d.x(tri[2], k) - d.x(tri[0], k);
            n[0] = e1[1] * q[2] - e1[2] * q[1], n[1] = e1[2] * q[0] - e1[0] * q[2], n[2] = e1[0] * q[1] - e1[1] * q[0];
            e2[0] = n[1] * e1[2] - n[2] * e1[1], e2[1] = n[2] * e1[0] - n[0] * e1[2], e2[2] = n[0] * e1[1] - n[1] * e1[0];
            double cs = 0, sn = 0;
            for (int k = 0; k < 3; ++k) cs += dir[k] * e1[k], sn += dir[k] * e2[k];
            const double angle = std::atan2(sn, cs) * 180 / M_PI;
            for (int y = 0; y < 3; ++y) {
                SCOPED_TRACE("shell " + std::to_string(e + 1) + ", layer " + std::to_string(y + 1));
                ASSERT_NEAR(b.rec.sh_w0[6 * e + 2 * y], s, 1e-5 * s);
                ASSERT_NEAR(b.rec.sh_w0[6 * e + 2 * y + 1], 0.0, 1e-5 * s);
                ASSERT_NEAR(b.rec.sh_w1[6 * e + 2 * y], s / E, 1e-5 * s / E);
                ASSERT_NEAR(b.rec.sh_w1[6 * e + 2 * y + 1], -nu * s / E, 1e-5 * s / E);
                ASSERT_NEAR(b.rec.sh_w2[3 * e + y], s, 1e-5 * s);
                ASSERT_NEAR(b.rec.sh_ssr1[3 * e + y], 100 * s / 10, 1e-3);
                // the angle is a direction: modulo 180 degrees
                ASSERT_NEAR(std::fmod(b.opt.sh_extra[6 * e + 2 * y] - angle + 360 + 90, 180.0) - 90, 0.0, 1e-3);
            }
        }
    }
}

// The shells of a tube whose rings of `around` nodes (along + 1 of them) the deck holds already, each quad of two
// rings cut into two triangles, of thickness t and material (E, nu); then a tetrahedron of that material apart from
// them, held in all its freedoms (a deck of shells alone is none the solver takes).
namespace {
void tube_shells_and_a_held_tet(DeckSpec& d, int around, int along, double t, double E, double nu) {
    for (int k = 0; k < along; ++k)
        for (int i = 0; i < around; ++i) {
            const int32_t n0 = k * around + i, n1 = k * around + (i + 1) % around, n2 = n1 + around, n3 = n0 + around;
            d.tris.insert(d.tris.end(), {n0, n1, n2, n0, n2, n3});
        }
    const size_t nsh = d.tris.size() / 3;
    d.thickness.assign(nsh, static_cast<float>(t));
    d.shell_young.assign(nsh, static_cast<float>(E));
    d.shell_poisson.assign(nsh, static_cast<float>(nu));
    const int32_t base = d.nnodes();
    d.coords.insert(d.coords.end(), {40, 40, 40, 41, 40, 40, 40, 41, 40, 40, 40, 41});
    d.tets = {base, base + 1, base + 2, base + 3};
    d.young = {static_cast<float>(E)};
    d.poisson = {static_cast<float>(nu)};
    d.fixes.push_back({{base, base + 1, base + 2, base + 3}, 111000});
}
}  // namespace

// A tube of shells (radius 10, thickness 0.5, 32 facets around, length 20) held at its base along its axis and
// pressed by 100 along its axis at its top: in every shell the axial stress -F / (2 pi R t), no hoop stress, the
// strains of that stress, and the top shortened by the axial strain.
TEST_F(FeaCore, ShellTubeCarriesItsAxialLoad) {
    const double R = 10, t = 0.5, F = 100, E = 1000, nu = 0.3, L = 20;
    const int around = 32, along = 10;
    DeckSpec d;
    for (int k = 0; k <= along; ++k)
        for (int i = 0; i < around; ++i) {
            const double phi = 2 * M_PI * i / around;
            d.coords.insert(d.coords.end(), {static_cast<float>(R * std::cos(phi)), static_cast<float>(R * std::sin(phi)),
                                             static_cast<float>(L * k / along)});
        }
    tube_shells_and_a_held_tet(d, around, along, t, E, nu);
    std::vector<int32_t> bottom, top;
    for (int i = 0; i < around; ++i) bottom.push_back(i), top.push_back(along * around + i);
    d.fixes.push_back({bottom, 1000});
    // across the radius only: the base may widen
    d.fixes.push_back({{0, around / 2}, 10000});
    d.fixes.push_back({{around / 4}, 100000});
    fea_test::DeckLoad press;
    for (int32_t n : top) press.nodes.push_back(n), press.values.insert(press.values.end(), {0, 0, static_cast<float>(-F / around)});
    d.loads.push_back(press);
    run(d);
    ASSERT_EQ(code, 0) << out << log;
    const double sigma = -F / (2 * M_PI * R * t);
    Bstr b;
    stresses(0, d, b);
    for (size_t e = 0; e < d.tris.size() / 3; ++e)
        for (int y = 0; y < 3; ++y) {
            SCOPED_TRACE("shell " + std::to_string(e + 1) + ", layer " + std::to_string(y + 1));
            // ccx's shells of a faceted tube are a little thinner than t across their facets (t along the nodes'
            // mean normals): the middle within 1 %, the surfaces, bent a little at the facets' edges, within 2 %
            const double tol = (y == 1 ? 1e-2 : 2e-2) * -sigma;
            ASSERT_NEAR(b.rec.sh_w0[6 * e + 2 * y], 0.0, 1e-2 * -sigma);
            ASSERT_NEAR(b.rec.sh_w0[6 * e + 2 * y + 1], sigma, tol);
            ASSERT_NEAR(b.rec.sh_w1[6 * e + 2 * y], -nu * sigma / E, tol / E);
            ASSERT_NEAR(b.rec.sh_w1[6 * e + 2 * y + 1], sigma / E, tol / E);
            ASSERT_NEAR(b.rec.sh_w2[3 * e + y], -sigma, tol);
        }
    PRJform_bdsp rec;
    displacements(0, rec);
    for (int32_t n : top) EXPECT_NEAR(rec.disp[3 * n + 2], sigma / E * L, 1e-2 * -sigma / E * L) << n;
    double load[3], react[3];
    sum_list(rec, 0, load);
    sum_list(rec, 2, react);
    // the constraint forces of the base's shells, whose normals at the ring above take that ring's shells too
    EXPECT_NEAR(react[2], F, 1e-6 * F);
    KZforms_free_bdsp(&rec);
}

}  // namespace

namespace {

// Constraint forces where shells meet solids or are held with their rotations: whole, and in balance with the
// loads. A bar of 96 tetrahedra (E 1000, 2 x 2 x 4) with 64 shells of thickness 0.5 on its sides: pressed by 100
// at its top (the solids' and the shells' shares of one uniform stress) with its base clamped, the base's
// constraint forces sum to 100 (with the base's rotations held too); its top displaced by 0.08 with the base free
// to contract, the bar carries E (4 + 0.5 x 8) 0.08 / 4 = 160 at either end, and the top moves as the closed form
// says. Plates turned 30
// degrees three ways, clamped at one edge with their rotations and pulled or bent at the other, and one with a
// truss bar hung from a clamped node: their constraint forces sum to minus the load. The same with one corner
// held in all six degrees of freedom and the far corner loaded, and strips turned 37 degrees about two axes, their
// root held with its rotations and their tip pulled: the root's forces balance the pull, the tip stretches by
// F L / (E A), and node by node the turned strip's constraint forces are the upright one's turned.
TEST_F(FeaCore, ConstraintForcesAreWholeWhereShellsMeetSolids) {
    const double E = 1000, nu = 0.3, t = 0.5, F = 100, delta = 0.08;
    auto skin = [&] {
        DeckSpec d = fea_test::box(2, 2, 4, 1.0, static_cast<float>(E), static_cast<float>(nu));
        auto side = [&](auto node) {
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 2; ++j) {
                    const int32_t n0 = node(j, k), n1 = node(j + 1, k), n2 = node(j + 1, k + 1), n3 = node(j, k + 1);
                    d.tris.insert(d.tris.end(), {n0, n1, n2, n0, n2, n3});
                }
        };
        side([&](int j, int k) { return d.at(0, j, k); });
        side([&](int j, int k) { return d.at(2, j, k); });
        side([&](int j, int k) { return d.at(j, 0, k); });
        side([&](int j, int k) { return d.at(j, 2, k); });
        const size_t nsh = d.tris.size() / 3;
        d.thickness.assign(nsh, static_cast<float>(t));
        d.shell_young.assign(nsh, static_cast<float>(E));
        d.shell_poisson.assign(nsh, static_cast<float>(nu));
        return d;
    };
    // a plate of shells turned 30 degrees (about: 0 about x, 1 about z and upright, 2 about z in the x-y plane),
    // its first edge clamped, its last edge pulled by 10 along dir
    auto turned_plate = [&](int about, std::vector<double> dir) {
        const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
        const double a[3][3] = {{1, 0, 0}, {c, s, 0}, {c, s, 0}}, b[3][3] = {{0, s, c}, {0, 0, 1}, {-s, c, 0}};
        DeckSpec d = shell_plate(a[about], b[about], E, nu, 0.2);
        d.fixes.push_back({{0, 1, 2, 3, 4}, 111111});
        fea_test::DeckLoad l;
        for (int i = 0; i <= 4; ++i) {
            l.nodes.push_back(20 + i);
            const double share = i == 0 || i == 4 ? 1.25 : 2.5;
            for (double v : dir) l.values.push_back(static_cast<float>(share * v));
        }
        d.loads.push_back(l);
        return d;
    };
    // a strip of 8 x 1 cells of shells (10 long, 1 wide, thickness 0.2) along a, across b, its root held in all six
    // degrees of freedom, its tip pulled by 10 along its length
    const double c37 = std::cos(37 * M_PI / 180), s37 = std::sin(37 * M_PI / 180);
    const double strip_a[3] = {c37 * c37, c37 * s37, -s37}, strip_b[3] = {-s37, c37, 0};  // about y, then about z
    const double strip_L = 10, strip_t = 0.2, strip_F = 10;
    auto turned_strip = [&](int cells_across, const double* strip_a, const double* strip_b) {
        const int nx = 8, ny = cells_across;
        DeckSpec d = shell_plate(strip_a, strip_b, E, nu, strip_t, false, nx, ny, strip_L, 1);
        fea_test::DeckFix root;
        fea_test::DeckLoad l;
        for (int j = 0; j <= ny; ++j) {
            root.nodes.push_back(j * (nx + 1));
            l.nodes.push_back(j * (nx + 1) + nx);
            const double share = strip_F / ny * (j == 0 || j == ny ? 0.5 : 1.0);
            for (int k = 0; k < 3; ++k) l.values.push_back(static_cast<float>(share * strip_a[k]));
        }
        root.code = 111111;
        d.fixes.push_back(root);
        d.loads.push_back(l);
        return d;
    };
    auto on_root = [&](double x, double y, double z) {
        return std::fabs(x * strip_a[0] + y * strip_a[1] + z * strip_a[2]) < 1e-4 && x < 15;
    };
    struct Case {
        const char* name;
        std::function<DeckSpec()> make;
        std::function<bool(double, double, double)> where;  // the nodes whose constraint forces are summed
        double force[3];                                   // their sum
        double top;                                        // the top's displacement along z (0: not checked)
        double tip = 0;                                    // the strip's tip stretch along its length (0: not checked)
    } cases[] = {
        {"plate turned 30 degrees about y, a corner held with its rotations, its far corner loaded across its plane",
         [&] {
             const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
             const double a[3] = {c, 0, -s}, b[3] = {0, 1, 0};
             DeckSpec d = shell_plate(a, b, E, nu, 0.2);
             d.fixes.push_back({{0}, 111111});
             fea_test::DeckLoad l;
             l.nodes = {24};
             l.values = {static_cast<float>(25 * s), 0, static_cast<float>(25 * c)};
             d.loads.push_back(l);
             return d;
         },
         [](double x, double y, double z) { return x == 0 && y == 0 && z == 0; },
         {-25 * std::sin(M_PI / 6), 0, -25 * std::cos(M_PI / 6)},
         0},
        {"strip turned 37 degrees about two axes, one cell wide, its root held with its rotations, pulled",
         [&] { return turned_strip(1, strip_a, strip_b); }, on_root, {-strip_F * strip_a[0], -strip_F * strip_a[1], -strip_F * strip_a[2]},
         0, strip_F * strip_L / (E * strip_t)},
        {"strip turned 37 degrees about two axes, three cells wide, its root held with its rotations, pulled",
         [&] { return turned_strip(3, strip_a, strip_b); }, on_root, {-strip_F * strip_a[0], -strip_F * strip_a[1], -strip_F * strip_a[2]},
         0, strip_F * strip_L / (E * strip_t)},
        {"skin pressed at its top, its base clamped",
         [&] {
             DeckSpec d = skin();
             const double s = F / (4 + t * 8);
             fea_test::DeckLoad l = fea_test::traction(d, 2, 4, 0, 0, -s);
             // the shells' share: s t per length of their top edges, half to each end (every rim node ends two)
             for (int32_t n : d.where(2, 4.0)) {
                 const double x = d.x(n, 0), y = d.x(n, 1);
                 if (!(x == 0 || x == 2 || y == 0 || y == 2)) continue;
                 const auto it = std::find(l.nodes.begin(), l.nodes.end(), n);
                 l.values[3 * (it - l.nodes.begin()) + 2] += static_cast<float>(-s * t);
             }
             d.loads.push_back(l);
             d.fixes.push_back({d.where(2, 0.0), 111000});
             return d;
         },
         [](double, double, double z) { return z == 0; },
         {0, 0, F},
         0},
        {"skin displaced at its top, its base free to contract",
         [&] {
             DeckSpec d = skin();
             hold_bar_base(d, 2);
             fea_test::DeckLoad l;
             l.disp = true;
             l.nodes = d.where(2, 4.0);
             for (size_t i = 0; i < l.nodes.size(); ++i) l.values.insert(l.values.end(), {0, 0, static_cast<float>(delta)});
             d.loads.push_back(l);
             d.fixes.push_back({l.nodes, 220000});  // x and y released: only z is prescribed
             return d;
         },
         [](double, double, double z) { return z == 4; },
         {0, 0, E * (4 + t * 8) * delta / 4},
         delta},
        {"plate turned 30 degrees about z, clamped with its rotations, pulled in its plane",
         [&] { return turned_plate(1, {0, 0, 1}); },
         [](double, double, double z) { return z == 0; },
         {0, 0, -10},
         0},
        {"plate turned 30 degrees about x, clamped with its rotations, pulled in its plane",
         [&] { return turned_plate(0, {0, std::sin(M_PI / 6), std::cos(M_PI / 6)}); },
         [](double, double, double z) { return z == 0; },
         {0, -10 * std::sin(M_PI / 6), -10 * std::cos(M_PI / 6)},
         0},
        {"plate turned 30 degrees in the x-y plane, clamped with its rotations, pulled in its plane",
         [&] { return turned_plate(2, {-std::sin(M_PI / 6), std::cos(M_PI / 6), 0}); },
         [](double x, double y, double) { return std::fabs(-std::sin(M_PI / 6) * x + std::cos(M_PI / 6) * y) < 1e-5; },
         {10 * std::sin(M_PI / 6), -10 * std::cos(M_PI / 6), 0},
         0},
        {"plate turned 30 degrees in the x-y plane, clamped with its rotations, bent across its plane",
         [&] { return turned_plate(2, {0, 0, 1}); },
         [](double x, double y, double) { return std::fabs(-std::sin(M_PI / 6) * x + std::cos(M_PI / 6) * y) < 1e-5; },
         {0, 0, -10},
         0},
        {"upright plate with a truss bar hung from a clamped node, the bar pulled down",
         [&] {
             DeckSpec d = turned_plate(1, {0, 0, 0});
             const int32_t foot = d.nnodes();
             d.coords.insert(d.coords.end(), {static_cast<float>(d.x(2, 0)), static_cast<float>(d.x(2, 1)), -1.0f});
             d.trusses = {2, foot};
             d.fixes.push_back({{foot}, 110000});
             d.loads[0].nodes = {foot};
             d.loads[0].values = {0, 0, -10};
             return d;
         },
         [](double, double, double z) { return z == 0; },
         {0, 0, 10},
         0},
        {"skin pressed at its top, its base clamped with its rotations",
         [&] {
             DeckSpec d = skin();
             d.loads.push_back(fea_test::traction(d, 2, 4, 0, 0, -F / 4));
             d.fixes.push_back({d.where(2, 0.0), 111111});
             return d;
         },
         [](double, double, double z) { return z == 0; },
         {0, 0, F},
         0},
        {"plate turned 30 degrees about x, clamped with its rotations, bent across its plane",
         [&] { return turned_plate(0, {0, std::cos(M_PI / 6), -std::sin(M_PI / 6)}); },
         [](double, double, double z) { return z == 0; },
         {0, -10 * std::cos(M_PI / 6), 10 * std::sin(M_PI / 6)},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeckSpec d = c.make();
        run(d);
        EXPECT_EQ(code, 0) << out << log;
        if (code) continue;
        PRJform_bdsp rec;
        displacements(0, rec);
        double sum[3] = {0, 0, 0};
        for (int32_t i = 0; i < rec.nl[2]; ++i) {
            const int32_t n = rec.lindex[2][i];
            if (c.where(d.x(n, 0), d.x(n, 1), d.x(n, 2)))
                for (int q = 0; q < 3; ++q) sum[q] += rec.lvalue[2][3 * i + q];
        }
        const double size = std::fabs(c.force[0]) + std::fabs(c.force[1]) + std::fabs(c.force[2]);
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(sum[q], c.force[q], 1e-3 * size) << q;
        if (c.top != 0) {
            for (int32_t n : d.where(2, 4.0)) EXPECT_NEAR(rec.disp[3 * n + 2], c.top, 1e-4 * c.top) << n;
        }
        if (c.tip != 0) {
            for (int32_t n : d.loads[0].nodes) {
                double along = 0;
                for (int q = 0; q < 3; ++q) along += rec.disp[3 * n + q] * strip_a[q];
                // the strip contracts across freely but for its root: its tip within 2 % of F L / (E A)
                EXPECT_NEAR(along, c.tip, 2e-2 * c.tip) << n;
            }
        }
        KZforms_free_bdsp(&rec);
    }
    // node by node: the turned strip's constraint forces are the upright one's turned
    const double x_axis[3] = {1, 0, 0}, y_axis[3] = {0, 1, 0};
    std::vector<std::vector<double>> per_node;
    for (const double* axes : {x_axis, strip_a}) {
        run(turned_strip(3, axes, axes == x_axis ? y_axis : strip_b));
        ASSERT_EQ(code, 0) << out << log;
        PRJform_bdsp rec;
        displacements(0, rec);
        std::vector<double> f(3 * 4, 0.0);  // the root's four nodes, in their own frame (along, across, normal)
        const double* a = axes;
        const double* b = axes == x_axis ? y_axis : strip_b;
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        for (int32_t i = 0; i < rec.nl[2]; ++i) {
            const int32_t node = rec.lindex[2][i];
            if (node % 9 != 0 || node >= 36) continue;
            const float* v = &rec.lvalue[2][3 * i];
            for (int q = 0; q < 3; ++q) {
                f[3 * (node / 9)] += v[q] * a[q];
                f[3 * (node / 9) + 1] += v[q] * b[q];
                f[3 * (node / 9) + 2] += v[q] * n[q];
            }
        }
        per_node.push_back(f);
        KZforms_free_bdsp(&rec);
    }
    for (size_t k = 0; k < per_node[0].size(); ++k) EXPECT_NEAR(per_node[1][k], per_node[0][k], 1e-5 * strip_F) << k;
}

// A cylinder of thick shells (radius 10, thickness 0.5, length 20; 32 x 10 cells) along the unit axis c, clamped with
// its rotations at its base ring, under an inner pressure p (nodal forces along the radius, the top ring's halved)
// with a pull F along its axis and a push Q across it at its top ring: the base's constraint forces sum to minus
// the loads. Their shells turn at every node, so the normal ccx expands a shell along at a node next to the base
// is the mean of all the shells there, those of the ring above the base among them.
TEST_F(FeaCore, CurvedShellsHeldAtOneEndBalanceTheirLoads) {
    const double R = 10, t = 0.5, E = 1000, nu = 0.3, L = 20, p = 0.2, F = 30, Q = 5;
    const int around = 32, along = 10;
    const double r3 = std::sqrt(1.0 / 3), r2 = std::sqrt(0.5), r6 = std::sqrt(1.0 / 6);
    struct Case {
        const char* name;
        double a[3], b[3], c[3];  // the cylinder's frame: across, across, along its axis
    } cases[] = {
        {"along z", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"along (1, 1, 1)", {r2, -r2, 0}, {r6, r6, -2 * r6}, {r3, r3, r3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeckSpec d;
        for (int k = 0; k <= along; ++k)
            for (int i = 0; i < around; ++i) {
                const double phi = 2 * M_PI * i / around, x = R * std::cos(phi), y = R * std::sin(phi), z = L * k / along;
                for (int q = 0; q < 3; ++q) d.coords.push_back(static_cast<float>(x * c.a[q] + y * c.b[q] + z * c.c[q]));
            }
        tube_shells_and_a_held_tet(d, around, along, t, E, nu);
        std::vector<int32_t> ring;
        for (int i = 0; i < around; ++i) ring.push_back(i);
        d.fixes.push_back({ring, 111111});
        fea_test::DeckLoad l;
        double load[3] = {0, 0, 0}, size = 0;
        for (int k = 1; k <= along; ++k)
            for (int i = 0; i < around; ++i) {
                const double phi = 2 * M_PI * i / around, share = p * (2 * M_PI * R / around) * (L / along) * (k == along ? 0.5 : 1.0);
                double f[3];
                for (int q = 0; q < 3; ++q) {
                    f[q] = share * (std::cos(phi) * c.a[q] + std::sin(phi) * c.b[q]);
                    if (k == along) f[q] += (F * c.c[q] + Q * c.a[q]) / around;
                }
                l.nodes.push_back(k * around + i);
                for (int q = 0; q < 3; ++q) {
                    l.values.push_back(static_cast<float>(f[q]));
                    load[q] += static_cast<float>(f[q]);
                    size += std::fabs(static_cast<float>(f[q]));
                }
            }
        d.loads.push_back(l);
        run(d);
        ASSERT_EQ(code, 0) << out << log;
        PRJform_bdsp rec;
        displacements(0, rec);
        double react[3] = {0, 0, 0};
        for (int32_t i = 0; i < rec.nl[2]; ++i)
            if (rec.lindex[2][i] < around)
                for (int q = 0; q < 3; ++q) react[q] += rec.lvalue[2][3 * i + q];
        KZforms_free_bdsp(&rec);
        // the printed stresses' seven digits and the result file's floats: within 1e-6 of the loads' magnitude
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(react[q], -load[q], 1e-6 * size) << q;
    }
}

// A wrong solution of a model with shells or truss bars, whose constraint forces still balance the loads in sum:
// one shell's printed stresses a thousandth off (as a wrong displacement of its wedge would leave them), or a bar's
// end moved by a thousandth. The check at every free node finds it, ccx runs again on one thread and the log says
// so; ccx's own printout of the same model passes on the first run.
TEST_F(FeaCore, WrongSolutionsOfShellsAndBarsAreSolvedAgain) {
    const double E = 1000, nu = 0.3;
    // a plate of shells upright in the x-z plane, clamped with its rotations at z = 0, pulled at z = 4 along z and
    // across; a bar hung from its middle node of the base, its foot held across and pulled down
    DeckSpec d = shell_plate(std::vector<double>{1, 0, 0}.data(), std::vector<double>{0, 0, 1}.data(), E, nu, 0.2);
    d.fixes.push_back({{0, 1, 2, 3, 4}, 111111});
    const int32_t foot = d.nnodes();
    d.coords.insert(d.coords.end(), {static_cast<float>(d.x(2, 0)), static_cast<float>(d.x(2, 1)), -1.0f});
    d.trusses = {2, foot};
    d.fixes.push_back({{foot}, 110000});
    fea_test::DeckLoad l;
    for (int i = 0; i <= 4; ++i) {
        l.nodes.push_back(20 + i);
        const double share = i == 0 || i == 4 ? 1.25 : 2.5;
        l.values.insert(l.values.end(), {static_cast<float>(0.3 * share), static_cast<float>(0.2 * share), static_cast<float>(share)});
    }
    l.nodes.push_back(foot);
    l.values.insert(l.values.end(), {0, 0, -10});
    d.loads.push_back(l);
    run(d);
    ASSERT_EQ(code, 0) << out << log;
    // ccx's printout of the same input, run alone
    kz_test::TempDir alone;
    std::string good;
    ASSERT_NO_FATAL_FAILURE(ccx_alone(alone, good));
    // the row of a block (its head's words) whose leading numbers are `key`, its values times `by`
    auto scaled = [&](const std::string& head, const std::string& key, double by) {
        std::string dat = good;
        const size_t block = dat.find(head);
        EXPECT_NE(block, std::string::npos) << head;
        const size_t row = dat.find("\n" + key + " ", block);
        EXPECT_NE(row, std::string::npos) << key;
        if (block == std::string::npos || row == std::string::npos) return dat;
        const size_t end = dat.find('\n', row + 1);
        std::istringstream in(dat.substr(row + 1 + key.size(), end - row - 1 - key.size()));
        std::string moved = key;
        for (double v; in >> v;) {
            char b[32];
            std::snprintf(b, sizeof b, " %13.6E", v * by);
            moved += b;
        }
        dat.replace(row + 1, end - row - 1, moved);
        EXPECT_NE(dat, good);
        return dat;
    };
    // the plate's shells are elements 2 to 33 (the anchor tetrahedron is 1): shell 20 lies inside, away from the
    // base; the foot's displacement along z
    char foot_key[16];
    std::snprintf(foot_key, sizeof foot_key, "%10d", foot + 1);
    struct Case {
        const char* name;
        std::string dat;
    } cases[] = {
        {"ccx's own printout", good},
        {"a shell's stresses a thousandth off", scaled("stresses (elem, integ.pnt.,sxx,syy,szz,sxy,sxz,syz) for set ESHELL",
                                                     "        21   1", 1.001)},
        {"a bar's foot moved a thousandth", scaled("displacements (vx,vy,vz) for set NALL", foot_key, 1.001)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(alone.file("first.dat")) << c.dat;
        kz_test::TempDir bin;
        kz_test::install_fake(bin.path(), "ccx",
                              "append runs x\nskip_if_exists ran 3\nwrite ran x\ncopy " + alone.file("first.dat") +
                                  " EXEC.ccx.dat\nexit 0\nrequire_env OMP_NUM_THREADS 1\nrequire_env "
                                  "CCX_NPROC_EQUATION_SOLVER 1\ncopy " + alone.file("EXEC.ccx.dat") + " EXEC.ccx.dat\n");
        fs::remove(w("runs"));
        fs::remove(w("ran"));
        run_deck(2, bin.path());
        EXPECT_EQ(code, 0) << out << log;
        const bool wrong = c.dat != good;
        EXPECT_EQ(read_text(w("runs")).size(), wrong ? 2u : 1u) << log;
        EXPECT_EQ(log.find("ccx: step 1 does not solve K u = f: its residual is ") != std::string::npos, wrong) << log;
        EXPECT_EQ(log.find("run again with OMP_NUM_THREADS=1 and the equation solver on one thread") != std::string::npos,
                  wrong)
            << log;
        const size_t result = log.find("step 1 result: ");
        ASSERT_NE(result, std::string::npos) << log;
        const std::string line = log.substr(result, log.find('\n', result) - result);
        EXPECT_EQ(line.find("; solved again on one thread") != std::string::npos, wrong) << line;
        EXPECT_NE(line.find("; K u = f holds to "), std::string::npos) << line;
    }
}

}  // namespace

namespace {

// The log says what was analysed in an engineer's terms: the deck, folder and date, the units, what is held, each
// step's loads as forces, the time of each step and of the run, and each step's result (largest displacement, the
// constraint forces against the loads); no internal end codes, no card name left unexplained, and one line on the
// tetrahedra handed to ccx in its node order.
TEST_F(FeaCore, TheLogSpeaksToAnEngineer) {
    const double E = 1000, nu = 0.3, p = 2.5, L = 6;
    DeckSpec d = fea_test::box(2, 2, 6, 1.0, static_cast<float>(E), static_cast<float>(nu));
    for (size_t e = 0; e < d.tets.size() / 4; e += 2) std::swap(d.tets[4 * e + 1], d.tets[4 * e + 2]);
    hold_bar_base(d, 2);
    d.loads.push_back(fea_test::traction(d, 2, L, 0, 0, p));
    d.loads[0].times = {0, 2};
    d.loads[0].factors = {0, 1};
    d.times = {0, 1, 2};
    d.divisions = {0, 1, 1};
    run(d);
    ASSERT_EQ(code, 0) << out << log;
    for (const std::string& line :
         {"analysis of the deck " + w("EXEC.INP") + " in the work folder " + dir.path() + ", 20",
          std::string("units: lengths and displacements mm, forces kgf, stresses and Young's moduli kgf/mm2, strains mm/mm"),
          std::string("held (fixed or displaced as prescribed): 7 nodes along z; 1 node along y, z; 1 node along x, y, z"),
          // counts of one with their noun in the singular
          std::string("model: 63 nodes, 144 solids (C3D4), 0 shells (S3), 0 truss bars (T3D2); 1 load group, 3 "
                      "constraint groups\n"),
          std::string("step 1 (interval 1, time 1, calculation step 1): applied loads (0, 0, 5) kgf on 9 nodes\n"),
          std::string("step 2 (interval 2, time 2, calculation step 2): applied loads (0, 0, 10) kgf on 9 nodes\n"),
          std::string("step 1 solved in "), std::string("step 2 solved in "), std::string("time in all: "),
          std::string("element orientation: 72 of 144 tetrahedra are listed in the deck's node order"),
          std::string("(the interval card KUKAN)")})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const char* noise : {"end code", "flag 1", "load factors", "node order:"})
        EXPECT_EQ(log.find(noise), std::string::npos) << noise << "\n" << log;
    // the largest displacement is the top corner's: the bar's stretch and its contraction across
    const double top = std::sqrt(std::pow(p * L / E, 2) + 2 * std::pow(nu * p * 2 / E, 2));
    const size_t at = log.find("step 2 result: largest displacement ");
    ASSERT_NE(at, std::string::npos) << log;
    double u = 0;
    double react[3] = {}, load[3] = {};
    ASSERT_EQ(std::sscanf(log.c_str() + at,
                          "step 2 result: largest displacement %lf mm (node %*d); constraint forces (%lf, %lf, %lf) kgf "
                          "against applied loads (%lf, %lf, %lf) kgf",
                          &u, &react[0], &react[1], &react[2], &load[0], &load[1], &load[2]),
              7)
        << log.substr(at, 200);
    EXPECT_NEAR(u, top, 1e-2 * top);
    EXPECT_NEAR(react[2], -10, 1e-4);
    EXPECT_NEAR(load[2], 10, 1e-6);
    EXPECT_NE(log.find("step 1 result: largest displacement "), std::string::npos) << log;
    // each step's residual of K u = f: ccx's solution holds to the seven digits it prints (5e-7), every tetrahedron's
    // stiffness assembled as ccx has it whichever node order the deck lists
    for (const char* step : {"step 1 result: ", "step 2 result: "}) {
        const size_t s = log.find(step);
        ASSERT_NE(s, std::string::npos) << log;
        const size_t r = log.find("; K u = f holds to ", s);
        ASSERT_NE(r, std::string::npos) << log.substr(s, 300);
        ASSERT_LT(r, log.find('\n', s));
        double residual = 1;
        ASSERT_EQ(std::sscanf(log.c_str() + r, "; K u = f holds to %lf of the nodal forces' magnitude", &residual), 1);
        EXPECT_LE(residual, 5e-7) << step;
        EXPECT_NE(log.find(", within 1e-05\n", r), std::string::npos) << log.substr(r, 200);
    }
    // the equation solver on two threads where ccx has two or more and the caller does not set its own (on this
    // program's processors four or more of them; with fewer the load decides)
    const char* own = std::getenv("CCX_NPROC_EQUATION_SOLVER");
    const int run_threads = std::getenv("OMP_NUM_THREADS") ? std::atoi(std::getenv("OMP_NUM_THREADS"))
                            : std::getenv("KZ_THREADS")    ? kz::thread_count()
                                                           : kz::usable_processors();
    if (!own && !std::getenv("OMP_NUM_THREADS") && !std::getenv("KZ_THREADS") && run_threads < 4) return;
    const int solver_threads = own && std::atoi(own) > 0 ? std::atoi(own) : std::min(2, run_threads);
    EXPECT_NE(log.find("SPOOLES on " + (solver_threads == 1 ? std::string("one thread") : std::to_string(solver_threads) + " threads")),
              std::string::npos)
        << log;
}

}  // namespace

namespace {

// ccx's printed file damaged in one or two places: the run is refused with the first bad line in the file's order,
// whichever block it lies in (the element lines are read apart from the nodes' and taken back in order).
TEST(FeaCoreOutput, DamagedPrintedResultsAreRefusedAtTheirFirstBadLine) {
    kz_test::TempDir dir;
    fea_test::DeckSpec d = fea_test::box(2, 2, 2, 1.0, 1000.0f, 0.3f);
    d.fixes.push_back({d.where(2, 0.0), 111000});
    d.loads.push_back(fea_test::traction(d, 2, 2.0, 0.0, 0.0, -1.0));
    d.times = {0, 1, 2};
    d.divisions = {0, 1, 1};
    ASSERT_TRUE(fea_test::write_deck(dir.file("EXEC.INP"), d));
    KdeckModel m;
    std::string why;
    kz::tools::CcxPlan plan;
    ASSERT_EQ(KZdeck_read_deck(dir.file("EXEC.INP").c_str(), &m, &why), 1) << why;
    ASSERT_TRUE(kz::tools::write_ccx_input(m, dir.file("EXEC.ccx.inp"), plan, &why)) << why;
    const size_t nsteps = plan.step_times.size(), nnodes = m.coords.size() / 3, nsolid = m.solids.size() / 4;
    ASSERT_EQ(nsteps, 2u);
    // the printed blocks of every step (values of no meaning: each case fails before they are weighed)
    auto printed = [&](const std::function<std::string(size_t step, const char* block, size_t row, std::string)>& damage) {
        std::string t = "\n";
        for (size_t s = 0; s < nsteps; ++s) {
            t += " displacements (vx,vy,vz) for set NALL and time  0.1000000E+01\n\n";
            for (size_t n = 0; n < nnodes; ++n)
                t += damage(s, "u", n, std::to_string(n + 1) + "  1.000000E-03  0.000000E+00 -2.000000E-03") + "\n";
            t += "\n forces (fx,fy,fz) for set NREACT and time  0.1000000E+01\n\n";
            t += damage(s, "rf", 0, "1  0.000000E+00  0.000000E+00  1.000000E+00") + "\n";
            for (const char* b : {"stresses", "strains"}) {
                t += std::string("\n ") + b + " (elem, integ.pnt.,xx,yy,zz,xy,xz,yz) for set ESOLID and time  0.1E+01\n\n";
                for (size_t e = 0; e < nsolid; ++e)
                    t += damage(s, b, e, std::to_string(e + 1) + "   1  1.0E+00  2.0E+00  3.0E+00  0.0E+00  0.0E+00  0.0E+00") +
                         "\n";
            }
        }
        return t;
    };
    struct Case {
        const char* name;
        std::function<std::string(size_t, const char*, size_t, std::string)> damage;
        const char* why;
    } cases[] = {
        {"an element line unreadable, a node line after it too",
         [](size_t s, const char* b, size_t row, std::string l) {
             if (s == 0 && std::string(b) == "strains" && row == 3) return std::string("4   1  1.0E+00  x");
             if (s == 1 && std::string(b) == "u" && row == 2) return std::string("3  zz");
             return l;
         },
         "unreadable line in "},
        {"an unknown element, an unknown node after it",
         [](size_t s, const char* b, size_t row, std::string l) {
             if (s == 0 && std::string(b) == "stresses" && row == 5) l.replace(0, 1, "999");
             if (s == 1 && std::string(b) == "rf") return std::string("777  0.0E+00  0.0E+00  1.0E+00");
             return l;
         },
         "ccx printed an unknown solid 999"},
        {"a node unreadable before a bad element line",
         [](size_t s, const char* b, size_t row, std::string l) {
             if (s == 1 && std::string(b) == "u" && row == 0) return std::string("1  zz");
             if (s == 1 && std::string(b) == "strains" && row == 0) return std::string("1   7  1.0E+00  x");
             return l;
         },
         "unreadable line in "},
        {"an element of the wrong point, then one step too many",
         [](size_t s, const char* b, size_t row, std::string l) {
             if (s == 1 && std::string(b) == "strains" && row + 1 == 48)
                 return l + "\n\n displacements (vx,vy,vz) for set NALL and time  0.3000000E+01\n\n1  0.0E+00  0.0E+00  0.0E+00";
             if (s == 1 && std::string(b) == "strains" && row == 4) l.replace(l.find("   1 "), 5, "   2 ");
             return l;
         },
         "ccx printed an unknown solid 5"},
        {"the last element line unreadable",
         [](size_t s, const char* b, size_t row, std::string l) {
             return s == 1 && std::string(b) == "strains" && row == 47 ? std::string("48   1  1.0E+00  x") : l;
         },
         "unreadable line in "},
    };
    ASSERT_EQ(nsolid, 48u);
    const std::string bad_lines[] = {"4   1  1.0E+00  x", "", "1  zz", "", "48   1  1.0E+00  x"};
    for (size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(cases[c].name);
        std::ofstream(dir.file("EXEC.ccx.dat")) << printed(cases[c].damage);
        std::string got;
        EXPECT_FALSE(kz::tools::write_results(m, plan, dir.file("EXEC.ccx.dat"), dir.file("EXEC.Bdsp"),
                                              dir.file("EXEC.Bstr"), &got, nullptr, nullptr, true));
        EXPECT_EQ(got, bad_lines[c].empty() ? std::string(cases[c].why)
                                            : cases[c].why + dir.file("EXEC.ccx.dat") + ": " + bad_lines[c]);
        EXPECT_FALSE(fs::exists(dir.file("EXEC.Bdsp")));
    }
    // a block short of a line in steps that balance (their sums weighed, their residuals checked or not: a printout
    // short of a line is no solution to solve again), and no printout at all
    const struct {
        const char* name;
        size_t step;
        const char* block;
        size_t row;
        const char* why;
    } short_blocks[] = {
        {"a node's displacements", 1, "u", 4, "ccx printed the displacements of only some nodes in step 2"},
        {"an element's stresses", 0, "stresses", 7, "ccx printed the stresses of only some elements in step 1"},
        {"no printout", 0, "", 0, nullptr},
    };
    for (const auto& c : short_blocks) {
        SCOPED_TRACE(c.name);
        if (c.why) {
            std::ofstream(dir.file("EXEC.ccx.dat")) << printed([&](size_t s, const char* b, size_t row, std::string l) {
                if (std::string(b) == "rf") return std::string("1  0.0E+00  0.0E+00  4.0E+00");  // against the loads
                return s == c.step && b == std::string(c.block) && row == c.row ? std::string() : l;
            });
        } else {
            fs::remove(dir.file("EXEC.ccx.dat"));
        }
        for (const bool check : {false, true}) {
            std::string got;
            bool unbalanced = true;
            EXPECT_FALSE(kz::tools::write_results(m, plan, dir.file("EXEC.ccx.dat"), dir.file("EXEC.Bdsp"),
                                                  dir.file("EXEC.Bstr"), &got, &unbalanced, nullptr, check));
            EXPECT_EQ(got, c.why ? std::string(c.why) : "ccx wrote no " + dir.file("EXEC.ccx.dat")) << check;
            EXPECT_FALSE(unbalanced) << check;
            EXPECT_FALSE(fs::exists(dir.file("EXEC.Bdsp")));
        }
    }
}

// ccx's own printout of solids and shells with a thickness (a shell without one among them, which ccx is not given)
// is read whole; spoiled in one line, so that one element's block at one integration point is left out or printed
// twice, in place of another's or beside it, it is refused as a printout that is cut, never read with that
// element's values as zeros, and not solved again.
TEST_F(FeaCore, APrintoutShortOfAnyElementsBlockIsRefusedAsCut) {
    DeckSpec d = fea_test::box(2, 2, 2, 1.0, 1000.0f, 0.3f);
    const size_t nsolid = d.tets.size() / 4;
    d.tris = {d.at(2, 0, 0), d.at(2, 1, 0), d.at(2, 1, 1)};  // without thickness
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            d.tris.insert(d.tris.end(), {d.at(0, j, k), d.at(0, j + 1, k), d.at(0, j + 1, k + 1), d.at(0, j, k),
                                         d.at(0, j + 1, k + 1), d.at(0, j, k + 1)});
    const size_t nsh = d.tris.size() / 3;
    d.thickness.assign(nsh, 0.5f);
    d.thickness[0] = 0.0f;
    d.shell_young.assign(nsh, 1000.0f);
    d.shell_poisson.assign(nsh, 0.3f);
    d.fixes.push_back({d.where(2, 0.0), 111000});
    d.loads.push_back(fea_test::traction(d, 2, 2.0, 0.3, 0.0, -1.0));
    d.times = {0, 1, 2};
    d.divisions = {0, 1, 1};
    ASSERT_TRUE(fea_test::write_deck(w("EXEC.INP"), d));
    KdeckModel m;
    std::string why;
    kz::tools::CcxPlan plan;
    ASSERT_EQ(KZdeck_read_deck(w("EXEC.INP").c_str(), &m, &why), 1) << why;
    ASSERT_TRUE(kz::tools::write_ccx_input(m, w("EXEC.ccx.inp"), plan, &why)) << why;
    ASSERT_EQ(plan.step_times.size(), 2u);
    kz_test::TempDir alone;
    std::string printed;
    ASSERT_NO_FATAL_FAILURE(ccx_alone(alone, printed));
    std::vector<std::string> lines;
    for (std::istringstream is(printed); std::getline(is, lines.emplace_back());) {
    }
    // the data lines of a block (" stresses" or " strains" of set ESOLID or ESHELL) in a step (1-based): their
    // index, element and integration point
    struct Row {
        size_t at;
        long element, point;
    };
    auto block = [&](const std::vector<std::string>& t, int step, const char* what, const char* set) {
        std::vector<Row> rows;
        int s = 0;
        bool in = false;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].size() > 1 && t[i][1] >= 'a' && t[i][1] <= 'z') {
                s += t[i].rfind(" displacements", 0) == 0 ? 1 : 0;
                in = s == step && t[i].rfind(std::string(" ") + what + " ", 0) == 0 &&
                     t[i].find(std::string("set ") + set) != std::string::npos;
            } else if (long e = 0, p = 0; in && std::sscanf(t[i].c_str(), "%ld %ld", &e, &p) == 2) {
                rows.push_back({i, e, p});
            }
        }
        return rows;
    };
    // what ccx printed: every solid once a block, every shell with a thickness at two integration points
    for (int step : {1, 2})
        for (const char* what : {"stresses", "strains"}) {
            EXPECT_EQ(block(lines, step, what, "ESOLID").size(), nsolid);
            const std::vector<Row> shells = block(lines, step, what, "ESHELL");
            ASSERT_EQ(shells.size(), 2 * (nsh - 1));
            EXPECT_EQ(shells[0].element, static_cast<long>(nsolid + 2));  // (the thin one is not given to ccx)
        }
    auto results = [&](const std::vector<std::string>& t, std::string& got, bool& unbalanced) {
        std::ofstream f(w("EXEC.ccx.dat"), std::ios::binary | std::ios::trunc);
        for (const std::string& l : t) f << l << "\n";
        f.close();
        return kz::tools::write_results(m, plan, w("EXEC.ccx.dat"), w("EXEC.Bdsp"), w("EXEC.Bstr"), &got, &unbalanced,
                                        nullptr, true);
    };
    {
        std::string got;
        bool unbalanced = true;
        ASSERT_TRUE(results(lines, got, unbalanced)) << got;
    }
    using Spoil = std::function<void(std::vector<std::string>&)>;
    auto row = [&](int step, const char* what, const char* set, long point, size_t nth) {
        std::vector<Row> rows = block(lines, step, what, set);
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Row& r) { return r.point != point; }), rows.end());
        return rows.at(nth);
    };
    const Row so_strain = row(1, "strains", "ESOLID", 1, 5), so_stress = row(2, "stresses", "ESOLID", 1, 10);
    const Row sh_strain = row(1, "strains", "ESHELL", 1, 3), sh_stress2 = row(2, "stresses", "ESHELL", 2, 6);
    const Row sh_strain2 = row(1, "strains", "ESHELL", 2, 3), so_last = row(2, "strains", "ESOLID", 1, nsolid - 1);
    const struct {
        const char* name;
        Spoil spoil;
        std::string why;
    } cases[] = {
        {"a solid's strain line left out", [&](auto& t) { t.erase(t.begin() + so_strain.at); },
         "ccx printed the strains of only some elements in step 1"},
        {"a solid's stress line in place of its neighbour's",
         [&](auto& t) { t[so_stress.at] = t[so_stress.at + 1]; },
         "ccx printed the stresses of only some elements in step 2"},
        {"a solid's stress line printed twice", [&](auto& t) { t.insert(t.begin() + so_stress.at, t[so_stress.at]); },
         "ccx printed the stresses of element " + std::to_string(so_stress.element) + " twice in step 2"},
        {"a shell's strain line printed twice", [&](auto& t) { t.insert(t.begin() + sh_strain.at, t[sh_strain.at]); },
         "ccx printed the strains of element " + std::to_string(sh_strain.element) + " twice in step 1"},
        {"a node's displacement line printed twice",
         [&](auto& t) {
             size_t i = 0;
             while (t[i].rfind(" displacements", 0) != 0) ++i;
             for (long n = 0; std::sscanf(t[i].c_str(), "%ld", &n) != 1 || n != 1;) ++i;
             t.insert(t.begin() + i, t[i]);
         },
         "ccx printed the displacements of node 1 twice in step 1"},
        {"the last solid's strain line left out", [&](auto& t) { t.erase(t.begin() + so_last.at); },
         "ccx printed the strains of only some elements in step 2"},
        {"a shell's strain line left out", [&](auto& t) { t.erase(t.begin() + sh_strain.at); },
         "ccx printed the strains of only some elements in step 1"},
        {"a shell's second integration point left out", [&](auto& t) { t.erase(t.begin() + sh_stress2.at); },
         "ccx printed the stresses of only some elements in step 2"},
        {"a shell's second integration point in place of its first",
         [&](auto& t) { t[sh_strain2.at - 1] = t[sh_strain2.at]; },
         "ccx printed the strains of only some elements in step 1"},
        {"a shell's line in place of the next shell's",
         [&](auto& t) { t[sh_strain.at + 2] = t[sh_strain.at]; },
         "ccx printed the strains of only some elements in step 1"},
        {"the shells' stresses of step 2 left out",
         [&](auto& t) {
             const std::vector<Row> rows = block(t, 2, "stresses", "ESHELL");
             t.erase(t.begin() + rows.front().at, t.begin() + rows.back().at + 1);
         },
         "ccx printed the stresses of only some elements in step 2"},
        {"a shell without thickness printed",
         [&](auto& t) {
             std::string l = t[sh_strain.at];
             const std::string thin = std::to_string(nsolid + 1);
             l.replace(l.find_first_not_of(' '), std::to_string(sh_strain.element).size(), thin);
             t.insert(t.begin() + sh_strain.at, l);
         },
         "ccx printed an unknown shell " + std::to_string(nsolid + 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(w("EXEC.Bdsp"));
        fs::remove(w("EXEC.Bstr"));
        std::vector<std::string> t = lines;
        c.spoil(t);
        std::string got;
        bool unbalanced = true;
        EXPECT_FALSE(results(t, got, unbalanced));
        EXPECT_EQ(got, c.why);
        EXPECT_FALSE(unbalanced);  // a cut printout is no solution to solve again
        EXPECT_FALSE(fs::exists(w("EXEC.Bdsp")));
        EXPECT_FALSE(fs::exists(w("EXEC.Bstr")));
    }
}

}  // namespace

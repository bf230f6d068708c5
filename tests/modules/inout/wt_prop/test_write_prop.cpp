// write_prop: the property file of a small model in a CT volume whose values are linear in x, y and z, read back
// and compared with the laws of the material groups and the 17 samples per tetrahedron computed here.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "calcprop/KZcalcprop.h"
#include "forms/KZforms_mesh.h"
#include "forms/KZforms_prop.h"
#include "misc/KZmisc.h"
#include "inout/wt_prop/wt_prop.h"
#include "module_fixture.h"
#include "modules/prop_group.h"
#include "test_util.h"

namespace {

constexpr int kCx = 4, kCy = 4, kCz = 5;  // CT samples at -0.5, 0.5, ... along each axis
double ct_at(double x, double y, double z) { return 100 + 10 * (x + 0.5) + 20 * (y + 0.5) + 30 * (z + 0.5); }

// Mean of the 17 samples of a linear CT over a tetrahedron: the centroid, then per corner 0, 1/5, 2/5, 3/5 of
// the way to it (positions rounded to float32 as the module does).
double mean17(const float* p) {
    float c[3] = {};
    for (int a = 0; a < 3; ++a) c[a] = (p[a] + p[3 + a] + p[6 + a] + p[9 + a]) / 4.0f;
    double sum = ct_at(c[0], c[1], c[2]);
    for (int k = 0; k < 4; ++k)
        for (int q = 0; q < 4; ++q) {
            float at[3];
            for (int a = 0; a < 3; ++a) at[a] = float(c[a] + k * ((double(p[3 * q + a]) - c[a]) / 5.0));
            sum += ct_at(at[0], at[1], at[2]);
        }
    return sum / 17.0;
}

// The parts of a failed check's text "<file>: In function `<f>':\n<file>:<line>: error: <expr>\n".
std::string check_file(const std::string& text) { return text.substr(0, text.find(':')); }
int check_line(const std::string& text) {
    const size_t nl = text.find('\n'), colon = text.find(':', nl + 1);
    return nl == std::string::npos || colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1);
}
std::string check_expr(const std::string& text) {
    const std::string mark = ": error: ";
    const size_t at = text.find(mark);
    return at == std::string::npos ? "" : text.substr(at + mark.size(), text.find('\n', at) - at - mark.size());
}
// The source file of that name below the modules folder, and its line n (1-based).
std::string read_source(const std::string& name) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(KZ_SOURCE_DIR) + "/modules", ec))
        if (e.path().filename() == name) return kz_test::read_text(e.path().string());
    return "";
}
std::string source_line(const std::string& text, int n) {
    size_t at = 0;
    for (int i = 1; i < n; ++i) {
        at = text.find('\n', at);
        if (at == std::string::npos) return "";
        ++at;
    }
    return text.substr(at, text.find('\n', at) - at);
}

// Model: 1 x 1 x 2 cubes of six tetrahedra (solids 0-5 in the lower cube); two shells on faces z = 0 of the
// lower cube. Solids 0-5 bone 0 (CT-based), 6-7 other 1, 8 bone 3 (fixed values), 9 bone 0 and rubber 2
// (rubber wins), 10-11 rubber 2. Shell 0 bone 0, shell 1 other 1 (its own values).
class WriteProp : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        checks().clear();
        kz::set_check_reporter([](const std::string& t) { checks().push_back(t); });
        base = dir.file("prj.sys");
        PRJform_mesh mesh{};
        std::memcpy(mesh.magic, "MES8.0\0\0", 8);
        ASSERT_EQ(KZforms_write_mesh(dir.file("prj.mesh").c_str(), &mesh), 1);
        model();
        ct();
        load("KgeomAfterForm geom; KsetForm settings; KphanForm phan; KpropForm prop;");
        groups();
        add("write_prop", "wp",
            "in => <-.model; geom_in => <-.geom; set_in => <-.settings; ctm_in => <-.ct; phan_in => <-.phan; "
            "prop_in => <-.prop;");
        set("wp.filename", base);
    }
    void model() {
        OMobj_id f = tet_mesh("model", 1, 1, 2);
        float* c = nullptr;
        int size = 0;
        ASSERT_EQ(FLDget_coord(f, &c, &size, OM_GET_ARRAY_RD), 1);
        coords.assign(c, c + size);
        ARRfree(c);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        int* conn = nullptr;
        ASSERT_EQ(FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD), 1);
        solist.assign(conn, conn + size);
        ARRfree(conn);
        // the faces of the lower cube's solids that lie on z = 0
        for (int t = 0; t < 6 && shlist.size() < 6; ++t) {
            int face[12];
            KZfunc_write_prop_solid_faces(&solist[4 * size_t(t)], face);
            for (int q = 0; q < 4 && shlist.size() < 6; ++q) {
                const int* tri = face + 3 * q;
                if (std::all_of(tri, tri + 3, [&](int n) { return coords[3 * size_t(n) + 2] == 0.0f; }))
                    shlist.insert(shlist.end(), tri, tri + 3);
            }
        }
        ASSERT_EQ(shlist.size(), 6u);
        ASSERT_EQ(FLDadd_cell_set(f, "Tri"), 1);
        ASSERT_EQ(FLDget_cell_set(f, 1, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, 2), 1);
        std::vector<xp_long> w(shlist.begin(), shlist.end());
        ASSERT_EQ(FLDset_node_connect_w(cs, w.data(), 6, OM_SET_ARRAY_COPY), 1);
    }
    void ct() {
        load("Field_Rect ct { ndim = 3; nspace = 3; nnode_data = 1; node_data_type = 2; };");
        OMobj_id f = obj("ct");
        const int dims[3] = {kCx, kCy, kCz};
        ASSERT_EQ(FLDset_dims(f, dims), 1);
        std::vector<float> pts;
        for (int i = 0; i < kCx; ++i) pts.insert(pts.end(), {i - 0.5f, -0.5f, -0.5f});
        for (int j = 0; j < kCy; ++j) pts.insert(pts.end(), {-0.5f, j - 0.5f, -0.5f});
        for (int k = 0; k < kCz; ++k) pts.insert(pts.end(), {-0.5f, -0.5f, k - 0.5f});
        ASSERT_EQ(FLDset_points(f, pts.data(), xp_long(pts.size() / 3), OM_SET_ARRAY_COPY), 1);
        std::vector<short> v;
        for (int k = 0; k < kCz; ++k)
            for (int j = 0; j < kCy; ++j)
                for (int i = 0; i < kCx; ++i) v.push_back(short(ct_at(i - 0.5, j - 0.5, k - 0.5)));
        ASSERT_EQ(FLDset_node_data_comp(f, 0, 1, "", "signed"), 1);
        ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(v.data()), DTYPE_SHORT, xp_long(v.size()),
                                   OM_SET_ARRAY_COPY),
                  1);
    }
    // The CT volume's sample positions along x and z set anew (its values stay).
    void ct_positions(const std::vector<float>& xs, const std::vector<float>& zs) {
        std::vector<float> pts;
        for (float x : xs) pts.insert(pts.end(), {x, -0.5f, zs[0]});
        for (int j = 0; j < kCy; ++j) pts.insert(pts.end(), {xs[0], j - 0.5f, zs[0]});
        for (float z : zs) pts.insert(pts.end(), {xs[0], -0.5f, z});
        ASSERT_EQ(FLDset_points(obj("ct"), pts.data(), xp_long(pts.size() / 3), OM_SET_ARRAY_COPY), 1);
    }
    void groups() {
        OMobj_id g = obj("geom"), p = obj("prop");
        const int ngaps[3] = {1, 2, 1}, ntouchs[3] = {0, 0, 0}, ntruss[2] = {0, 0};
        ASSERT_EQ(KZvacs_set_geom_after_param(g, 12, 12, 3, 2, ngaps, ntouchs, 4), 1);
        ASSERT_EQ(KZvacs_set_geom_after_truss_param(g, ntruss), 1);
        int bs[10] = {}, bh[10] = {}, os[10] = {}, oh[10] = {}, rs[10] = {};
        bs[0] = 7, bs[3] = 1, bh[0] = 1, os[1] = 2, oh[1] = 1, rs[2] = 3;
        ASSERT_EQ(KZvacs_set_geom_after_items(g, bs, bh, os, oh, rs), 1);
        int* so = nullptr;
        ASSERT_EQ(KZvacs_setp_geom_after_soprop(g, &so), 1);
        const int flags[12] = {1, 1, 1, 1, 1, 1, 1 << 11, 1 << 11, 1 << 3, 1 | (1 << 22), 1 << 22, 1 << 22};
        std::copy(flags, flags + 12, so);
        KZvacs_free_array(so);
        int* sh = nullptr;
        ASSERT_EQ(KZvacs_setp_geom_after_shprop(g, &sh), 1);
        sh[0] = 1, sh[1] = 1 << 11;
        KZvacs_free_array(sh);
        int *gnd = nullptr, *gsh = nullptr;
        float *gno = nullptr, *gar = nullptr;
        ASSERT_EQ(KZvacs_setp_geom_after_gapvalue(g, 0, 1, 2, &gnd, &gno, &gar, &gsh), 1);
        gnd[0] = 0, gnd[1] = 11, gar[0] = 1.0f, gar[1] = 2.0f;
        for (void* a : {static_cast<void*>(gnd), static_cast<void*>(gno), static_cast<void*>(gar), static_cast<void*>(gsh)})
            KZvacs_free_array(a);
        const double zero = 0, xs[2] = {0, 0};
        const int range[2] = {0, 0};
        ASSERT_EQ(KZvacs_set_phaninf_graph(obj("phan"), xs, xs, &zero, &zero, range, 0), 1);
        for (int i = 0; i < 10; ++i) kz_prop_test::fill_group(p, i);
        const int laws[6] = {1, 5, 1, 1, 1, 1};  // the density from the group's own calibration line
        ASSERT_EQ(KZvacs_set_prop_bones_hvalues(p, 0, laws), 1);
        const double a = 1.0, b = 0.0, lo = 0.0, hi = 1.0;
        ASSERT_EQ(KZvacs_set_prop_bones_opt_density(p, 0, &a, &b, 0, &lo, 0, &hi), 1);
        ASSERT_EQ(KZvacs_set_prop_bones_mode(p, 3, 0), 1);
        ASSERT_EQ(KZvacs_set_prop_bones_ctpos(p, 0, 0, -1), 1);  // the model is no imported part
        double sh6[6], sh5[5] = {};
        for (int k = 0; k < 6; ++k) sh6[k] = kz_prop_test::val(1, 30 + k);
        const double th = 0.9;
        ASSERT_EQ(KZvacs_set_prop_others_shell(p, 1, &th, 1, sh6, 61, sh5), 1);  // its own values
        ASSERT_EQ(KZvacs_set_prop_spec_ngrp(p, 1, 0, 0), 1);
        const double mn = 0, fx = 0.5, pl = 2.0, cf = 0.25;
        const float fr = 0.3f, sp = 0.4f;
        ASSERT_EQ(KZvacs_set_prop_gap_param(p, 0, 0, &mn, &fx, 0, &pl, &cf, &fr, &sp), 1);
    }
    // Sets the bone-0 shell method; shells get their density limit on.
    void shell_method(int method) {
        const double th = 0.7, cx = 0.0, cd = 1.5e-6, d1 = 2e-9, d2 = 0.0, y = 0.0;
        double v[6];
        for (int k = 0; k < 6; ++k) v[k] = 10.0 + k;
        ASSERT_EQ(KZvacs_set_prop_bones_shell(obj("prop"), 0, &th, method, &cx, &cd, v, 1, &d1, 0, &d2, 0, &y, 0, &y), 1);
    }
    int write() {
        set("wp.go_write", 0);
        run();
        set("wp.go_write", 1);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    // The property vector of bone group 0 at density d, by the laws of issue 3.
    void bone0(double d, double* v) {
        double opt[5];
        int yl = 0, yf = 0, ylim[2] = {0, 1};
        ASSERT_EQ(KZvacs_get_prop_bones_solid_opt(obj("prop"), 0, &yl, &yf, opt), 1);
        const double yval[2] = {kz_prop_test::val(0, 24), kz_prop_test::val(0, 25)};
        v[0] = KZcalcprop_young(&d, 1, 0, nullptr, ylim, yval, 0);
        v[1] = KZcalcprop_poisson(&d, 5, 0, nullptr, 0);
        v[3] = KZcalcprop_yield(&d, 1, 0, nullptr, yl, 0);
        v[2] = KZcalcprop_stress(&v[3], &d, 1, 0, nullptr, 0);
        v[4] = KZcalcprop_relax(&d, 1, 0, nullptr, 0);
        v[5] = d;
    }
    void TearDown() override {
        kz::set_check_reporter(nullptr);
        ModuleTest::TearDown();
    }
    // The texts of the failed checks of the worker.
    static std::vector<std::string>& checks() {
        static std::vector<std::string> c;
        return c;
    }
    static std::string failed_checks() {
        std::string s;
        for (auto& c : checks()) s += c;
        return s;
    }
    kz_test::TempDir dir;
    std::string base;
    std::vector<float> coords;
    std::vector<int> solist, shlist;
};

TEST_F(WriteProp, ElementValuesFromTheCtAndTheGroups) {
    shell_method(0);
    ASSERT_EQ(write(), 1) << messages() << failed_checks();
    EXPECT_EQ(geti("wp.end"), 1);
    // (the line that says how many lie outside the CT volume, in the language a session without XP_LANG has)
    EXPECT_EQ(reports(), (std::vector<std::string>{" write_prop : CT ボリューム（x -0.5〜2.5、y -0.5〜2.5、z -0.5〜3.5）の外に"
                                                   "一部または全部があるのは、ソリッド 12 個中 0 個、シェル 2 個中 0 個です"}));
    PRJform_prop p{};
    ASSERT_EQ(KZforms_read_prop(dir.file("prj.prop").c_str(), &p), 1);
    ASSERT_EQ(p.nsolid, 12);
    ASSERT_EQ(p.nshell, 2);
    // CT-based bone solids: density = mean CT (the calibration line 1, 0) x 1e-9, the rest by the laws
    for (int i = 0; i < 6; ++i) {
        float corners[12];
        for (int q = 0; q < 4; ++q) std::copy_n(&coords[3 * size_t(solist[4 * size_t(i) + q])], 3, &corners[3 * q]);
        const double ct = mean17(corners);
        EXPECT_NEAR(p.sodat[5][i], ct * 1e-9, 1e-13) << i;
        double v[6];
        bone0(double(p.sodat[5][i]), v);
        EXPECT_NEAR(p.sodat[0][i], v[0], std::fabs(v[0]) * 1e-5) << i;
        EXPECT_NEAR(p.sodat[3][i], v[3], std::fabs(v[3]) * 1e-5 + 1e-9) << i;
        EXPECT_EQ(p.soyieldfunc[i], 20);
    }
    // other material 1, fixed bone 3, rubber 2 (also over a bone flag)
    EXPECT_EQ(p.sodat[2][6], float(kz_prop_test::val(1, 2)));
    EXPECT_EQ(p.soyieldfunc[6], 51);
    EXPECT_EQ(p.sodat[0][8], float(kz_prop_test::val(3, 0)));
    EXPECT_EQ(p.sodat[5][8], float(kz_prop_test::val(3, 5)));
    for (int i : {9, 10, 11}) {
        EXPECT_EQ(p.sodat[0][i], float(kz_prop_test::val(2, 32))) << i;  // rubb_young
        EXPECT_EQ(p.sodat[1][i], 0.0f);
        EXPECT_EQ(p.sodat[2][i], float(kz_prop_test::val(2, 30)));  // rubb_c1
        EXPECT_EQ(p.sodat[3][i], float(kz_prop_test::val(2, 31)));  // rubb_c2
        EXPECT_EQ(p.sodat[5][i], float(kz_prop_test::val(2, 33)));
        EXPECT_EQ(p.soyieldfunc[i], 2);
        EXPECT_EQ(p.sooptparam[2][i], 3000.0f);
    }
    EXPECT_EQ(std::vector<uint8_t>(p.rubbflag, p.rubbflag + 12),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
    // bone shell, method 0: the laws at the cortex density; other shell, method 0 would copy its solid: own here
    EXPECT_NEAR(p.shdat[5][0], 1.5e-6, 1e-12);
    EXPECT_EQ(p.shdat[6][0], 0.7f);
    EXPECT_EQ(p.shdat[0][1], float(kz_prop_test::val(1, 30)));
    // the gap: half the area-weighted mean moduli of its two nodes over the gap length parameter
    auto mean_young = [&](int node) {
        float sum = 0;
        int n = 0;
        for (int i = 0; i < 12; ++i)
            if (std::count(&solist[4 * size_t(i)], &solist[4 * size_t(i)] + 4, node)) sum += p.sodat[0][i], ++n;
        for (int i = 0; i < 2; ++i)
            if (std::count(&shlist[3 * size_t(i)], &shlist[3 * size_t(i)] + 3, node)) sum += p.shdat[0][i], ++n;
        return sum / float(n);
    };
    const float k = float(0.5 * double(1.0f * mean_young(0) + 2.0f * mean_young(11)) / 2.0);
    EXPECT_EQ(p.gadat[0][0], 0.5f);
    EXPECT_EQ(std::vector<float>(p.gadat[1], p.gadat[1] + 3), std::vector<float>(3, k));
    EXPECT_EQ(p.gadat[2][0], 0.25f);
    EXPECT_EQ(p.gashdat[0][0], 0.3f);
    EXPECT_EQ(p.gashdat[0][1], 0.4f);
    EXPECT_EQ(p.gashdat[1][0], 0.0f);
    KZforms_free_prop(&p);
}

// How many solids and shells lie wholly or partly outside the CT volume (a corner beyond its first or last sample
// plane; one on it lies inside): one line of the report once the file is written, in the user's language. The model's
// lower cube spans z 0-1, its upper one z 1-2; every solid of a cube has a corner at its lowest x and its highest z;
// the two shells lie on z = 0 and reach x = 0.
TEST_F(WriteProp, SaysHowManyElementsLieOutsideTheCtVolume) {
    shell_method(0);
    const struct {
        const char* what;
        std::vector<float> xs, zs;
        const char* lang;
        std::string line;
    } cases[] = {
        {"the upper cube above the last slice, the lower one's top on it", {-0.5f, 0.5f, 1.5f, 2.5f},
         {-0.5f, 0.25f, 0.5f, 0.75f, 1.0f}, "C",
         " write_prop : 6 of 12 solids and 0 of 2 shells lie wholly or partly outside the CT volume (x -0.5 to 2.5, "
         "y -0.5 to 2.5, z -0.5 to 1); what is sampled outside it takes the CT values of its nearest side"},
        {"the face x = 0 before the first plane", {0.5f, 1.0f, 1.5f, 2.5f}, {-0.5f, 0.5f, 1.5f, 2.5f, 3.5f}, "japanese",
         " write_prop : CT ボリューム（x 0.5〜2.5、y -0.5〜2.5、z -0.5〜3.5）の外に一部または全部があるのは、ソリッド 12 "
         "個中 12 個、シェル 2 個中 2 個です（その外で採る CT 値は最も近い面の値です）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ct_positions(c.xs, c.zs);
        setenv("XP_LANG", c.lang, 1);
        clear_records();
        ASSERT_EQ(write(), 1) << messages() << failed_checks();
        EXPECT_EQ(reports(), std::vector<std::string>{c.line});
    }
    unsetenv("XP_LANG");
}

TEST_F(WriteProp, BoneShellMethods) {
    struct Case {
        int method;
        const char* what;
    };
    for (const Case& c : {Case{1, "the larger of its own and the adjacent solid"}, Case{2, "fixed values"},
                          Case{7, "unknown: zeros"}}) {
        SCOPED_TRACE(c.what);
        shell_method(c.method);
        ASSERT_EQ(write(), 1) << messages() << failed_checks();
        PRJform_prop p{};
        ASSERT_EQ(KZforms_read_prop(dir.file("prj.prop").c_str(), &p), 1);
        if (c.method == 1) {
            // its own density 2e-9 is below every adjacent bone solid's: the solid's values
            const auto it = std::find_if(p.sodat[5], p.sodat[5] + 6, [&](float d) { return d == p.shdat[5][0]; });
            EXPECT_NE(it, p.sodat[5] + 6);
            EXPECT_GT(p.shdat[5][0], 2e-9f);
        } else if (c.method == 2) {
            EXPECT_EQ(p.shdat[0][0], 10.0f);
            EXPECT_EQ(p.shdat[5][0], 15.0f);
            EXPECT_EQ(p.shyieldfunc[0], 30);  // its own options
        } else {
            for (int k = 0; k < 7; ++k) EXPECT_EQ(p.shdat[k][0], 0.0f) << k;
        }
        KZforms_free_prop(&p);
    }
}

TEST_F(WriteProp, ChecksBeforeWriting) {
    // an empty user table of a CT-based group: its code, no file
    const int laws[6] = {1, 1, 1, 0, 1, 1};  // yield from a user table
    ASSERT_EQ(KZvacs_set_prop_bones_hvalues(obj("prop"), 0, laws), 1);
    ASSERT_EQ(write(), 1);
    EXPECT_EQ(geti("wp.errorNo"), 3);
    EXPECT_FALSE(kz::file_exists(dir.file("prj.prop")));
    EXPECT_TRUE(reports().empty());
    const int ok[6] = {1, 5, 1, 1, 1, 1};
    ASSERT_EQ(KZvacs_set_prop_bones_hvalues(obj("prop"), 0, ok), 1);
    // a model whose counts differ from the group: nothing written
    const int ngaps[3] = {1, 2, 1}, ntouchs[3] = {0, 0, 0};
    ASSERT_EQ(KZvacs_set_geom_after_param(obj("geom"), 12, 13, 3, 2, ngaps, ntouchs, 4), 1);
    checks().clear();
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" write_prop : Error!! KZfunc_write_prop"}));
    const std::string count_check = failed_checks();
    EXPECT_FALSE(kz::file_exists(dir.file("prj.prop")));
    EXPECT_EQ(geti("wp.end"), 0);
    // a CT position that refers to an import sub-part the surface mesh does not hold
    ASSERT_EQ(KZvacs_set_geom_after_param(obj("geom"), 12, 12, 3, 2, ngaps, ntouchs, 4), 1);
    ASSERT_EQ(KZvacs_set_prop_bones_ctpos(obj("prop"), 0, 1, 5), 1);
    clear_records();
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" write_prop : Error!! KZfunc_write_prop_convert_coord",
                                                   " write_prop : Error!! KZfunc_write_prop"}));
    // an other-material shell that takes the values of an adjacent solid of its material, which it lacks
    ASSERT_EQ(KZvacs_set_prop_bones_ctpos(obj("prop"), 0, 0, -1), 1);
    double sh6[6] = {}, sh5[5] = {};
    const double th = 0.9;
    ASSERT_EQ(KZvacs_set_prop_others_shell(obj("prop"), 1, &th, 0, sh6, 61, sh5), 1);
    checks().clear();
    EXPECT_EQ(write(), 0);
    EXPECT_NE(failed_checks().find("no_adjacent_solid_of_the_shell_material"), std::string::npos) << failed_checks();
    EXPECT_FALSE(kz::file_exists(dir.file("prj.prop")));
    // each failed check names the source line that holds it
    const std::string source = read_source(check_file(count_check));
    for (const std::string& text : {count_check, failed_checks()}) {
        SCOPED_TRACE(text);
        const int line = check_line(text);
        ASSERT_GT(line, 0);
        EXPECT_NE(source_line(source, line).find("WP_FAILS(" + check_expr(text)), std::string::npos)
            << source_line(source, line);
    }
    EXPECT_NE(check_line(count_check), check_line(failed_checks()));
}

// A disk that refuses the file: the failed check, then the file and the system's reason, in the user's language;
// the previous file stays as it was.
TEST_F(WriteProp, AFullDiskNamesTheFileAndTheReason) {
    shell_method(0);
    kz_test::SmallDisk disk(dir.file("disk"), 512);
    if (!disk.ok()) GTEST_SKIP() << "no right to mount a small disk here";
    const std::string prj = disk.path() + "/prj";
    std::filesystem::copy_file(dir.file("prj.mesh"), prj + ".mesh");
    set("wp.filename", prj + ".sys");
    ASSERT_EQ(write(), 1) << messages() << failed_checks();
    const std::string before = kz_test::read_text(prj + ".prop");
    disk.fill();
    const struct {
        const char* lang;
        std::string reason;
    } langs[] = {{"C", "cannot write " + prj + ".prop: No space left on device"},
                 {"japanese", "書き込めません : " + prj + ".prop: ディスクの空き容量がありません"}};
    for (const auto& l : langs) {
        SCOPED_TRACE(l.lang);
        setenv("XP_LANG", l.lang, 1);
        clear_records();
        checks().clear();
        EXPECT_EQ(write(), 0);
        EXPECT_EQ(reports(), (std::vector<std::string>{" write_prop : Error!! " + l.reason,
                                                       " write_prop : Error!! KZfunc_write_prop"}));
        EXPECT_NE(failed_checks().find("!written"), std::string::npos) << failed_checks();
        EXPECT_EQ(kz_test::read_text(prj + ".prop"), before);
    }
    unsetenv("XP_LANG");
}

}  // namespace

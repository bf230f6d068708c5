// rw_allinfo: the project information report of a synthetic project, section by section, in English and
// Japanese; the title, the error numbers of an unusable index and the text file of the lines shown.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "calc/KZcalc_unit.h"
#include "misc/KZmisc.h"
#include "inout/rw_allif/rw_allif.h"
#include "misc/KZcheck.h"
#include "misc/KZmodule.h"
#include "module_fixture.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// printf-style expected lines
template <class... A>
std::string f(const char* fmt, A... a) {
    // Formats through the program's own helper, so expected lines can be built from the fixture's
    // numbers.
    return KZmodule_format(fmt, a...);
}

// Writes a synthetic project to disk, lets the module report on it and compares the lines it
// leaves in the network, mostly one section at a time. The module sees the files only, so a test
// that changes the project in memory must write the matching file again before calling report().
// Afterwards lines() fetches the whole text and section() cuts out one part. XP_LANG decides the
// language at each report: "C" gives English, unset gives Japanese.
class AllInfo : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        // The blank in the folder name makes every report work on a path with a space.
        base = root.file("case 1/femur");
        fs::create_directories(root.file("case 1"));
        ASSERT_TRUE(kz_fixture::write_project(p, base));
        p.forc.rec.force[0].type = p.forc.rec.force[1].type = 0;  // the fixture's counters are no load types
        ASSERT_EQ(KZforms_write_forc((base + ".forc").c_str(), &p.forc.rec), 1);
        add("rw_allinfo", "ai");
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the setting must not leak into other
        // tests.
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    Lines lines() {
        Lines out;
        const int n = geti("ai.messages.column");
        const OMobj_id info = obj("ai.messages.messinfo");
        for (int i = 0; i < n; ++i) {
            char* t = nullptr;
            // With no buffer given, the call hands back an allocated string, which is freed here
            // once it is copied.
            EXPECT_EQ(OMget_str_array_val(info, i, &t, 0), 1);
            out.push_back(t ? t : "");
            std::free(t);
        }
        return out;
    }
    // Runs a report of the project (given by its ".ctm" name: the extension is replaced).
    int report() {
        set("ai.infile", base + ".ctm");
        auto ran = run();
        set("ai.infile", "");
        // Emptying infile and running again lets the next report set the same name and still count
        // as a change. The result comes from the runs before this one; -1 means that the module
        // did not run.
        run();
        return ran.empty() ? -1 : ran.back().result;
    }
    // The lines of one section: from its heading to the next heading.
    Lines section(const std::string& heading) {
        // Each line starting with a heading mark, English or Japanese, switches copying on or off.
        // The heading itself is element 0 of the result, and a heading that does not occur gives
        // an empty list.
        Lines all = lines(), out;
        bool in = false;
        for (const std::string& l : all) {
            const bool head = l.rfind("++ ", 0) == 0 || l.rfind("■■ ", 0) == 0;
            if (head) in = l == heading;
            if (in) out.push_back(l);
        }
        return out;
    }
    void write_set() { ASSERT_EQ(KZforms_write_set((base + ".set").c_str(), &p.set), 1); }
    // Flags in the index which project files exist; a file not listed counts as absent even if it
    // is on disk. The geometry flag is set last and on its own: 2 announces the reconstructed
    // model, while with 1 the analysis mesh section is left out.
    void write_sys(std::initializer_list<int> on, int geom = 2) {
        PRJform_sys sys{};
        std::memcpy(sys.magic, "SYS130", 6);
        for (int k : on) sys.flags[k] = 1;
        sys.flags[fs_geom_idx] = geom;
        ASSERT_EQ(KZforms_write_system((base + ".sys").c_str(), &sys), 1);
    }

    kz_test::TempDir root;
    std::string base;
    kz_fixture::Project p;
};

TEST_F(AllInfo, HeaderCtRoiAndPhantomSections) {
    // Only the first four of the seven groups are in use, so the section has four group lines.
    for (int g = 0; g < 7; ++g) p.roi.grpflag[g] = g < 4 ? 1 : 0;
    int thres[4] = {0, 1, 2, 5};
    // Limits are stored as lower and upper pairs: group index 1 gets 201 and 1501. Modes 0, 1 and
    // 2 print the lower limit, both, or the upper one; the unknown mode 5 is printed as a number
    // in brackets.
    for (int g = 0; g < 4; ++g) p.roi.thres[g] = thres[g], p.roi.all_thval[2 * g] = 200 + g, p.roi.all_thval[2 * g + 1] = 1500 + g;
    ASSERT_TRUE(kz_fixture::write_roi(base + ".roi", p.roi));
    // The report keeps four significant digits, so 1.23456 appears as 1.235 and -0.5 stays as it
    // is.
    p.phan.a = 1.23456, p.phan.b = -0.5;
    ASSERT_TRUE(kz_fixture::write_phan(base + ".phan", p.phan));
    p.set.phantom = 1;
    write_set();
    ASSERT_EQ(report(), 1) << messages();
    const Lines all = lines();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], "/------ Project Information ------/");
    EXPECT_EQ(all[1], "Project Name : " + base + ".sys");
    const auto& t = p.ctm;
    // Extracted ranges are stored from zero and shown from one, hence the + 1 on both ends.
    EXPECT_EQ(section("++ CT Information ++"),
              (Lines{"++ CT Information ++", f("Pixel(X x Y) : %d x %d", t.dims[0], t.dims[1]), f("Slice(Z) : %d", t.dims[2]),
                     f("Extracted : X(%d-%d)  Y(%d-%d)  Z(%d-%d)", t.iminmax[0] + 1, t.iminmax[1] + 1, t.jminmax[0] + 1,
                       t.jminmax[1] + 1, t.kminmax[0] + 1, t.kminmax[1] + 1),
                     f("CT Range(H.U.) : %d - %d", t.mmx_val[0], t.mmx_val[1])}));
    EXPECT_EQ(section("++ ROI Extraction ++"),
              (Lines{"++ ROI Extraction ++", "ROI Group1 : Threshold 200 over", "ROI Group2 : Threshold 201 - 1501",
                     "ROI Group3 : Threshold 1502 under", "ROI Group4 : Threshold (5)"}));
    EXPECT_EQ(section("++ Phantom Setting ++"),
              (Lines{"++ Phantom Setting ++", "Set", "( Density [mg/cm3] = CT value[H.U.] * a + b )", "a : 1.235",
                     "b : -0.5"}));
    p.set.phantom = 0;
    write_set();
    // The language changes on the same network without declaring the module again.
    unsetenv("XP_LANG");
    ASSERT_EQ(report(), 1) << messages();
    EXPECT_EQ(lines()[0], "/------ プロジェクト情報 ------/");
    EXPECT_EQ(section("■■ ファントム設定 ■■"), (Lines{"■■ ファントム設定 ■■", "ファントム未設定"}));
    EXPECT_EQ(section("■■ ＲＯＩ抽出 ■■")[1], "ＲＯＩグループ1 : しきい値 200 以上");
}

TEST_F(AllInfo, MeshAndModelSections) {
    p.set.so_auto = 2;
    // Each part gets its own size, 0.5 x (k + 1), so the printed sizes tell which parts were
    // picked: 0.5, 1.5 and 5.0 belong to indices 0, 2 and 9, the same parts that have mesh lines
    // above. Index 9 is import 3, as imports follow the seven ROI groups.
    for (int k = 0; k < 14; ++k) p.set.so_maxsiz[k] = 0.5 * (k + 1);
    // The two shell sizes differ so that the line of group 1 shows which entry is used: 1.50 comes
    // from index 1, not from index 0.
    p.set.sh_size[1] = 1.5, p.set.sh_size[0] = 9;
    write_set();
    ASSERT_EQ(report(), 1) << messages();
    const PRJform_mesh& m = p.mesh.rec;
    Lines want = {"++ Mesh Generation ++",
                  f("ROIgrp No.1 : nnodes=%d  nshell=%d  meshSize=1.50(mm)", m.nnodes[0], m.nshell[0]),
                  f("ROIgrp No.3 : nnodes=%d  nshell=%d  Isosurface", m.nnodes[2], m.nshell[2]),
                  f("IMPORT No.3 : nnodes=%d  ntri=%d  subgrp=2", m.nnodes[9], m.nshell[9]),
                  "Internal Mesh : Part-specific Size 0.500000(mm) 1.500000(mm) 5.000000(mm) ",
                  f("Axis No.2 : %d", m.axis[1].axistype)};  // the fixture's axis type is no known method
    EXPECT_EQ(section("++ Mesh Generation ++"), want);

    const auto& g = p.geom;
    Lines model = {"++ Analysis Mesh ++", f("Number of Nodes : %d", g.a_nnodes),
                   f("Number of Solids (Rubber) : %d(%d)", g.a_nsolid, g.nrubb), f("Number of Shells : %d", g.a_nshell),
                   f("Number of Materials : %d", g.nprop), f("Number of Gap Elements : %d", g.ngaps[2]),
                   f("Number of Contact Elements : %d", g.ntouchs[1]), f("Number of Truss Elements : %d", g.ntruss[1])};
    // Table rows 0 and 1 count the solids and shells of bone materials, 2 and 3 those of other
    // materials, and row 4 the rubber solids. A material is listed only if it has solids.
    for (int k = 0; k < 10; ++k)
        if (g.tables[0][k] >= 1)
            model.push_back(f("Bone Material N0.%d : SOLID=%d SHELL=%d", k + 1, g.tables[0][k], g.tables[1][k]));
    for (int k = 0; k < 10; ++k)
        if (g.tables[2][k] >= 1)
            model.push_back(f("Other Material NO.%d : SOLID=%d SHELL=%d", k + 1, g.tables[2][k], g.tables[3][k]));
    for (int k = 0; k < 10; ++k)
        if (g.tables[4][k] >= 1) model.push_back(f("Rubber Material NO.%d : SOLID=%d", k + 1, g.tables[4][k]));
    for (int a = 0; a < KZ_NAXIS; ++a)
        if (g.axis_calc[a]) model.push_back(f("Axis No.%d : %d", a + 1, g.axes[a].axistype));
    EXPECT_EQ(section("++ Analysis Mesh ++"), model);

    // size modes 0 and 1 name the mode and the limits; without a settings file the size lines are left out
    p.set.so_auto = 1, p.set.so_min = 0.25, p.set.so_max = 3;
    write_set();
    ASSERT_EQ(report(), 1);
    EXPECT_EQ(section("++ Mesh Generation ++")[4],
              "Internal Mesh : Manual Size Minimum Size=0.250000(mm)  Maximum Size=3.000000(mm)");
    // The settings file still exists but is not flagged. The group line loses its mesh size and
    // the internal mesh line disappears, while the lines that need no settings stay the same.
    write_sys({fs_sys_idx, fs_mesh_idx}, 1);
    ASSERT_EQ(report(), 1);
    EXPECT_EQ(section("++ Mesh Generation ++"),
              (Lines{"++ Mesh Generation ++", f("ROIgrp No.1 : nnodes=%d  nshell=%d", m.nnodes[0], m.nshell[0]), want[2],
                     want[3], want[5]}));
    EXPECT_TRUE(section("++ Analysis Mesh ++").empty());  // no reconstructed model flagged
}

TEST_F(AllInfo, MaterialSectionConvertsUnitsAndNamesTheLaws) {
    // bone group 1 homogeneous with method-2 shells, bone group 2 non-homogeneous without shells, other group 1
    for (auto& t : p.geom.tables)
        for (auto& v : t) v = 0;
    // Counts are cleared first so that exactly three materials have solids: bone 1 and 2 and other
    // 1.
    p.geom.tables[0][0] = 3, p.geom.tables[1][0] = 2, p.geom.tables[0][1] = 4, p.geom.tables[2][0] = 5;
    p.geom.tables[1][2] = 7;  // shells without solids: skipped
    ASSERT_TRUE(kz_fixture::write_geom(base + ".geom", p.geom));
    auto& b = p.prop.lim.bones;
    // The k_ fields hold values of a homogeneous material in the stored units. A modulus of 1000
    // shown in MPa becomes 1000 x 9.80665 = 9806.65, and a density of 0.0000012 becomes 1.2 in
    // g/cm3.
    b.proptype[0] = 0, b.k_young[0] = 1000, b.k_poisson[0] = 0.3, b.k_stress[0] = 10, b.k_yield[0] = 12;
    b.k_relax[0] = 0.1, b.k_density[0] = 0.0000012, b.f_yieldfunc[0] = 1, b.f_brstrain[0] = 2, b.f_mass1[0] = 3;
    b.f_mass2[0] = 4, b.sh_thick[0] = 0.5, b.sh_method[0] = 2, b.sh_young[0] = 100, b.sh_poisson[0] = 0.25;
    b.sh_stress[0] = 1, b.sh_yield[0] = 2, b.sh_relax[0] = 0.05, b.sh_density[0] = 0.000002, b.sh_yieldfunc[0] = 2;
    b.sh_brstrain[0] = 5, b.sh_mass1[0] = 6, b.sh_mass2[0] = 7;
    // For a nonhomogeneous material the f_ fields select a law by number: 2 names Carter for the
    // modulus and 12 Minamisawa for Poisson's ratio. The yield number 9 has no name and is printed
    // as it is.
    b.proptype[1] = 1, b.f_young[1] = 2, b.f_poisson[1] = 12, b.f_stress[1] = 1, b.f_yield[1] = 9, b.f_relax[1] = 3;
    b.f_density[1] = 1, b.f_yieldfunc[1] = 0;
    ASSERT_TRUE(kz_fixture::write_prop(base + ".prop", p.prop, *std::make_unique<kz_fixture::Counter>()));
    set("ai.unit_pres", 4);  // MPa
    set("ai.unit_dens", 4);  // g/cm3
    ASSERT_EQ(report(), 1) << messages();
    char mpa[32], gcm3[32];
    // Unit labels are taken from the unit library, so the expected text follows its spelling.
    KZcalc_unit_label(KUNIT_PRESSURE, 4, mpa);
    KZcalc_unit_label(KUNIT_DENSITY, 4, gcm3);
    const Lines s = section("++ Material Property ++");
    ASSERT_GE(s.size(), 1u + 24 + 11);
    EXPECT_EQ(s[1], "Bone Material NO.1 : Homogeneous Material");
    EXPECT_EQ(s[2], f("  Young's Modulus : 9806.650000(%s)", mpa));
    EXPECT_EQ(s[7], f("  Density : 1.200000(%s)", gcm3));
    EXPECT_EQ(s[8], "  Yield Criterion : Von-Mises");
    EXPECT_EQ(s[9], "  Strain of Crush(μ) : 2.000000");
    EXPECT_EQ(s[12], " Shell Material");
    EXPECT_EQ(s[13], "  Thickness of Shell : 0.500000(mm)");
    EXPECT_EQ(s[14], "  Property of Shell Material : Arbitrary");
    EXPECT_EQ(s[21], "  Yield Criterion : Drucker-Prager");
    EXPECT_EQ(s[25], "Bone Material NO.2 : Nonhomogeneous Material");
    EXPECT_EQ(Lines(s.begin() + 26, s.begin() + 32),
              (Lines{"  Young's Modulus : Carter(1977)", "  Poisson's Ratio : Minamisawa(1981)",
                     "  Critical Stress : σt=1.0σm", "  Yield Stress : 9", "  Stress Relaxation factor : Perfect Elastoplasticity",
                     "  Density : Arbitrary"}));
    EXPECT_EQ(s[36], "Other Material NO.1 :");
    // The total is the heading, 24 lines for bone 1 with its shell part, 11 for bone 2 and 11 for
    // other material 1, 47 in all. The group with shells alone must add nothing.
    EXPECT_EQ(s.size(), 1u + 24 + 11 + 11);
    unsetenv("XP_LANG");
    ASSERT_EQ(report(), 1);
    EXPECT_EQ(section("■■ 材料特性 ■■")[27], "  ポアソン比 : 南澤(1981)");
}

TEST_F(AllInfo, LoadAndAnalysisSections) {
    auto& fo = p.forc.rec;
    fo.force[0].type = 1, fo.force[0].sums[0] = 0, fo.force[0].rotate[0] = 1.5, fo.force[0].subnum = 2;
    auto& l = fo.limit[0];
    // A 1 marks a constrained direction, so only Y and the rotation about z are named.
    l.lx_val = 0, l.ly_val = 1, l.lz_val = 0, l.lx_rot = 0, l.ly_rot = 0, l.lz_rot = 1;
    fo.veloc[0].magvalue = 2.5;
    ASSERT_EQ(KZforms_write_forc((base + ".forc").c_str(), &fo), 1);
    auto& k = p.cond.rec;
    // Entry 0 is the start of the analysis and not a step, so a count of 3 is reported as 2 steps.
    // Times are kept in single precision, which is why 1234.5678 comes back as 1234.567749.
    k.send_time = 1.0, k.kukan = 3, k.times[1] = 0.5, k.times[2] = 1234.5678, k.divide[1] = 4, k.divide[2] = 5;
    // Only the scales marked as used are printed. The rotation scale is off here, and the second
    // case has all three off and gives no line.
    k.cases[0].base_used = 1, k.cases[0].rot_used = 0, k.cases[0].disp_used = 1;
    k.cases[0].base_magnify[1] = 2, k.cases[0].base_magnify[2] = 3;
    k.cases[1].base_used = k.cases[1].rot_used = k.cases[1].disp_used = 0;
    ASSERT_EQ(KZforms_write_cond((base + ".cond").c_str(), &k), 1);
    // Solver type 1 is described by the solver2 entries, whereas type 0, used further down, goes
    // by solver1.
    p.set.solver_type = 1, p.set.solver2[0] = 1, p.set.solver2[1] = 0, p.set.solver2[2] = 0;
    p.set.solv_kind = 0, p.set.solv_mem = 512;
    write_set();
    ASSERT_EQ(report(), 1) << messages();
    const auto& x = fo.force[0];
    const auto& v = fo.veloc[0];
    EXPECT_EQ(section("++ Load/Constraint ++"),
              (Lines{"++ Load/Constraint ++", "Load Group1 : Load + Rotation", "  Number of Loaded Nodes : 5",
                     "  Load Direction : x=0.000000 y=0.000000 z=0.000000",
                     f("  Rotational Load : rx=1.500000 ry=%f rz=%f", x.rotate[1], x.rotate[2]),
                     "  Number of Additional Loads : 2", "Constraint Group1", "  Number of Constrained nodes : 3",
                     "  Constrained : Y direction θz direction", "Initial Velocity Group1",
                     "  Number of Elements : SOLID=3  SHELL=2",
                     f("  Direction : x=%f y=%f z=%f", v.units[0], v.units[1], v.units[2]), "  Velocity : 2.500000"}));
    const auto& c0 = k.cases[0];
    EXPECT_EQ(section("++ Analysis ++"),
              (Lines{"++ Analysis ++", "Solver : Core V2(with Geometric Non-linear w/o Material Non-linear Static Analysis)",
                     "Solver Type : Direct(Single-core)", "Memory Usage for Analysis (MB) : 512(MB)", "Step : 2",
                     "  no.01 : 0.500000 4Substep", "  no.02 : 1234.567749 5Substep", "Load Scale by Step",
                     "Load Scale 2.000000 3.000000 ", f("Forced Displacement Scale %f %f ", c0.disp_magnify[1], c0.disp_magnify[2])}));

    // a first-generation elastic analysis lists no steps; an unknown load type stops the report
    p.set.solver_type = 0, p.set.solver1 = 0, p.set.solv_kind = 3;
    write_set();
    ASSERT_EQ(report(), 1);
    EXPECT_EQ(section("++ Analysis ++"), (Lines{"++ Analysis ++", "Solver : Core V1(Elastic Analysis)",
                                              "Solver Type : Iterative(BiCGstab)", "Memory Usage for Analysis (MB) : 512(MB)"}));
    // Kept for the comparison at the end: a report that fails must leave the previous lines
    // standing.
    const Lines before = lines();
    fo.force[0].type = 7;
    ASSERT_EQ(KZforms_write_forc((base + ".forc").c_str(), &fo), 1);
    // The failed check reaches messages() through this reporter. It is removed right after the
    // run, and report() is tested with EXPECT so that a mismatch cannot skip the removal.
    kz::install_check_reporter();  // as studio starts
    EXPECT_EQ(report(), 0);
    kz::set_check_reporter(nullptr);
    EXPECT_NE(messages().find("rw_allif: In function `KZfunc_rw_allinfo_read'"), std::string::npos) << messages();
    EXPECT_NE(messages().find("!!\"ファイルから読み込んだ荷重タイプが不明\""), std::string::npos) << messages();
    EXPECT_NE(messages().find("rw_allinfo : Error!! KZfunc_rw_allinfo_read"), std::string::npos);
    EXPECT_EQ(lines(), before);
}

TEST_F(AllInfo, TitleIndexErrorsMissingFilesAndTheTextFile) {
    ASSERT_EQ(report(), 1);
    const Lines full = lines();
    // opening the panel shows the title alone and empties infile, also when infile changes with it
    set("ai.infile", base + ".ctm");
    set("ai.visible", 1);
    run();
    // Both inputs change before the same run, and the panel opening wins: the file name is cleared
    // without being read.
    EXPECT_EQ(lines(), Lines{"/------ Project Information ------/"});
    EXPECT_EQ(gets("ai.infile"), "");
    // a path of two characters does nothing
    set("ai.infile", "ab");
    run();
    EXPECT_EQ(geti("ai.messages.column"), 1);
    // no index: errorNo 1; another version: 2; the lines stay
    set("ai.infile", root.file("none.ctm"));
    // The name is turned into that of the index, none.sys, which does not exist.
    run();
    EXPECT_EQ(geti("ai.errorNo"), 1);
    std::string sys = kz_test::read_text(base + ".sys");
    // Byte 3 is the first version digit after "SYS", so SYS130 becomes SYS930. The stream in the
    // next statement is a temporary and closes there, so the file is complete before the report.
    sys[3] = '9';
    std::ofstream(base + ".sys", std::ios::binary) << sys;
    // An unusable index is not a failed run: the module returns 1 and tells the cause in errorNo
    // only.
    ASSERT_EQ(report(), 1);
    EXPECT_EQ(geti("ai.errorNo"), 2);
    EXPECT_EQ(geti("ai.messages.column"), 1);
    // a flagged file that is missing fails the report
    write_sys({fs_sys_idx, fs_ctm_idx});
    // The index was just written anew and is valid again, so the missing CT file is the one thing
    // wrong. Here the run itself fails.
    fs::remove(base + ".ctm");
    EXPECT_EQ(report(), 0);
    EXPECT_NE(messages().find("rw_allinfo : Error!! KZforms_read_ctm_head"), std::string::npos);
    clear_records();
    // only the index flagged: title and project line
    write_sys({fs_sys_idx}, 0);
    ASSERT_EQ(report(), 1);
    EXPECT_EQ(geti("ai.messages.column"), 2);

    // the text file holds the lines shown, one per text line
    const std::string out = root.file("report dir/info.txt");
    // The folder has to exist beforehand; the last case shows that the module reports an error
    // when it does not.
    fs::create_directories(root.file("report dir"));
    set("ai.otfile", out);
    run();
    const Lines shown = lines();
    // Every line ends with a newline, the last one included.
    EXPECT_EQ(kz_test::read_text(out), shown[0] + "\n" + shown[1] + "\n");
    set("ai.otfile", root.file("missing dir/info.txt"));
    EXPECT_EQ(run().back().result, 0);
    EXPECT_NE(messages().find("rw_allinfo : Error!! can't open output-file."), std::string::npos);
    // The full project of the first report gives more than 40 lines, which shows that the short
    // results above come from the changed inputs and not from a report that is always short.
    EXPECT_GT(full.size(), 40u);
}

}  // namespace

// The result-step modules on a synthetic project with result files of both layouts: the step list, the step
// choice, every component of a loaded step, full reload against step change, and the failures with their
// reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "forms/KZforms_set.h"
#include "steps_fixture.h"

namespace {

using StepList = ResultTest;
using StepLoad = ResultTest;

// ---- what a step must give, computed from the words the fixture wrote ----

struct Comp {
    std::string label;
    int veclen;
    std::vector<double> v;
};

float ratio(float value, float strength, bool marked) {
    if (!(strength > 0.0f)) return 0.0f;
    if (marked) return 100.0f;
    const double r = static_cast<double>(value) * 100.0 / static_cast<double>(strength);
    return r > 0.0 ? static_cast<float>(r) : 0.0f;
}

// The components of the solid (shell false) or shell cell set of stored step s.
std::vector<Comp> expected(const kz_fixture::Results& r, const kz_fixture::Prop& prop, int s, bool shell) {
    const kz_fixture::ResultStep& st = r.steps[s];
    const bool v1 = r.opt.layout == 1;
    const int width = shell ? 3 : 1;
    std::vector<Comp> c = {{"ouryoku", 3 * (shell ? 2 : 1), {}}, {"hizumi", 3 * (shell ? 2 : 1), {}},
                           {"so-ouryoku", width, {}},            {"shear-ouryoku", width, {}},
                           {"shear-hizumi", width, {}},          {"so-hizumi", width, {}},
                           {"sed", width, {}},                   {"SSR(1st-crack)", width, {}},
                           {"SSR(plasticity)", width, {}},       {"index", shell ? r.shcodes() : (v1 ? 2 : 1), {}}};
    if (v1) c.push_back({"crack", shell ? 6 : 9, {}});
    else c.push_back({"cosine", shell ? 3 : 9, {}}), c.push_back({"crack", 3, {}});
    const int n = shell ? r.nshell : r.nsolid;
    for (int e = 0; e < n; ++e) {
        if (!shell) {
            const float* S = &st.sovals[r.sovals() * e];
            const bool rubber = !v1 && e >= r.nsolid - r.nrubb;
            const int32_t* k = &st.socodes[(v1 ? 2 : 1) * e];
            const float w1[3] = {S[v1 ? 3 : 12], S[v1 ? 4 : 13], S[v1 ? 5 : 14]};
            const float w2 = rubber ? 0.0f : S[v1 ? 6 : 19], w3 = rubber ? 0.0f : S[v1 ? 7 : 20], w4 = S[v1 ? 8 : 15];
            for (int q = 0; q < 3; ++q) c[0].v.push_back(S[q]), c[1].v.push_back(w1[q]);
            c[2].v.push_back(w2);
            c[3].v.push_back((S[0] - S[2]) * 0.5f);
            c[4].v.push_back(w1[0] - w1[2]);
            c[5].v.push_back(w3);
            c[6].v.push_back(w4);
            const bool crack = v1 ? (k[1] == 1 || k[1] == 11 || k[1] == 111) : k[0] == 1;
            const bool plast = v1 ? k[0] > 0 : (k[0] == 2 || k[0] == 3);
            c[7].v.push_back(rubber ? 0.0f : ratio(S[0], prop.so[2][e], crack));
            c[8].v.push_back(rubber ? 0.0f : ratio(w2, prop.so[3][e], plast));
            for (int q = 0; q < (v1 ? 2 : 1); ++q) c[9].v.push_back(k[q]);
            for (int q = 0; q < 9; ++q) c[10].v.push_back(S[(v1 ? 9 : 3) + q]);
            if (!v1)
                for (int q = 0; q < 3; ++q) c[11].v.push_back(S[3 + q]);
            continue;
        }
        std::vector<double> w0, w1, w2, w3, w4, ss1, ss2, codes, extra, angle;
        for (int l = 0; l < 3; ++l) {
            const float* L = &st.shvals[27 * e + 9 * l];
            const int32_t* k = &st.shcodes[r.shcodes() * e + (v1 ? 2 * l : l)];
            const float a1 = L[v1 ? 2 : 3], a2 = L[v1 ? 3 : 4], sw2 = L[v1 ? 4 : 7];
            w0.insert(w0.end(), {L[0], L[1]});
            w1.insert(w1.end(), {a1, a2});
            w2.push_back(sw2), w3.push_back(L[v1 ? 5 : 8]), w4.push_back(L[v1 ? 6 : 5]);
            c[3].v.push_back((L[0] - L[1]) * 0.5f);
            c[4].v.push_back(a1 - a2);
            ss1.push_back(ratio(L[0], prop.sh[2][e], v1 ? (k[1] == 1 || k[1] == 11) : k[0] == 1));
            ss2.push_back(ratio(sw2, prop.sh[3][e], v1 ? k[0] > 0 : (k[0] == 2 || k[0] == 3)));
            for (int q = 0; q < (v1 ? 2 : 1); ++q) codes.push_back(k[q]);
            if (v1) extra.insert(extra.end(), {L[7], L[8]});
            else angle.push_back(L[2]);
        }
        for (auto [dst, src] : {std::pair{0, &w0}, {1, &w1}, {2, &w2}, {5, &w3}, {6, &w4}, {7, &ss1}, {8, &ss2},
                                {9, &codes}})
            c[dst].v.insert(c[dst].v.end(), src->begin(), src->end());
        if (v1) c[10].v.insert(c[10].v.end(), extra.begin(), extra.end());
        else for (int t : {10, 11}) c[t].v.insert(c[t].v.end(), angle.begin(), angle.end());
    }
    return c;
}

// The crack and compression counts of step s in the order of out_info: shell_crack1-3, shell_compr1-6,
// solid_crack, solid_compr1-2.
std::vector<int> counts(const kz_fixture::Results& r, int s) {
    std::vector<int> c(12, 0);
    const auto& st = r.steps[s];
    const bool v1 = r.opt.layout == 1;
    for (int e = 0; e < r.nshell; ++e)
        for (int l = 0; l < 3; ++l) {
            const int32_t* k = &st.shcodes[r.shcodes() * e + (v1 ? 2 * l : l)];
            const int compr = v1 ? k[0] : (k[0] == 2 ? 1 : k[0] == 3 ? 2 : 0);
            c[l] += v1 ? k[1] > 0 : k[0] == 1;
            if (compr == 1) ++c[3 + l];
            if (compr == 2) ++c[6 + l];
        }
    for (int e = 0; e < r.nsolid; ++e) {
        const int32_t* k = &st.socodes[(v1 ? 2 : 1) * e];
        const int compr = v1 ? k[0] : (k[0] == 2 ? 1 : k[0] == 3 ? 2 : 0);
        c[9] += v1 ? k[1] > 0 : k[0] == 1;
        if (compr == 1) ++c[10];
        if (compr == 2) ++c[11];
    }
    return c;
}

const char* const kInfo[20] = {"nnodes",       "nshell",       "nsolid",       "bone_grp",     "othe_grp",
                               "rubb_grp",     "convergence",  "iteration",    "shell_crack1", "shell_crack2",
                               "shell_crack3", "shell_compr1", "shell_compr2", "shell_compr3", "shell_compr4",
                               "shell_compr5", "shell_compr6", "solid_crack",  "solid_compr1", "solid_compr2"};

}  // namespace

// ---------------- step list ----------------

TEST_F(StepList, ListsTheStoredStepsLayoutAndNamesOfBothLayouts) {
    for (int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        kz_fixture::ResultOptions ro;
        ro.layout = layout;
        const std::string base = write(ro);
        // the current layout takes its mode words from the settings file
        PRJform_set settings = p.set;
        settings.solver2[0] = 21, settings.solver2[1] = 22, settings.solver2[2] = 23;
        ASSERT_EQ(KZforms_write_set(p.path(".set").c_str(), &settings), 1);
        load("string file" + std::to_string(layout) + " = \"\";");
        const std::string pre = "pre" + std::to_string(layout);
        add("read_solvpre", pre, "filename => <-.file" + std::to_string(layout) + ";");
        set("file" + std::to_string(layout), base + ".sys");
        EXPECT_EQ(ran(), (std::vector<std::pair<std::string, int>>{{pre, 1}}));
        EXPECT_TRUE(reports().empty()) << messages();
        const std::string o = pre + ".out.";
        EXPECT_EQ(gets(o + "basename"), base + ".Bstr");
        EXPECT_EQ(gets(o + "solvname"), base + ".Bstr");
        EXPECT_EQ(geti(o + "prechk"), 1);
        EXPECT_EQ(geti(o + "solver_version"), layout);
        const std::vector<int> modes = {geti(o + "solver1_mode"), geti(o + "solver1_incre"), geti(o + "solver2_mode1"),
                                        geti(o + "solver2_mode2"), geti(o + "solver2_mode3")};
        const std::vector<int> want = layout == 1 ? std::vector<int>{3, 4, 0, 0, 0} : std::vector<int>{0, 1, 21, 22, 23};
        EXPECT_EQ(modes, want);
        EXPECT_EQ(geti(o + "maxstep"), 3);
        EXPECT_EQ(geti(o + "outstep"), 3);
        EXPECT_EQ(geti(o + "outcstep"), 15);
        EXPECT_EQ(getr(o + "outctime"), 1.5);
        EXPECT_EQ(ints(o + "calcstep"), (std::vector<int>{5, 10, 15}));
        EXPECT_EQ(values(o + "calctime"), (std::vector<double>{0.5, 1.0, 1.5}));
        EXPECT_EQ(geti(pre + ".errorNo"), 0);
    }
}

TEST_F(StepList, ShortNameMissingFileAndTheSolversWorkFile) {
    kz_fixture::ResultOptions ro;
    ro.layout = 1;  // listed without the settings file, which a name with backslashes cannot open here
    const std::string base = write(ro);
    network("read_solver", 1);
    // a name of one character empties the names and the count, with no error
    EXPECT_EQ(open("x")[0], (std::pair<std::string, int>{"pre", 1}));
    EXPECT_EQ(gets("pre.out.basename"), "");
    EXPECT_EQ(geti("pre.out.outstep"), 0);
    // while the analysis runs only the work file "EXEC.Bstr" exists: it is listed and named with '/'
    std::filesystem::rename(base + ".Bstr", dir.file("EXEC.Bstr"));
    std::filesystem::rename(base + ".Bdsp", dir.file("EXEC.Bdsp"));
    std::string windows = base;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    EXPECT_EQ(open(windows)[0], (std::pair<std::string, int>{"pre", 1}));
    EXPECT_EQ(gets("pre.out.solvname"), dir.file("EXEC.Bstr"));
    EXPECT_EQ(gets("pre.out.basename"), windows + ".Bstr");
    clear_records();
    open(base);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(gets("pre.out.basename"), base + ".Bstr");
    EXPECT_EQ(geti("rs.out_info.nsolid"), p.geom.a_nsolid) << messages();
    EXPECT_EQ(geti("rs.out.nnode_data"), 1);
    // neither file: error 2, the names emptied, no report; the step list keeps its values
    std::filesystem::remove(dir.file("EXEC.Bstr"));
    EXPECT_EQ(open(base + ".geom")[0], (std::pair<std::string, int>{"pre", 1}));
    EXPECT_EQ(geti("pre.errorNo"), 2);
    EXPECT_EQ(gets("pre.out.basename"), "");
    EXPECT_EQ(gets("pre.out.solvname"), "");
    EXPECT_EQ(geti("pre.out.maxstep"), 3);
    EXPECT_TRUE(reports().empty()) << messages();
    // without the fall-back a missing stress file is a failure
    set("pre.filetype", 0);
    EXPECT_EQ(ran()[0], (std::pair<std::string, int>{"pre", 0}));
    EXPECT_EQ(reports(), chain("read_solvpre", {"KZforms_count_bstr", "KZfunc_read_solvpre"}));
}

TEST_F(StepList, AFileWithoutACompleteStepIsAFailure) {
    const std::string base = write();
    std::filesystem::resize_file(base + ".Bstr", 8 + 36 + 24 + 10);
    add("read_solvpre", "pre", "filename => <-.file;");
    set("file", base);
    EXPECT_EQ(ran()[0].second, 0);
    EXPECT_EQ(reports(), chain("read_solvpre", {"KZforms_count_bstr", "KZfunc_read_solvpre"}));
}

// ---------------- step choice ----------------

TEST_F(StepLoad, StepChosenByPositionCalculationStepOrTime) {
    const std::string base = write();
    network();
    open(base);
    ASSERT_TRUE(reports().empty()) << messages();
    struct Case {
        int rtype, step, calcstep;
        double calctime;
        int K;
    };
    const Case cases[] = {
        {1, 1, 1, 0, 1},  {1, 1, 7, 0, 2},    {1, 1, 10, 0, 2},  {1, 1, 20, 0, 3},   // by calculation step
        {2, 1, 0, 0.2, 1}, {2, 1, 0, 0.75, 2}, {2, 1, 0, 1.0, 2}, {2, 1, 0, 9.0, 3},  // by time
        {0, 2, 0, 0, 2},  {0, 9, 0, 0, 3},    {0, 0, 0, 0, 1},   {0, -4, 0, 0, 1},   // by position, clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rtype << " " << c.step << " " << c.calcstep << " " << c.calctime);
        {
            Quiet q(obj("rs"));
            set("rs.rtype", c.rtype);
            set("rs.calcstep", c.calcstep);
            set("rs.calctime", c.calctime);
        }
        set("rs.step", c.step);
        EXPECT_EQ(ran(), (std::vector<std::pair<std::string, int>>{{"rs", 1}}));
        EXPECT_EQ(geti("rs.out_e3.now_step"), res.opt.calcsteps[c.K - 1]);
        EXPECT_EQ(getr("rs.out_e3.now_time"), res.opt.times[c.K - 1]);
        EXPECT_EQ(geti("rs.out_c5.nowstep"), c.K);
        EXPECT_EQ(values("rs.out.node_data[0].values")[0], res.steps[c.K - 1].disp[0]);
    }
    EXPECT_TRUE(reports().empty()) << messages();
    set("rs.rtype", 3);
    EXPECT_EQ(ran()[0].second, 0);
    EXPECT_EQ(reports(), chain("read_solver", {"unknown type(rtype)"}));
    EXPECT_EQ(geti("rs.out_e3.now_step"), 5);
}

// ---------------- a loaded step ----------------

TEST_F(StepLoad, EveryComponentCountAndNodeListOfAStepInBothLayouts) {
    for (int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        kz_fixture::ResultOptions ro;
        ro.layout = layout;
        const std::string base = write(ro);
        network();
        set("rs.step", 2);
        open(base);
        ASSERT_TRUE(reports().empty()) << messages();
        const int s = 1;
        EXPECT_EQ(geti("rs.out.solver_version"), layout);
        EXPECT_EQ(geti("rs.out.nnodes"), p.geom.a_nnodes);
        ASSERT_EQ(geti("rs.out.ncell_sets"), 2);
        for (int cset = 0; cset < 2; ++cset) {
            SCOPED_TRACE(cset);
            const auto want = expected(res, p.prop, s, cset == 1);
            const std::string cs = "rs.out.cell_set[" + std::to_string(cset) + "].";
            ASSERT_EQ(geti(cs + "ncell_data"), static_cast<int>(want.size()));
            for (size_t k = 0; k < want.size(); ++k) {
                const std::string d = cs + "cell_data[" + std::to_string(k) + "].";
                EXPECT_EQ(gets(d + "labels"), want[k].label);
                EXPECT_EQ(geti(d + "veclen"), want[k].veclen) << want[k].label;
                EXPECT_EQ(values(d + "values"), want[k].v) << want[k].label;
            }
        }
        // displacements by node number, and the node lists with 0-based node numbers
        EXPECT_EQ(geti("rs.out.nnode_data"), 1);
        EXPECT_EQ(gets("rs.out.node_data[0].labels"), "displacement");
        EXPECT_EQ(values("rs.out.node_data[0].values"), std::vector<double>(res.steps[s].disp.begin(), res.steps[s].disp.end()));
        for (int l = 0; l < 4; ++l) {
            SCOPED_TRACE(l);
            const std::string L = "rs.out.L" + std::to_string(l + 1) + "_data.";
            const auto& nodes = res.steps[s].lnode[l];
            const int n = layout == 1 && l == 3 ? 0 : static_cast<int>(nodes.size());
            EXPECT_EQ(geti(L + "nnodes"), n);
            EXPECT_EQ(geti(L + "nnode_data"), n > 0 ? 2 : 0);
            if (n == 0) continue;
            std::vector<int> index;
            for (int32_t v : nodes) index.push_back(v - 1);
            EXPECT_EQ(ints(L + "node_data[0].values"), index);
            EXPECT_EQ(gets(L + "node_data[1].labels"), "L" + std::to_string(l + 1) + "_data");
            EXPECT_EQ(values(L + "node_data[1].values"), std::vector<double>(res.steps[s].lval[l].begin(), res.steps[s].lval[l].end()));
        }
        std::vector<int> info;
        for (const char* n : kInfo) info.push_back(geti(std::string("rs.out_info.") + n));
        std::vector<int> want = {p.geom.a_nnodes, p.geom.a_nshell, p.geom.a_nsolid, 10, 10, 10};
        want.insert(want.end(), layout == 1 ? std::initializer_list<int>{1, 8} : std::initializer_list<int>{2, 1});
        for (int c : counts(res, s)) want.push_back(c);
        EXPECT_EQ(info, want);
        ReaderTest::TearDown();
        ReaderTest::SetUp();
    }
}

TEST_F(StepLoad, AStepWithoutDisplacementsStillFillsTheNodeLists) {
    kz_fixture::ResultOptions ro;
    ro.empty_disp_step = 0;
    const std::string base = write(ro);
    network();
    open(base);
    ASSERT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rs.out.nnode_data"), 0);
    EXPECT_EQ(geti("rs.out.L1_data.nnodes"), 2);
    EXPECT_EQ(geti("rs.out.cell_set[0].ncell_data"), 12);
}

// ---------------- full reload and step change ----------------

TEST_F(StepLoad, FullReloadBringsBackTheModelAndAStepChangeKeepsIt) {
    const std::string base = write();
    network();
    set("rs.changed_type", 1);
    open(base);
    ASSERT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rs.result_change"), 1);
    EXPECT_EQ(geti("rs.out_e1.changed"), 1);
    EXPECT_EQ(geti("rs.out_c1.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(values("rs.out_c1.cell_set[0].cell_data[0].values"),
              std::vector<double>(p.prop.so[0].begin(), p.prop.so[0].end()));
    EXPECT_EQ(geti("rs.out_c2.ncase"), 2);
    EXPECT_EQ(geti("rs.out_c3.case[0].nnodes"), 3);
    EXPECT_EQ(geti("rs.out_c4.case[0].nsolid"), 3);
    EXPECT_EQ(geti("rs.out_c5.kukan"), 3);
    EXPECT_EQ(geti("rs.out_c5.nowstep"), 1);
    EXPECT_EQ(geti("rs.out_e1.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(ints("rs.out_e2.axis_calc")[0], p.geom.axis_calc[0]);
    // the network sets parsechk back: a step change rereads the result field only
    set("pre.out.prechk", 0);
    run();
    {
        Quiet q(obj("rs"));
        set("rs.out_c2.ncase", 0);
        set("rs.out_c1.nnodes", 0);
        set("rs.out_e1.changed", 5);
    }
    set("rs.step", 3);
    EXPECT_EQ(ran(), (std::vector<std::pair<std::string, int>>{{"rs", 1}}));
    EXPECT_EQ(geti("rs.result_change"), 0);
    EXPECT_EQ(geti("rs.out_c2.ncase"), 0);
    EXPECT_EQ(geti("rs.out_c1.nnodes"), 0);
    EXPECT_EQ(geti("rs.out_e1.changed"), 0);
    EXPECT_EQ(geti("rs.out_c5.nowstep"), 3);
    EXPECT_EQ(geti("rs.out_e3.now_step"), 15);
    EXPECT_EQ(values("rs.out.node_data[0].values")[0], res.steps[2].disp[0]);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(StepLoad, LightLoaderReloadsOnANewNameAndKeepsTheFourthList) {
    const std::string base = write();
    network("read_solvlite");
    set("rs.changed_type", 1);
    open(base);
    ASSERT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rs.out_e1.changed"), 1);
    EXPECT_EQ(geti("rs.out.L4_data.nnodes"), 3);
    EXPECT_EQ(ints("rs.out_e2.axis_calc")[0], p.geom.axis_calc[0]);
    set("rs.step", 2);
    EXPECT_EQ(ran(), (std::vector<std::pair<std::string, int>>{{"rs", 1}}));
    EXPECT_EQ(geti("rs.out_e1.changed"), 0);
    EXPECT_EQ(geti("rs.out_e3.now_step"), 10);
    EXPECT_EQ(geti("rs.out_info.iteration"), 1);
    // a missing result file: error 2, and the step item is still written
    {
        Quiet q(obj("rs"));
        set("rs.step", 3);
    }
    std::filesystem::remove(base + ".Bstr");
    const std::string other = dir.file("other.Bstr");
    set("pre.out.solvname", other);
    EXPECT_EQ(ran(), (std::vector<std::pair<std::string, int>>{{"rs", 1}}));
    EXPECT_EQ(geti("rs.errorNo"), 2);
    EXPECT_EQ(geti("rs.out_e3.now_step"), 15);
    EXPECT_TRUE(reports().empty()) << messages();
}

// ---------------- failures ----------------

TEST_F(StepLoad, MissingWorkFileIsErrorTwoAndLeavesTheOutputs) {
    const std::string base = write();
    network();
    open(base);
    ASSERT_TRUE(reports().empty()) << messages();
    set("pre.out.solvname", dir.file("EXEC.Bstr"));
    EXPECT_EQ(ran(), (std::vector<std::pair<std::string, int>>{{"rs", 1}}));
    EXPECT_EQ(geti("rs.errorNo"), 2);
    EXPECT_EQ(geti("rs.out.nnode_data"), 1);
    EXPECT_EQ(geti("rs.out_info.nnodes"), p.geom.a_nnodes);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(StepLoad, FailuresReportTheCalleeThenTheWorker) {
    struct Case {
        const char* what;
        std::function<void(kz_fixture::Project&, kz_fixture::Results&)> damage;
        std::vector<std::string> reports;
        int nnodes;     // nodes of the result field afterwards
        int ndisp = 0;  // its node-data components
    };
    auto rewrite_bdsp = [](kz_fixture::Project& p, kz_fixture::Results& r) {
        ASSERT_TRUE(kz_fixture::write_bdsp(p.path(".Bdsp"), r));
    };
    const std::string at = dir.file("prj");  // the project's path without extension
    auto missing = [&](const char* reader, const char* en, const char* ja, const char* ext) {
        return file_fault(reader, en, ja, at + ext, true);
    };
    auto damaged = [&](const char* reader, const char* en, const char* ja, const char* ext) {
        return file_fault(reader, en, ja, at + ext, false);
    };
    const Case cases[] = {
        {"no displacement file",
         [](auto& p, auto&) { std::filesystem::remove(p.path(".Bdsp")); },
         {missing("KZfiles_read_step_bdsp", "displacement result", "変位結果", ".Bdsp")},
         7},
        {"no condition file",
         [](auto& p, auto&) { std::filesystem::remove(p.path(".cond")); },
         {missing("KZfiles_read_cond", "condition", "条件", ".cond")},
         7},
        {"no geometry file",
         [](auto& p, auto&) { std::filesystem::remove(p.path(".geom")); },
         {missing("KZfiles_read_geom_after", "model", "モデル", ".geom")},
         0},
        {"list node outside the model",
         [&](auto& p, auto& r) {
             r.steps[0].lnode[2][0] = r.nnodes + 1;
             rewrite_bdsp(p, r);
         },
         {damaged("KZfiles_read_step_bdsp", "displacement result", "変位結果", ".Bdsp")},
         7},
        {"fewer displacements than nodes",
         [&](auto& p, auto& r) {
             r.steps[0].disp.resize(3 * (r.nnodes - 1));
             rewrite_bdsp(p, r);
         },
         {damaged("KZfiles_read_step_bdsp", "displacement result", "変位結果", ".Bdsp")},
         7},
        {"stress file of another model",
         [](auto& p, auto& r) {
             r.nshell -= 1;
             ASSERT_TRUE(kz_fixture::write_bstr(p.path(".Bstr"), r));
         },
         {damaged("KZfiles_read_step_bstr", "stress result", "応力結果", ".Bstr")},
         7,
         1},
        {"no property file",
         [](auto& p, auto&) { std::filesystem::remove(p.path(".prop")); },
         {missing("KZfiles_read_prop", "property", "材料特性", ".prop")},
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = write();
        c.damage(p, res);
        network();
        EXPECT_EQ(open(base), (std::vector<std::pair<std::string, int>>{{"pre", 1}, {"rs", 0}}));
        auto want = c.reports;
        want.push_back("KZfunc_read_solver");
        EXPECT_EQ(reports(), chain("read_solver", want));
        EXPECT_EQ(geti("rs.out.nnodes"), c.nnodes);
        EXPECT_EQ(geti("rs.out.nnode_data"), c.ndisp);
        EXPECT_EQ(geti("rs.result_change"), 0);
        ReaderTest::TearDown();
        ReaderTest::SetUp();
    }
}

TEST_F(StepLoad, EmptyBaseNameClearsAndSucceeds) {
    const std::string base = write();
    network();
    open(base);
    ASSERT_EQ(geti("rs.out_info.nnodes"), p.geom.a_nnodes);
    {
        Quiet q(obj("rs"));
        set("rs.out_info.convergence", 9);
    }
    set("pre.out.basename", "");
    set("pre.out.solvname", "");
    EXPECT_EQ(ran(), (std::vector<std::pair<std::string, int>>{{"rs", 1}}));
    EXPECT_EQ(geti("rs.out.nnodes"), 0);
    EXPECT_EQ(geti("rs.out_info.nnodes"), 0);
    EXPECT_EQ(geti("rs.out_info.convergence"), 2);
    EXPECT_EQ(geti("rs.out_e3.now_step"), 5);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(StepLoad, AStepListShorterThanMaxstepIsReadOnlyAsFarAsItReaches) {
    const std::string base = write();
    load("int cs[2] = {5, 10}; float ts[2] = {0.5, 1.0};");
    add("read_solver", "rs", "steparr => <-.cs; timearr => <-.ts; maxstep = 3; step = 3;");
    set("rs.basename", base + ".Bstr");
    set("rs.solvname", base + ".Bstr");
    EXPECT_EQ(ran(), (std::vector<std::pair<std::string, int>>{{"rs", 1}}));
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rs.out_e3.now_step"), 10);
    EXPECT_EQ(geti("rs.out_c5.nowstep"), 2);
}

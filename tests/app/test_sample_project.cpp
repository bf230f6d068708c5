// The main job's sample project (examples/sample_project), run once into a temporary folder: the system file's
// flags say which files it wrote, its analysis input is what its final project files give, and the STL parts it
// wrote for the mesher are closed surfaces.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "forms/KZforms.h"
#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_exbin.h"
#include "forms/KZforms_forc.h"
#include "futil/KZfutil.h"
#include "clock/clock.h"
#include "process/process.h"
#include "project_fixture/result_files.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

class SampleProject : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new kz_test::TempDir;
        kz::pf::Process p;
        std::string err;
        ran_ = p.start({std::string(KZ_BINARY_DIR) + "/sample_project", dir_->path()}, "", true, &err) &&
               p.wait(kz::pf::system_clock(), 600000, 20) && p.succeeded();
        // the sample prints a few kilobytes: they fit the pipe while it runs
        char buf[4096];
        for (long n; (n = p.read_some(buf, sizeof buf)) > 0;) out_.append(buf, static_cast<size_t>(n));
        if (!ran_) out_ += err;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string base() { return dir_->path() + "/femur_bar"; }
    // Waits for the end of a program run (at most two minutes) and gives what it wrote on its standard output.
    static std::string finish(kz::pf::Process& p) {
        EXPECT_TRUE(p.wait(kz::pf::system_clock(), 120000, 20));
        std::string out;
        char buf[4096];
        for (long n; (n = p.read_some(buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
        return out;
    }

    static kz_test::TempDir* dir_;
    static bool ran_;
    static std::string out_;
};
kz_test::TempDir* SampleProject::dir_ = nullptr;
bool SampleProject::ran_ = false;
std::string SampleProject::out_;

TEST_F(SampleProject, FlagsMatchTheFilesAndTheAnalysisInputFollowsTheFinalFiles) {
    ASSERT_TRUE(ran_) << out_;
    PRJform_sys sys;
    std::memset(&sys, 0, sizeof sys);
    ASSERT_EQ(KZforms_read_system((base() + SYSTEM_NM).c_str(), &sys), 1);
    for (int k = 0; k < KZ_SYS_NKIND; ++k)
        EXPECT_EQ(sys.flags[k] != 0, fs::exists(base() + KZforms_kind_ext[k])) << KZforms_kind_ext[k];
    for (int k : {fs_geom_idx, fs_soln_idx, fs_solc_idx}) EXPECT_NE(sys.flags[k], 0) << KZforms_kind_ext[k];

    // the analysis input written again from the project's files as they are now is the same, byte for byte
    const std::string again = dir_->file("again.BINP");
    ASSERT_EQ(KZforms_rewrite_exbinproj(base().c_str(), again.c_str()), 1);
    const std::string written = kz_test::read_text(dir_->file("solver_run/" KZ_EXBIN_NAME));
    EXPECT_FALSE(written.empty());
    EXPECT_TRUE(written == kz_test::read_text(again));
    EXPECT_TRUE(fs::exists(dir_->file("EXEC.INP")));
}

// A load case's totals (load, node area, weight) are what its nodes give: the load display shows them.
TEST_F(SampleProject, LoadCasesCarryTheSumsOfTheirNodes) {
    ASSERT_TRUE(ran_) << out_;
    PRJform_forc f{};
    ASSERT_EQ(KZforms_read_forc((base() + ".forc").c_str(), &f), 1);
    int loaded = 0;
    for (int c = 0; c < f.nforce; ++c) {
        const PRJform_force& l = f.force[c];
        if (l.nnodes <= 0) continue;
        ++loaded;
        double sums[3] = {0, 0, 0};
        for (int i = 0; i < l.nnodes; ++i) {
            sums[0] += l.para_val[i];
            sums[1] += l.area_val[i];
            sums[2] += l.weight_val[i];
        }
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(l.sums[k], sums[k], 1e-9) << "case " << c << " sum " << k;
        EXPECT_GT(l.sums[0], 0.0) << "case " << c;
    }
    EXPECT_GT(loaded, 0);
    KZforms_free_forc(&f);
}

// The load goes into bone: no loaded node is a corner of a soft solid (in the analysis input, a Young's modulus below a
// hundredth of the largest: outside the CT's tube), each is a corner of a cortical one, and its share of the 100 kgf
// follows its area on the top face, as the load-area setting spreads a load (a third of each of its triangles of
// 2 mm2: 4 mm2 inside the face, 2 on its edges; at the corners 4/3 where the cells' diagonals end, else 2/3).
TEST_F(SampleProject, TheLoadGoesIntoBoneByNodeArea) {
    ASSERT_TRUE(ran_) << out_;
    PRJform_forc f{};
    ASSERT_EQ(KZforms_read_forc((base() + ".forc").c_str(), &f), 1);
    PRJform_exbin x{};
    ASSERT_EQ(KZforms_read_exbin(dir_->file("solver_run/" KZ_EXBIN_NAME).c_str(), &x), 1);
    const PRJform_force& l = f.force[0];
    ASSERT_GT(l.nnodes, 0);
    EXPECT_LT(l.nnodes, 25) << "the top face's corners lie outside the bone";
    const float top_e = *std::max_element(x.sodat[0], x.sodat[0] + x.nsolid);
    double area = 0, load = 0;
    for (int i = 0; i < l.nnodes; ++i) area += l.area_val[i], load += l.para_val[i];
    EXPECT_NEAR(load, 100.0, 1e-9);
    for (int i = 0; i < l.nnodes; ++i) {
        const int n = l.nlists[i];
        SCOPED_TRACE(n);
        const float* p = &x.coords[3 * n];
        EXPECT_FLOAT_EQ(p[2], 14.0f);
        const int edges = (p[0] == 0 || p[0] == 8) + (p[1] == 0 || p[1] == 8);
        const double want = edges < 2 ? 4.0 / (1 << edges) : p[0] == p[1] ? 4.0 / 3 : 2.0 / 3;
        EXPECT_NEAR(l.area_val[i], want, 1e-6);
        EXPECT_NEAR(l.para_val[i], 100.0 * l.area_val[i] / area, 1e-9);
        bool cortical = false;
        for (int e = 0; e < x.nsolid; ++e)
            if (std::find(x.solist + 4 * e, x.solist + 4 * e + 4, n) != x.solist + 4 * e + 4) {
                EXPECT_GE(x.sodat[0][e], 0.01f * top_e) << "solid " << e;
                cortical = cortical || x.sodat[0][e] >= 0.5f * top_e;
            }
        EXPECT_TRUE(cortical);
    }
    KZforms_free_exbin(&x);
    KZforms_free_forc(&f);
}

// The model lies inside its CT volume: every node of the analysis input within the box of the CT's samples (an
// element beyond it would take the values of the CT's nearest side), as write_prop's line of the sample says.
TEST_F(SampleProject, TheModelLiesInsideItsCtVolume) {
    ASSERT_TRUE(ran_) << out_;
    PRJform_exbin x{};
    ASSERT_EQ(KZforms_read_exbin(dir_->file("solver_run/" KZ_EXBIN_NAME).c_str(), &x), 1);
    PRJform_ctm c{};
    ASSERT_EQ(KZforms_read_ctm((base() + ".ctm").c_str(), &c), 1);
    ASSERT_GT(c.dims[2], 1);
    const double lo[3] = {c.origin[0], c.origin[1], c.dk[0]};
    const double hi[3] = {c.origin[0] + c.dij[0] * (c.dims[0] - 1), c.origin[1] + c.dij[1] * (c.dims[1] - 1),
                          c.dk[c.dims[2] - 1]};
    int outside = 0;
    for (int n = 0; n < x.nnodes; ++n)
        for (int a = 0; a < 3; ++a) outside += x.coords[3 * n + a] < lo[a] || x.coords[3 * n + a] > hi[a];
    EXPECT_EQ(outside, 0) << "z up to " << hi[2] << " mm";
    EXPECT_GT(x.nnodes, 0);
    KZforms_free_ctm(&c);
    KZforms_free_exbin(&x);
    // write_prop says it too, in the session's language
    EXPECT_TRUE(out_.find("write_prop: 0 of 672 solids and 0 of 56 shells lie wholly or partly outside the CT volume") !=
                    std::string::npos ||
                out_.find("ソリッド 672 個中 0 個、シェル 56 個中 0 個です") != std::string::npos)
        << out_;
}

// Every edge of every STL part lies on exactly two of its triangles (vertices compared by their coordinates).
TEST_F(SampleProject, StlPartsOfTheMesherInputAreClosedAndManifold) {
    ASSERT_TRUE(ran_) << out_;
    const std::string work = dir_->file("mesh_work");
    std::vector<std::string> stls;
    for (const auto& e : fs::directory_iterator(work))
        if (e.path().extension() == ".stl") stls.push_back(e.path().string());
    ASSERT_FALSE(stls.empty());
    EXPECT_TRUE(fs::exists(work + "/inputs.json"));
    EXPECT_TRUE(fs::exists(work + "/ftet.bat"));
    for (const std::string& path : stls) {
        SCOPED_TRACE(path);
        const std::string b = kz_test::read_text(path);
        ASSERT_GE(b.size(), 84u);
        uint32_t count = 0;
        std::memcpy(&count, b.data() + 80, 4);
        ASSERT_EQ(b.size(), 84u + 50u * count);
        ASSERT_GT(count, 0u);
        using Vertex = std::array<float, 3>;
        std::map<std::pair<Vertex, Vertex>, int> edges;
        for (uint32_t f = 0; f < count; ++f) {
            Vertex v[3];
            for (int c = 0; c < 3; ++c) std::memcpy(v[c].data(), b.data() + 84 + 50 * f + 12 + 12 * c, 12);
            for (int c = 0; c < 3; ++c) {
                const Vertex& a = v[c];
                const Vertex& z = v[(c + 1) % 3];
                ++edges[std::minmax(a, z)];
            }
        }
        int open = 0;
        for (const auto& [edge, n] : edges) open += n != 2;
        EXPECT_EQ(open, 0) << "of " << edges.size() << " edges";
    }
}

// The result files written in place of the solver look like an analysis of the 14 mm bar: principal values
// ordered, strains and strength ratios in a physical range, displacements small against the bar.
TEST_F(SampleProject, SyntheticResultsArePlausible) {
    ASSERT_TRUE(ran_) << out_;
    EXPECT_NE(out_.find("SYNTHETIC: written in place of the solver"), std::string::npos) << out_;
    for (int32_t step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        PRJform_bstr r{};
        PRJform_bstropt o{};
        ASSERT_EQ(KZforms_read_step_bstr((base() + ".Bstr").c_str(), step, &r, &o), 1);
        double peak = 0;
        for (int e = 0; e < r.nsolid; ++e) {
            const float* s = r.so_w0 + 3 * e;
            const float* eps = r.so_w1 + 3 * e;
            EXPECT_TRUE(s[0] >= s[1] && s[1] >= s[2]) << e;
            EXPECT_TRUE(eps[0] >= eps[1] && eps[1] >= eps[2]) << e;
            for (int k = 0; k < 3; ++k) EXPECT_LT(std::fabs(eps[k]), 0.01f) << e;
            EXPECT_GE(r.so_w2[e], 0.0f);
            EXPECT_LT(r.so_w2[e], 20.0f);  // equivalent stress, kgf/mm2
            EXPECT_GE(r.so_ssr1[e], 0.0f);
            EXPECT_LT(r.so_ssr1[e], 100.0f);
            EXPECT_GE(r.so_ssr2[e], 0.0f);
            EXPECT_LT(r.so_ssr2[e], 100.0f);
            EXPECT_EQ(r.so_codes[e], 0);
            peak = std::max(peak, std::fabs(static_cast<double>(s[2])));
        }
        EXPECT_GT(peak, 0.1);
        KZforms_free_bstr(&r);
        KZforms_free_bstropt(&o);
        PRJform_bdsp d{};
        ASSERT_EQ(KZforms_read_step_bdsp((base() + ".Bdsp").c_str(), step, &d), 1);
        double most = 0;
        for (int32_t n = 0; n < 3 * d.nnodes; ++n) most = std::max(most, std::fabs(static_cast<double>(d.disp[n])));
        EXPECT_GT(most, 0.0);
        EXPECT_LT(most, 0.1);  // mm, against a bar of 14 mm
        KZforms_free_bdsp(&d);
    }
}

// studio opens the sample by its system file through the example network's controller and adds the model's and
// the stress fringe's views; the working copy goes with it.
TEST_F(SampleProject, StudioOpensTheProjectByItsSystemFile) {
    ASSERT_TRUE(ran_) << out_;
    kz_test::TempDir tmp;
    const char* old = std::getenv("TMPDIR");
    const char* old_lang = std::getenv("XP_LANG");
    const std::string saved = old ? old : "", saved_lang = old_lang ? old_lang : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    setenv("XP_LANG", "C", 1);
    kz::pf::Process p;
    std::string err;
    const bool started = p.start({std::string(KZ_BINARY_DIR) + "/studio", base() + ".sys",
                                  "-print=menuStatus.mode", "-print=model_reader.out_info.nsolid",
                                  "-print=model_view.width", "-print=fringe_view.width", "-print=step_loader.step",
                                  "-print=step_loader.out_e3.now_step", "-print=step_list.out.outcstep",
                                  "-print=fringe_view.caption"},
                                 "", true, &err);
    if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
    if (old_lang) setenv("XP_LANG", saved_lang.c_str(), 1); else unsetenv("XP_LANG");
    ASSERT_TRUE(started) << err;
    const std::string out = finish(p);
    EXPECT_TRUE(p.succeeded()) << out;
    EXPECT_NE(out.find("studio: opened the project " + base() + ".sys (views: model_view, fringe_view)"),
              std::string::npos) << out;
    EXPECT_NE(out.find("menuStatus.mode = 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("model_reader.out_info.nsolid = 672\n"), std::string::npos) << out;
    EXPECT_NE(out.find("model_view.width = 480\n"), std::string::npos) << out;
    EXPECT_NE(out.find("fringe_view.width = 480\n"), std::string::npos) << out;
    // the results open at their last stored step, whose position the loader holds
    int32_t steps = 0;
    ASSERT_EQ(KZforms_search_bstr((base() + ".Bstr").c_str(), &steps), 1);
    EXPECT_NE(out.find("step_loader.step = " + std::to_string(steps) + "\n"), std::string::npos) << out;
    const size_t last = out.find("step_list.out.outcstep = ");
    ASSERT_NE(last, std::string::npos) << out;
    const std::string calcstep = out.substr(last + 25, out.find('\n', last) - last - 25);
    EXPECT_NE(out.find("step_loader.out_e3.now_step = " + calcstep + "\n"), std::string::npos) << out;
    // the stress fringe's caption names the loads of that step, its calculation step and its time
    EXPECT_NE(out.find("fringe_view.caption = \nLoad No.01 : "), std::string::npos) << out;
    EXPECT_NE(out.find(" (kgf)\n\nStep : " + calcstep + "\nTime : "), std::string::npos) << out;
    for (const auto& e : fs::directory_iterator(tmp.path()))
        EXPECT_NE(e.path().filename().string().rfind("studio-", 0), 0u) << "the working copy stays behind";
}

// The step a network loaded is named with its load by the step label (examples/step_label.v), and the group
// histogram's view is captioned with it: the first network loads stored step 2, two thirds of the 100 kgf.
TEST_F(SampleProject, TheHistogramIsCaptionedWithTheStepItCounts) {
    ASSERT_TRUE(ran_) << out_;
    kz_test::TempDir work;
    const std::string open = work.file("open_project.v");
    {
        std::FILE* f = std::fopen(open.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "menuStatus.temp_dir = \"%s\";\nmenuStatus.filename = \"%s\";\nproject.openend = 1;\n",
                     work.path().c_str(), base().c_str());
        std::fclose(f);
    }
    const char* old_lang = std::getenv("XP_LANG");
    const std::string saved_lang = old_lang ? old_lang : "";
    setenv("XP_LANG", "C", 1);
    kz::pf::Process p;
    std::string err;
    const std::string ex = std::string(KZ_SOURCE_DIR) + "/examples/";
    const bool started = p.start({std::string(KZ_BINARY_DIR) + "/studio", ex + "first_network.v", open,
                                  ex + "graph_top10.v", ex + "step_label.v", ex + "graph_group.v",
                                  "-print=step_loader.step", "-print=step_label.out", "-print=graph_view.caption"},
                                 "", true, &err);
    if (old_lang) setenv("XP_LANG", saved_lang.c_str(), 1); else unsetenv("XP_LANG");
    ASSERT_TRUE(started) << err;
    const std::string out = finish(p);
    EXPECT_TRUE(p.succeeded()) << out;
    EXPECT_NE(out.find("step_loader.step = 2\n"), std::string::npos) << out;
    // the load at the step's time: the sample's 100 kgf grow with the time to 1 s (these results store step 2, at
    // calculation step 10, with the time they were written for)
    const size_t at = out.find("step_label.out = \nLoad No.01 : ");
    ASSERT_NE(at, std::string::npos) << out;
    double load = 0, time = 0;
    int calc = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "step_label.out = \nLoad No.01 : %lf (kgf)\n\nStep : %d\nTime : %lf (s)",
                          &load, &calc, &time),
              3)
        << out;
    EXPECT_EQ(calc, 10);
    EXPECT_NEAR(load, 100.0 * time, 0.01);
    const std::string label = out.substr(at + 17, out.find("(s)", at) + 3 - at - 17);
    EXPECT_NE(out.find("graph_view.caption = " + label + "\n"), std::string::npos) << out;
}

// A reader that closes the pipe early (studio ... | head -1): studio ends its output, not by SIGPIPE, and removes the
// working copy.
TEST_F(SampleProject, StudioWhoseReaderLeavesEndsCleanly) {
    ASSERT_TRUE(ran_) << out_;
    kz_test::TempDir tmp;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    kz::pf::Process p;
    std::string err;
    const bool started = p.start({std::string(KZ_BINARY_DIR) + "/studio", base() + ".sys", "-print=menuStatus.mode"},
                                 "", true, &err);
    if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
    ASSERT_TRUE(started) << err;
    p.close_pipe();
    ASSERT_TRUE(p.wait(kz::pf::system_clock(), 120000, 20));
    EXPECT_FALSE(p.signaled()) << "ended by SIGPIPE";
    for (const auto& e : fs::directory_iterator(tmp.path()))
        EXPECT_NE(e.path().filename().string().rfind("studio-", 0), 0u) << "the working copy stays behind";
}

// Stopped by Ctrl-C or SIGTERM while its windows are open, studio still removes the working copy of the project it
// opened, and ends by that signal.
TEST_F(SampleProject, StudioStoppedBySignalRemovesItsWorkingCopy) {
    ASSERT_TRUE(ran_) << out_;
    for (int sig : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(sig);
        kz_test::TempDir tmp;
        const char* old = std::getenv("TMPDIR");
        const char* old_qpa = std::getenv("QT_QPA_PLATFORM");
        const std::string saved = old ? old : "", saved_qpa = old_qpa ? old_qpa : "";
        setenv("TMPDIR", tmp.path().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);  // a display: the windows stay open until closed
        kz::pf::Process p;
        std::string err;
        const bool started = p.start({std::string(KZ_BINARY_DIR) + "/studio", base() + ".sys"}, "", true, &err);
        if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
        if (old_qpa) setenv("QT_QPA_PLATFORM", saved_qpa.c_str(), 1); else unsetenv("QT_QPA_PLATFORM");
        ASSERT_TRUE(started) << err;
        std::string out;
        char buf[4096];
        auto copies = [&tmp] {
            int n = 0;
            for (const auto& e : fs::directory_iterator(tmp.path()))
                n += e.path().filename().string().rfind("studio-", 0) == 0;
            return n;
        };
        // once the project is open (and its windows are shown), the signal
        for (int i = 0; i < 1200 && out.find("studio: opened the project") == std::string::npos && p.running(); ++i) {
            for (long n; (n = p.read_some(buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
            usleep(50000);
        }
        ASSERT_NE(out.find("studio: opened the project"), std::string::npos) << out;
        usleep(500000);
        ASSERT_TRUE(p.running()) << "studio waits for its windows to be closed";
        EXPECT_EQ(copies(), 1);
        ASSERT_EQ(kill(p.pid(), sig), 0);
        ASSERT_TRUE(p.wait(kz::pf::system_clock(), 30000, 20));
        EXPECT_TRUE(p.signaled()) << "ends by the signal, as it would have without a working copy";
        EXPECT_EQ(copies(), sig == SIGKILL ? 1 : 0) << "the working copy stays behind";
        if (sig != SIGKILL) continue;
        // killed outright it cannot tidy: the next studio removes what it left, and says so
        setenv("TMPDIR", tmp.path().c_str(), 1);
        kz::pf::Process next;
        const bool again = next.start({std::string(KZ_BINARY_DIR) + "/studio", base() + ".sys",
                                       "-print=menuStatus.mode"}, "", true, &err);
        if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
        ASSERT_TRUE(again) << err;
        const std::string said = finish(next);
        EXPECT_TRUE(next.succeeded()) << said;
        EXPECT_NE(said.find("studio: removed 1 work folder in " + tmp.path() + " that a studio which was killed left"),
                  std::string::npos)
            << said;
        EXPECT_EQ(copies(), 0);
    }
}

// studio run on a copy of the sample project changed by `change` (XP_LANG=C): its end code, what it printed and what
// it said on its standard error.
struct StudioRun {
    int code = -1;
    std::string out, said;
};
StudioRun studio_on_copy(const std::string& sample, const kz_test::TempDir& copy,
                         const std::function<void(const std::string& base)>& change,
                         const std::vector<std::string>& extra = {}) {
    for (const auto& e : fs::directory_iterator(sample))
        if (e.is_regular_file() && e.path().filename().string().rfind("femur_bar", 0) == 0)
            fs::copy_file(e.path(), copy.path() + "/" + e.path().filename().string());
    change(copy.path() + "/femur_bar");
    const std::string err_file = copy.file("stderr.txt");
    const char* old_lang = std::getenv("XP_LANG");
    const std::string saved_lang = old_lang ? old_lang : "";
    setenv("XP_LANG", "C", 1);
    const int saved_err = dup(2);
    const int to = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(to, 0);
    dup2(to, 2);
    close(to);
    kz::pf::Process p;
    std::string err;
    std::vector<std::string> args{std::string(KZ_BINARY_DIR) + "/studio", copy.path() + "/femur_bar.sys"};
    args.insert(args.end(), extra.begin(), extra.end());
    const bool started = p.start(args, "", true, &err);
    dup2(saved_err, 2);
    close(saved_err);
    if (old_lang) setenv("XP_LANG", saved_lang.c_str(), 1); else unsetenv("XP_LANG");
    StudioRun run;
    EXPECT_TRUE(started) << err;
    if (!started) return run;
    EXPECT_TRUE(p.wait(kz::pf::system_clock(), 120000, 20));
    char buf[4096];
    for (long n; (n = p.read_some(buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<size_t>(n));
    run.code = p.exit_code();
    run.said = kz_test::read_text(err_file);
    return run;
}

// Cut a file to half its length (or to nothing).
void cut(const std::string& file, double part) {
    fs::resize_file(file, static_cast<uintmax_t>(static_cast<double>(fs::file_size(file)) * part));
}

// Results of another model beside the project: studio opens the project and shows its model, says once in words that
// the results do not fit (no result reader's report), shows no stress and ends with 1.
TEST_F(SampleProject, StudioSaysOnceThatResultsDoNotFitTheModel) {
    ASSERT_TRUE(ran_) << out_;
    kz_test::TempDir copy;
    const StudioRun run = studio_on_copy(
        dir_->path(), copy,
        [](const std::string& base) {
            kz_fixture::Geom other;
            other.a_nnodes = 8, other.a_nsolid = 5;
            ASSERT_TRUE(kz_fixture::write_results(base, kz_fixture::make_results(other, {})));
        },
        {"-print=model_reader.out_info.nsolid"});
    EXPECT_EQ(run.code, 1) << run.out << run.said;
    EXPECT_EQ(run.said, "studio: the project's results do not fit its model and are not shown (its stress file holds 5 "
                        "solids and 0 shells, its model 672 solids and 56 shells): " +
                            copy.path() + "/femur_bar.sys\n");
    EXPECT_NE(run.out.find("(views: model_view)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("model_reader.out_info.nsolid = 672\n"), std::string::npos) << run.out;
}

// A picture of the fringe view of a project without results: the line says that the project has none and how to
// make them, not only that there is no such view.
TEST_F(SampleProject, SnapshotOfAProjectWithoutResultsSaysHowToMakeThem) {
    ASSERT_TRUE(ran_) << out_;
    kz_test::TempDir copy;
    const StudioRun run = studio_on_copy(
        dir_->path(), copy,
        [](const std::string& base) {
            fs::remove(base + ".Bdsp");
            fs::remove(base + ".Bstr");
            PRJform_sys sys{};
            ASSERT_EQ(KZforms_refresh_system(base.c_str(), &sys), 1);
        },
        {"-snapshot=model_view:" + copy.file("model.png"), "-snapshot=fringe_view:" + copy.file("fringe.png")});
    EXPECT_EQ(run.code, 1) << run.out << run.said;
    EXPECT_NE(run.out.find("(views: model_view)\n"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(copy.file("model.png")));
    EXPECT_NE(run.said.find("studio: -snapshot: no view fringe_view: the project " + copy.path() +
                            "/femur_bar.sys has no results (no stored steps): its analysis makes them. Run it in batch: "
                            "batch_project PROJECT ROOT FOLDER"),
              std::string::npos)
        << run.said;
}

// A project with a file missing, damaged or cut short does not open: one line names the file (none of the readers'
// own reports follows), no view is made and studio ends with 1.
TEST_F(SampleProject, StudioNamesTheProjectFileItCannotReadInOneLine) {
    ASSERT_TRUE(ran_) << out_;
    const std::string unreadable = "studio: a file of the project cannot be read (damaged or cut short): ";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        std::string said;  // after the copy's folder, which each line names
    };
    const Case cases[] = {
        {"model emptied", [](const std::string& b) { cut(b + ".geom", 0); }, "/femur_bar.geom"},
        {"model cut in half", [](const std::string& b) { cut(b + ".geom", 0.5); }, "/femur_bar.geom"},
        {"properties cut in half", [](const std::string& b) { cut(b + ".prop", 0.5); }, "/femur_bar.prop"},
        {"loads cut in half", [](const std::string& b) { cut(b + ".forc", 0.5); }, "/femur_bar.forc"},
        {"settings cut in half", [](const std::string& b) { cut(b + ".set", 0.5); }, "/femur_bar.set"},
        {"displacements cut in half", [](const std::string& b) { cut(b + ".Bdsp", 0.5); },
         "/femur_bar.Bdsp (it holds 1 of the 3 steps of the stress file)"},
        {"stresses cut after their first step",
         [](const std::string& b) { cut(b + ".Bstr", 0.5); },
         "/femur_bar.Bstr (it holds 1 of the 3 steps of the displacement file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kz_test::TempDir copy;
        const StudioRun run = studio_on_copy(dir_->path(), copy, c.change);
        EXPECT_EQ(run.code, 1) << run.out << run.said;
        EXPECT_EQ(run.said, unreadable + copy.path() + c.said + "\n");
        EXPECT_EQ(run.out.find("opened the project"), std::string::npos) << run.out;
    }
    kz_test::TempDir copy;
    const StudioRun run = studio_on_copy(dir_->path(), copy, [](const std::string& b) { fs::remove(b + ".geom"); });
    EXPECT_EQ(run.code, 1) << run.out << run.said;
    EXPECT_EQ(run.said, "studio: the project did not open: " + copy.path() +
                            "/femur_bar.sys (copy error from project to temp. (femur_bar.geom missing))\n");
}

// Given nothing, the sample writes nothing; given the folder of a project that exists (the main job's solved
// sample), it leaves it as it is unless told to replace it.
TEST_F(SampleProject, WritesNothingUnlessToldWhereAndReplacesOnlyWhenToldSo) {
    ASSERT_TRUE(ran_) << out_;
    const std::string program = std::string(KZ_BINARY_DIR) + "/sample_project";
    auto run = [&](const std::vector<std::string>& args, const std::string& cwd) {
        kz::pf::Process p;
        std::string err;
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_TRUE(p.start(argv, cwd, true, &err)) << err;
        finish(p);
        return p.exit_code();
    };
    kz_test::TempDir empty;
    EXPECT_EQ(run({}, empty.path()), 2);
    EXPECT_EQ(run({"--replace"}, empty.path()), 2);
    EXPECT_TRUE(fs::is_empty(empty.path())) << "a bare command wrote into its current folder";

    // a solved project there: its results stay as they are
    kz_test::TempDir solved;
    for (const char* ext : {".sys", ".Bdsp", ".Bstr"})
        fs::copy_file(base() + ext, solved.path() + "/femur_bar" + ext);
    const std::string results = kz_test::read_text(solved.path() + "/femur_bar.Bdsp");
    EXPECT_EQ(run({solved.path()}, empty.path()), 1);
    EXPECT_EQ(kz_test::read_text(solved.path() + "/femur_bar.Bdsp"), results);
    EXPECT_FALSE(fs::exists(solved.path() + "/femur_bar.geom"));
    // told so, it builds the sample there anew
    EXPECT_EQ(run({"--replace", solved.path()}, empty.path()), 0);
    EXPECT_TRUE(fs::exists(solved.path() + "/femur_bar.geom"));
    // the option counts after OUT as well
    fs::remove(solved.path() + "/femur_bar.geom");
    EXPECT_EQ(run({solved.path(), "--replace"}, empty.path()), 0);
    EXPECT_TRUE(fs::exists(solved.path() + "/femur_bar.geom"));
    EXPECT_TRUE(fs::is_empty(empty.path()));
}

// What a shell command printed (standard output and error) and its end code.
std::pair<int, std::string> shell(const std::string& cmd) {
    std::string said;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    char buf[4096];
    for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
    const int st = p ? pclose(p) : -1;
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, said};
}

// The entries of a folder whose names start with prefix, each with its bytes ("(folder)" for a folder).
std::map<std::string, std::string> entries(const std::string& dir, const std::string& prefix = "") {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            m[e.path().filename().string()] = e.is_regular_file() ? kz_test::read_text(e.path().string()) : "(folder)";
    return m;
}

// A copy of the sample's project files in dir whose results differ from any the sample writes.
void old_project(const std::string& from, const std::string& dir) {
    for (const auto& [name, bytes] : entries(from, "femur_bar."))
        if (bytes != "(folder)") kz_test::write_text(dir + "/" + name, name == "femur_bar.Bdsp" ? bytes + "old" : bytes);
}

// A replace keeps the old project until the new one is whole: a write that fails while the new sample is built (a
// file size limit standing for a full disk) or while it is put in place (a folder where a file of it goes) leaves
// every file of the old project as it was, nothing of the new one beside it, and says which file and why.
TEST_F(SampleProject, AReplaceThatFailsLeavesTheOldProjectAsItWas) {
    ASSERT_TRUE(ran_) << out_;
    kz_test::TempDir old;
    old_project(dir_->path(), old.path());
    const std::string replace =
        "XP_LANG=C exec '" + std::string(KZ_BINARY_DIR) + "/sample_project' --replace '" + old.path() + "'";
    // files of more than 20 KB cannot be written: the FE model file is the first
    std::map<std::string, std::string> before = entries(old.path());
    const auto [code, said] = shell("ulimit -f 40 && trap '' XFSZ && " + replace);
    EXPECT_EQ(code, 1) << said;
    EXPECT_NE(said.find("sample_project: cannot write " + old.path() + "/femur_bar.geom: File too large\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(entries(old.path()), before);
    // the stress results cannot take the place of a folder of that name: the files put in place before are put back
    fs::remove(old.path() + "/femur_bar.Bstr");
    fs::create_directories(old.path() + "/femur_bar.Bstr/kept");
    before = entries(old.path());
    const auto [code2, said2] = shell(replace);
    EXPECT_EQ(code2, 1) << said2;
    EXPECT_NE(said2.find("sample_project: the project " + old.path() + "/femur_bar could not be put in place, it is as "
                         "it was: " + old.path() + "/femur_bar.Bstr: Is a directory\n"),
              std::string::npos)
        << said2;
    EXPECT_EQ(entries(old.path()), before);
}

// A replace killed at a rename while the new project goes in place (its journal written, before its first file,
// half-way, before its system file) leaves the old project or, once the save's journal is finished as opening the
// project finishes it, the whole new one; the next replace sweeps what the killed one left.
TEST_F(SampleProject, AReplaceKilledAtARenameLeavesTheOldProjectOrTheWholeNewOne) {
    ASSERT_TRUE(ran_) << out_;
    ASSERT_TRUE(fs::exists("/usr/bin/strace")) << "strace (Debian package strace) kills the run at its renames";
    kz_test::TempDir old, list;
    old_project(dir_->path(), old.path());
    const std::map<std::string, std::string> before = entries(old.path(), "femur_bar.");
    auto replace = [&](const std::string& inject) {
        return shell("cd '" + old.path() + "' && ASAN_OPTIONS=detect_leaks=0 XP_LANG=C strace -qq -o '" +
                     list.file("renames") + "' -e trace=rename,renameat,renameat2 " + inject + " '" +
                     std::string(KZ_BINARY_DIR) + "/sample_project' --replace .");
    };
    // the renames of a whole replace: the journal's, then the project's with its system file last
    const auto [code, said] = replace("");
    ASSERT_EQ(code, 0) << said;
    const std::map<std::string, std::string> after = entries(old.path(), "femur_bar.");
    ASSERT_NE(after, before);
    std::vector<std::string> renames;
    {
        std::istringstream in(kz_test::read_text(list.file("renames")));
        for (std::string l; std::getline(in, l);)
            if (l.find("rename") != std::string::npos) renames.push_back(l);
    }
    size_t journal = 0, system = 0;
    for (size_t i = 0; i < renames.size(); ++i) {
        const bool staged = renames[i].find(".sample_project-") != std::string::npos;
        if (renames[i].find("/femur_bar.journal\")") != std::string::npos) journal = i + 1;
        if (!staged && renames[i].find("/femur_bar.sys\")") != std::string::npos) system = i + 1;
    }
    ASSERT_GT(journal, 1u) << kz_test::read_text(list.file("renames"));
    ASSERT_GT(system, journal + 2) << kz_test::read_text(list.file("renames"));
    for (size_t k : {journal + 1, (journal + system) / 2, system}) {
        SCOPED_TRACE("killed at rename " + std::to_string(k) + ": " + renames[k - 1]);
        for (const auto& [name, bytes] : entries(old.path(), "femur_bar.")) fs::remove_all(old.file(name));
        old_project(dir_->path(), old.path());
        const auto [killed, told] = replace("-e inject=all:signal=SIGKILL:when=" + std::to_string(k));
        EXPECT_NE(killed, 0) << told;
        const kz::SaveRecovery opened = kz::recover_project_save(old.file("femur_bar.sys"));
        EXPECT_NE(opened, kz::SaveRecovery::Failed);
        const std::map<std::string, std::string> now = entries(old.path(), "femur_bar.");
        std::string names;
        for (const auto& [name, bytes] : now) names += " " + name;
        EXPECT_TRUE(now == before || now == after) << names;
    }
    // the next replace sweeps the folder a killed one built the sample in
    ASSERT_EQ(replace("").first, 0);
    EXPECT_TRUE(entries(old.path(), ".sample_project-").empty());
    EXPECT_EQ(entries(old.path(), "femur_bar."), after);
}

}  // namespace

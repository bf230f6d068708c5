// The main job's sample project (examples/sample_project), run once into a temporary folder: the system file's
// flags say which files it wrote, its analysis input is what its final project files give, and the STL parts it
// wrote for the mesher are closed surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "forms/KZforms.h"
#include "forms/KZforms_exbin.h"
#include "forms/KZforms_forc.h"
#include "clock/clock.h"
#include "process/process.h"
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

}  // namespace

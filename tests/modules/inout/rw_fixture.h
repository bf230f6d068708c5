// Fixture of the rewrite-module tests: the shared module fixture with a synthetic project in a scratch folder,
// and mesher models of a unit cube (six tetrahedra on eight nodes) whose kinds, shell keys and special-material
// entries a test chooses, written as the project's geometry file.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/KZfiles.h"
#include "modules/cube_model.h"
#include "module_fixture.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"

namespace kz_rw {

using kz_test::cube;

using Bytes = std::vector<char>;
inline Bytes bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The sixteen shell keys of the four-kind layout: four per kind, the first (kind, -1, setting).
inline std::vector<int32_t> four_kind_keys(int setting = 1) {
    std::vector<int32_t> k;
    for (int a = 0; a < 4; ++a)
        for (int b = -1; b < 3; ++b) k.insert(k.end(), {a, b, setting});
    return k;
}

}  // namespace kz_rw

class RewriteTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("string file = \"\"; Field model;");
    }
    std::string project(const kz_fixture::Options& o = kz_fixture::Options()) {
        const std::string base = dir.file("prj");
        EXPECT_TRUE(kz_fixture::write_project(p, base, o));
        set("file", base);
        return base;
    }
    // The cube model written as the project's geometry file and loaded into a KgeomBeforeForm.
    void model(const kz_fixture::Geom& g, const std::string& group) {
        ASSERT_TRUE(kz_fixture::write_geom(p.path(".geom"), g));
        ASSERT_EQ(KZfiles_read_geom_before(p.path(".geom").c_str(), obj("model"), obj(group)), 1);
    }
    size_t nfiles() const {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
    std::vector<int> results(const std::vector<kz_test::ModuleRun>& runs) {
        std::vector<int> r;
        for (auto& m : runs) r.push_back(m.result);
        return r;
    }
    static std::vector<std::string> chain(const std::string& module, std::vector<std::string> steps) {
        for (auto& s : steps) s = " " + module + " : Error!! " + s;
        return steps;
    }

    kz_test::TempDir dir;
    kz_fixture::Project p;
};

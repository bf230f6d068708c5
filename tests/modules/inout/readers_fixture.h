// Fixture of the reader-module tests: the shared module fixture with a scratch folder holding a synthetic
// project, and the module under test declared with its "filename" linked to the root string "file".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "forms/KZforms.h"
#include "project_fixture/project_fixture.h"
#include "project_fixture/result_files.h"
#include "test_util.h"

class ReaderTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("string file = \"\";");
    }
    // Writes the synthetic project as <folder>/<name>.*; the module's "filename" is its path without extension.
    std::string write(const kz_fixture::Options& o = kz_fixture::Options(), const std::string& name = "prj") {
        const std::string base = dir.file(name);
        EXPECT_TRUE(kz_fixture::write_project(p, base, o));
        return base;
    }
    // The synthetic project with the fixture's results of its model, listed in its system file as a finished
    // analysis leaves them.
    std::string write_with_results() {
        const std::string base = write();
        EXPECT_TRUE(kz_fixture::write_results(base, kz_fixture::make_results(p.geom, {})));
        PRJform_sys sys{};
        EXPECT_EQ(KZforms_refresh_system((base + ".sys").c_str(), &sys), 1);
        return base;
    }
    void drop(const char* ext) { std::filesystem::remove(p.base + ext); }
    // Cuts a project file to its first bytes.
    void damage(const char* ext, std::uintmax_t keep = 40) { std::filesystem::resize_file(p.base + ext, keep); }
    // The module `type` declared as `name`, reading the project named by the root string "file".
    OMobj_id module(const std::string& type, const std::string& name, const std::string& more = "") {
        return add(type, name, "filename => <-.file; " + more);
    }
    // Points the module at a project (or none) and runs until idle: the results of the module runs.
    std::vector<int> open(const std::string& base) {
        set("file", base);
        std::vector<int> results;
        for (auto& r : run()) results.push_back(r.result);
        return results;
    }
    // On a network with the example's status group and controller ("menuStatus", "project"): opens the project at
    // base through the controller into a work folder of the scratch folder, as studio does, and runs until idle.
    std::vector<kz_test::ModuleRun> open_in_studio(const std::string& base) {
        const std::string work = dir.file("work");
        std::filesystem::create_directories(work);
        set("menuStatus.temp_dir", work);
        set("menuStatus.filename", base);
        set("project.openend", 1);
        return run();
    }
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double v : values(path)) out.push_back(static_cast<int>(v));
        return out;
    }
    // The report lines expected of a module: " <module> : Error!! <step>" each.
    static std::vector<std::string> chain(const std::string& module, std::vector<std::string> steps) {
        for (auto& s : steps) s = " " + module + " : Error!! " + s;
        return steps;
    }

    kz_test::TempDir dir;
    kz_fixture::Project p;
};

// Fixture of the result-step tests: a synthetic project with result files in a scratch folder, and the step
// list module and a step loader wired as the network wires them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "modules/inout/readers_fixture.h"
#include "project_fixture/result_files.h"

// The reader fixture's scratch project ("p" in "dir"), its root string "file" and its report helpers.
class ResultTest : public ReaderTest {
protected:
    // The project and its result files under the project's name.
    std::string write(const kz_fixture::ResultOptions& ro = {}, const kz_fixture::Options& o = {}) {
        const std::string base = dir.file("prj");
        EXPECT_TRUE(kz_fixture::write_project(p, base, o));
        res = kz_fixture::make_results(p.geom, ro);
        EXPECT_TRUE(kz_fixture::write_results(base, res));
        return base;
    }
    // read_solvpre as "pre", reading the root string "file"; then the loader `type` as "rs" fed by its outputs.
    void network(const std::string& type = "read_solver", int filetype = 0) {
        add("read_solvpre", "pre", "filename => <-.file; filetype = " + std::to_string(filetype) + ";");
        std::string links =
            "basename => <-.pre.out.basename; solvname => <-.pre.out.solvname; maxstep => <-.pre.out.maxstep; "
            "steparr => <-.pre.out.calcstep; timearr => <-.pre.out.calctime;";
        if (type == "read_solver") links += " parsechk => <-.pre.out.prechk;";
        add(type, "rs", links);
    }
    // Points the step list at a project name and runs until idle: the results of the module runs by name.
    std::vector<std::pair<std::string, int>> open(const std::string& name) {
        set("file", name);
        return ran();
    }
    std::vector<std::pair<std::string, int>> ran() {
        std::vector<std::pair<std::string, int>> out;
        for (auto& r : run()) out.emplace_back(r.name, r.result);
        return out;
    }
    kz_fixture::Results res;
};

// An installation of the batch runner in a temporary folder (program folder two levels below
// the root, kit environment file, preferences, work folder), saved projects written through
// the project-file writers, and the plan-driven fake in place of the outside programs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fidap_fixture.h"
#include "forms_fixture.h"
#include "forms/KZforms.h"
#include "forms/KZforms_cond.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_mesh.h"
#include "forms/KZforms_prop.h"
#include "forms/KZforms_set.h"
#include "ParamUI.h"
#include "ZfilesData.h"
#include "clock/clock.h"
#include "forms/forms.h"
#include "fake_helpers.h"
#include "results_fixture.h"
#include "runpanel.h"
#include "test_util.h"

namespace jr_test {

namespace fs = std::filesystem;

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using kz_test::write_text;

struct Install {
    kz_test::TempDir dir;
    std::string root, prog, exe, work;
    explicit Install(const std::string& lang = "C") {
        root = dir.path();
        prog = root + "/bin/x64";
        fs::create_directories(prog);
        fs::create_directories(root + "/vx_info");
        fs::create_directories(root + "/temp");
        fs::create_directories(root + "/proj");
        work = root + "/temp_batch/";
        exe = prog + "/jobrunner";
        write_text(root + "/avsenv", "XP_PATH=/x\nXP_LANG=" + lang + "\n");
    }
    void pref(const std::string& text) const { write_text(root + "/temp/pref.ini", text); }
    std::string fake(const std::string& name, const std::string& plan) const {
        return kz_test::install_fake(prog, name, plan);
    }
    std::string project_path(const std::string& name) const { return root + "/proj/" + name; }
};

enum class Kind { Mesh, Analysis };

struct ProjectSpec {
    Kind kind = Kind::Analysis;
    int meshertype = 3;
    int batch_flag = 1;
    const char* magic = "SYS130";
    int use_restart = 0;
    int out_restart = 0;
};

// Writes the project files of a saved project; returns the .sys path.
inline std::string make_project(const Install& in, const std::string& name, const ProjectSpec& spec) {
    const std::string base = in.project_path(name);
    PRJform_sys sys;
    std::memset(&sys, 0, sizeof sys);
    std::memcpy(sys.magic, spec.magic, std::strlen(spec.magic));
    const int mesh_flags[13] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1};
    const int ana_flags[13] = {1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 0, 0, 1};
    for (int i = 0; i < 13; ++i) sys.flags[i] = spec.kind == Kind::Mesh ? mesh_flags[i] : ana_flags[i];
    EXPECT_EQ(KZforms_write_system((base + ".sys").c_str(), &sys), 1);

    auto set = std::make_unique<PRJform_set>();
    std::memset(static_cast<void*>(set.get()), 0, sizeof(PRJform_set));
    set->meshertype = spec.meshertype;
    set->batch_flag = spec.batch_flag;
    set->sh_size[1] = 2.5;
    set->solvloop = 7;
    set->coeff_dec = 1.0;
    set->arc_length = 1.0;
    set->break_strain = 2800.0;
    set->use_restart = spec.use_restart;
    set->out_restart = spec.out_restart;
    EXPECT_EQ(KZforms_write_set((base + ".set").c_str(), set.get()), 1);

    // surface mesh: one tetrahedron's surface in part 0
    PRJform_mesh mesh;
    std::memset(static_cast<void*>(&mesh), 0, sizeof mesh);
    std::memcpy(mesh.magic, "MES8.0", 6);
    float coords[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    int32_t tris[12] = {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2};
    mesh.partflag[0] = 1;
    mesh.nnodes[0] = 4;
    mesh.nshell[0] = 4;
    mesh.coords[0] = coords;
    mesh.shlist[0] = tris;
    EXPECT_EQ(KZforms_write_mesh((base + ".mesh").c_str(), &mesh), 1);

    if (spec.kind == Kind::Analysis) {
        kz_test::write_geom_file(base + ".geom", kz_test::small_model());
        PRJform_prop prop;
        PRJform_proplimit lim;
        kz_test::make_prop(&prop, 2, 1);
        kz_test::make_proplimit(&lim);
        EXPECT_EQ(KZforms_write_prop((base + ".prop").c_str(), &prop, &lim), 1);
        KZforms_free_prop(&prop);
        KZforms_free_proplimit(&lim);
        PRJform_forc forc;
        std::memset(static_cast<void*>(&forc), 0, sizeof forc);
        KZforms_init_forc(&forc);
        EXPECT_EQ(KZforms_write_forc((base + ".forc").c_str(), &forc), 1);
        KZforms_free_forc(&forc);
        PRJform_cond cond;
        std::memset(static_cast<void*>(&cond), 0, sizeof cond);
        cond.kukan = 2;
        cond.times[1] = 1.0;
        cond.divide[1] = 4;
        EXPECT_EQ(KZforms_write_cond((base + ".cond").c_str(), &cond), 1);
    }
    return base + ".sys";
}

// Result files as the solver writes them, kept under the installation root for fake solvers to
// copy: `steps` whole steps each (a displacement file of `nodes` nodes, a stress file of 2 solids).
struct Results {
    std::string bdsp, bstr;
};
inline Results write_results(const Install& in, const std::string& name = "run", int steps = 3, int nodes = 4) {
    Results r{in.root + "/" + name + ".Bdsp", in.root + "/" + name + ".Bstr"};
    std::vector<kz_test::BdspStep> d(static_cast<size_t>(steps), kz_test::BdspStep{{0, 0}, nodes, {0, 0, 0, 0}});
    std::vector<kz_test::BstrStep> st(static_cast<size_t>(steps), kz_test::BstrStep{0, 2, 0, 0});
    EXPECT_TRUE(kz_test::write_bdsp(r.bdsp, 2, {1, 0, 0, 0, 0}, d));
    EXPECT_TRUE(kz_test::write_bstr2(r.bstr, st, [](int32_t) { return 0; }));
    return r;
}
// Plan lines of a solver run that leaves a log and these results in its work folder.
inline std::string stores(const Results& r) {
    return "write EXEC.LOG log\ncopy " + r.bdsp + " EXEC.Bdsp\ncopy " + r.bstr + " EXEC.Bstr\n";
}

// The main form on a virtual clock with a scripted front end.
struct Runner {
    kz::pf::VirtualClock clock;
    kz::forms::EventLoop loop{clock};
    kz::forms::ScriptedFrontEnd front{&loop};
    TParameterUI param{front};
    std::unique_ptr<TMainForm> form;
    explicit Runner(const Install& in) {
        form = std::make_unique<TMainForm>(front, loop, in.exe, &param);
        form->show();
    }
    // Chooses and adds a project as the user does.
    void add(const std::string& sys_path) {
        form->check_input(sys_path);
        ASSERT_TRUE(form->input_ok) << sys_path;
        form->AddBtnClick();
    }
    // Lets the watch run until the batch is idle.
    bool run_batch(long long max_virtual_ms = 50'000'000) {
        return loop.run_until([&] { return !form->running; }, max_virtual_ms);
    }
    std::string log() const {
        std::string s;
        for (const auto& l : form->LogStr.lines) s += l + "\n";
        return s;
    }
};

// A window system that shows nothing: its boxes are scripted, its loop returns at once.
struct NoWindows : kz::forms::WindowSystem {
    kz::forms::ScriptedFrontEnd boxes;
    kz::forms::FrontEnd& front() override { return boxes; }
    void run(kz::forms::Form&, kz::forms::EventLoop&) override {}
};

}  // namespace jr_test

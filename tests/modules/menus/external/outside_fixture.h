// A small network around one launcher module: "menuStatus" with a work folder, a program folder (kit path kind 2)
// where the plan-driven fake plays the outside program, and an installation folder (kind 0). The event loop runs
// on the virtual clock; the test decides in real time when the fake goes on (its plan waits for a file).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "menus/external/KZexternal.h"
#include "fake_helpers.h"
#include "module_fixture.h"
#include "test_util.h"

namespace outside_test {

namespace fs = std::filesystem;

inline bool exists(const std::string& p) { return fs::exists(p); }

inline void wait_file(const std::string& p) {
    for (int i = 0; i < 2000 && !exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(exists(p)) << p;
}

using kz_test::install_fake;
using kz_test::pid_gone;

}  // namespace outside_test

class OutsideRun : public ModuleTest {
protected:
    // Declares "menuStatus" and the launcher `type` as `name`, its trigger bound to `trigger` of "menuStatus".
    void network(const std::string& type, const std::string& name, const std::string& links) {
        setenv("XP_LANG", "C", 1);
        work = root.file("work");
        bin = root.file("bin");
        inst = root.file("inst");
        for (const std::string& d : {work, bin, inst}) outside_test::fs::create_directories(d);
        kz::kit::set_path(2, bin);
        kz::kit::set_path(0, inst);
        load("KmenuStatus menuStatus;");
        set("menuStatus.temp_dir", work);
        module = name;
        add(type, name, links + " menuStatus => <-.menuStatus;");
        clear_records();
    }
    void TearDown() override {
        if (KexternalJob* j = job()) {
            ADD_FAILURE() << "a job was left running";
            kz::ext::stop_watch(j);
            kz::ext::release(j);
        }
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }

    std::string w(const char* name) const { return work + "/" + name; }
    std::string program(const std::string& name, const std::string& plan) {
        return outside_test::install_fake(bin, name, plan);
    }
    KexternalJob* job() {
        void* p = nullptr;
        OMget_ptr_val(obj(module + ".internal"), &p);
        return static_cast<KexternalJob*>(p);
    }
    // Waits in real time until the fake has ended, so that its whole output is in the pipe.
    void wait_exit() {
        KexternalJob* j = job();
        ASSERT_NE(j, nullptr);
        for (int i = 0; i < 2000 && !outside_test::pid_gone(j->process.pid()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The same for a fake whose job may be gone already: one that ends at once can have its end read, and be reaped,
    // while it is started.
    void wait_ended() {
        if (job()) wait_exit();
    }

    kz_test::TempDir root;
    std::string work, bin, inst, module;
};

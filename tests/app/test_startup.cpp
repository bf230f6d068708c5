// studio's start-up: arguments, callbacks, type definitions, hooks of the common library, exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "misc/KZmisc.h"
#include "misc/KZpaths.h"
#include "app_fixture.h"
#include "kit.h"
#include "studio.h"

namespace {

class Startup : public AppTest {
protected:
    void TearDown() override {
        PCdelete_argv();
        kz::kit::set_path(0, "");
        AppTest::TearDown();
    }
    std::vector<char*> args(int n) {
        texts.clear();
        for (int i = 0; i < n; ++i) texts.push_back(i == 0 ? "studio" : "arg" + std::to_string(i));
        std::vector<char*> v;
        for (auto& t : texts) v.push_back(t.data());
        return v;
    }
    std::vector<std::string> texts;
};

}  // namespace

TEST_F(Startup, ComesUpWithAtMostThirtyArgumentsAndEndsWithZero) {
    auto v = args(40);
    void* handle = kz::studio::start(static_cast<int>(v.size()), v.data());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(PCget_argc(), 30);
    EXPECT_STREQ(PCget_argv()[29], "arg29");
    // the second callback ran: names registered and the program's types loaded
    EXPECT_NE(OMfind_named_func(OMstr_to_name("KsetForm__inst")), nullptr);
    EXPECT_NE(OMfind_named_func(OMstr_to_name("KZread_info_update")), nullptr);
    EXPECT_TRUE(kz::kit::has_type("KsetForm"));
    EXPECT_TRUE(kz::kit::has_type("KZlist_selection"));
    EXPECT_TRUE(errors.empty()) << errors.front().text;
    EXPECT_EQ(kz::studio::run_loop(handle), 0);
    EXPECT_EQ(PCget_argc(), 0);
}

TEST_F(Startup, FailedInitialisationIsReportedAndEndsNonZero) {
    auto v = args(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(kz::studio::start_with_types(1, v.data(), "group Broken : NoSuchBase { int a; };\n"), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("studio"), std::string::npos);
    EXPECT_EQ(PCget_argc(), 0);
}

TEST_F(Startup, HooksOfTheCommonLibrary) {
    auto v = args(1);
    void* handle = kz::studio::start(1, v.data());
    ASSERT_NE(handle, nullptr);
    errors.clear();

    EXPECT_EQ(do_K_CHECK(7, "p == NULL", "/src/modules/rd_trspp.cpp", 42, "KZfunc_read"), 7);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].flags, 66);
    EXPECT_EQ(errors[0].text, "rd_trspp.cpp: In function `KZfunc_read':\nrd_trspp.cpp:42: error: p == NULL\n");
    EXPECT_EQ(do_K_CHECK(0, "fine", "x.cpp", 1, "f"), 0);
    EXPECT_EQ(errors.size(), 1u);

    EXPECT_TRUE(kz::copy_solver_log());

    kz::kit::set_path(0, "/opt/inst/lib;/other");
    std::string out;
    ASSERT_NE(kz::xp_path_expander(), nullptr);
    ASSERT_TRUE(kz::xp_path_expander()("$XP_PATH/../data/ct", out));
    EXPECT_EQ(out, "/opt/inst/lib/data/ct");
    EXPECT_EQ(kz::studio::run_loop(handle), 0);
}

namespace {

class NetworkFiles : public Startup {
protected:
    int run_studio(std::vector<std::string> a) {
        a.insert(a.begin(), "studio");
        std::vector<char*> v;
        for (auto& t : a) v.push_back(t.data());
        testing::internal::CaptureStderr();
        int rc = kz::studio::run(static_cast<int>(v.size()), v.data());
        err = testing::internal::GetCapturedStderr();
        return rc;
    }
    std::string write(const std::string& name, const std::string& text) {
        std::string p = testing::TempDir() + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        return p;
    }
    std::string err;
};

}  // namespace

TEST_F(NetworkFiles, TheExampleNetworkLoadsAndRunsToIdle) {
    EXPECT_EQ(run_studio({KZ_SOURCE_DIR "/examples/first_network.v"}), 0) << err;
    EXPECT_TRUE(errors.empty()) << report();
    char* dir = nullptr;
    ASSERT_EQ(OMget_str_val(OMfind_str_subobj(OMroot_obj(), "work_dir", OM_OBJ_RD), &dir, 0), 1);
    EXPECT_STREQ(dir, "temp");
    std::free(dir);
}

TEST_F(NetworkFiles, MissingOrBrokenFilesEndWithOneAndTheirName) {
    EXPECT_EQ(run_studio({"/nonexistent/net.v"}), 1);
    EXPECT_NE(err.find("/nonexistent/net.v"), std::string::npos) << err;
    std::string broken = write("broken_net.v", "NoSuchType x;\n");
    EXPECT_EQ(run_studio({broken}), 1);
    EXPECT_NE(err.find(broken), std::string::npos) << err;
    // options are not network files
    EXPECT_EQ(run_studio({"-quiet"}), 0) << err;
}

TEST_F(NetworkFiles, PrintOptionsShowValuesOnceIdle) {
    std::string net = write("print_net.v", "int n = 7;\ndouble x = 0.05;\nstring s = \"sample\";\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_studio({net, "-print=n", "-print=x", "-print=s"}), 0) << err;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "n = 7\nx = 0.05\ns = sample\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_studio({write("print_net2.v", "int m = 1;\n"), "-print=missing.value"}), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("missing.value"), std::string::npos) << err;
}

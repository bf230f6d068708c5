// studio's start-up: arguments, callbacks, type definitions, hooks of the common library, exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <string>
#include <vector>

#include "misc/KZmisc.h"
#include "misc/KZpaths.h"
#include "app_fixture.h"
#include "kit.h"
#include "studio.h"
#include "vparse.h"

namespace {

// Starts studio inside the test process and checks its exit codes, its messages and the values it
// prints. The Startup tests build an argument vector, pass it to a start function and, when they
// get a handle, end with run_loop on it. The NetworkFiles tests go through kz::studio::run
// instead, with files and options as a user would give them. The argument copy, path 0 and the
// object tree outlive a single call, so the first two are cleared in TearDown before the base
// fixture's own, and tests that load again under the same names reset the tree themselves.
class Startup : public AppTest {
protected:
    void TearDown() override {
        PCdelete_argv();
        kz::kit::set_path(0, "");
        AppTest::TearDown();
    }
    // The pointers lead into texts, so they hold until the next call of args or the end of the
    // test. args(3) gives "studio", "arg1", "arg2"; no null pointer closes the list, so callers
    // pass the count.
    std::vector<char*> args(int n) {
        texts.clear();
        for (int i = 0; i < n; ++i) texts.push_back(i == 0 ? "studio" : "arg" + std::to_string(i));
        std::vector<char*> v;
        // Pointers are taken once texts has its final size: a push_back that reallocates moves the
        // strings, and short ones may keep their characters inside the moved object.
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
    // Of the 40 arguments 30 are kept, index 0 to 29; index 0 is "studio", so the last one is
    // "arg29".
    EXPECT_EQ(PCget_argc(), 30);
    EXPECT_STREQ(PCget_argv()[29], "arg29");
    // the second callback ran: names registered and the program's types loaded
    EXPECT_NE(OMfind_named_func(OMstr_to_name("KsetForm__inst")), nullptr);
    EXPECT_NE(OMfind_named_func(OMstr_to_name("KZread_info_update")), nullptr);
    EXPECT_TRUE(kz::kit::has_type("KsetForm"));
    EXPECT_TRUE(kz::kit::has_type("KZlist_selection"));
    EXPECT_TRUE(errors.empty()) << errors.front().text;
    EXPECT_EQ(kz::studio::run_loop(handle), 0);
    // run_loop has already dropped the argument copy, before TearDown does so.
    EXPECT_EQ(PCget_argc(), 0);
}

TEST_F(Startup, FailedInitialisationIsReportedAndEndsNonZero) {
    auto v = args(1);
    testing::internal::CaptureStderr();
    // The base type is undefined, so loading the types fails. The result is null, which leaves no
    // handle for run_loop, and the arguments must already be released.
    EXPECT_EQ(kz::studio::start_with_types(1, v.data(), "group Broken : NoSuchBase { int a; };\n"), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("studio"), std::string::npos);
    EXPECT_EQ(PCget_argc(), 0);
}

TEST_F(Startup, HooksOfTheCommonLibrary) {
    auto v = args(1);
    void* handle = kz::studio::start(1, v.data());
    ASSERT_NE(handle, nullptr);
    // Drops whatever start-up reported, so that the counts below cover the do_K_CHECK calls alone.
    errors.clear();

    // A nonzero status comes back unchanged and adds one report, in which the path is cut to its
    // file name. Status 0 further down adds none, so the count stays 1.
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
    // The first of the two folders replaces "$XP_PATH/.." as a whole. Plain substitution followed
    // by resolving ".." would give /opt/inst/data/ct instead.
    ASSERT_TRUE(kz::xp_path_expander()("$XP_PATH/../data/ct", out));
    EXPECT_EQ(out, "/opt/inst/lib/data/ct");
    EXPECT_EQ(kz::studio::run_loop(handle), 0);
}

namespace {

class NetworkFiles : public Startup {
protected:
    // Takes the list by value because it puts the program name in front and hands out writable
    // pointers, taken after that insert. Captures stderr alone; a test that checks stdout starts
    // its own capture around the call.
    int run_studio(std::vector<std::string> a) {
        a.insert(a.begin(), "studio");
        std::vector<char*> v;
        for (auto& t : a) v.push_back(t.data());
        testing::internal::CaptureStderr();
        int rc = kz::studio::run(static_cast<int>(v.size()), v.data());
        err = testing::internal::GetCapturedStderr();
        return rc;
    }
    // A second call with the same name replaces the file. fputs stops at a NUL byte, so this suits
    // text but not binary contents.
    std::string write(const std::string& name, const std::string& text) {
        std::string p = testing::TempDir() + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        return p;
    }
    // Holds the stderr of the latest run_studio; check it before the next run overwrites it.
    std::string err;
};

}  // namespace

TEST_F(NetworkFiles, TheExampleNetworkLoadsAndRunsToIdle) {
    EXPECT_EQ(run_studio({KZ_SOURCE_DIR "/examples/first_network.v"}), 0) << err;
    EXPECT_TRUE(errors.empty()) << report();
    char* dir = nullptr;
    // The network stays in the object tree after run returns, so its values can still be read.
    // With a null pointer and size 0 the call supplies the buffer, which is freed here.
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

// A file that is no V text (a DICOM image, a project's binary file) is named for what it is, not parsed.
TEST_F(NetworkFiles, AFileThatIsNoNetworkTextIsNamedForWhatItIs) {
    std::string dicom(132, '\0');
    dicom.replace(128, 4, "DICM");
    dicom += "\x02\x00\x10\x00UI";
    struct Case {
        const char* name;
        // A string with an explicit length, since the bytes include NULs: 8 bytes of element
        // header and the 10 of "ISO_IR 100" make the 18 given below.
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"image.dcm", dicom, "a DICOM image"},
        // a DICOM file without its preamble: its first element (0008,0005), implicit VR
        {"CT0001", std::string("\x08\x00\x05\x00\x0a\x00\x00\x00ISO_IR 100", 18), "a DICOM image"},
        {"model.geom", std::string("PRJ\0\x01\x02", 6), "binary data"},
    };
    const char* old = std::getenv("XP_LANG");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards old serves just to
    // tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    // The message is compared word for word, so its language must not depend on the caller's
    // environment.
    setenv("XP_LANG", "C", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = testing::TempDir() + c.name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        std::fclose(f);
        EXPECT_EQ(run_studio({path}), 1);
        EXPECT_NE(err.find("studio: neither a network file (V text) nor a project's system file (.sys): " + path +
                           ": " + c.why),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("expected"), std::string::npos) << "not parsed: " << err;
    }
    if (old) setenv("XP_LANG", saved.c_str(), 1); else unsetenv("XP_LANG");
}

TEST_F(NetworkFiles, AFolderGivenAsNetworkFileEndsWithOneAndItsName) {
    const std::string folder = testing::TempDir() + "folder_net.v";
    // Succeeds as well when an earlier run left the folder behind. Its name ends in .v, so the
    // extension alone cannot tell it from a network file.
    std::filesystem::create_directories(folder);
    const char* old = std::getenv("XP_LANG");
    const std::string saved = old ? old : "";
    setenv("XP_LANG", "C", 1);
    EXPECT_EQ(run_studio({folder}), 1);
    if (old) setenv("XP_LANG", saved.c_str(), 1); else unsetenv("XP_LANG");
    EXPECT_NE(err.find("studio: neither a network file (V text) nor a project's system file (.sys): " + folder +
                       ": a folder (a project opens by its system file, <name>.sys)"),
              std::string::npos)
        << err;
    // Called directly, the loader signals the folder by returning 0, whereas run turns the failure
    // into exit code 1.
    EXPECT_EQ(kz::kit::load_v_file(folder), 0);
}

// Each file loads and runs until idle before the next loads: the second file's pick reaches a module that the
// first one declared and that has had its first update. Loaded together, the first update would see the pick
// as part of its start and leave the slot alone.
TEST_F(NetworkFiles, FilesRunInSequenceSoALaterFileActsOnTheEarlierOnes) {
    const std::string first = write("seq_first.v",
                                    "KmultiBase mb { roigrp = {0, 0, 1, 0, 0, 0, 0}; };\nField model;\n"
                                    "mesh_size ms { in => <-.model; multibase => <-.mb; selected = 1; mesher_type = 2; "
                                    "ftw_idealsize = {0, 0, 0.8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; };\n");
    const std::string second = write("seq_second.v", "ms.info.parts_val = 1;\n");
    testing::internal::CaptureStdout();
    // The order of the files matters: ms must exist and have run before the second file sets
    // parts_val. Slot 2 then has its part switched on and keeps the 0.8 set in the first file.
    EXPECT_EQ(run_studio({first, second, "-print=ms.ftw_parts[2]", "-print=ms.ftw_idealsize[2]"}), 0) << err;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ms.ftw_parts[2] = 1\nms.ftw_idealsize[2] = 0.8\n");
}

// A link whose target never appears is named with its file and line once the network is idle.
TEST_F(NetworkFiles, ALinkThatNeverResolvesIsReportedWithItsFileAndLine) {
    const std::string net = write("link_net.v", "int a = 1;\nint b => a;\nint c => <-.nosuch.value;\n");
    EXPECT_EQ(run_studio({net}), 0) << err;
    EXPECT_NE(err.find(net + ", line 3: c => <-.nosuch.value"), std::string::npos) << err;
    EXPECT_EQ(err.find("line 2"), std::string::npos) << err;
}

TEST_F(NetworkFiles, PrintOptionsShowValuesOnceIdle) {
    std::string net = write("print_net.v", "int n = 7;\ndouble x = 0.05;\nstring s = \"sample\";\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_studio({net, "-print=n", "-print=x", "-print=s"}), 0) << err;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "n = 7\nx = 0.05\ns = sample\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_studio({write("print_net2.v", "int m = 1;\n"), "-print=missing.value"}), 1);
    // Ends the capture and discards its text; the next CaptureStdout needs the previous one
    // closed.
    testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("missing.value"), std::string::npos) << err;

    // arrays of values: whole (up to 100 values) or one element by its index
    const std::string arrays = write("print_arrays.v",
                                     "int k[3] = {4, 5, 6};\ndouble r[2] = {0.5, 2};\nstring t[2] = {\"a\", \"b c\"};\n"
                                     "int full[100];\nint over[101];\n");
    // Strings are quoted inside an array but bare when picked by index. Index 3 is one past the
    // end of k, over has one value more than the limit of 100, and n does not exist in this file.
    const struct {
        const char* path;
        const char* printed;  // null: no value to print
    } cases[] = {{"k", "{4, 5, 6}"}, {"k[0]", "4"},      {"k[2]", "6"},           {"r", "{0.5, 2}"},
                 {"r[1]", "2"},      {"t", "{\"a\", \"b c\"}"}, {"t[1]", "b c"},   {"k[3]", nullptr},
                 {"k[-1]", nullptr}, {"k[x]", nullptr},  {"over", nullptr},      {"n[0]", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The tree survives a run, so without the reset the same names would be declared again on
        // the next pass.
        kz::kit::reset();
        testing::internal::CaptureStdout();
        const int rc = run_studio({arrays, std::string("-print=") + c.path});
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.printed) {
            EXPECT_EQ(rc, 0) << err;
            EXPECT_EQ(out, std::string(c.path) + " = " + c.printed + "\n");
        } else {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(out, "");
            EXPECT_NE(err.find(c.path), std::string::npos) << err;
        }
    }
    kz::kit::reset();
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_studio({arrays, "-print=full"}), 0) << err;
    // rfind from position 0 can match just at the start, so a result of 0 means the output begins
    // with this text. All 100 values are within the limit.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("full = {0, 0, ", 0), 0u);
}

TEST_F(NetworkFiles, PrintOptionsBeyondTheObjectManagersThirtyArgumentsStillPrint) {
    // the object manager takes at most 30 arguments; the network files and prints are all studio's own
    std::string net = write("print_many.v", "int n = 7;\nint m = 8;\n");
    std::vector<std::string> args{net};
    for (int i = 0; i < 32; ++i) args.push_back("-print=n");
    // With the program name and the file this is argument 35, at index 34 and well past the 30. No
    // other option prints m, so its line proves that the late one was read.
    args.push_back("-print=m");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_studio(args), 0) << err;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("m = 8\n"), std::string::npos) << out;
}

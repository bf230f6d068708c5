// The installation's kit environment file, read at a program's start-up.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "avsenv.h"

// What the file names becomes the environment, what the environment has stays; it is found in the first folder of
// XP_PATH, else two folders above the program's.
TEST(KitEnvironment, AvsenvSetsWhatTheEnvironmentLacks) {
    const std::string dir = testing::TempDir() + "kz_avsenv";
    mkdir(dir.c_str(), 0700);
    const std::string path = dir + "/avsenv";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("# kit environment\nKZ_T_LANG=C\r\nKZ_T_KEPT=from file\nKZ_T_EMPTY=\n1BAD=x\nbad name=y\nno line\n", f);
    std::fclose(f);
    unsetenv("KZ_T_LANG");
    unsetenv("KZ_T_EMPTY");
    setenv("KZ_T_KEPT", "from environment", 1);
    EXPECT_EQ(kz::kit::read_avsenv(path), 2);
    EXPECT_STREQ(std::getenv("KZ_T_LANG"), "C");
    EXPECT_STREQ(std::getenv("KZ_T_KEPT"), "from environment");
    EXPECT_STREQ(std::getenv("KZ_T_EMPTY"), "");
    EXPECT_EQ(std::getenv("1BAD"), nullptr);
    EXPECT_EQ(kz::kit::read_avsenv(dir + "/none"), -1);
    for (const char* v : {"KZ_T_LANG", "KZ_T_KEPT", "KZ_T_EMPTY"}) unsetenv(v);

    const char* old = std::getenv("XP_PATH");
    const std::string saved = old ? old : "";
    setenv("XP_PATH", " /opt/inst\\root ; /other", 1);
    EXPECT_EQ(kz::kit::avsenv_path(), "/opt/inst/root/avsenv");
    unsetenv("XP_PATH");
    const std::string beside = kz::kit::avsenv_path();
    EXPECT_EQ(beside.substr(beside.size() - 13), "/../../avsenv");
    if (old) setenv("XP_PATH", saved.c_str(), 1);
}

// Without XP_PATH: the installation's avsenv two folders above the program's folder wins; where there is none, a
// build tree's beside the programs; where neither is, the installation's is named (for the message that it lacks).
TEST(KitEnvironment, AvsenvOfAnInstallationElseOfABuildTree) {
    const std::string root = testing::TempDir() + "kz_avsenv_tree";
    const std::string bin = root + "/bin/pc11_64";
    for (const std::string& d : {root, root + "/bin", bin}) mkdir(d.c_str(), 0700);
    auto put = [](const std::string& p) {
        FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("XP_LANG=C\n", f);
        std::fclose(f);
    };
    std::remove((root + "/avsenv").c_str());
    std::remove((bin + "/avsenv").c_str());
    EXPECT_EQ(kz::kit::avsenv_beside(bin), bin + "/../../avsenv");
    put(bin + "/avsenv");
    EXPECT_EQ(kz::kit::avsenv_beside(bin), bin + "/avsenv");
    put(root + "/avsenv");
    EXPECT_EQ(kz::kit::avsenv_beside(bin), bin + "/../../avsenv");

    // a build tree's tools/ folder: the avsenv of the build tree above it; another folder's one above is not taken
    const std::string build = testing::TempDir() + "kz_avsenv_build", tools = build + "/tools", other = build + "/other";
    for (const std::string& d : {build, tools, other}) mkdir(d.c_str(), 0700);
    std::remove((build + "/avsenv").c_str());
    EXPECT_EQ(kz::kit::avsenv_beside(tools), tools + "/../../avsenv");
    put(build + "/avsenv");
    EXPECT_EQ(kz::kit::avsenv_beside(tools), tools + "/../avsenv");
    EXPECT_EQ(kz::kit::avsenv_beside(other), other + "/../../avsenv");
    put(tools + "/avsenv");
    EXPECT_EQ(kz::kit::avsenv_beside(tools), tools + "/avsenv");
    std::remove((tools + "/avsenv").c_str());
    std::remove((build + "/avsenv").c_str());
}

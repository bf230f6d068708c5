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

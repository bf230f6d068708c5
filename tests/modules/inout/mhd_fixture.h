// Fixture of the MetaImage exchange tests (rw_ctmtomhd, rw_rawtoroi): a CT box and an ROI volume in the network,
// a scratch work folder, little-endian 16-bit words, and VTK's reader run through tests/modules/inout/mhd_vtk.py.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "module_fixture.h"
#include "process/process.h"
#include "test_util.h"

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string le16(const std::vector<int>& v) {
    std::string s;
    for (int x : v) {
        s += static_cast<char>(x & 0xff);
        s += static_cast<char>((x >> 8) & 0xff);
    }
    return s;
}

// Runs the VTK helper script; 77 when VTK is not installed.
inline int vtk(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3", KZ_SOURCE_DIR "/tests/modules/inout/mhd_vtk.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    kz::pf::Process p;
    std::string err;
    if (!p.start(argv, ".", false, &err)) return 77;
    EXPECT_TRUE(p.wait(kz::pf::system_clock(), 60000, 20));
    return p.exit_code();
}

class Mhd : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        dir = root.file("work dir");
        std::filesystem::create_directories(dir);
        // CT 5 x 4 x 3: value = 100 k + 10 j + i, one voxel of -1024
        std::vector<short> ct(60);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 5; ++i) ct[i + 5 * (j + 4 * k)] = static_cast<short>(100 * k + 10 * j + i);
        ct[1 + 5 * (1 + 4 * 1)] = -1024;
        ct_volume("ct", 5, 4, 3, ct);
        roi_volume("roi", 5, 4, 3, std::vector<unsigned char>(60, 3));
        load("KroiForm rf { ctm_i = {100, 104}; ctm_j = {50, 53}; ctm_k = {0, 2}; };");
    }
    std::string sysname() const { return dir + "/vx_tmp.sys"; }
    kz_test::TempDir root;
    std::string dir;
};

// A label-to-ROI mapping module "raw" on a small network: a ROI volume "roi" of 4 x 3 x 2 voxels, its KroiForm
// "rf" (the CT range starting at index 0), and result files written by the test into a temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "test_util.h"

class AisegTest : public ModuleTest {
public:
    using Bytes = std::vector<unsigned char>;
    static constexpr int nx = 4, ny = 3, nz = 2, n = nx * ny * nz;

protected:

    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        dir = root.file("res");
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    // The ROI volume and the mapping module with roigrpnum groups.
    void network(const Bytes& roi, int roigrpnum = 7) {
        roi_volume("roi", nx, ny, nz, roi);
        load("KroiForm rf { ctm_i = {0, 3}; ctm_j = {0, 2}; ctm_k = {0, 1}; };");
        add("KZrw_rawtoroi", "raw", "roi_in => <-.roi; roiform_in => <-.rf;");
        quiet_set("raw.roigrpnum", roigrpnum);
    }
    // A whole-grid result with its labels (x fastest) and BoneType; the update's result.
    int read_result(const std::vector<int>& labels, int bone_type = 2) {
        const std::string head = dir + "/res.mhd";
        std::ofstream(head, std::ios::binary) << "ElementType = MET_SHORT\r\nDimSize = " << nx << " " << ny << " "
                                              << nz << "\r\nOffset = 0 0 0\r\nBoneType = " << bone_type << "\r\n";
        std::string raw;
        for (int v : labels) raw += static_cast<char>(v & 0xff), raw += static_cast<char>((v >> 8) & 0xff);
        std::ofstream(dir + "/res.raw", std::ios::binary) << raw;
        set("raw.in_mhdname", head);
        return fire("raw.mhd_read", ++reads);
    }
    // Sets an int of the module and runs; the module's result (0 when it did not run).
    int fire(const std::string& path, int v) {
        set(path, v);
        int r = 0;
        for (auto& m : run())
            if (m.name == "raw") r = m.result;
        return r;
    }
    void quiet_set(const std::string& path, int v) {
        Quiet q(obj("raw"));
        set(path, v);
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        OMobj_id a = obj("raw.bone_labels");
        xp_long count = 0;
        OMget_array_size_n(a, &count);
        for (xp_long i = 0; i < count; ++i) {
            char* s = nullptr;
            out.push_back(OMget_str_array_val(a, static_cast<int>(i), &s, 0) == 1 && s ? s : "");
            std::free(s);
        }
        return out;
    }
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double v : values(path)) out.push_back(static_cast<int>(v));
        return out;
    }
    Bytes bytes(const std::string& field) {
        char* p = nullptr;
        xp_long count = 0;
        int type = DTYPE_BYTE;
        Bytes out;
        if (FLDget_node_data_n(obj(field), 0, &type, &p, &count, OM_GET_ARRAY_RD) != 1 || !p) return out;
        out.assign(p, p + count);
        ARRfree(p);
        return out;
    }
    void put_roi(const Bytes& v) {
        Bytes copy = v;
        ASSERT_EQ(FLDset_node_data(obj("roi"), 0, reinterpret_cast<char*>(copy.data()), DTYPE_BYTE,
                                   static_cast<xp_long>(copy.size()), OM_SET_ARRAY_COPY),
                  1);
    }
    std::vector<std::string> errs(std::initializer_list<const char*> texts) {
        std::vector<std::string> out;
        for (const char* t : texts) out.push_back(std::string(" rw_rawtoroi : Error!! ") + t);
        return out;
    }

    kz_test::TempDir root;
    std::string dir;
    int reads = 0;
};

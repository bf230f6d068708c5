// read_custom (a source project of custom conditions) on small networks.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "fld.h"
#include "modules/inout/readers_fixture.h"

namespace {

class Custom : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        module("read_custom", "custom");
        take_runs();
    }
    void system(const char* magic, int forc_flag) {
        PRJform_sys s{};
        ASSERT_EQ(KZforms_read_system(p.path(".sys").c_str(), &s), 1);
        std::memset(s.magic, 0, 8);
        std::memcpy(s.magic, magic, std::strlen(magic));
        s.flags[fs_forc_idx] = forc_flag;
        ASSERT_EQ(KZforms_write_system(p.path(".sys").c_str(), &s), 1);
    }
    int nnodes(const std::string& field) {
        int n = -1;
        FLDget_nnodes(obj(field), &n);
        return n;
    }
};

TEST_F(Custom, LoadsPatientSurfaceAndLoadsOfACurrentProject) {
    EXPECT_EQ(open(write()), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("custom.errno"), 0);
    EXPECT_EQ(geti("custom.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(nnodes("custom.cusform_out.mesh"), p.geom.a_nnodes);
    EXPECT_EQ(nnodes("custom.cusform_out.surfdata"), p.geom.a_nnodes);
    EXPECT_EQ(gets("custom.paiform_out.ptname"), "SYNTHETIC^PATIENT");
    EXPECT_EQ(geti("custom.cusform_out.forceForm.ncase"), 2);
    // an empty name clears the surface and the patient name again
    EXPECT_EQ(open(""), std::vector<int>{1});
    EXPECT_EQ(geti("custom.nnodes"), 0);
    EXPECT_EQ(geti("custom.errno"), 0);
    EXPECT_EQ(nnodes("custom.cusform_out.mesh"), 0);
    EXPECT_EQ(gets("custom.paiform_out.ptname"), "");
}

TEST_F(Custom, ProjectsThatCannotServeSayWhy) {
    struct Case {
        const char* magic;
        int forc_flag;
        bool pai;
        int errno_;
    };
    const Case cases[] = {{"SYS130", 0, true, 1}, {"SYS100", 0, true, 1}, {"SYS100", 1, true, 2},
                          {"SYS130b", 1, false, 0}};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic);
        const std::string base = write(kz_fixture::Options(), "prj" + std::to_string(k++));
        system(c.magic, c.forc_flag);
        if (!c.pai) drop(".pai");
        EXPECT_EQ(open(base), std::vector<int>{1});
        EXPECT_EQ(geti("custom.errno"), c.errno_);
        EXPECT_EQ(geti("custom.nnodes"), 0);
        EXPECT_EQ(gets("custom.paiform_out.ptname"), "");
        EXPECT_TRUE(reports().empty()) << messages();
    }
}

TEST_F(Custom, MissingGeometryOrLoadFileIsAReportedFailure) {
    struct Case {
        const char* ext;
        const char* step;
        const char* en;  // the file's kind
        const char* ja;
    };
    const Case cases[] = {{".geom", "KZfiles_read_geom_after_coordinates", "model", "モデル"},
                          {".forc", "KZfiles_read_forc", "load", "荷重"}};
    int k = 0;
    for (auto [ext, reader, en, ja] : cases) {
        clear_records();
        const std::string base = write(kz_fixture::Options(), "lack" + std::to_string(k++));
        drop(ext);
        set("custom.nnodes", 5);
        EXPECT_EQ(open(base), std::vector<int>{0});
        EXPECT_EQ(reports(),
                  chain("read_custom", {file_fault(reader, en, ja, base + ext, true), "KZfunc_read_custom"}));
        EXPECT_EQ(geti("custom.nnodes"), 5) << "the outputs are not written after a failure";
        EXPECT_EQ(gets("custom.paiform_out.ptname"), "SYNTHETIC^PATIENT");
    }
}

}  // namespace

// The modules read_custom (a source project of custom conditions) and read_voxelan (range images of a surface
// scanner as quadrilateral surfaces) on small networks.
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
    const std::pair<const char*, const char*> cases[] = {{".geom", "KZfiles_read_geom_after_coordinates"},
                                                         {".forc", "KZfiles_read_forc"}};
    int k = 0;
    for (auto [ext, step] : cases) {
        clear_records();
        const std::string base = write(kz_fixture::Options(), "lack" + std::to_string(k++));
        drop(ext);
        set("custom.nnodes", 5);
        EXPECT_EQ(open(base), std::vector<int>{0});
        EXPECT_EQ(reports(), chain("read_custom", {step, "KZfunc_read_custom"}));
        EXPECT_EQ(geti("custom.nnodes"), 5) << "the outputs are not written after a failure";
        EXPECT_EQ(gets("custom.paiform_out.ptname"), "SYNTHETIC^PATIENT");
    }
}

// ---------------- read_voxelan ----------------

class Voxelan : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        add("read_voxelan", "scan", "");
        set("scan.ddt1name", dir.file("a"));
        set("scan.ddt2name", dir.file("b"));
        set("scan.ddt3name", dir.file("c"));
        set("scan.ddt4name", dir.file("d"));
        take_runs();
    }
    void image(const std::string& name, const std::vector<int16_t>& depth, const std::vector<uint8_t>& intensity) {
        std::ofstream d(dir.file(name + ".DDT"), std::ios::binary);
        for (int16_t v : depth) d.put(static_cast<char>(v & 0xff)).put(static_cast<char>((v >> 8) & 0xff));
        if (!intensity.empty())
            std::ofstream(dir.file(name + ".IDT"), std::ios::binary)
                .write(reinterpret_cast<const char*>(intensity.data()), static_cast<std::streamsize>(intensity.size()));
    }
    std::vector<int> go(int nx, int ny, double pitch = 1.0) {
        set("scan.pixel_x", nx);
        set("scan.pixel_y", ny);
        set("scan.data_pitch", pitch);
        set("scan.go_read", geti("scan.go_read") + 1);
        std::vector<int> r;
        for (auto& m : run()) r.push_back(m.result);
        return r;
    }
    // Points as (x, y, z, value) and the quadrilaterals' corner points of an output field.
    struct Surface {
        std::vector<std::array<float, 4>> points;
        std::vector<int64_t> quads;
    };
    Surface surface(const std::string& field) {
        Surface s;
        OMobj_id f = obj(field);
        xp_long n = 0;
        float* xyz = nullptr;
        if (FLDget_coord_n(f, &xyz, &n, OM_GET_ARRAY_RD) == 1 && xyz) {
            int type = 0;
            char* data = nullptr;
            xp_long nd = 0;
            FLDget_node_data_n(f, 0, &type, &data, &nd, OM_GET_ARRAY_RD);
            for (xp_long k = 0; k < n / 3; ++k)
                s.points.push_back({xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2],
                                    data && k < nd ? reinterpret_cast<float*>(data)[k] : -1.0f});
            ARRfree(data);
        }
        ARRfree(xyz);
        int ns = 0;
        FLDget_ncell_sets(f, &ns);
        for (int c = 0; c < ns; ++c) {
            OMobj_id cs;
            char name[32] = {};
            FLDget_cell_set(f, c, &cs);
            FLDget_cell_set_name(cs, name, sizeof name);
            xp_long* conn = nullptr;
            xp_long nc = 0;
            if (std::string(name) == "Quad" && FLDget_node_connect_w(cs, &conn, &nc, OM_GET_ARRAY_RD) == 1 && conn)
                s.quads.assign(conn, conn + nc);
            ARRfree(conn);
        }
        return s;
    }
    kz_test::TempDir dir;
};

TEST_F(Voxelan, ThreeByThreeImageSharesItsPixels) {
    image("a", {64, 64, 64, 64, 128, 64, 64, 64, 64}, {255, 255, 255, 255, 51, 255, 255, 255, 255});
    EXPECT_EQ(go(3, 3, 0.5), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    const Surface s = surface("scan.out1");
    ASSERT_EQ(s.points.size(), 9u);
    EXPECT_EQ(s.quads.size(), 16u);
    EXPECT_EQ(geti("scan.out_info.nnodes"), 9);
    EXPECT_EQ(geti("scan.out_info.ncells"), 4);
    std::set<std::array<float, 4>> pts(s.points.begin(), s.points.end());
    EXPECT_TRUE(pts.count({0.0f, 0.0f, 1.0f, 0.2f})) << "centre: depth 128 x 0.5 / 64, intensity 51 / 255";
    EXPECT_TRUE(pts.count({-0.5f, -0.5f, 0.5f, 1.0f}));
    EXPECT_TRUE(pts.count({0.5f, 0.5f, 0.5f, 1.0f}));
    // the first quadrilateral: (row 0, col 0), (0, 1), (1, 1), (1, 0)
    const float want[4][2] = {{-0.5f, -0.5f}, {0.0f, -0.5f}, {0.0f, 0.0f}, {-0.5f, 0.0f}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(s.points[s.quads[c]][0], want[c][0]) << c;
        EXPECT_EQ(s.points[s.quads[c]][1], want[c][1]) << c;
    }
    for (const char* other : {"scan.out2", "scan.out3", "scan.out4"}) {
        EXPECT_TRUE(surface(other).points.empty()) << other;
        EXPECT_TRUE(surface(other).quads.empty()) << other;
    }
}

TEST_F(Voxelan, InvalidPixelsDropTheirQuadrilaterals) {
    struct Case {
        int nx, ny;
        std::vector<int16_t> depth;
        std::vector<uint8_t> intensity;
        size_t points, quads;
    };
    const std::vector<int16_t> d9(9, 10);
    const std::vector<uint8_t> i9(9, 9);
    std::vector<int16_t> hole = d9;
    hole[4] = -32768;
    std::vector<uint8_t> dark = i9;
    dark[0] = 0;
    const Case cases[] = {
        {3, 3, hole, i9, 0, 0},                               // no depth at the centre
        {3, 3, d9, dark, 8, 3},                               // no intensity at a corner
        {3, 3, d9, std::vector<uint8_t>(5, 9), 4, 1},         // intensity file of 5 pixels only
        {3, 3, std::vector<int16_t>(4, 10), i9, 0, 0},        // depth file of 4 pixels only
        {4, 2, std::vector<int16_t>(8, 10), std::vector<uint8_t>(8, 9), 8, 3},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(k++);
        image("a", c.depth, c.intensity);
        EXPECT_EQ(go(c.nx, c.ny), std::vector<int>{1});
        const Surface s = surface("scan.out1");
        EXPECT_EQ(s.points.size(), c.points);
        EXPECT_EQ(s.quads.size(), 4 * c.quads);
        EXPECT_EQ(geti("scan.out_info.ncells"), static_cast<int>(c.quads));
        if (c.nx == 4) {
            std::set<float> xs;
            for (auto& p : s.points) xs.insert(p[0]);
            EXPECT_EQ(xs, (std::set<float>{-2, -1, 0, 1}));
        }
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Voxelan, DepthsWithoutIntensitiesFailAndOnlyTheTriggerRuns) {
    image("a", std::vector<int16_t>(9, 10), std::vector<uint8_t>(9, 9));
    EXPECT_EQ(go(3, 3), std::vector<int>{1});
    EXPECT_EQ(geti("scan.out_info.nnodes"), 9);
    // a change of anything but the trigger does nothing
    set("scan.pixel_x", 2);
    EXPECT_TRUE(run().empty());
    image("b", std::vector<int16_t>(9, 10), {});
    EXPECT_EQ(go(3, 3), std::vector<int>{0});
    EXPECT_EQ(reports(), (std::vector<std::string>{" read_voxelan : Error!! Open file error!",
                                                   " read_voxelan : Error!! KZfunc_read_voxelan"}));
    EXPECT_TRUE(surface("scan.out1").points.empty());
    EXPECT_EQ(geti("scan.out_info.nnodes"), 0);
    // an empty name cannot make a file name
    clear_records();
    set("scan.ddt3name", "");
    std::remove(dir.file("b.DDT").c_str());
    EXPECT_EQ(go(3, 3), std::vector<int>{0});
    EXPECT_EQ(reports()[0], " read_voxelan : Error!! KZfutil_get_filname");
}

}  // namespace

// read_voxelan (range images of a surface scanner as quadrilateral surfaces) on small networks.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "fld.h"
#include "modules/inout/readers_fixture.h"

namespace {

// Writes small range images to a scratch folder, runs the module on them and checks the
// quadrilateral surfaces on its outputs. A test puts down files with image(), fires the module
// with go() and reads an output back with surface(). Each of the four scan names points at its own
// file in the folder, and a name whose files were not written leaves its output empty without
// failing the run. Files stay in the folder for the whole test, so a later run still sees what an
// earlier step wrote unless it is overwritten or removed.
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
        // Depths are stored as 16-bit values with the low byte first, whatever the byte order of
        // the host: 128 becomes 80 00 and -32768 becomes 00 80 in hex.
        for (int16_t v : depth) d.put(static_cast<char>(v & 0xff)).put(static_cast<char>((v >> 8) & 0xff));
        // An empty intensity list writes no .IDT file at all, which is how a test makes an image
        // with depths alone. It does not delete one left by an earlier call.
        if (!intensity.empty())
            std::ofstream(dir.file(name + ".IDT"), std::ios::binary)
                .write(reinterpret_cast<const char*>(intensity.data()), static_cast<std::streamsize>(intensity.size()));
    }
    // Raises the trigger by one so that its value differs on each call, after the other parameters
    // are in place. The result holds one entry per module run, so comparing it with {1} checks
    // both that the module ran once and that it succeeded.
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
            // The coordinate count is in floats, three per point. A point without node data gets
            // the value -1, which no scaled intensity (0 to 1) can be mistaken for.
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
            // The connectivity is a flat list of point indices, four per quadrilateral, so
            // quads.size() is four times the number of cells.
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
    // Two by two cells with four corners each give 16 indices, but they refer to only 9 points
    // because neighbours share them.
    EXPECT_EQ(s.quads.size(), 16u);
    EXPECT_EQ(geti("scan.out_info.nnodes"), 9);
    EXPECT_EQ(geti("scan.out_info.ncells"), 4);
    std::set<std::array<float, 4>> pts(s.points.begin(), s.points.end());
    EXPECT_TRUE(pts.count({0.0f, 0.0f, 1.0f, 0.2f})) << "centre: depth 128 x 0.5 / 64, intensity 51 / 255";
    // Column 0 of 3 lies one pixel left of the centre column, so x = (0 - 1) x 0.5 = -0.5, and the
    // depth is 64 x 0.5 / 64 = 0.5.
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
    // The lowest 16-bit value marks a pixel without depth. The centre pixel is a corner of all
    // four cells, so none survives, and points that no cell uses are left out too.
    hole[4] = -32768;
    std::vector<uint8_t> dark = i9;
    // Intensity 0 also makes a pixel invalid. Pixel 0 belongs to one cell only, so 3 cells and 8
    // points remain.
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
        // Both files are rewritten from scratch for each case, so a short file really ends early.
        // With 5 intensities, pixels 0, 1, 3 and 4 form the only complete cell; pixel 2 is valid
        // but unused.
        image("a", c.depth, c.intensity);
        EXPECT_EQ(go(c.nx, c.ny), std::vector<int>{1});
        const Surface s = surface("scan.out1");
        EXPECT_EQ(s.points.size(), c.points);
        EXPECT_EQ(s.quads.size(), 4 * c.quads);
        EXPECT_EQ(geti("scan.out_info.ncells"), static_cast<int>(c.quads));
        if (c.nx == 4) {
            std::set<float> xs;
            for (auto& p : s.points) xs.insert(p[0]);
            // The origin is at column nx / 2, so an even width is not symmetric: 4 columns at
            // pitch 1 run from -2 to 1.
            EXPECT_EQ(xs, (std::set<float>{-2, -1, 0, 1}));
        }
    }
    // Holes and short files are not errors; they only thin out the surface.
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Voxelan, DepthsWithoutIntensitiesFailAndOnlyTheTriggerRuns) {
    image("a", std::vector<int16_t>(9, 10), std::vector<uint8_t>(9, 9));
    EXPECT_EQ(go(3, 3), std::vector<int>{1});
    EXPECT_EQ(geti("scan.out_info.nnodes"), 9);
    // a change of anything but the trigger does nothing
    set("scan.pixel_x", 2);
    EXPECT_TRUE(run().empty());
    // Image "a" is still complete, but "b" now has depths and no intensity file. Unlike an image
    // that is missing altogether, this fails the run, and the good surface of "a" is emptied as
    // well.
    image("b", std::vector<int16_t>(9, 10), {});
    EXPECT_EQ(go(3, 3), std::vector<int>{0});
    EXPECT_EQ(reports(), (std::vector<std::string>{" read_voxelan : Error!! Open file error!",
                                                   " read_voxelan : Error!! KZfunc_read_voxelan"}));
    EXPECT_TRUE(surface("scan.out1").points.empty());
    EXPECT_EQ(geti("scan.out_info.nnodes"), 0);
    // an empty name cannot make a file name
    clear_records();
    set("scan.ddt3name", "");
    // With the depth file of "b" gone, the incomplete pair no longer fails the run, so the report
    // checked below comes from the empty name.
    std::remove(dir.file("b.DDT").c_str());
    EXPECT_EQ(go(3, 3), std::vector<int>{0});
    EXPECT_EQ(reports()[0], " read_voxelan : Error!! KZfutil_get_filname");
}

}  // namespace

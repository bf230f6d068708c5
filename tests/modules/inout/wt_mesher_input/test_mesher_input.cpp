// The STL parts ("write_stls") and the outside mesher's job (module class KZwrite_mesher_input) on a small
// network: a mesh-block group with surfaces in slots 0 and 7, files written into a temporary work folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "futil/KZfutil.h"
#include "ixforms/KZixforms_mesher.h"
#include "misc/KZpaths.h"
#include "geom/KZgeom.h"
#include "module_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

namespace fs = std::filesystem;

namespace {

// Runs write_stls and KZwrite_mesher_input on a mesh-block group and inspects the files left in a
// temporary folder. fill_slot() puts a tetrahedron into a slot and flags it as used, and
// run_once() expects a single module to react. STL parts are decoded by the Stl reader and
// compared by value. Job files are instead compared byte for byte with references made by calling
// the writers directly with the same settings, so these tests check what the module passes on
// rather than the format of the scripts.
std::vector<unsigned char> bytes_of(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A binary STL read field by field: header, facet count, per facet the normal and three vertices.
struct Stl {
    std::string header;
    uint32_t count = 0;
    std::vector<float> normals, vertices;
    // The data starts at 84 = 80 header bytes + 4 for the count. A facet takes 50 bytes, of which
    // the 12 floats (48) are read and the last 2 skipped, so four facets need 284 bytes. Input
    // shorter than 84 leaves everything empty. A truncated file keeps its stated count but yields
    // only the whole facets present.
    explicit Stl(const std::vector<unsigned char>& b) {
        if (b.size() < 84) return;
        header.assign(reinterpret_cast<const char*>(b.data()), 80);
        std::memcpy(&count, b.data() + 80, 4);
        for (uint32_t f = 0; f < count && 84 + 50 * (f + 1) <= b.size(); ++f) {
            float v[12];
            // Copied rather than cast, because facets are not aligned for floats: the second one
            // starts at byte 134.
            std::memcpy(v, b.data() + 84 + 50 * f, sizeof v);
            normals.insert(normals.end(), v, v + 3);
            vertices.insert(vertices.end(), v + 3, v + 12);
        }
    }
};

class MesherInput : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KmultiBase mb; KsetForm settings;");
    }
    // A tetrahedron's four faces in slot s of the group, with the slot flagged as used.
    void fill_slot(int s, float shift) {
        KgeomBuilder* b = KZgeom_create(0);
        const float pts[12] = {shift, 0, 0, shift + 1, 0, 0, shift, 1, 0, shift, 0, 1};
        // Each face is wound so that its normal points outwards. For 0-2-1 the edges (0, 1, 0) and
        // (1, 0, 0) give (0, 0, -1), away from the fourth point at z = 1.
        const int32_t tris[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
        KZgeom_add_points(b, pts, nullptr, 4);
        KZgeom_add_trilists(b, tris, 4);
        OMobj_id field = OMnull_obj;
        ASSERT_EQ(KZvacs_set_mblock_field(obj("mb"), s, &field), 1);
        // The surface is handed to the slot's field before the builder is freed, and the slot is
        // flagged only after that.
        ASSERT_EQ(KZgeom_set_output(field, b), 1);
        KZgeom_free(b);
        flag(s, 1);
    }
    // Slots 0 to 6 live in roigrp and 7 to 13 in impgrp, so slot 7 is impgrp[0]. The setter takes
    // all the arrays at once, hence the group is read first and the other entries are written back
    // as they were.
    void flag(int s, int on) {
        int roigrp[7], impgrp[7], mstype[7];
        double org[7], cal[7];
        ASSERT_EQ(KZvacs_get_mblock_group(obj("mb"), roigrp, impgrp, mstype, org, cal), 1);
        (s < 7 ? roigrp[s] : impgrp[s - 7]) = on;
        ASSERT_EQ(KZvacs_set_mblock_group(obj("mb"), roigrp, impgrp, mstype, org, cal), 1);
        ASSERT_EQ(KZvacs_set_mblock_reset_info(obj("mb")), 1);
    }
    std::vector<std::string> files() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted to make lists
        // comparable.
        std::sort(out.begin(), out.end());
        return out;
    }
    int run_once() {
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -1 : ran[0].result;
    }

    kz_test::TempDir dir;
};

TEST_F(MesherInput, UsedSlotsBecomeStlPartsNamedBySlot) {
    add("write_stls", "ws", "in => <-.mb;");
    fill_slot(0, 0.0f);
    fill_slot(7, 5.0f);
    set("ws.filename", dir.file("vx_tmp.sys"));
    set("ws.mesher_type", 2);
    set("ws.go_write", 1);
    ASSERT_EQ(run_once(), 1) << messages();
    EXPECT_EQ(geti("ws.end"), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"vx_tmp00.stl", "vx_tmp07.stl"}));
    for (int s : {0, 7}) {
        char name[32];
        std::snprintf(name, sizeof name, "vx_tmp%02d.stl", s);
        const Stl stl(bytes_of(dir.file(name)));
        // The text has 16 characters and zeros fill the other 64 of the 80 bytes.
        EXPECT_EQ(stl.header, std::string("VOXARA exporting") + std::string(64, '\0'));
        ASSERT_EQ(stl.count, 4u);
        const float x0 = s == 0 ? 0.0f : 5.0f;
        // first facet 0-2-1 in the z = 0 plane, facing -z; vertices as stored
        EXPECT_EQ(std::vector<float>(stl.normals.begin(), stl.normals.begin() + 3), (std::vector<float>{0, 0, -1}));
        EXPECT_EQ(std::vector<float>(stl.vertices.begin(), stl.vertices.begin() + 9),
                  (std::vector<float>{x0, 0, 0, x0, 1, 0, x0 + 1, 0, 0}));
    }
    EXPECT_TRUE(reports().empty()) << messages();

    // a name without extension gets the suffix on the whole name
    fs::remove(dir.file("vx_tmp00.stl"));
    set("ws.filename", dir.file("part"));
    set("ws.go_write", 2);
    ASSERT_EQ(run_once(), 1);
    EXPECT_TRUE(fs::exists(dir.file("part00.stl")));
    // Only vx_tmp00.stl was removed before, but the parts of this run have names of their own, so
    // both can be looked for.
    EXPECT_TRUE(fs::exists(dir.file("part07.stl")));
}

TEST_F(MesherInput, CheckOnlyAndTheInteriorMesher) {
    add("write_stls", "ws", "in => <-.mb;");
    set("ws.filename", dir.file("vx_tmp.sys"));
    set("ws.check_only", 1);
    set("ws.go_write", 1);
    // No slot is used yet. The check still returns 1 and tells its finding through errorNo, with
    // "end" left at 0.
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(geti("ws.errorNo"), 1);
    EXPECT_EQ(geti("ws.end"), 0);
    fill_slot(2, 0.0f);
    set("ws.go_write", 2);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(geti("ws.end"), 1);
    // With slot 2 in use the check passes and sets "end", but check_only still keeps any part from
    // being written.
    EXPECT_TRUE(files().empty());

    // no used slot: writing succeeds with no file
    load("KmultiBase empty;");
    add("write_stls", "ws3", "in => <-.empty;");
    set("ws3.filename", dir.file("vx_tmp.sys"));
    set("ws3.go_write", 1);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(geti("ws3.end"), 1);
    EXPECT_TRUE(files().empty());

    // mesher type 3: "end" on any update, nothing written, for both modules
    add("write_stls", "ws4", "in => <-.mb;");
    set("ws4.filename", dir.file("vx_tmp.sys"));
    set("ws4.mesher_type", 3);
    // go_write is not set for this module, so "end" must come from the update alone.
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(geti("ws4.end"), 1);
    add("KZwrite_mesher_input", "wm", "in => <-.mb; inform => <-.settings;");
    set("wm.mesher_type", 3);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(geti("wm.end"), 1);
    EXPECT_TRUE(files().empty());
}

TEST_F(MesherInput, UsedSlotWithoutSurfaceFails) {
    add("write_stls", "ws", "in => <-.mb;");
    fill_slot(0, 0.0f);
    flag(3, 1);  // flagged, but its field is empty
    set("ws.filename", dir.file("vx_tmp.sys"));
    set("ws.go_write", 1);
    EXPECT_EQ(run_once(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" write_stls : Error!! KZixport_write_stl_binary",
                                                   " write_stls : Error!! KZfunc_write_stls_io"}));
    EXPECT_EQ(geti("ws.end"), 0);
    // Slot 0 is written before slot 3 fails, and its part stays in the folder; a failed run does
    // not clear away what it wrote.
    EXPECT_EQ(files(), (std::vector<std::string>{"vx_tmp00.stl"}));
}

TEST_F(MesherInput, JobFilesGoIntoTheWorkFolder) {
    fill_slot(0, 0.0f);
    fill_slot(7, 5.0f);
    {
        // Per-part settings have 14 entries, one for each slot, seven in either half of the group.
        std::vector<int> parts(14, 1);
        std::vector<double> sizes(14, 2.0);
        set_array("settings.ftw_parts", OM_TYPE_INT, parts);
        set_array("settings.ftw_idealsize", OM_TYPE_DOUBLE, sizes);
        set_array("settings.ftw_tolerance", OM_TYPE_DOUBLE, std::vector<double>(14, 0.001));
        set_array("settings.ftw_simplify", OM_TYPE_INT, std::vector<int>(14, 0));
        set("settings.ftw_global_idealsize", 3.0);
        set("settings.ftw_global_tolerance", 0.002);
        set("settings.ftw_stop_energy", 10.0);
        set("settings.ftw_max_iter", 80);
        set("settings.so_corenum", 4);
    }
    add("KZwrite_mesher_input", "wm", "in => <-.mb; inform => <-.settings;");
    // stale job files of an earlier run
    std::ofstream(dir.file("inputs.json")) << "old";
    std::ofstream(dir.file("ftet.bat")) << "old";
    std::ofstream(dir.file("replay.med")) << "old";

    // fTetWild: the part list 0, 7 (total 2), written into temp_dir exactly as the writer writes it
    set("wm.temp_dir", dir.path());
    set("wm.mesher_type", 2);
    set("wm.go_write", 1);
    ASSERT_EQ(run_once(), 1) << messages();
    EXPECT_EQ(geti("wm.end"), 1);
    // A separate folder for the reference files, so that they cannot overwrite the module's output
    // before the comparison.
    kz_test::TempDir ref;
    {
        char bat[600] = {}, bindir[600] = {};
        // The writer wants the folder that holds ftet.bat, so the full path is looked up first and
        // then cut down to its folder.
        KZfutil_get_binname("ftet.bat", bat);
        KZfutil_get_dirname(bat, bindir);
        std::vector<int> parts(14, 1), simplify(14, 0);
        std::vector<double> ideal(14, 2.0), tol(14, 0.001);
        // Entries are slot numbers, not positions: the surfaces in slots 0 and 7 give a list of
        // two.
        const int list[2] = {0, 7};
        ASSERT_EQ(KZixforms_write_ftetwild_input(bindir, ref.path().c_str(), parts.data(), 3.0, 0.002,
                                                 simplify.data(), ideal.data(), tol.data(), 10.0, 80, 4, 0, 2, list),
                  1);
    }
    EXPECT_EQ(bytes_of(dir.file("inputs.json")), bytes_of(ref.file("inputs.json")));
    EXPECT_EQ(bytes_of(dir.file("ftet.bat")), bytes_of(ref.file("ftet.bat")));
    // This mesher type leaves the other one's script alone, so the old content is still there for
    // the next step to replace.
    EXPECT_EQ(bytes_of(dir.file("replay.med")), (std::vector<unsigned char>{'o', 'l', 'd'}));

    // ICEM CFD: an empty project name becomes "icem_noname"
    set("wm.mesher_type", 1);
    set("wm.dirname", "/opt/icem");
    set("wm.icem_vers", 150);
    set("wm.go_write", 2);
    ASSERT_EQ(run_once(), 1) << messages();
    {
        // The test sets none of these sizes in the settings form, and the reference expects zeros
        // for all of them.
        std::vector<int> edge(14, 0), maxon(14, 0);
        std::vector<double> mag(14, 0.0), maxsiz(14, 0.0);
        const double so_size[3] = {0, 0, 0};
        const int list[2] = {0, 7};
        ASSERT_EQ(KZixforms_write_icem_med(ref.file("replay.med").c_str(), "vx_tmp", "/opt/icem", "vx_tmp", 150, 2, list,
                                           0, so_size, edge.data(), mag.data(), maxsiz.data(), maxon.data(), 0,
                                           "icem_noname", 0, 0.0, 0, nullptr),
                  1);
    }
    EXPECT_EQ(bytes_of(dir.file("replay.med")), bytes_of(ref.file("replay.med")));

    // a project name the script cannot carry: refused, and no stale script stays behind
    clear_records();
    set("wm.icem_stock", 1);
    set("wm.icem_prjname", "a$b");
    set("wm.go_write", 3);
    // The previous step left a valid replay.med, so its absence below shows that the refused run
    // removed it.
    EXPECT_EQ(run_once(), 0);
    const auto r = reports();
    // Only the last two reports are fixed here, as others may come before them. The size check
    // must stop the test, since r.size() - 2 would wrap round on a shorter list.
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[r.size() - 2], " wt_mesher_input : Error!! KZixforms_write_icem_med");
    EXPECT_EQ(r.back(), " wt_mesher_input : Error!! construct");
    EXPECT_FALSE(fs::exists(dir.file("replay.med")));

    // no work folder: fails like a writer that cannot open its file
    clear_records();
    set("wm.temp_dir", "");
    set("wm.mesher_type", 2);
    set("wm.go_write", 4);
    // The stock project name set above plays no part here, because type 2 goes to the other
    // writer, as the first report shows.
    EXPECT_EQ(run_once(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" wt_mesher_input : Error!! KZixforms_write_ftetwild_input",
                                                   " wt_mesher_input : Error!! construct"}));
    set("wm.temp_dir", dir.file("inputs.json"));  // a file, not a folder
    set("wm.go_write", 5);
    EXPECT_EQ(run_once(), 0);
}

}  // namespace

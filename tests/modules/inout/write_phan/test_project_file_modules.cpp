// The thin modules over the project file functions: the writers write_phan and write_roi, the panel rewriters
// rw_pai, rw_phan and rw_set, and the readers read_roiempt, read_roimesh, read_pai_dicom and read_phan, on
// synthetic projects: round trips, triggers, check codes and reports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "forms/KZforms_pai.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_roi.h"
#include "forms/KZforms_set.h"
#include "fld.h"
#include "kit.h"
#include "modules/inout/rw_fixture.h"
#include "vacs/KZvacs.h"

namespace {

using kz_rw::bytes;

// ---------------- write_phan ----------------

class WritePhan : public RewriteTest {
protected:
    // The phantom form is filled from the project's file before write_phan is linked to it. The
    // form "back" is left for reading the written file again.
    void SetUp() override {
        RewriteTest::SetUp();
        project();
        load("KphanForm phan; KsetForm settings; KphanForm back;");
        ASSERT_EQ(KZfiles_read_phan(p.path(".phan").c_str(), obj("phan")), 1);
        add("write_phan", "wp", "filename => <-.file; phan_in => <-.phan; set_in => <-.settings;");
        take_runs();
    }
    // Raises the trigger by one and returns the result of the one run it causes. The value -9
    // stands for no run or several.
    int go() {
        set("wp.go_write", geti("wp.go_write") + 1);
        const auto r = results(run());
        return r.size() == 1 ? r[0] : -9;
    }
    // Replaces the three setting words that decide whether the form counts as complete.
    void setting(std::vector<int> s) { set_array<int>("phan.setting", OM_TYPE_INT, s); }
};

// The same form is refused or written depending on both the setting words and settings.phantom.
TEST_F(WritePhan, IncompleteSettingsAreACheckCodeAndAWriteRoundTrips) {
    std::filesystem::remove(p.path(".phan"));
    set("settings.phantom", 1);
    // With a phantom in use, the last word 0 makes the settings incomplete. The run still returns
    // 1, and errorNo carries the finding.
    setting({1, 1, 0});
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(geti("wp.errorNo"), 1);
    EXPECT_EQ(geti("wp.end"), 0);
    EXPECT_FALSE(std::filesystem::exists(p.path(".phan")));
    // complete settings, or a project without a phantom, are written; errorNo keeps its value
    for (int phantom : {1, 0}) {
        set("settings.phantom", phantom);
        // The words 0, 0, 7 pass because the project has no phantom in that round. They also
        // differ from 1, 1, 1, so a file left from the first round would fail the comparison
        // below.
        setting(phantom ? std::vector<int>{1, 1, 1} : std::vector<int>{0, 0, 7});
        EXPECT_EQ(go(), 1);
        EXPECT_EQ(geti("wp.end"), 1);
        EXPECT_EQ(geti("wp.errorNo"), 1);
        ASSERT_EQ(KZfiles_read_phan(p.path(".phan").c_str(), obj("back")), 1);
        EXPECT_EQ(values("back.setting"), values("phan.setting"));
        EXPECT_EQ(values("back.rodarr"), values("phan.rodarr"));
        EXPECT_EQ(values("back.slicearr"), values("phan.slicearr"));
    }
    EXPECT_TRUE(reports().empty()) << messages();
    // The .phan file was removed and written again, so the project is back at its 11 files. A
    // leftover temporary file would make 12.
    EXPECT_EQ(nfiles(), 11u) << "no temporary file is left";
}

// ---------------- write_mesh ----------------

class WriteMesh : public RewriteTest {
protected:
    // The mesh is read from the project while its file still exists, then mb and axes are linked
    // to write_mesh. The back objects take the second reading.
    void SetUp() override {
        RewriteTest::SetUp();
        project();
        load("KmultiBase mb; KbaxisForm axes; KmultiBase back; KbaxisForm back_axes;");
        KmeshSummary s;
        ASSERT_EQ(KZfiles_read_mesh(p.path(".mesh").c_str(), obj("mb"), obj("axes"), s), 1);
        add("write_mesh", "wm", "filename => <-.file; in => <-.mb; baxis_in => <-.axes;");
        take_runs();
    }
    // Each call changes the trigger by one step. Exactly one run must follow, or the caller gets
    // -9 in place of a module result.
    int go() {
        set("wm.go_write", geti("wm.go_write") + 1);
        const auto r = results(run());
        return r.size() == 1 ? r[0] : -9;
    }
};

// Three outcomes of one module: result 1 with errorNo 1 for an empty mesh, result 1 with "end" 1
// for a write, and result 0 with a report for a failed write.
TEST_F(WriteMesh, EmptyBlocksAreACheckCodeAndAWriteRoundTrips) {
    // Removed first, so that the file's absence after the refused write means something.
    std::filesystem::remove(p.path(".mesh"));
    const int nodes = geti("mb.total_nnodes");
    ASSERT_GT(nodes, 0);
    set("mb.total_nnodes", 0);
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(geti("wm.errorNo"), 1);
    EXPECT_EQ(geti("wm.end"), 0);
    EXPECT_FALSE(std::filesystem::exists(p.path(".mesh")));
    set("mb.total_nnodes", nodes);
    // Only the node count had been set to 0, so restoring it is enough to make the mesh writable
    // again.
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(geti("wm.end"), 1);
    KmeshSummary s;
    ASSERT_EQ(KZfiles_read_mesh(p.path(".mesh").c_str(), obj("back"), obj("back_axes"), s), 1);
    EXPECT_EQ(geti("back.total_nnodes"), nodes);
    EXPECT_EQ(values("back.roigrp"), values("mb.roigrp"));
    EXPECT_EQ(values("back.impgrp"), values("mb.impgrp"));
    EXPECT_TRUE(reports().empty()) << messages();
    // a file that cannot be written is reported
    set("file", dir.file("missing dir/case.sys"));
    // The directory in this name was never made, so the file cannot be created there.
    EXPECT_EQ(go(), 0);
    EXPECT_NE(messages().find("write_mesh : Error!! KZfiles_write_mesh"), std::string::npos) << messages();
}

// ---------------- write_roi ----------------

class WriteRoi : public RewriteTest {
protected:
    // Reads the project's ROI into a byte field and its info form, then links both to write_roi.
    // The tests change the voxels in place or point "in" at another field.
    void SetUp() override {
        RewriteTest::SetUp();
        project();
        load("Field_Rect roivol { ndim = 3; nspace = 3; node_data_type = 1; }; KroiForm roiinf;");
        ASSERT_EQ(KZfiles_read_roi(p.path(".roi").c_str(), 1, obj("roivol"), obj("roiinf")), 1);
        add("write_roi", "wr", "filename => <-.file; in => <-.roivol; roi_in => <-.roiinf;");
        take_runs();
    }
    // Overwrites the field's voxels in place. The vector must have as many entries as the field
    // has nodes, 4 x 3 x 2 = 24 here, or the memcpy would run past one of them.
    void voxels(const std::vector<unsigned char>& v) {
        int type = 0;
        char* data = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_node_data_n(obj("roivol"), 0, &type, &data, &n, OM_GET_ARRAY_WR), 1);
        ASSERT_EQ(static_cast<size_t>(n), v.size());
        std::memcpy(data, v.data(), v.size());
        ARRfree(data);
    }
};

// The group flags are worked out from the voxels, and the result goes into both the info form and
// the file.
TEST_F(WriteRoi, GroupFlagsFollowTheVoxelsBeforeTheFileIsWritten) {
    std::vector<unsigned char> v(24, 0);
    // Bit n of a voxel stands for flag n. 0x01 gives flag 0, 0x08 gives flag 3, and 0x89 gives
    // both. 0x80 has only the top bit, which belongs to none of the seven flags.
    v[3] = 0x01, v[10] = 0x08, v[11] = 0x89, v[20] = 0x80;
    voxels(v);
    set("wr.go_write", 1);
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("wr.end"), 1);
    EXPECT_EQ(values("roiinf.grpflag"), (std::vector<double>{1, 0, 0, 1, 0, 0, 0}));
    PRJform_roi r{};
    ASSERT_EQ(KZforms_read_roi(p.path(".roi").c_str(), &r), 1);
    EXPECT_EQ(std::vector<int>(r.grpflag, r.grpflag + 7), (std::vector<int>{1, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>(r.dims, r.dims + 3), (std::vector<int>{4, 3, 2}));
    // The top bit is masked off and so left out of the check: 0x89 is compared as 0x09.
    EXPECT_EQ(r.volume[10] & 0x7f, 0x08);
    EXPECT_EQ(r.volume[11] & 0x7f, 0x09);
    EXPECT_EQ(r.volume[0], 0);
    // The reader allocated the arrays of the record, so they are released here.
    KZforms_free_roi(&r);
}

// The refusal must come before anything is changed, so the file and the flags are recorded first
// and compared after the run.
TEST_F(WriteRoi, SixteenBitVolumesAreRefused) {
    // Same size as the ROI, 4 x 3 x 2, so the data type is what the module objects to.
    ct_volume("ct16", 4, 3, 2, std::vector<short>(24, 9));
    const auto roi = bytes(p.path(".roi"));
    const auto flags = values("roiinf.grpflag");
    OMobj_id m = obj("wr");
    {
        Quiet q(m);
        EXPECT_EQ(OMset_obj_ref(OMfind_str_subobj(m, "in", OM_OBJ_RW), obj("ct16"), 0), 1);
    }
    set("wr.go_write", 1);
    EXPECT_EQ(results(run()), std::vector<int>{0});
    // Reports run from the cause outwards: the reason first, then the functions that failed
    // because of it.
    EXPECT_EQ(reports(), chain("write_roi", {"node_data_type is not BYTE.", "KZfunc_write_roi_refresh", "KZfunc_write_roi"}));
    EXPECT_EQ(bytes(p.path(".roi")), roi);
    EXPECT_EQ(values("roiinf.grpflag"), flags);
    // no trigger, nothing written
    clear_records();
    set("wr.filename", dir.file("other"));
    // go_write still holds 1 here. A new file name alone does not start the module, so the old
    // trigger value cannot write to a new place.
    EXPECT_TRUE(run().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.roi")));
}

// ---------------- rw_pai, rw_phan, rw_set ----------------

class Panels : public RewriteTest {
protected:
    // Declares the three groups that the panels edit. Each test adds the one module it needs and
    // links it to its group, so that edits to the group stand for user input.
    void SetUp() override {
        RewriteTest::SetUp();
        project();
        load(R"(group PatT { string ptname; string ptid; int ptage; int ptsex; double ptheight; double ptweight;
                 string ptbirthd; string stdate; string sthost; int strl; int stlocate; int st; string stname; };
                 PatT pat; KphanForm phan; KsetForm settings;)");
    }
    // Without a value the trigger goes up by one, from 0 to 1 for example, which is always a
    // change. A value of 0 or more is set as it stands, which allows a trigger to be dropped to 0.
    void fire(const std::string& trigger, int v = -1) { set(trigger, v < 0 ? geti(trigger) + 1 : v); }
};

// The name in the group and the name in the file are made to differ before each event, so the one
// that survives shows whether a read or a write ran.
TEST_F(Panels, PatientPanelReadsAndWritesByTrigger) {
    add("rw_pai", "rp", "filename => <-.file; param => <-.pat;");
    take_runs();
    fire("rp.visible");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(gets("pat.ptname"), "SYNTHETIC^PATIENT");
    EXPECT_EQ(geti("rp.end"), 0);
    // a write and a read in one event: only the write runs
    set("pat.ptname", "EDITED^NAME");
    // Had the read run first, the stored name would have replaced the edit and then been written
    // back.
    fire("rp.go_rewrite");
    fire("rp.visible");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("rp.end"), 1);
    EXPECT_EQ(geti("rp.changed"), 1);
    PRJform_pai back{};
    // Read with the file function and not through the module, so the check does not depend on the
    // panel's own read.
    ASSERT_EQ(KZforms_read_pai(p.path(".pai").c_str(), &back), 1);
    EXPECT_STREQ(back.ptname, "EDITED^NAME");
    KZforms_free_pai(&back);
    // the write trigger going to 0 while refresh fires: the read runs
    set("pat.ptname", "unsaved");
    // The trigger changes from 1 to 0. That is an event, but the value 0 asks for no write, so
    // "unsaved" is replaced by the stored name.
    fire("rp.go_rewrite", 0);
    fire("rp.refresh");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(gets("pat.ptname"), "EDITED^NAME");
    EXPECT_TRUE(reports().empty()) << messages();
    std::filesystem::remove(p.path(".pai"));
    fire("rp.visible");
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("rw_pai", {"KZfiles_read_pai", "KZfunc_rw_pai_r"}));
}

// One field is edited and another left alone: the file must take the new phantype and keep the rod
// count.
TEST_F(Panels, PhantomPanelRoundTrip) {
    add("rw_phan", "rh", "filename => <-.file; param => <-.phan;");
    take_runs();
    fire("rh.visible");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("phan.phantype"), p.phan.phantype);
    set("phan.phantype", 77);
    fire("rh.go_rewrite");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("rh.end"), 1);
    PRJform_phan back{};
    ASSERT_EQ(KZforms_read_phan(p.path(".phan").c_str(), &back), 1);
    EXPECT_EQ(back.phantype, 77);
    EXPECT_EQ(back.nrod, p.phan.nrod);
    KZforms_free_phan(&back);
    EXPECT_TRUE(reports().empty()) << messages();
}

// The group is given values that the chosen mode must not write, and the file is read back to see
// which of them got through.
TEST_F(Panels, SettingsPanelWritesThePartItsModeNames) {
    const std::string inst = dir.file("inst");
    mkdir(inst.c_str(), 0755);
    // Makes this directory path 0 of the kit, where rw_set finds the pref.set written below. Its
    // loop count, 42, is what mode 5 is expected to pick up.
    kz::kit::set_path(0, inst);
    PRJform_set pref{};
    std::memcpy(pref.magic, "SET130", 6);
    pref.solvloop = 42;
    ASSERT_EQ(KZforms_write_set((inst + "/pref.set").c_str(), &pref), 1);
    add("rw_set", "rs", "filename => <-.file; param => <-.settings;");
    take_runs();
    fire("rs.visible");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("settings.phantom"), p.set.phantom);
    // mode 2: the mesher choice follows "mesher_type" on every event, triggered or not
    set("rs.mode", 2);
    set("rs.mesher_type", 2);
    run();
    EXPECT_EQ(geti("settings.meshertype"), 2);
    // mode 7 writes nothing and succeeds
    const auto before = bytes(p.path(".set"));
    set("rs.mode", 7);
    fire("rs.go_rewrite");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    // "end" reports success, not a changed file: it is 1 although the bytes stay the same.
    EXPECT_EQ(geti("rs.end"), 1);
    EXPECT_EQ(bytes(p.path(".set")), before);
    // mode 1: the phantom part only
    set("settings.phantom", 5);
    set("settings.solver_type", 9);
    set("rs.mode", 1);
    fire("rs.go_rewrite");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    PRJform_set s{};
    ASSERT_EQ(KZforms_read_set(p.path(".set").c_str(), &s), 1);
    EXPECT_EQ(s.phantom, 5);
    // The group holds 9 by now, but mode 1 leaves the solver part of the file at the project's
    // value.
    EXPECT_EQ(s.solver_type, p.set.solver_type);
    // mode 5: the gap flag from the model chooses the loop count of automatic loops
    set("settings.solver_type", 0);
    set("settings.solver1", 2);
    set("settings.sloopauto", 1);
    set("rs.mode", 5);
    // The model file is rewritten in each round, so the module has to look at it again on every
    // write. The second round must also replace the 42 stored by the first.
    for (bool gaps : {true, false}) {
        kz_fixture::Options o;
        o.gaps = o.contacts = gaps;
        kz_fixture::Counter c;
        ASSERT_TRUE(kz_fixture::write_geom(p.path(".geom"), kz_fixture::make_geom(o, c)));
        fire("rs.go_rewrite");
        EXPECT_EQ(results(run()), std::vector<int>{1});
        ASSERT_EQ(KZforms_read_set(p.path(".set").c_str(), &s), 1);
        // With gaps and contacts the count comes from pref.set, 42; without them it is 1.
        EXPECT_EQ(s.solvloop, gaps ? 42 : 1);
    }
    EXPECT_TRUE(reports().empty()) << messages();
    // Mode 5 needs the model for its flag, so the write fails once the file is gone.
    std::filesystem::remove(p.path(".geom"));
    fire("rs.go_rewrite");
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("rw_set", {"KZfiles_read_geom_after_info", "KZfunc_rw_set_w"}));
}

// ---------------- read_roiempt, read_roimesh ----------------

class RoiFrame : public RewriteTest {
protected:
    // Adds no module: a reader already runs when it is added, so each test first prepares the
    // files it should find.
    void SetUp() override {
        RewriteTest::SetUp();
        project();
    }
    // A ROI file: origin (0, 0), pixels 0.5, ctm_i (10, far_i), ctm_j (20, 59), 40 x 40 x 3, slices 1, 2, 3.
    void roi_file(int far_i, uint8_t voxel) {
        // Fields not set below stay 0, ctm_k[0] among them, so ctm_k spans 0 to 2 for three
        // slices. ctm_j spans 20 to 59, which is 40 pixels as in dims. ctm_i does so only for
        // far_i = 49; 60 makes the stored end disagree with the size.
        PRJform_roi r{};
        std::memcpy(r.magic, "ROI120", 6);
        r.dims[0] = r.dims[1] = 40, r.dims[2] = 3;
        r.dij[0] = r.dij[1] = 0.5;
        double dk[3] = {1, 2, 3};
        // dk and volume point to local storage, so the record is good until this function returns
        // and is not passed to KZforms_free_roi.
        r.dk = dk;
        r.ctm_i[0] = 10, r.ctm_i[1] = far_i, r.ctm_j[0] = 20, r.ctm_j[1] = 59, r.ctm_k[1] = 2;
        r.grpflag[0] = r.grpflag[2] = 1;
        std::vector<uint8_t> v(40 * 40 * 3, voxel);
        r.volume = v.data();
        ASSERT_EQ(KZforms_write_roi(p.path(".roi").c_str(), &r), 1);
    }
    // The field's stored coordinates as doubles, three per point. A field without points gives an
    // empty vector.
    std::vector<double> points(const std::string& field) {
        float* pts = nullptr;
        xp_long n = 0;
        std::vector<double> out;
        if (FLDget_points_n(obj(field), &pts, &n, OM_GET_ARRAY_RD) == 1 && pts) out.assign(pts, pts + n);
        ARRfree(pts);
        return out;
    }
    // The field's dimensions as doubles, to compare with the same kind of list as values(). An
    // unreadable field gives an empty vector.
    std::vector<double> dims(const std::string& field) {
        int* d = nullptr;
        int nd = 0;
        std::vector<double> out;
        if (FLDget_dims(obj(field), &d, &nd) == 1 && d) out.assign(d, d + nd);
        ARRfree(d);
        return out;
    }
};

// far_i is 60 here, which separates the two ways to find the far corner. The near corner is 10 x
// 0.5 = 5 and 20 x 0.5 = 10.
TEST_F(RoiFrame, EmptyGridsSpanTheRoiVolume) {
    roi_file(60, 5);
    add("read_roiempt", "re", "filename => <-.file;");
    add("read_roimesh", "rm", "filename => <-.file;");
    EXPECT_TRUE(reports().empty()) << messages();
    // Two grid points on each axis, so the points come in three pairs, near and far for x, y and
    // z.
    EXPECT_EQ(dims("re.empt_out"), (std::vector<double>{2, 2, 2}));
    // far corner from the ROI size (read_roiempt) and from the stored last index (read_roimesh)
    EXPECT_EQ(points("re.empt_out"), (std::vector<double>{5, 10, 1, 24.5, 10, 1, 5, 10, 1, 5, 29.5, 1, 5, 10, 1, 5, 10, 3}));
    // From the size, the far x is (10 + 40 - 1) x 0.5 = 24.5; from the stored index it is 60 x 0.5
    // = 30. In y both ways give 59 x 0.5 = 29.5.
    EXPECT_EQ(points("rm.empt_out"), (std::vector<double>{5, 10, 1, 30, 10, 1, 5, 10, 1, 5, 29.5, 1, 5, 10, 1, 5, 10, 3}));
    EXPECT_EQ(values("re.info.dims"), (std::vector<double>{40, 40, 3}));
    // Far minus near corner: 24.5 - 5, 29.5 - 10 and 3 - 1.
    EXPECT_EQ(values("re.info.dsize"), (std::vector<double>{19.5, 19.5, 2}));
    // the project's surface meshes and their counts
    EXPECT_EQ(geti("rm.info.nnodes"), 4 + 6 + 4);
    EXPECT_EQ(geti("rm.info.nshell"), 2 + 2 + 3);
    // The voxels are not delivered until roi_read is set, so this output is still empty.
    EXPECT_EQ(dims("rm.roi_out"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(values("rm.roiform_out.dims"), (std::vector<double>{0, 0, 0}));
}

TEST_F(RoiFrame, VoxelsByEditionAndMissingFiles) {
    roi_file(49, 5);
    // The mesh file is optional for read_roimesh: without it the run succeeds, reports nothing and
    // counts 0 nodes.
    std::filesystem::remove(p.path(".mesh"));
    add("read_roimesh", "rm", "filename => <-.file;");
    // Every stored voxel is 5. Editions 1 and 3 deliver it as it is, editions 2 and 4 deliver 1.
    for (auto [edition, voxel] : {std::pair{1, 5}, {2, 1}, {3, 5}, {4, 1}}) {
        set("rm.edition", edition);
        set("rm.roi_read", 1);
        EXPECT_EQ(results(run()), std::vector<int>{1});
        EXPECT_EQ(geti("rm.info.nnodes"), 0);
        int type = 0;
        char* data = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_node_data_n(obj("rm.roi_out"), 0, &type, &data, &n, OM_GET_ARRAY_RD), 1);
        EXPECT_EQ(n, 40 * 40 * 3);
        EXPECT_EQ(data[0], voxel) << edition;
        ARRfree(data);
        set("rm.roi_read", 0);
        // A run with roi_read at 0, so that setting it to 1 in the next round is a change again.
        run();
    }
    EXPECT_TRUE(reports().empty()) << messages();
    // without a ROI file both report it and leave the grid empty
    add("read_roiempt", "re", "filename => <-.file;");
    // The .roi file goes first, then the name changes to wake both readers. The extension is
    // replaced when a file name is made, so ".x" still leads to the same project.
    std::filesystem::remove(p.path(".roi"));
    set("file", p.base + ".x");
    run();
    // The readers report in the order in which they were added.
    EXPECT_EQ(reports(), (std::vector<std::string>{" read_roimesh : Error!! KZfutil_exist_file(ROI)",
                                                   " read_roimesh : Error!! KZfunc_read_roimesh",
                                                   " read_roiempt : Error!! KZfutil_exist_file(ROI)",
                                                   " read_roiempt : Error!! KZfunc_read_roiempt"}));
    // The grids had points before, so 0 means that the failed read cleared them.
    EXPECT_EQ(dims("re.empt_out"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(dims("rm.empt_out"), (std::vector<double>{0, 0, 0}));
    // an empty name: empty grids, no report
    clear_records();
    set("file", "");
    run();
    EXPECT_TRUE(reports().empty()) << messages();
}

// ---------------- read_pai_dicom, read_phan ----------------

TEST_F(RoiFrame, DicomPanelReadsWhenShown) {
    // Three events tell showing the panel apart from a mere change of name, using an empty name
    // that any read would have to report.
    add("read_pai_dicom", "rd", "filename => <-.file;");
    set("rd.visible", 1);
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("rd.param.nslice"), 4);
    // The slice positions are those of the project's CT volume.
    EXPECT_EQ(values("rd.param.position"), p.ctm.dk);
    EXPECT_DOUBLE_EQ(getr("rd.param.pixely"), 0.75);
    // a new name while visible stays reads nothing
    set("file", "");
    // The module runs and succeeds, and the lack of a report proves that it did not try the empty
    // name.
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    set("rd.visible", 0);
    // Hiding needs its own run. Set to 0 and 1 within one event, "visible" would end at the value
    // it had.
    run();
    set("rd.visible", 1);
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("read_pai_dicom", {"KZfutil_get_filname(PAI)", "KZfunc_read_pai_dicom_r"}));
}

// The phantom file is rewritten with a known slice list, then slices are picked by their position
// in that list.
TEST_F(RoiFrame, PhantomReaderAndSlicePick) {
    // the stored slice list (12, 40, 77) with the third setting word on
    p.phan.nslice = 3;
    p.phan.slicearr = {12, 40, 77};
    // The arrays are enlarged to go with three slices: 9 entries are 3 per slice, 18 are 6 per
    // slice.
    p.phan.setrod.resize(9), p.phan.coord.resize(18), p.phan.pixel.resize(9), p.phan.average.resize(9);
    p.phan.gused.resize(9);
    p.phan.setting[2] = 1;
    ASSERT_TRUE(kz_fixture::write_phan(p.path(".phan"), p.phan));
    add("read_phan", "ph", "filename => <-.file;");
    set("ph.axis", 2);
    EXPECT_EQ(results(run()), std::vector<int>{1});
    // This value comes from the settings file, which is why the reader needs that file as well.
    EXPECT_EQ(geti("ph.phantom_used"), p.set.phantom);
    EXPECT_EQ(geti("ph.out_axis"), 2);
    EXPECT_EQ(values("ph.out.slicearr"), (std::vector<double>{12, 40, 77}));
    // a pick of entry 1 moves the slice; out of range picks leave it
    set("ph.select_slice", 1);
    run();
    // Picks count from 0, so entry 1 of (12, 40, 77) is slice 40.
    EXPECT_EQ(geti("ph.slice"), 40);
    EXPECT_EQ(geti("ph.out_slice"), 40);
    // The nearest values on either side of the valid range 0 to 2.
    for (int pick : {-1, 3}) {
        set("ph.select_slice", pick);
        run();
        EXPECT_EQ(geti("ph.slice"), 40);
        EXPECT_EQ(geti("ph.out_slice"), 40);
    }
    EXPECT_TRUE(reports().empty()) << messages();
    // the settings file is needed even when the phantom file exists
    std::filesystem::remove(p.path(".set"));
    set("ph.axis", 1);
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("read_phan", {"KZforms_read_set", "KZfunc_read_phan"}));
    // The axis was set to 1, but the failed run stops before passing it on, so the output keeps
    // the 2 of the last good run.
    EXPECT_EQ(geti("ph.out_axis"), 2);
}

}  // namespace

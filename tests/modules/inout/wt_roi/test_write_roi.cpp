// write_roi on a synthetic project: the group flags follow the voxels before the file is written; 16-bit volumes
// are refused.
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

// Each test starts with the project's ROI file already read into roivol and roiinf and write_roi
// linked to both, so a run is judged against known flags and a known file.
class WriteRoi : public RewriteTest {
protected:
    void SetUp() override {
        RewriteTest::SetUp();
        project();
        load("Field_Rect roivol { ndim = 3; nspace = 3; node_data_type = 1; }; KroiForm roiinf;");
        ASSERT_EQ(KZfiles_read_roi(p.path(".roi").c_str(), 1, obj("roivol"), obj("roiinf")), 1);
        add("write_roi", "wr", "filename => <-.file; in => <-.roivol; roi_in => <-.roiinf;");
        take_runs();
    }
    // Overwrites the node data of roivol in place. v must hold exactly one byte per node, since
    // the memcpy relies on the size compared just before it.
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

TEST_F(WriteRoi, GroupFlagsFollowTheVoxelsBeforeTheFileIsWritten) {
    std::vector<unsigned char> v(24, 0);
    // 0x89 is 0x80 + 0x08 + 0x01, so voxel 11 lies in groups 1 and 4 at once; 0x40 is bit 6, group
    // 7. Voxel 20 has bit 7 alone and must raise no flag.
    v[3] = 0x01, v[10] = 0x08, v[11] = 0x89, v[20] = 0x80, v[15] = 0x40;  // groups 1, 4 and 7; bit 7 no group
    voxels(v);
    set("wr.go_write", 1);
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("wr.end"), 1);
    EXPECT_EQ(values("roiinf.grpflag"), (std::vector<double>{1, 0, 0, 1, 0, 0, 1}));
    PRJform_roi r{};
    ASSERT_EQ(KZforms_read_roi(p.path(".roi").c_str(), &r), 1);
    EXPECT_EQ(std::vector<int>(r.grpflag, r.grpflag + 7), (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(std::vector<int>(r.dims, r.dims + 3), (std::vector<int>{4, 3, 2}));
    // The mask drops bit 7, so these checks leave open whether the file keeps it: 0x89 & 0x7f =
    // 0x09.
    EXPECT_EQ(r.volume[10] & 0x7f, 0x08);
    EXPECT_EQ(r.volume[11] & 0x7f, 0x09);
    EXPECT_EQ(r.volume[0], 0);
    KZforms_free_roi(&r);
}

TEST_F(WriteRoi, SixteenBitVolumesAreRefused) {
    ct_volume("ct16", 4, 3, 2, std::vector<short>(24, 9));
    // Taken before the run, to show that the refusal leaves both file and flags untouched.
    const auto roi = bytes(p.path(".roi"));
    const auto flags = values("roiinf.grpflag");
    OMobj_id m = obj("wr");
    {
        Quiet q(m);
        EXPECT_EQ(OMset_obj_ref(OMfind_str_subobj(m, "in", OM_OBJ_RW), obj("ct16"), 0), 1);
    }
    set("wr.go_write", 1);
    EXPECT_EQ(results(run()), std::vector<int>{0});
    // Innermost first: the cause, then the refresh step, then the function that passed the failure
    // on.
    EXPECT_EQ(reports(), chain("write_roi", {"node_data_type is not BYTE.", "KZfunc_write_roi_refresh", "KZfunc_write_roi"}));
    EXPECT_EQ(bytes(p.path(".roi")), roi);
    EXPECT_EQ(values("roiinf.grpflag"), flags);
    // no trigger, nothing written
    clear_records();
    set("wr.filename", dir.file("other"));
    EXPECT_TRUE(run().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.roi")));
}

}  // namespace

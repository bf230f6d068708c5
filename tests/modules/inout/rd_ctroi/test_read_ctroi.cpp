// read_ctroi: the project's CT volume and ROI as fields with their groups, the first ROI made by threshold.
#include <algorithm>

#include "modules/inout/field_reader.h"
#include "inout/common/rd_ctvol.h"
#include "vacs/KZvacs.h"

namespace {

using kz_test::CtSpec;
using V = std::vector<int>;

class ReadCtroi : public CtModuleTest {
protected:
    void SetUp() override {
        CtModuleTest::SetUp();
        add("read_ctroi", "rd");
    }
    // Sets the inputs quietly, then the name as the one change that runs the module; its result.
    int read(int ctm, int roi, int all_range, int creator, int edition, const std::string& name) {
        {
            Quiet q(obj("rd"));
            set("rd.ctm_read", ctm);
            set("rd.roi_read", roi);
            set("rd.all_range", all_range);
            set("rd.creator", creator);
            set("rd.edition", edition);
            set("rd.filename", name.empty() ? "x" : "");
        }
        set("rd.filename", name);  // the one change that queues the update
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    int read(int ctm, int roi, int all_range, int creator = 0, int edition = 1) {
        return read(ctm, roi, all_range, creator, edition, prj.base());
    }
    static std::string err(const std::string& step) { return " read_ctroi : Error!! " + step; }
    std::vector<float> extent(const std::vector<float>& pts) {
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (size_t p = 0; p + 2 < pts.size(); p += 3)
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], pts[p + a]), hi[a] = std::max(hi[a], pts[p + a]);
        return {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    }
};

TEST_F(ReadCtroi, CtAndRoiFilesBecomeFieldsAndGroups) {
    CtSpec s;
    const auto vol = prj.ct(s);
    prj.roi(6, 4, 3, [](int i, int j, int k) { return (i + 2 * j + 3 * k) % 128; });
    std::vector<unsigned char> bits;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 6; ++i) bits.push_back((unsigned char)((i + 2 * j + 3 * k) % 128));

    ASSERT_EQ(read(1, 1, 0), 1) << messages();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(dims("rd.ctm_out"), (V{6, 4, 3}));
    EXPECT_EQ(data<int16_t>("rd.ctm_out"), box(vol, 8, 7, span(1, 6), span(2, 5), span(1, 3)));
    EXPECT_EQ(units("rd.ctm_out"), "signed");
    EXPECT_EQ(ints("rd.ctmform_out.dims"), (V{8, 7, 5}));
    EXPECT_EQ(ints("rd.ctmform_out.kminmax"), (V{1, 3}));
    EXPECT_EQ(ints("rd.ctmform_out.mmx_val"), (V{-1000, 2000}));
    EXPECT_EQ(dims("rd.roi_out"), (V{6, 4, 3}));
    EXPECT_EQ(data<unsigned char>("rd.roi_out"), bits);
    EXPECT_EQ(ints("rd.roiform_out.grpflag"), V(7, 1));
    // the information group describes the ROI grid
    EXPECT_EQ(ints("rd.info.dims"), (V{6, 4, 3}));
    const auto size = extent(points("rd.roi_out"));
    EXPECT_EQ(values("rd.info.dsize"), (std::vector<double>{size[0], size[1], size[2]}));

    // editions 2 and 4 load group 1 only, 1 and 3 all seven groups
    for (int edition : {2, 4, 3}) {
        ASSERT_EQ(read(1, 1, 0, 0, edition), 1);
        auto want = bits;
        if (edition != 3)
            for (auto& b : want) b &= 1;
        EXPECT_EQ(data<unsigned char>("rd.roi_out"), want) << edition;
    }

    // the whole stored volume, no ROI: the information group describes the CT grid
    ASSERT_EQ(read(1, 0, 1), 1);
    EXPECT_EQ(dims("rd.ctm_out"), (V{8, 7, 5}));
    EXPECT_EQ(data<int16_t>("rd.ctm_out"), vol);
    EXPECT_EQ(dims("rd.roi_out"), (V{0, 0, 0}));
    EXPECT_EQ(ints("rd.info.dims"), (V{8, 7, 5}));
    EXPECT_EQ(values("rd.info.dsize"), (std::vector<double>{3.5, 1.5, 8.0}));
}

TEST_F(ReadCtroi, CreatorMakesGroupOneFromTheThreshold) {
    struct Case {
        const char* what;
        int sign, lo, hi, all_range, t;
        int cortex;  // stored value of the cortex
    };
    const Case cases[] = {
        {"crop box", 1, -1000, 2000, 0, 300, 1500},
        {"whole volume, box of the ROI", 1, -1000, 2000, 1, 300, 1500},
        {"range above 300: its smallest value", 1, 500, 2000, 0, 500, 1500},
        {"range below 300: its largest value", 1, -1000, 100, 1, 100, 1500},
        {"unsigned values compare unsigned", 0, 0, 40000, 1, 300, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CtSpec s;
        s.sign = c.sign, s.mmx[0] = c.lo, s.mmx[1] = c.hi;
        s.value = [&](int i, int j, int) {
            const int v = kz_test::cylinder(s, i, j);
            return v == 1500 ? c.cortex : v;
        };
        const auto vol = prj.ct(s);
        std::remove(prj.file(".roi").c_str());
        ASSERT_EQ(read(1, 1, c.all_range, 1), 1) << messages();
        EXPECT_TRUE(reports().empty()) << messages();
        // the voxels of the crop box at or above the threshold, compared as stored
        std::vector<unsigned char> want;
        for (int16_t v : box(vol, 8, 7, span(1, 6), span(2, 5), span(1, 3)))
            want.push_back((c.sign ? int(v) : int(uint16_t(v))) >= c.t);
        EXPECT_EQ(dims("rd.roi_out"), (V{6, 4, 3}));
        EXPECT_EQ(data<unsigned char>("rd.roi_out"), want);
        // the ROI's points are the CT points of the box
        const auto ct = points("rd.ctm_out");
        const auto roi = points("rd.roi_out");
        ASSERT_EQ(roi.size(), 3u * (6 + 4 + 3));
        const int off[3] = {c.all_range ? 1 : 0, c.all_range ? 2 : 0, c.all_range ? 1 : 0};
        const int nct[2] = {c.all_range ? 8 : 6, c.all_range ? 7 : 4};
        EXPECT_EQ(roi[0], ct[3 * off[0]]);
        EXPECT_EQ(roi[3 * 6 + 1], ct[3 * (nct[0] + off[1]) + 1]);
        EXPECT_EQ(roi[3 * 12 + 2], ct[3 * (nct[0] + nct[1] + off[2] + 2) + 2]);
        EXPECT_EQ(ints("rd.roiform_out.dims"), (V{6, 4, 3}));
        EXPECT_EQ(values("rd.roiform_out.dk"), (std::vector<double>{12, 14, 16}));
        EXPECT_EQ(values("rd.roiform_out.dij"), (std::vector<double>{0.5, 0.25}));
        EXPECT_EQ(values("rd.roiform_out.origin"), (std::vector<double>{-4, 2}));
        EXPECT_EQ(ints("rd.roiform_out.ctm_i"), (V{1, 6}));
        EXPECT_EQ(ints("rd.roiform_out.ctm_j"), (V{2, 5}));
        EXPECT_EQ(ints("rd.roiform_out.ctm_k"), (V{1, 3}));
        EXPECT_EQ(ints("rd.roiform_out.thres"), V(7, 0));
        V thval;
        for (int g = 0; g < 7; ++g) thval.push_back(c.t), thval.push_back(c.hi);
        EXPECT_EQ(ints("rd.roiform_out.all_thval"), thval);
        EXPECT_EQ(ints("rd.roiform_out.grpflag"), (V{1, 0, 0, 0, 0, 0, 0}));
    }
}

TEST_F(ReadCtroi, ClearsAndReportsWhatFails) {
    CtSpec s;
    prj.ct(s);
    ASSERT_EQ(read(1, 1, 0, 1), 1);
    const V info = ints("rd.info.dims");
    // both flags off: fields and group sizes cleared, the information group kept
    ASSERT_EQ(read(0, 0, 0), 1);
    for (const char* f : {"rd.ctm_out", "rd.roi_out"}) EXPECT_EQ(dims(f), (V{0, 0, 0})) << f;
    EXPECT_EQ(ints("rd.ctmform_out.dims"), (V{0, 0, 0}));
    EXPECT_EQ(ints("rd.roiform_out.dims"), (V{0, 0, 0}));
    EXPECT_EQ(ints("rd.info.dims"), info);
    // an empty name clears and succeeds without reading
    ASSERT_EQ(read(1, 1, 0, 0, 1, ""), 1);
    EXPECT_EQ(dims("rd.ctm_out"), (V{0, 0, 0}));
    EXPECT_TRUE(reports().empty());
    // no CT volume read: no ROI made
    ASSERT_EQ(read(0, 1, 0, 1), 1) << messages();
    EXPECT_EQ(dims("rd.roi_out"), (V{0, 0, 0}));
    // no ROI file and no creator
    clear_records();
    EXPECT_EQ(read(1, 1, 0, 0), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{err("KZfutil_exist_file(ROI)"), err("KZfunc_read_ctroi")}));
    // an existing ROI file is read even with the creator on
    prj.roi(6, 4, 3, [](int, int, int) { return 64; });
    ASSERT_EQ(read(1, 1, 0, 1), 1);
    EXPECT_EQ(data<unsigned char>("rd.roi_out"), std::vector<unsigned char>(72, 64));
    // no CT file
    std::remove(prj.file(".ctm").c_str());
    clear_records();
    EXPECT_EQ(read(1, 0, 0), 0);
    const std::string no_ct = err(file_fault("KZfiles_read_ctm", "CT", "CT", prj.file(".ctm"), true));
    EXPECT_EQ(reports(), (std::vector<std::string>{no_ct, err("KZfunc_read_ctroi")}));
    for (const auto& r : records)
        if (r.text == no_ct) { EXPECT_EQ(r.flags, 96); }
}

TEST_F(ReadCtroi, FirstRoiRefusesACropBoxOutsideTheVolume) {
    CtSpec s;
    prj.ct(s);
    ASSERT_EQ(read(1, 0, 1), 1);
    OMobj_id ctminf = obj("rd.ctmform_out");
    int box[3][2] = {{1, 6}, {2, 5}, {1, 5}};  // past the last slice
    ASSERT_EQ(KZvacs_set_ctminf_minmax(ctminf, box[0], box[1], box[2]), 1);
    clear_records();
    EXPECT_EQ(KZfunc_read_ctroi_copyroi(obj("rd.ctm_out"), ctminf, 1, obj("rd.roi_out"), obj("rd.roiform_out")), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{err("crop box outside the CT volume")}));
    // a crop-box field whose box does not match the group
    box[2][1] = 2;
    ASSERT_EQ(read(1, 0, 0), 1);
    ASSERT_EQ(KZvacs_set_ctminf_minmax(ctminf, box[0], box[1], box[2]), 1);
    clear_records();
    EXPECT_EQ(KZfunc_read_ctroi_copyroi(obj("rd.ctm_out"), ctminf, 0, obj("rd.roi_out"), obj("rd.roiform_out")), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{err("crop box outside the CT volume")}));
}

}  // namespace

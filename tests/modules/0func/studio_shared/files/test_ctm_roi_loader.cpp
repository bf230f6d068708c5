// CT volume file into a 16-bit field and the CT information group, its header rewritten; ROI file into a
// region-byte field and the ROI group, and written back.
#include <algorithm>
#include <cstring>

#include "forms/KZforms_ctm.h"
#include "forms/KZforms_roi.h"
#include "files/KZfiles.h"
#include "fld.h"
#include "vacs/KZvacs.h"
#include "modules/loader_fixture.h"
#include "project_fixture/project_fixture.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;

class Volumes : public LoaderTest {
protected:
    void make(const kz_fixture::Options& o = {}) { ASSERT_TRUE(kz_fixture::write_project(p, dir.file("prj"), o)); }
    std::vector<int64_t> dims(OMobj_id f) {
        xp_long* d = nullptr;
        int nd = 0;
        std::vector<int64_t> out;
        if (FLDget_dims_n(f, &d, &nd) == 1 && d) out.assign(d, d + nd);
        ARRfree(d);
        return out;
    }
    template <class T>
    std::vector<T> node_data(OMobj_id f) {
        int type = std::is_same_v<T, int16_t> ? DTYPE_SHORT : DTYPE_BYTE;
        char* d = nullptr;
        xp_long n = 0;
        std::vector<T> out;
        if (FLDget_node_data_n(f, 0, &type, &d, &n, OM_GET_ARRAY_RD) == 1 && d)
            out.assign(reinterpret_cast<T*>(d), reinterpret_cast<T*>(d) + n);
        ARRfree(d);
        return out;
    }
    std::vector<float> points(OMobj_id f) {
        float* q = nullptr;
        xp_long n = 0;
        std::vector<float> out;
        if (FLDget_points_n(f, &q, &n, OM_GET_ARRAY_RD) == 1 && q) out.assign(q, q + n);
        ARRfree(q);
        return out;
    }
    std::string units(OMobj_id f) {
        char buf[32] = {};
        FLDget_node_data_units(f, 0, buf, sizeof buf);
        return buf;
    }
    // The stored volume cut to a box.
    std::vector<int16_t> box(const int32_t* i, const int32_t* j, const int32_t* k) {
        std::vector<int16_t> out;
        const int nx = p.ctm.dims[0], ny = p.ctm.dims[1];
        for (int z = k[0]; z <= k[1]; ++z)
            for (int y = j[0]; y <= j[1]; ++y)
                for (int x = i[0]; x <= i[1]; ++x) out.push_back(p.ctm.volume[x + nx * (y + ny * z)]);
        return out;
    }
    kz_fixture::Project p;
};

TEST_F(Volumes, CtVolumeWholeOrCropped) {
    for (bool sign : {true, false}) {
        kz_fixture::Options o;
        o.signed_ct = sign;
        make(o);
        const kz_fixture::Ctm& c = p.ctm;
        OMobj_id v = obj("volume"), g = obj("ctminf");
        ASSERT_EQ(KZfiles_read_ctm(p.path(".ctm").c_str(), 1, v, g), 1) << messages();
        EXPECT_EQ(dims(v), (std::vector<int64_t>{6, 5, 4}));
        const int32_t all_i[2] = {0, 5}, all_j[2] = {0, 4}, all_k[2] = {0, 3};
        EXPECT_EQ(node_data<int16_t>(v), box(all_i, all_j, all_k));
        EXPECT_EQ(units(v), sign ? "signed" : "unsigned");
        ASSERT_EQ(KZfiles_read_ctm(p.path(".ctm").c_str(), 0, v, g), 1);
        EXPECT_EQ(dims(v), (std::vector<int64_t>{4, 3, 2}));
        EXPECT_EQ(node_data<int16_t>(v), box(c.iminmax, c.jminmax, c.kminmax));
        std::vector<float> pts = points(v);
        ASSERT_EQ(pts.size(), 3u * (4 + 3 + 2));
        EXPECT_EQ(pts[0], float(c.origin[0] + c.dij[0] * 1));
        EXPECT_EQ(pts[3 * 4 + 1], float(c.origin[1] + c.dij[1] * 1));
        EXPECT_EQ(pts[3 * 8 + 2], float(c.dk[2]));
        // the header, whatever the mode: whole dims, the stored crop box
        EXPECT_EQ(values<int>(g, "dims"), (std::vector<int>{6, 5, 4}));
        EXPECT_EQ(geti(g, "dpixel"), 120);
        EXPECT_EQ(values(g, "dij"), std::vector<double>(c.dij, c.dij + 2));
        EXPECT_EQ(values(g, "dk"), c.dk);
        EXPECT_EQ(values(g, "origin"), std::vector<double>(c.origin, c.origin + 2));
        EXPECT_EQ(values<int>(g, "iminmax"), std::vector<int>(c.iminmax, c.iminmax + 2));
        EXPECT_EQ(values<int>(g, "kminmax"), std::vector<int>(c.kminmax, c.kminmax + 2));
        EXPECT_EQ(geti(g, "pm"), c.pm);
        EXPECT_EQ(values<int>(g, "mmx_val"), std::vector<int>(c.mmx_val, c.mmx_val + 2));
    }
    // unsigned values above 32767 are among them, bit for bit
    EXPECT_TRUE(std::any_of(p.ctm.volume.begin(), p.ctm.volume.end(), [](int16_t x) { return uint16_t(x) > 32767; }));
}

// Modes, boxes and slice tables the reader refuses before the field changes; cut copies.
TEST_F(Volumes, CtVolumeRefusals) {
    make();
    const std::string path = p.path(".ctm"), bad = dir.file("bad.ctm");
    OMobj_id v = obj("volume"), g = obj("ctminf");
    ASSERT_EQ(KZfiles_read_ctm(path.c_str(), 1, v, g), 1);
    const Bytes whole = read_bytes(path);
    const size_t box_at = 52 + 8 * 4, sizes_at = box_at + 24 + 4 + 8;
    struct Case {
        const char* name;
        size_t at;
        int32_t a, b;
    };
    const Case cases[] = {{"x box beyond the volume", box_at, 3, 6}, {"x box reversed", box_at, 3, 2},
                          {"z box negative", box_at + 16, -1, 2}, {"slice larger than its buffer", sizes_at + 4, 1 << 30, 0}};
    for (const Case& c : cases) {
        Bytes b = whole;
        std::memcpy(b.data() + c.at, &c.a, 4);
        if (c.b) std::memcpy(b.data() + c.at + 4, &c.b, 4);
        write_bytes(bad, b);
        EXPECT_NE(KZfiles_read_ctm(bad.c_str(), 0, v, g), 1) << c.name;
    }
    EXPECT_EQ(KZfiles_read_ctm(path.c_str(), 2, v, g), -1);
    EXPECT_EQ(dims(v), (std::vector<int64_t>{6, 5, 4}));  // untouched by the refusals before it
    EXPECT_EQ(KZfiles_read_ctm(dir.file("none.ctm").c_str(), 1, v, g), 0);
    // cut inside the header or the slices (what follows the last slice, the projections, is not read)
    PRJform_ctm head{};
    int32_t head_len = 0;
    ASSERT_EQ(KZforms_read_ctm_head(path.c_str(), &head, &head_len), 1);
    size_t slices_end = 0;
    for (int k = 0; k < head.dims[2]; ++k)
        slices_end = std::max(slices_end, size_t(head_len) + size_t(head.offsets[k]) + size_t(head.sizes[k]));
    KZforms_free_ctm(&head);
    for (size_t n = 0; n < slices_end; n += n < 300 ? 3 : 17) {
        write_bytes(bad, Bytes(whole.begin(), whole.begin() + n));
        EXPECT_NE(KZfiles_read_ctm(bad.c_str(), 1, v, g), 1) << n;
    }
}

TEST_F(Volumes, CtHeaderRewrite) {
    make();
    const std::string path = p.path(".ctm");
    struct Case {
        int in[2], want[2];
    };
    const Case cases[] = {{{120, 40}, {40, 120}}, {{5, 5}, {4, 5}}, {{0, 0}, {0, 1}}};
    for (const Case& c : cases) {
        const double dij[2] = {0.25, 0.375}, dk[4] = {1, 2, 3, 4};
        const int j[2] = {1, 2}, k[2] = {2, 3};
        ASSERT_EQ(KZfiles_rewrite_ctm_param(path.c_str(), dij, dk, c.in, j, k), 1);
        ASSERT_EQ(KZfiles_read_ctm_param(path.c_str(), obj("ctminf")), 1);
        EXPECT_EQ(values<int>(obj("ctminf"), "iminmax"), std::vector<int>(c.want, c.want + 2));
        EXPECT_EQ(values(obj("ctminf"), "dk"), (std::vector<double>{1, 2, 3, 4}));
        EXPECT_EQ(values(obj("ctminf"), "dij"), (std::vector<double>{0.25, 0.375}));
    }
    ASSERT_EQ(KZfiles_read_ctm(path.c_str(), 1, obj("volume"), obj("ctminf")), 1);
    const int32_t i[2] = {0, 5}, j[2] = {0, 4}, k[2] = {0, 3};
    EXPECT_EQ(node_data<int16_t>(obj("volume")), box(i, j, k));
    const double dij[2] = {1, 1}, dk[4] = {};
    EXPECT_EQ(KZfiles_rewrite_ctm_param(dir.file("none.ctm").c_str(), dij, dk, i, j, k), -1);
}

TEST_F(Volumes, RoiRegionsAndHeader) {
    make();
    const kz_fixture::Roi& r = p.roi;
    OMobj_id f = obj("roivol"), g = obj("roinf");
    ASSERT_EQ(KZfiles_read_roi(p.path(".roi").c_str(), 1, f, g), 1) << messages();
    EXPECT_EQ(dims(f), (std::vector<int64_t>{4, 3, 2}));
    EXPECT_EQ(node_data<uint8_t>(f), r.regions);
    std::vector<float> pts = points(f);
    EXPECT_EQ(pts[0], float(r.origin[0] + r.dij[0] * r.ctm_i[0]));
    EXPECT_EQ(pts[3 * 4 + 1], float(r.origin[1] + r.dij[1] * r.ctm_j[0]));
    EXPECT_EQ(pts[3 * 8 + 2], float(r.dk[1]));
    EXPECT_EQ(values<int>(g, "dims"), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(values(g, "dk"), r.dk);
    EXPECT_EQ(values<int>(g, "ctm_j"), std::vector<int>(r.ctm_j, r.ctm_j + 2));
    EXPECT_EQ(values<int>(g, "thres"), std::vector<int>(r.thres, r.thres + 7));
    EXPECT_EQ(values<int>(g, "all_thval"), std::vector<int>(r.all_thval, r.all_thval + 14));
    EXPECT_EQ(values<int>(g, "grpflag"), std::vector<int>(r.grpflag, r.grpflag + 7));
    // written back from the field and the group: the same file
    const std::string out = dir.file("out.roi");
    ASSERT_EQ(KZfiles_write_roi(out.c_str(), f, g), 1);
    EXPECT_EQ(read_bytes(out), read_bytes(p.path(".roi")));
    // region 1 alone
    ASSERT_EQ(KZfiles_read_roi(p.path(".roi").c_str(), 0, f, g), 1);
    std::vector<uint8_t> bit0;
    for (uint8_t v : r.regions) bit0.push_back(v & 1);
    EXPECT_EQ(node_data<uint8_t>(f), bit0);
    EXPECT_EQ(values<int>(g, "grpflag"), (std::vector<int>{1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Volumes, RoiRunsAndWriterChecks) {
    make();
    OMobj_id f = obj("roivol"), g = obj("roinf");
    ASSERT_EQ(KZfiles_read_roi(p.path(".roi").c_str(), 1, f, g), 1);
    // every byte 0x81: one run of value 1
    char* d = nullptr;
    int type = DTYPE_BYTE;
    xp_long n = 0;
    ASSERT_EQ(FLDget_node_data_n(f, 0, &type, &d, &n, OM_GET_ARRAY_WR), 1);
    std::memset(d, 0x81, static_cast<size_t>(n));
    ARRfree(d);
    const std::string out = dir.file("out.roi");
    ASSERT_EQ(KZfiles_write_roi(out.c_str(), f, g), 1);
    const Bytes b = read_bytes(out);
    const size_t head = 188 + 8 * 2;
    ASSERT_EQ(b.size(), head + 5);
    EXPECT_EQ(b[head], 1);
    // runs that end early, a count below 1: refused
    struct Case {
        const char* name;
        size_t cut;
        int32_t count;
    };
    const Case cases[] = {{"runs end early", head + 5 - 1, 24}, {"count 0", 0, 0}, {"negative count", 0, -3}};
    for (const Case& c : cases) {
        Bytes x = b;
        if (c.cut) x.resize(c.cut);
        else std::memcpy(x.data() + head + 1, &c.count, 4);
        write_bytes(out, x);
        EXPECT_EQ(KZfiles_read_roi(out.c_str(), 1, f, g), -1) << c.name;
    }
    // node data shorter than the group's grid: refused, nothing read past the array
    const int big[3] = {4, 3, 5};
    ASSERT_EQ(KZvacs_set_roinf_dims(g, big), 1);
    ASSERT_EQ(KZvacs_set_roinf_dijk(g, big, std::vector<double>(2, 1.0).data(), std::vector<double>(5, 1.0).data()), 1);
    EXPECT_EQ(KZfiles_write_roi(dir.file("short.roi").c_str(), f, g), -1);
    EXPECT_EQ(KZfiles_read_roi(dir.file("none.roi").c_str(), 1, f, g), 0);
}

// A ROI file claiming a grid its project's CT volume does not hold (run-length data of a few hundred bytes that
// claim up to 2^31 voxels) is refused before its field is sized, beside a CT of 64 x 64 x 40 and without one.
TEST_F(Volumes, RoiClaimsBeyondTheProjectsCtGridAreRefused) {
    kz_fixture::Options o;
    o.ct_dims[0] = 64, o.ct_dims[1] = 64, o.ct_dims[2] = 40;
    make(o);
    OMobj_id f = obj("roivol"), g = obj("roinf");
    int n = 0;
    for (const std::string& in : kz_test::regress_inputs("roi")) {
        if (in.find(".roi") == std::string::npos) continue;
        SCOPED_TRACE(in);
        write_bytes(p.path(".roi"), read_bytes(in));
        kz_test::LargestAllocation largest;
        EXPECT_EQ(KZfiles_read_roi(p.path(".roi").c_str(), 1, f, g), -1);
        if (largest.available()) { EXPECT_LT(largest.bytes(), 4u << 20); }
        ++n;
    }
    EXPECT_EQ(n, 5);
    // without the CT volume each is refused by the grid a ROI may have alone (8192 x 8192 voxels in all), the one of
    // 32 planes of 8192 x 8192 in 454 bytes too; the project's own ROI is read
    std::filesystem::remove(p.path(".ctm"));
    for (const std::string& in : kz_test::regress_inputs("roi")) {
        if (in.find(".roi") == std::string::npos) continue;
        SCOPED_TRACE(in + " alone");
        write_bytes(p.path(".roi"), read_bytes(in));
        kz_test::LargestAllocation largest;
        EXPECT_EQ(KZfiles_read_roi(p.path(".roi").c_str(), 1, f, g), -1);
        if (largest.available()) { EXPECT_LT(largest.bytes(), 4u << 20); }
    }
    make(o);
    std::filesystem::remove(p.path(".ctm"));
    EXPECT_EQ(KZfiles_read_roi(p.path(".roi").c_str(), 1, f, g), 1) << messages();
}

}  // namespace

// The 3D filter extraction on a small network: a CT volume "ct" (rectilinear, x spacing 1, z spacing dz), the
// CT information "ctm", the filter settings "filt" and the ROI volume "roi", joined to an instance "ef" of
// roi_effect whose bit files go to a private temporary folder.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "manipul/roi_eff/roi_effect.h"
#include "module_fixture.h"

class Filter3dTest : public ModuleTest {
protected:
    using Bytes = std::vector<unsigned char>;
    int nx = 0, ny = 0, nz = 0;
    std::string dir;
    OMobj_id ef{};

    void SetUp() override {
        ModuleTest::SetUp();
        char tmpl[] = "/tmp/kz_filter3d_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ModuleTest::TearDown();
    }

    // The CT volume as a rectilinear field: nx x positions, then ny y positions, then nz z positions.
    void rect_ct(int x, int y, int z, const std::vector<short>& v, float dz) {
        nx = x, ny = y, nz = z;
        load("Field_Rect ct { nspace = 3; ndim = 3; };");
        OMobj_id f = obj("ct");
        int dims[3] = {x, y, z};
        ASSERT_EQ(FLDset_dims(f, dims), 1);
        ASSERT_EQ(FLDset_npoints(f, x + y + z), 1);
        std::vector<float> p;
        for (int i = 0; i < x; ++i) p.insert(p.end(), {static_cast<float>(i), 0, 0});
        for (int j = 0; j < y; ++j) p.insert(p.end(), {0, static_cast<float>(j), 0});
        for (int q = 0; q < z; ++q) p.insert(p.end(), {0, 0, static_cast<float>(q) * dz});
        ASSERT_EQ(FLDset_points(f, p.data(), static_cast<xp_long>(p.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(f, 0, 1, "", ""), 1);
        std::vector<short> c(v);
        ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(c.data()), DTYPE_SHORT,
                                   static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY),
                  1);
    }

    // A CT volume of value `inside` in the boxes (x0, y0, z0, x1, y1, z1 inclusive) and `outside` elsewhere.
    static std::vector<short> boxes(int x, int y, int z, const std::vector<std::array<int, 6>>& bs, short inside,
                                    short outside = 0) {
        std::vector<short> v(static_cast<size_t>(x * y * z), outside);
        for (auto& b : bs)
            for (int k = b[2]; k <= b[5]; ++k)
                for (int j = b[1]; j <= b[4]; ++j)
                    for (int i = b[0]; i <= b[3]; ++i) v[static_cast<size_t>(i + x * (j + y * k))] = inside;
        return v;
    }

    // Builds the network around a CT volume made by rect_ct; roi: the ROI volume (empty: zeros on the CT grid).
    void network(Bytes roi = {}, int roi_nz = 0) {
        if (roi_nz == 0) roi_nz = nz;
        if (roi.empty()) roi.assign(static_cast<size_t>(nx * ny * roi_nz), 0);
        roi_volume("roi", nx, ny, roi_nz, roi);
        load("group F3dCtm { int pm = 1; int mmx_val[2] = {-1000, 3000}; };\n"
             "F3dCtm ctm;\n"
             "group F3dFilter { int p1_clamp = 0; float p1_clampval[2] = {0, 100}; int p2_process = 0;\n"
             "  int p2_insert = 1; int p2_smooth = 0; int p2_edge = 0; int p3_merge = 0; double p3_mergeval = 0;\n"
             "  int p4_bitmerge = 0; int p5_linkmode = 0; int p6_setmode = 0; };\n"
             "F3dFilter filt;\n");
        ef = add("roi_effect", "ef",
                 "in_org => <-.ct; in_ctm => <-.ctm; in_filter => <-.filt; roi_data => <-.roi; tmpdir = \"" + dir +
                     "\";");
    }

    // Sets a trigger to a new non-zero value and runs until idle; returns the module's result.
    int trigger(const std::string& name) {
        set("ef." + name, ++trig_);
        auto runs = run();
        return runs.empty() ? -99 : runs.back().result;
    }
    // The extraction with the window of threshold type and value; yes answers the confirmation.
    int extract(int type, int value, bool yes = true) {
        set("ef.md1_threstype", type);
        set("ef.md1_thresval", value);
        run();
        answer(yes);
        return trigger("md1_gocalc");
    }
    // Stores a picked point and previews its region.
    int preview(float x, float y, float z) {
        set("ef.md2_pickact", 1);
        set_array("ef.md2_pickin", OM_TYPE_FLOAT, std::vector<float>{x, y, z});
        run();
        return trigger("md2_preview");
    }

    std::string file(const char* name) const { return dir + "/" + name + ".xyz"; }
    bool exists(const std::string& path) const { return std::filesystem::exists(path); }
    // Names of the files in the private folder.
    std::set<std::string> files() const {
        std::set<std::string> s;
        for (auto& e : std::filesystem::directory_iterator(dir)) s.insert(e.path().filename().string());
        return s;
    }

    struct Bits {
        int32_t dims[3] = {0, 0, 0}, k = 0;
        std::vector<double> x, y, z;
        Bytes bits;
        bool at(int i, int j, int r) const {
            const int rb = (dims[0] + 7) / 8;
            return (bits[static_cast<size_t>(r * rb * dims[1] + j * rb + i / 8)] & (0x80 >> (i % 8))) != 0;
        }
        // '#' for set voxels along z at (i, j), along x at (j, r).
        std::string zcol(int i, int j) const {
            std::string s;
            for (int r = 0; r < dims[2]; ++r) s += at(i, j, r) ? '#' : '.';
            return s;
        }
        std::string xrow(int j, int r) const {
            std::string s;
            for (int i = 0; i < dims[0]; ++i) s += at(i, j, r) ? '#' : '.';
            return s;
        }
        int64_t count() const {
            int64_t n = 0;
            for (int r = 0; r < dims[2]; ++r)
                for (int j = 0; j < dims[1]; ++j)
                    for (int i = 0; i < dims[0]; ++i) n += at(i, j, r);
            return n;
        }
    };
    // A bit file read with the volume library's reader.
    Bits read_bits(const char* name) {
        kz::roieff::BitFile f;
        Bits b;
        EXPECT_TRUE(f.read(file(name).c_str())) << name;
        if (!f.bits) return b;
        for (int i = 0; i < 3; ++i) b.dims[i] = f.dims[i];
        b.k = f.k;
        b.x.assign(f.x, f.x + f.dims[0]);
        b.y.assign(f.y, f.y + f.dims[1]);
        b.z.assign(f.z, f.z + f.dims[2]);
        b.bits.assign(f.bits, f.bits + static_cast<size_t>(f.bdims[0]) * f.bdims[1] * f.bdims[2]);
        return b;
    }

    // The points of a display field.
    std::vector<std::array<float, 3>> points(const std::string& field) {
        std::vector<std::array<float, 3>> out;
        int n = 0;
        if (FLDget_nnodes(obj(field), &n) != 1 || n < 1) return out;
        float* c = nullptr;
        xp_long size = 0;
        if (FLDget_coord_n(obj(field), &c, &size, OM_GET_ARRAY_RD) != 1 || !c) return out;
        for (xp_long i = 0; i + 2 < size; i += 3) out.push_back({c[i], c[i + 1], c[i + 2]});
        ARRfree(c);
        return out;
    }

    Bytes roi_bytes() {
        char* d = nullptr;
        int type = DTYPE_BYTE;
        xp_long n = 0;
        EXPECT_EQ(FLDget_node_data_n(obj("roi"), 0, &type, &d, &n, OM_GET_ARRAY_RD), 1);
        Bytes b(d, d + n);
        ARRfree(d);
        return b;
    }

    int flag(const char* name) { return geti(std::string("ef.stock.") + name); }
    // The module's reports of these texts, in the kit's form.
    static std::vector<std::string> errs(std::initializer_list<const char*> texts) {
        std::vector<std::string> out;
        for (const char* t : texts) out.push_back(std::string(" roi_effect : Error!! ") + t);
        return out;
    }

private:
    int trig_ = 100;  // above any value a test sets by hand
};

// Networks of the phantom calibration modules: a temporary installation folder (the kit's path list), a
// project folder with its CT (".ctm") and phantom (".phan") files written by the project writers, and helpers
// that read and write the phantom group by point.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "forms/KZforms_ctm.h"
#include "forms/KZforms_phan.h"
#include "module_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

// A calibration as it is stored in a phantom file.
struct PhanSpec {
    int type = 0;
    // write_phan reads exactly three entries, so a test that replaces this list has to supply
    // three.
    std::vector<int> setting = {0, 0, 0};
    // The default is one slice and two rods, all given as -1, which makes two points. The number
    // of points in the file is always slices times rods.
    std::vector<int> slices = {-1};
    std::vector<double> rods = {-1.0, -1.0};
    int pixel = 1;
    double a = 1.0, b = 0.0;
};

// Base of the phantom module tests. The helpers reach the network only through module_ and group_,
// so a test of another instance changes these two names and keeps the rest. Files go into two
// temporary folders that live as long as the test object.
class PhantomTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        kz::kit::set_path(0, install_.path());
        const char* lang = std::getenv("XP_LANG");
        had_lang_ = lang != nullptr;
        // The text is copied before setenv, which may invalidate the pointer getenv returned.
        if (lang) old_lang_ = lang;
        setenv("XP_LANG", "C", 1);
    }
    void TearDown() override {
        // A variable that was set but empty is restored as empty, and one that was missing is
        // removed again. The text alone could not tell these two apart.
        if (had_lang_)
            setenv("XP_LANG", old_lang_.c_str(), 1);
        else
            unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }

    std::string project() const { return project_.file("prj.sys"); }
    std::string project_file(const char* ext) const { return project_.file(std::string("prj") + ext); }
    std::string install_file(const std::string& name) const { return install_.file(name); }
    const std::string& install_dir() const { return install_.path(); }

    // The project's CT volume: nx x ny x nz values, pixel size dij, slices dz apart, value range lo..hi.
    void write_ct(int nx, int ny, int nz, double dij, double dz, int lo, int hi,
                  const std::function<int(int, int, int)>& value = nullptr) {
        PRJform_ctm c{};
        // The literal spells out its zero bytes so that all 8 bytes of the field are defined.
        std::memcpy(c.magic, "CTM120\0\0", 8);
        c.dims[0] = nx, c.dims[1] = ny, c.dims[2] = nz;
        c.dij[0] = c.dij[1] = dij;
        std::vector<double> dk(nz);
        for (int k = 0; k < nz; ++k) dk[k] = k * dz;
        // The index limits are inclusive, so 512 columns end at 511. The lower limits stay 0 from
        // the initialisation of c.
        c.iminmax[1] = nx - 1, c.jminmax[1] = ny - 1, c.kminmax[1] = nz - 1;
        c.signed_ = 1;
        c.mmxval[0] = lo, c.mmxval[1] = hi;
        const size_t plane = static_cast<size_t>(nx) * ny;
        // The three projection images only get their proper sizes. They stay zero and are not
        // computed from the volume.
        std::vector<int16_t> vol(plane * nz), mx(static_cast<size_t>(ny) * nz), my(static_cast<size_t>(nx) * nz),
            mz(plane);
        // Without a function the volume stays zero. The column index runs fastest, then the row,
        // then the slice: with nx = 4 and ny = 3, voxel (1, 2, 1) is element 1 + 4 * (2 + 3 * 1) =
        // 21.
        if (value)
            for (int k = 0; k < nz; ++k)
                for (int j = 0; j < ny; ++j)
                    for (int i = 0; i < nx; ++i) vol[i + nx * (j + static_cast<size_t>(ny) * k)] = static_cast<int16_t>(value(i, j, k));
        // The structure only borrows the vectors' memory, so they have to outlive the write call.
        c.dk = dk.data();
        c.volume = vol.data();
        c.mipx = mx.data(), c.mipy = my.data(), c.mipz = mz.data();
        ASSERT_EQ(KZforms_write_ctm(project_file(".ctm").c_str(), &c), 1);
    }

    // A phantom file at path: every point with the given radius, set and used, mean 10 * (point + 1).
    void write_phan(const std::string& path, const PhanSpec& s) {
        PRJform_phan p{};
        std::memcpy(p.magic, "PHN6.2\0\0", 8);
        p.phantype = s.type;
        for (int i = 0; i < 3; ++i) p.setting[i] = s.setting[i];
        p.nslice = static_cast<int>(s.slices.size());
        p.nrod = static_cast<int>(s.rods.size());
        const size_t n = static_cast<size_t>(p.nslice) * p.nrod;
        // One entry per point, except coord, which holds an x and y pair and so needs 2 * n. The
        // slices are copied because the spec is const and the structure takes plain pointers.
        std::vector<int> slices = s.slices, setrod(n, 1), coord(2 * n, 5), pixel(n, s.pixel), gused(n, 1);
        std::vector<double> rods = s.rods, average(n);
        for (size_t i = 0; i < n; ++i) average[i] = 10.0 * static_cast<double>(i + 1);
        p.slicearr = slices.data();
        p.rodarr = rods.data();
        p.setrod = setrod.data(), p.coord = coord.data(), p.pixel = pixel.data(), p.average = average.data();
        p.gused = gused.data();
        p.xsize[1] = p.ysize[1] = 100;
        p.a = s.a, p.b = s.b;
        ASSERT_EQ(KZforms_write_phan(path.c_str(), &p), 1);
    }

    // Presses a button of the module: set to 1, run, back to 0, run. The result of the press's update.
    int press(const std::string& button) {
        set(module_ + "." + button, 1);
        auto ran = run();
        set(module_ + "." + button, 0);
        run();
        return ran.empty() ? -1 : ran[0].result;
    }

    // ---- the group of the module instance ----
    std::string g(const std::string& member) const { return group_ + "." + member; }
    std::string info(const std::string& member) const { return module_ + ".info." + member; }
    OMobj_id group() { return obj(group_); }

    std::vector<int> ints(const std::string& path) {
        auto v = values(path);
        return std::vector<int>(v.begin(), v.end());
    }
    std::vector<std::string> strings(const std::string& path) {
        std::vector<std::string> out;
        OMobj_id o = obj(path);
        // If the size cannot be read, n stays 0 and the list comes back empty.
        int n = 0;
        OMget_array_size(o, &n);
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            // An element that cannot be read becomes an empty string, so the positions still match
            // the array.
            out.push_back(OMget_str_array_val(o, i, &s, 0) == 1 && s ? s : "");
            // The text has been copied into the list, so the buffer can go; free accepts null for
            // an element that returned none.
            std::free(s);
        }
        return out;
    }
    struct Pt {
        int setrod = 0, coord[2] = {0, 0}, pixel = 0, gused = 0;
        double average = 0;
    };
    Pt point(int i) {
        Pt p;
        // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void.
        // After a failed read the test goes on with whatever Pt holds.
        EXPECT_EQ(KZvacs_get_phaninf_case(group(), i, &p.setrod, p.coord, &p.pixel, &p.average, &p.gused), 1);
        return p;
    }
    void put_point(int i, int setrod, double average, int gused, int x = 0, int y = 0, int pixel = 1) {
        const int c[2] = {x, y};
        ASSERT_EQ(KZvacs_set_phaninf_case(group(), i, setrod, c, pixel, &average, gused), 1);
    }
    std::vector<int> flags() {
        int type = 0, f[3];
        EXPECT_EQ(KZvacs_get_phaninf_setting(group(), &type, f), 1);
        return {f[0], f[1], f[2]};
    }
    // The list is passed on as a bare pointer, so it needs three entries, as in flags().
    void set_flags(int type, std::vector<int> f) { ASSERT_EQ(KZvacs_set_phaninf_setting(group(), type, f.data()), 1); }
    // A list of slices and rods with every point set (mean `means[i]`, used), written without running the module.
    void calibration(const std::vector<int>& slices, const std::vector<double>& rods, const std::vector<double>& means,
                     int type = 0) {
        OMobj_id grp = group();
        ASSERT_EQ(KZvacs_set_phaninf_nslice(grp, static_cast<int>(slices.size())), 1);
        // The array is copied into the network, so a caller may pass temporary lists. The
        // const_cast only satisfies the parameter type.
        ASSERT_EQ(OMset_array(obj(g("slicearr")), OM_TYPE_INT, const_cast<int*>(slices.data()),
                              static_cast<xp_long>(slices.size()), OM_SET_ARRAY_COPY),
                  1);
        ASSERT_EQ(KZvacs_set_phaninf_nrod(grp, static_cast<int>(rods.size())), 1);
        ASSERT_EQ(OMset_array(obj(g("rodarr")), OM_TYPE_DOUBLE, const_cast<double*>(rods.data()),
                              static_cast<xp_long>(rods.size()), OM_SET_ARRAY_COPY),
                  1);
        // Only as many points are written as there are means. Two slices with two rods need four
        // means, and a shorter list leaves the remaining points as they were.
        for (size_t i = 0; i < means.size(); ++i) put_point(static_cast<int>(i), 1, means[i], 1);
        set_flags(type, {1, 1, 0});
    }
    struct Graph {
        double xsize[2], ysize[2], a, b;
        int range[2], zd;
    };
    Graph graph() {
        // Starts from zeros, so a failed read returns defined values along with the test failure.
        Graph r{};
        EXPECT_EQ(KZvacs_get_phaninf_graph(group(), r.xsize, r.ysize, &r.a, &r.b, r.range, &r.zd), 1);
        return r;
    }

    void set_graph(std::vector<double> xsize, std::vector<double> ysize, double a, double b, std::vector<int> range,
                   int zd) {
        // The three lists are passed without their lengths; each needs two entries, matching the
        // pairs in Graph.
        ASSERT_EQ(KZvacs_set_phaninf_graph(group(), xsize.data(), ysize.data(), &a, &b, range.data(), zd), 1);
    }

    std::string module_ = "ctl";
    std::string group_ = "ctl.phan_data";

private:
    kz_test::TempDir install_, project_;
    bool had_lang_ = false;
    std::string old_lang_;
};

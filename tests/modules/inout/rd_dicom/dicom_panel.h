// What the DICOM import tests share: CT slices written at test time, and a fixture that runs read_dicom on
// the shared module fixture with its panel state read back by name.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/dicom_writer.h"
#include "module_fixture.h"
#include "test_util.h"

namespace dcmpanel {

// One slice of a synthetic series: position, slice location and pixels (stored values, before the rescale of
// the writer's default intercept -1024).
struct Slice {
    std::string name;
    double x = 0, y = 0, z = 0;
    double location = 0;
    int seed = 0;  // pixels differ per seed
};

inline std::string ds(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << v;
    return s.str();
}

inline dcmtest::Image slice_image(const std::string& uid, const Slice& s, int cols = 6, int rows = 4) {
    dcmtest::Image im;
    im.series_uid = uid;
    im.cols = cols;
    im.rows = rows;
    im.position = ds(s.x) + "\\" + ds(s.y) + "\\" + ds(s.z);
    im.location = ds(s.location);
    im.pixels.resize(static_cast<size_t>(cols) * rows);
    for (size_t i = 0; i < im.pixels.size(); ++i) im.pixels[i] = static_cast<uint32_t>((i * 7 + s.seed * 100) % 4096);
    // row spacing 0.75, column spacing 0.5
    im.before_pixels = [](dcmtest::DataSet& d) { d.text(0x0028, 0x0030, "DS", "0.75\\0.5"); };
    return im;
}

// Writes the slices of one series into the folder; gives their paths in the order given.
inline std::vector<std::string> write_series(const kz_test::TempDir& dir, const std::string& uid,
                                             const std::vector<Slice>& slices) {
    std::vector<std::string> paths;
    for (const Slice& s : slices) paths.push_back(dcmtest::put(dir, s.name, dcmtest::make_file(slice_image(uid, s))));
    return paths;
}

inline std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace dcmpanel

// read_dicom declared as "rd" in a fresh object manager, English texts unless a test asks otherwise.
class DicomPanelTest : public ModuleTest {
protected:
    void SetUp() override {
        const char* old = std::getenv("XP_LANG");
        had_lang_ = old != nullptr;
        if (old) old_lang_ = old;
        setenv("XP_LANG", "C", 1);
        ModuleTest::SetUp();
        rd = add("read_dicom", "rd");
    }
    void TearDown() override {
        ModuleTest::TearDown();
        if (had_lang_)
            setenv("XP_LANG", old_lang_.c_str(), 1);
        else
            unsetenv("XP_LANG");
    }

    // The entries of a string array member.
    std::vector<std::string> strings(const std::string& path) {
        std::vector<std::string> out;
        OMobj_id a = obj(path);
        int n = 0;
        if (OMget_array_size(a, &n) != 1) return out;
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            out.emplace_back(OMget_str_array_val(a, i, &s, 0) == 1 && s ? s : "");
            std::free(s);
        }
        return out;
    }
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double v : values(path)) out.push_back(static_cast<int>(v));
        return out;
    }
    // Preview dims (columns, rows).
    std::vector<int> preview_dims() { return ints("rd.out.dims"); }
    // Paths of the ordered slices, in order.
    std::vector<std::string> ordered() {
        std::vector<std::string> all = strings("rd.info.all_string"), out;
        for (int i : ints("rd.info.extract_numb")) out.push_back(i >= 0 && i < static_cast<int>(all.size()) ? all[i] : "?");
        return out;
    }
    // Names a file and runs until idle; every update must succeed.
    void name_file(const std::string& path) {
        set("rd.filename", path);
        for (auto& r : run()) EXPECT_EQ(r.result, 1) << messages();
    }

    OMobj_id rd{};

private:
    bool had_lang_ = false;
    std::string old_lang_;
};

// Fixture of the project-loader tests: a fresh object manager with the program's types and one instance of
// each group the loaders fill, captured kit messages, a scratch folder, and a check that every fetched kit
// array was released.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arr.h"
#include "kit.h"
#include "test_util.h"
#include "vacs/KZvacs_io.h"
#include "vdefs/studio_types.h"

namespace kz_test {
// Whole files as bytes, for cut and spoiled copies.
using Bytes = std::vector<char>;
// A file that cannot be opened gives an empty vector, the same as an empty file.
inline Bytes read_bytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
// Replaces any existing content. The temporary stream closes at the end of the statement, so the
// bytes can be read back once the call returns.
inline void write_bytes(const std::string& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
}
}  // namespace kz_test

class LoaderTest : public ::testing::Test {
protected:
    // The order matters: the sink is set before the loads so that their errors reach messages(),
    // the types come before the instances that use them, and the array count is taken last, so
    // arrays still held by the loads do not count as leaks.
    void SetUp() override {
        kz::kit::reset();
        kz::kit::set_error_sink([this](const kz::kit::ErrorRecord& r) { errors.push_back(r); });
        ASSERT_EQ(kz::kit::load_v_text(kz::studio::v_type_definitions(), "studio types"), 1) << messages();
        ASSERT_EQ(kz::kit::load_v_text(kInstances), 1) << messages();
        live0_ = kz::kit::live_arrays();
    }
    // The count is compared before reset() can change it. The sink captures this, so it must be
    // removed before the fixture is destroyed.
    void TearDown() override {
        EXPECT_EQ(kz::kit::live_arrays(), live0_) << "a kit array was not released";
        kz::kit::reset();
        kz::kit::set_error_sink(nullptr);
    }
    OMobj_id obj(const char* path) {
        OMobj_id o = OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RW);
        EXPECT_FALSE(OMis_null_obj(o)) << path;
        return o;
    }
    // A failed read marks the test as failed but lets it go on with -999.
    int geti(OMobj_id g, const char* name) {
        int v = -999;
        EXPECT_EQ(OMget_int_val(OMfind_str_subobj(g, name, OM_OBJ_RD), &v), 1) << name;
        return v;
    }
    double getr(OMobj_id g, const char* name) {
        double v = -999;
        EXPECT_EQ(OMget_real_val(OMfind_str_subobj(g, name, OM_OBJ_RD), &v), 1) << name;
        return v;
    }
    // Unlike in geti and getr, a failed read is no test failure here; the caller gets a marker
    // text to compare. The fetched string is freed after the copy.
    std::string gets(OMobj_id g, const char* name) {
        char* s = nullptr;
        if (OMget_str_val(OMfind_str_subobj(g, name, OM_OBJ_RD), &s, 0) != 1 || !s) return "<unset>";
        std::string out = s;
        free(s);
        return out;
    }
    // Values of an array member, converted to T.
    template <typename T = double>
    std::vector<T> values(OMobj_id g, const char* name) {
        OMobj_id a = OMfind_str_subobj(g, name, OM_OBJ_RD);
        std::vector<T> out;
        // A size of zero or less and a failed copy both give an empty vector, so a caller cannot
        // tell them apart.
        int64_t n = kz::vacs::item_size(g, name);
        if (n <= 0) return out;
        out.resize(static_cast<size_t>(n));
        if (kz::vacs::copy_array(a, kz::vacs::type_code<T>(), out.data(), n, false) != 1) out.clear();
        return out;
    }
    std::string messages() const {
        std::string s;
        for (auto& e : errors) s += e.module + ": " + e.text + "\n";
        return s;
    }

    std::vector<kz::kit::ErrorRecord> errors;
    kz_test::TempDir dir;

    // Loaded at the top level, so each name here is also the path that obj() takes.
    static constexpr const char* kInstances = R"V(
KctmForm ctminf;
KroiForm roinf;
KphanForm phaninf { nslice = 1; nrod = 2; };
KmeshForm meshform;
KmultiBase mblock;
KbaxisForm baxis;
KpropForm prop;
KforceForm force;
KlimitForm limit;
KvelocForm veloc;
KtimesForm times;
KgeomBeforeForm geom_before;
KgeomAfterForm geom_after;
Field model;
Field_Rect volume { ndim = 3; nspace = 3; node_data_type = 2; };
Field_Rect roivol { ndim = 3; nspace = 3; node_data_type = 1; };
)V";

private:
    size_t live0_ = 0;
};

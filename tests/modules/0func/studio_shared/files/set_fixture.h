// Settings files and settings groups in tests: byte helpers, a file with a different value in every field, and a
// fixture that loads the program's V types and builds settings groups (whole, or with members dropped or
// arrays shortened).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "forms/KZforms_set.h"
#include "arr.h"
#include "bindings/groups.h"
#include "files/KZfiles.h"
#include "kit.h"
#include "test_util.h"
#include "vdefs/studio_types.h"

namespace set_test {

using Bytes = std::vector<unsigned char>;

inline Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Offset in the file of the first byte that an edit of a zero record makes non-zero, found from what the record
// writer puts there.
template <class Edit>
size_t file_offset(const std::string& scratch, Edit edit) {
    PRJform_set rec{};
    std::memcpy(rec.magic, "SET130", 6);
    edit(rec);
    EXPECT_EQ(KZforms_write_set(scratch.c_str(), &rec), 1);
    Bytes b = read_bytes(scratch);
    for (size_t i = 8; i < b.size(); ++i)
        if (b[i]) return i;
    return 0;
}

inline size_t allowinvert_offset(const std::string& scratch) {
    return file_offset(scratch, [](PRJform_set& r) { r.allowinvert = 1; });
}

// A settings file with a different value in every field: every byte after the magic lies in 1..63, so each
// double is a finite normal number and no two neighbouring fields hold the same value. "allowinvert" is 0,
// as every loaded file has it. Another step or shift gives a second file with other values.
inline Bytes distinct_settings(size_t allowinvert_at, size_t step = 7, size_t shift = 0) {
    Bytes b(2060, 0);
    std::memcpy(b.data(), "SET130", 6);
    for (size_t i = 8; i < b.size(); ++i) b[i] = static_cast<unsigned char>(1 + (i * step + shift) % 63);
    for (size_t i = 0; i < 4; ++i) b[allowinvert_at + i] = 0;
    return b;
}

class SetFile : public ::testing::Test {
protected:
    void SetUp() override {
        kz::kit::reset();
        kz::kit::set_error_sink([this](const kz::kit::ErrorRecord& r) { errors += r.text + "\n"; });
        ASSERT_EQ(kz::kit::load_v_text(kz::studio::v_type_definitions(), "studio types"), 1) << errors;
        live0_ = kz::kit::live_arrays();
        at_ = allowinvert_offset(dir.file("probe.set"));
        ASSERT_GT(at_, 8u);
        original = distinct_settings(at_);
        write_bytes(path, original);
        ASSERT_EQ(KZforms_read_set(path.c_str(), &rec), 1);
    }
    void TearDown() override {
        EXPECT_EQ(kz::kit::live_arrays(), live0_) << "a kit array was not released";
        kz::kit::reset();
        kz::kit::set_error_sink(nullptr);
    }
    // A settings group of type KsetForm, or of a type made from its members with edits (drop a member line,
    // shorten an array).
    OMobj_id group(const char* name, const std::vector<std::pair<std::string, std::string>>& edits = {}) {
        std::string type = "KsetForm";
        if (!edits.empty()) {
            type = std::string("Edited_") + name;
            std::string body = KsetForm::v_body();
            for (auto& [from, to] : edits) {
                size_t p = body.find(from);
                EXPECT_NE(p, std::string::npos) << from;
                if (p == std::string::npos) continue;
                if (to.empty()) {
                    size_t b = body.rfind('\n', p) + 1, e = body.find('\n', p) + 1;
                    body.erase(b, e - b);
                } else {
                    body.replace(p, from.size(), to);
                }
            }
            EXPECT_EQ(kz::kit::load_v_text("group " + type + " {\n" + body + "};\n"), 1) << errors;
        }
        EXPECT_EQ(kz::kit::load_v_text(type + " " + name + ";\n"), 1) << errors;
        OMobj_id g = OMfind_str_subobj(OMroot_obj(), name, OM_OBJ_RW);
        EXPECT_FALSE(OMis_null_obj(g));
        return g;
    }
    static int i(OMobj_id g, const char* name) {
        int v = -12345;
        EXPECT_EQ(OMget_name_int_val(g, OMstr_to_name(name), &v), 1) << name;
        return v;
    }
    static double r(OMobj_id g, const char* name) {
        double v = -12345;
        EXPECT_EQ(OMget_name_real_val(g, OMstr_to_name(name), &v), 1) << name;
        return v;
    }
    // Elements of an array member as doubles.
    static std::vector<double> arr(OMobj_id g, const char* name) {
        OMobj_id a = OMfind_subobj(g, OMstr_to_name(name), OM_OBJ_RD);
        int type = OM_TYPE_DOUBLE;
        void* p = nullptr;
        xp_long n = 0;
        std::vector<double> out;
        if (OMget_array_sz_n(a, &type, &p, &n, OM_GET_ARRAY_RD) == 1 && p && type == OM_TYPE_DOUBLE)
            out.assign(static_cast<double*>(p), static_cast<double*>(p) + n);
        ARRfree(p);
        return out;
    }
    template <size_t N, class T>
    static std::vector<double> field(const T (&f)[N]) {
        return std::vector<double>(f, f + N);
    }

    kz_test::TempDir dir;
    std::string path = dir.file("project.set");
    std::string errors;
    Bytes original;
    PRJform_set rec{};
    size_t at_ = 0;

private:
    size_t live0_ = 0;
};

}  // namespace set_test

// Settings files loaded into and saved from a settings group of the program's own V type.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KZforms_set.h"
#include "arr.h"
#include "bindings/groups.h"
#include "files/KZfiles.h"
#include "kit.h"
#include "test_util.h"
#include "vdefs/studio_types.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Offset of "allowinvert" in the file, found from what the record writer puts there.
size_t allowinvert_offset(const std::string& scratch) {
    PRJform_set rec{};
    std::memcpy(rec.magic, "SET130", 6);
    rec.allowinvert = 1;
    EXPECT_EQ(KZforms_write_set(scratch.c_str(), &rec), 1);
    Bytes b = read_bytes(scratch);
    for (size_t i = 8; i < b.size(); ++i)
        if (b[i]) return i;
    return 0;
}

// A settings file with a different value in every field: every byte after the magic lies in 1..63, so each
// double is a finite normal number and no two neighbouring fields hold the same value. "allowinvert" is 0,
// as every loaded file has it.
Bytes distinct_settings(size_t allowinvert_at) {
    Bytes b(2060, 0);
    std::memcpy(b.data(), "SET130", 6);
    for (size_t i = 8; i < b.size(); ++i) b[i] = static_cast<unsigned char>(1 + (i * 7) % 63);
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

TEST_F(SetFile, LoadedGroupWritesTheSameBytes) {
    OMobj_id g = group("setform");
    ASSERT_EQ(KZfiles_read_set(path.c_str(), g), 1) << errors;
    // fields whose file order differs from the group's, and arrays at the ends of the record
    EXPECT_EQ(r(g, "b_youngval"), rec.b_youngval);
    EXPECT_EQ(r(g, "b_poissonval"), rec.b_poissonval);
    EXPECT_EQ(r(g, "bsh_density"), rec.bsh_density);
    EXPECT_EQ(r(g, "oso_young"), rec.oso_young);
    EXPECT_EQ(i(g, "out_after_break"), rec.out_after_break);
    EXPECT_EQ(i(g, "meshertype"), rec.meshertype);
    EXPECT_EQ(arr(g, "sh_create"), field(rec.sh_create));
    EXPECT_EQ(arr(g, "so_mag"), field(rec.so_mag));
    EXPECT_EQ(arr(g, "limden_val2"), field(rec.limden_val2));
    EXPECT_EQ(arr(g, "out_clitem"), field(rec.out_clitem));
    EXPECT_EQ(i(g, "interupted"), rec.interupted);

    std::string again = dir.file("again.set");
    ASSERT_EQ(KZfiles_write_set(again.c_str(), g), 1);
    EXPECT_EQ(read_bytes(again), original);

    // a saved group loads into a second group member for member
    OMobj_id h = group("other");
    ASSERT_EQ(KZfiles_read_set(again.c_str(), h), 1);
    std::string third = dir.file("third.set");
    ASSERT_EQ(KZfiles_write_set(third.c_str(), h), 1);
    EXPECT_EQ(read_bytes(third), original);
}

TEST_F(SetFile, AllowinvertIsSavedButClearedOnLoad) {
    OMobj_id g = group("setform");
    ASSERT_EQ(KZfiles_read_set(path.c_str(), g), 1);
    ASSERT_EQ(OMset_name_int_val(g, OMstr_to_name("allowinvert"), 1), 1);
    ASSERT_EQ(KZfiles_write_set(path.c_str(), g), 1);
    Bytes b = read_bytes(path);
    ASSERT_EQ(b.size(), original.size());
    EXPECT_EQ(b[at_], 1);
    b[at_] = 0;
    EXPECT_EQ(b, original);
    ASSERT_EQ(KZfiles_read_set(path.c_str(), g), 1);
    EXPECT_EQ(i(g, "allowinvert"), 0);
}

TEST_F(SetFile, UnreadableFileChangesNoMember) {
    Bytes foreign = original;
    std::memcpy(foreign.data(), "SET100", 6);
    Bytes shortened(original.begin(), original.end() - 1);
    const std::pair<const char*, const Bytes*> cases[] = {
        {"missing", nullptr}, {"foreign magic", &foreign}, {"short", &shortened}};
    OMobj_id g = group("setform");
    ASSERT_EQ(OMset_name_int_val(g, OMstr_to_name("phantom"), 77), 1);
    ASSERT_EQ(OMset_name_int_val(g, OMstr_to_name("interupted"), 78), 1);
    for (auto& [what, bytes] : cases) {
        std::string p = dir.file(std::string(what) + ".set");
        if (bytes) write_bytes(p, *bytes);
        EXPECT_EQ(KZfiles_read_set(p.c_str(), g), -1) << what;
        EXPECT_EQ(i(g, "phantom"), 77) << what;
        EXPECT_EQ(i(g, "interupted"), 78) << what;
    }
}

// A missing array ends its part; the other parts load in full.
TEST_F(SetFile, MissingMembersFailTheirPartOnly) {
    OMobj_id g = group("lacking", {{" so_mag[", ""}, {" b_youngval", ""}, {" ftw_max_iter", ""}});
    EXPECT_EQ(KZfiles_read_set(path.c_str(), g), -1);
    EXPECT_EQ(arr(g, "so_edge"), field(rec.so_edge));
    EXPECT_EQ(i(g, "meshertype"), rec.meshertype);
    EXPECT_EQ(arr(g, "so_maxsiz"), std::vector<double>(14, 0.0));
    EXPECT_EQ(i(g, "ftw_winding_flg"), 0);
    EXPECT_EQ(i(g, "phantom"), rec.phantom);
    EXPECT_EQ(r(g, "b_poissonval"), rec.b_poissonval);
    EXPECT_EQ(r(g, "rubb_mass2"), rec.rubb_mass2);
    EXPECT_EQ(arr(g, "forckinds"), field(rec.forckinds));
    EXPECT_EQ(i(g, "interupted"), rec.interupted);

    // nothing is written for a group that lacks members
    std::string out = dir.file("out.set");
    EXPECT_EQ(KZfiles_write_set(out.c_str(), g), -1);
    EXPECT_FALSE(std::ifstream(out).good());
}

// A scalar that fails does not stop the part: the members after it are still set.
TEST_F(SetFile, MissingScalarLeavesTheRestOfItsPartSet) {
    OMobj_id g = group("lacking", {{" ftw_max_iter", ""}});
    EXPECT_EQ(KZfiles_read_set(path.c_str(), g), -1);
    EXPECT_EQ(i(g, "ftw_winding_flg"), rec.ftw_winding_flg);
}

// An array shorter than its field is neither overrun nor partly filled, on load and on save.
TEST_F(SetFile, ShortArrayFailsWithoutOverrun) {
    OMobj_id g = group("shortened", {{"so_edge[14]", "so_edge[5]"}, {"limden_org[2]", "limden_org[1]"}});
    EXPECT_EQ(KZfiles_read_set(path.c_str(), g), -1);
    EXPECT_EQ(arr(g, "so_edge"), std::vector<double>(5, 0.0));
    EXPECT_EQ(arr(g, "so_mag"), std::vector<double>(14, 0.0));
    EXPECT_EQ(arr(g, "limden_org"), std::vector<double>(1, 0.0));
    EXPECT_EQ(i(g, "interupted"), 0);
    EXPECT_EQ(r(g, "b_youngval"), rec.b_youngval);

    EXPECT_EQ(KZfiles_write_set(path.c_str(), g), -1);
    EXPECT_EQ(read_bytes(path), original);
}

TEST_F(SetFile, UnsetMemberLeavesTheFileAsItWas) {
    OMobj_id g = group("setform");
    ASSERT_EQ(KZfiles_read_set(path.c_str(), g), 1);
    ASSERT_EQ(OMset_name_int_val(g, OMstr_to_name("phantom"), 5), 1);
    ASSERT_EQ(OMunset_val(OMfind_subobj(g, OMstr_to_name("interupted"), OM_OBJ_RW)), 1);
    EXPECT_EQ(KZfiles_write_set(path.c_str(), g), -1);
    EXPECT_EQ(read_bytes(path), original);
}

}  // namespace

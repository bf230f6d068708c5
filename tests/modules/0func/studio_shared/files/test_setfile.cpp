// Settings files loaded into and saved from a settings group of the program's own V type.
#include "set_fixture.h"

namespace setfile_load {

using namespace set_test;
using set_test::Bytes;
using set_test::read_bytes;
using set_test::write_bytes;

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

}  // namespace setfile_load

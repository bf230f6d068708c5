// first_ctif: the first display settings of a loaded CT volume.
#include <string>
#include <vector>

#include "vacs/KZvacs.h"

#include "modules/inout/field_reader.h"

namespace {

using V = std::vector<int>;

class FirstCtif : public CtModuleTest {};

TEST_F(FirstCtif, SettingsFollowTheLoadedVolume) {
    load("KctmForm ctminf; Field vol;");
    add("first_ctif", "fc", "in => <-.vol; ctmform_in => <-.ctminf;");
    const char* names[] = {"minval", "maxval", "minrange", "maxrange", "value", "act1",
                           "act2",   "act3",   "downsize1", "downsize2", "downsize3"};
    auto params = [&] {
        V v;
        for (const char* n : names) v.push_back(geti(std::string("fc.") + n));
        return v;
    };
    auto spoil = [&] {
        Quiet q(obj("fc"));
        for (const char* n : names) set(std::string("fc.") + n, -7);
    };
    // an empty CT field: nothing written
    spoil();
    const int mmx[2] = {-1000, 3000};
    ASSERT_EQ(KZvacs_set_ctminf_mmxval(obj("ctminf"), 1, mmx), 1);
    ASSERT_EQ(run().size(), 1u);
    EXPECT_EQ(params(), V(11, -7));
    // a loaded volume: all eleven, again on every change of an input
    ASSERT_EQ(FLDset_nnodes(obj("vol"), 4), 1);
    run();
    const V want{-1000, 3000, -1000, 3000, 300, 0, 0, 1, 0, 0, 1};
    EXPECT_EQ(params(), want) << messages();
    spoil();
    ASSERT_EQ(KZvacs_set_ctminf_mmxval(obj("ctminf"), 0, mmx), 1);
    run();
    EXPECT_EQ(params(), want);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace

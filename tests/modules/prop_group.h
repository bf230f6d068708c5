// A material property group filled with values that name their group and field: group g's value of field f is
// g * 100 + f.
#pragma once

#include <gtest/gtest.h>

#include "om.h"
#include "vacs/KZvacs.h"

namespace kz_prop_test {

inline double val(int g, int field) { return g * 100.0 + field; }

inline void fill_group(OMobj_id p, int g) {
    double six[6], five[5];
    int laws[6];
    for (int k = 0; k < 6; ++k) six[k] = val(g, k), laws[k] = g + k;
    for (int k = 0; k < 5; ++k) five[k] = val(g, 10 + k);
    const double a = val(g, 20), b = val(g, 21), d1 = val(g, 22), d2 = val(g, 23), y1 = val(g, 24), y2 = val(g, 25);
    ASSERT_EQ(KZvacs_set_prop_bones_mode(p, g, 1), 1);
    ASSERT_EQ(KZvacs_set_prop_bones_kvalues(p, g, six), 1);
    ASSERT_EQ(KZvacs_set_prop_bones_hvalues(p, g, laws), 1);
    ASSERT_EQ(KZvacs_set_prop_bones_opt_density(p, g, &a, &b, 1, &d1, 0, &d2), 1);
    ASSERT_EQ(KZvacs_set_prop_bones_opt_young(p, g, 0, &y1, 1, &y2), 1);
    ASSERT_EQ(KZvacs_set_prop_bones_solid_opt(p, g, 1, 20 + g, five), 1);
    ASSERT_EQ(KZvacs_set_prop_bones_ctpos(p, g, 1, g), 1);
    double sh6[6], sh5[5];
    for (int k = 0; k < 6; ++k) sh6[k] = val(g, 30 + k);
    for (int k = 0; k < 5; ++k) sh5[k] = val(g, 40 + k);
    const double th = val(g, 50), cx = val(g, 51), cd = val(g, 52);
    ASSERT_EQ(KZvacs_set_prop_bones_shell(p, g, &th, 0, &cx, &cd, sh6, 1, &d1, 1, &d2, 1, &y1, 1, &y2), 1);
    ASSERT_EQ(KZvacs_set_prop_bones_shell_opt(p, g, 30 + g, sh5), 1);
    ASSERT_EQ(KZvacs_set_prop_others_kinds(p, g, 40 + g), 1);
    ASSERT_EQ(KZvacs_set_prop_others_solid(p, g, six, 50 + g, five), 1);
    ASSERT_EQ(KZvacs_set_prop_others_shell(p, g, &th, 0, sh6, 60 + g, sh5), 1);
    ASSERT_EQ(KZvacs_set_prop_rubber(p, g, 70 + g, sh6), 1);
}

}  // namespace kz_prop_test

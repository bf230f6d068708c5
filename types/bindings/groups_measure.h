// Binding classes of the measurement's groups: the picked points and stored results ("stock") and the
// information texts ("out_str").
#pragma once

#include "bindings/binding.h"

#define KZ_MEMBERS_KmeasureStock(I, R, S, L, A, G, F, Y)           \
    I(type, "0", "")                                               \
    I(md1_npnt, "0", "")                                           \
    A(md1_pnt, "float", "[1][3]", "{0, 0, 0}", "")                 \
    I(md2_npnt, "0", "")                                           \
    A(md2_pnt, "float", "[2][3]", "{0, 0, 0, 0, 0, 0}", "")        \
    R(md2_length, "0", "")                                         \
    I(md3_npnt, "0", "")                                           \
    A(md3_pnt, "float", "[3][3]", "{0, 0, 0, 0, 0, 0, 0, 0, 0}", "") \
    A(md3_length, "float", "[2]", "{0, 0}", "")                    \
    R(md3_angle, "0", "")                                          \
    I(md4_npnt, "0", "")                                           \
    A(md4_pnt, "float", "[300][3]", "", "")                        \
    R(md4_length, "0", "")                                         \
    I(md5_stk, "0", "")                                            \
    R(md5_length, "0", "")                                         \
    R(md5_area, "0", "")                                           \
    I(md6_stk, "0", "")                                            \
    R(md6_area, "0", "")                                           \
    R(md6_volume, "0", "")                                         \
    I(md7_stk, "0", "")                                            \
    R(md7_area, "0", "")                                           \
    R(md7_volume, "0", "")
KZ_GROUP_BINDING(KmeasureStock, "KmeasureStock", "KmeasureStock", KZ_MEMBERS_KmeasureStock)

#define KZ_MEMBERS_KmeasureText(I, R, S, L, A, G, F, Y) \
    I(nnum, "0", "")                                    \
    A(information, "string", "[nnum]", "", "")          \
    I(nnum_pnt, "0", "")                                \
    A(inform_pnt, "string", "[nnum_pnt]", "", "")
KZ_GROUP_BINDING(KmeasureText, "KmeasureText", "KmeasureText", KZ_MEMBERS_KmeasureText)

// Binding classes of the view's key-frame animation: up to 100 key frames, each a copy of a view transform
// (the five members of the kit's Xform) and its number of steps to the next key frame.
#pragma once

#include "bindings/binding.h"

#define KZ_MEMBERS_KanimForm_xform(I, R, S, L, A, G, F, Y)                               \
    A(mat, "float", "[16]", "{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}", "")     \
    A(xlate, "float", "[3]", "{0, 0, 0}", "")                                            \
    A(center, "float", "[3]", "{0, 0, 0}", "")                                           \
    A(ocenter, "float", "[3]", "{0, 0, 0}", "")                                          \
    A(dcenter, "float", "[3]", "{0, 0, 0}", "")
KZ_GROUP_BINDING(KanimForm_xform, "KanimForm.frame.xform", "group", KZ_MEMBERS_KanimForm_xform)

#define KZ_MEMBERS_KanimForm_frame(I, R, S, L, A, G, F, Y) \
    I(divide, "0", "")                                     \
    G(xform, KanimForm_xform, "")
KZ_GROUP_BINDING(KanimForm_frame, "KanimForm.frame", "group", KZ_MEMBERS_KanimForm_frame)
KZ_GROUP_ARRAY(KanimForm_frame_array, KanimForm_frame, "KanimForm.frame", "KanimForm_frame")

#define KZ_MEMBERS_KanimForm(I, R, S, L, A, G, F, Y) \
    I(nanim, "0", "")                                \
    Y(frame, KanimForm_frame_array, "[100]", "")
KZ_GROUP_BINDING(KanimForm, "KanimForm", "KanimForm", KZ_MEMBERS_KanimForm)

// Binding classes of the groups that carry imported surfaces between the import, editing and display
// modules: one imported surface, the ten slots of the multi-surface import, the surface offset (local
// axes, reference axis and the two display glyphs) and the placement transform.
#pragma once

#include "bindings/binding.h"

// One triangulated surface; "coord" and "tri_list" follow the two counts.
#define KZ_MEMBERS_KsurfBase(I, R, S, L, A, G, F, Y)       \
    I(nnodes, "0", "")                                     \
    I(ntri, "0", "")                                       \
    A(coord, "float", "[nnodes][3]", "", "")               \
    A(extents, "float", "[6]", "{0, 0, 0, 1, 1, 1}", "")   \
    A(tri_list, "int", "[ntri][3]", "", "")
KZ_GROUP_BINDING(KsurfBase, "KsurfBase", "KsurfBase", KZ_MEMBERS_KsurfBase)

KZ_GROUP_ARRAY(KmultiSurfBase_surfbase_array, KsurfBase, "KsurfBase", "KsurfBase")

// Ten surface slots with their use flags and the totals over the used slots.
#define KZ_MEMBERS_KmultiSurfBase(I, R, S, L, A, G, F, Y)     \
    A(used, "int", "[10]", "", "")                            \
    Y(surfbase, KmultiSurfBase_surfbase_array, "[10]", "")    \
    I(all_nnodes, "0", "")                                    \
    I(all_ntri, "0", "")                                      \
    A(all_extents, "float", "[6]", "{0, 0, 0, 1, 1, 1}", "")
KZ_GROUP_BINDING(KmultiSurfBase, "KmultiSurfBase", "KmultiSurfBase", KZ_MEMBERS_KmultiSurfBase)

// The surface offset: reference length, local axes, reference axis, the centre glyph ("cent_") and the
// direction glyph ("disp_") whose arrays follow their counts, and the frame the surface had when loaded.
#define KZ_MEMBERS_KsurfOffset(I, R, S, L, A, G, F, Y)           \
    R(basesize, "10", "")                                        \
    R(pointsize, "1", "")                                        \
    A(local_xvec, "float", "[3]", "{1, 0, 0}", "")               \
    A(local_yvec, "float", "[3]", "{0, 1, 0}", "")               \
    A(local_zvec, "float", "[3]", "{0, 0, 1}", "")               \
    I(axis_on, "0", "")                                          \
    I(axis_num, "0", "")                                         \
    A(axis_coord, "float", "[6]", "{0, 0, 0, 0, 0, 0}", "")      \
    I(cent_nnodes, "0", "")                                      \
    I(cent_nlines, "0", "")                                      \
    R(cent_point, "0", "")                                       \
    A(cent_base, "float", "[3]", "{0, 0, 0}", "")                \
    A(cent_coord, "float", "[cent_nnodes][3]", "", "")           \
    A(cent_color, "float", "[cent_nnodes][3]", "", "")           \
    A(cent_lists, "int", "[cent_nlines][2]", "", "")             \
    I(disp_nnodes, "0", "")                                      \
    I(disp_nlines, "0", "")                                      \
    R(disp_point, "110", "")                                     \
    A(disp_base, "float", "[3]", "{0, 0, 0}", "")                \
    A(disp_coord, "float", "[disp_nnodes][3]", "", "")           \
    A(disp_color, "float", "[disp_nnodes][3]", "", "")           \
    A(disp_lists, "int", "[disp_nlines][2]", "", "")             \
    A(local_xvec_org, "float", "[3]", "{1, 0, 0}", "")           \
    A(local_yvec_org, "float", "[3]", "{0, 1, 0}", "")           \
    A(local_zvec_org, "float", "[3]", "{0, 0, 1}", "")           \
    A(cent_base_org, "float", "[3]", "{0, 0, 0}", "")
KZ_GROUP_BINDING(KsurfOffset, "KsurfOffset", "KsurfOffset", KZ_MEMBERS_KsurfOffset)

// The placement transform of an imported surface or primitive.
#define KZ_MEMBERS_KmatrixForm(I, R, S, L, A, G, F, Y)                                    \
    A(trans, "float", "[3]", "{0, 0, 0}", "")                                             \
    A(matrix, "float", "[16]", "{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}", "")    \
    R(scale, "1", "")
KZ_GROUP_BINDING(KmatrixForm, "KmatrixForm", "KmatrixForm", KZ_MEMBERS_KmatrixForm)

// A primitive tool solid in its own frame: nodes, wedge and hexahedron cells, extents, local axes, and the
// centre marker ("cent_") and axis arrows ("disp_") whose arrays follow their counts.
#define KZ_MEMBERS_KprimBase(I, R, S, L, A, G, F, Y)             \
    I(nnodes, "0", "")                                           \
    I(ntetra, "0", "")                                           \
    I(nprism, "0", "")                                           \
    I(nhexa, "0", "")                                            \
    A(coord, "float", "[nnodes][3]", "", "")                     \
    A(extents, "float", "[6]", "{0, 0, 0, 1, 1, 1}", "")         \
    A(tetra_list, "int", "[ntetra][4]", "", "")                  \
    A(prism_list, "int", "[nprism][6]", "", "")                  \
    A(hexa_list, "int", "[nhexa][8]", "", "")                    \
    A(local_xvec, "float", "[3]", "{1, 0, 0}", "")               \
    A(local_yvec, "float", "[3]", "{0, 1, 0}", "")               \
    A(local_zvec, "float", "[3]", "{0, 0, 1}", "")               \
    I(cent_nnodes, "0", "")                                      \
    I(cent_nlines, "0", "")                                      \
    A(cent_base, "float", "[3]", "{0, 0, 0}", "")                \
    A(cent_coord, "float", "[cent_nnodes][3]", "", "")           \
    A(cent_color, "float", "[cent_nnodes][3]", "", "")           \
    A(cent_lists, "int", "[cent_nlines][2]", "", "")             \
    I(disp_nnodes, "0", "")                                      \
    I(disp_nlines, "0", "")                                      \
    A(disp_base, "float", "[3]", "{0, 0, 0}", "")                \
    A(disp_coord, "float", "[disp_nnodes][3]", "", "")           \
    A(disp_color, "float", "[disp_nnodes][3]", "", "")           \
    A(disp_lists, "int", "[disp_nlines][2]", "", "")
KZ_GROUP_BINDING(KprimBase, "KprimBase", "KprimBase", KZ_MEMBERS_KprimBase)

// What the display draws around an edited tool or surface: the object, its centre and axis marks, the stored
// pick; the marks' display type, the stored pick and its marker radius.
#define KZ_MEMBERS_KpickDraw(I, R, S, L, A, G, F, Y)             \
    A(visible, "int", "[3]", "{1, 1, 0}", "")                    \
    I(type, "0", "")                                             \
    I(npick, "0", "")                                            \
    A(picks, "float", "[6]", "{0, 0, 0, 0, 0, 0}", "")           \
    R(pick_radii, "1", "")
KZ_GROUP_BINDING(KpickDraw, "KpickDraw", "KpickDraw", KZ_MEMBERS_KpickDraw)

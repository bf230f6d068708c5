// Binding classes of studio's own V group types: the rule keys, the geometry groups, the model-part and
// bone-axis groups, the volume, mesh-block and result groups, the settings group and the program state.
#pragma once

#include "bindings/binding.h"

// ---------------- material rules ----------------

#define KZ_MEMBERS_Ksurface(I, R, S, L, A, G, F, Y) \
    I(type, "0", "")                                \
    I(group, "0", "")                               \
    I(sub, "0", "")
// Turns member lists into C++ binding classes for the studio's V groups. A list is a macro with
// eight parameters, one per member kind, so the same list can be expanded in several ways; a group
// class comes from handing its list to KZ_GROUP_BINDING. Element classes and their KZ_GROUP_ARRAY
// types stand before the groups that hold them, because the outer list names them. Array sizes are
// V texts that often refer to a count, such as "[nkind]", and a list names that count before the
// arrays it sizes. Three classes built on kit types are written out by hand and add their own
// class lookup.
KZ_GROUP_BINDING(Ksurface, "Ksurface", "Ksurface", KZ_MEMBERS_Ksurface)

#define KZ_MEMBERS_Kmaterial(I, R, S, L, A, G, F, Y) \
    I(type, "-1", "")                                \
    I(number, "-1", "")
KZ_GROUP_BINDING(Kmaterial, "Kmaterial", "Kmaterial", KZ_MEMBERS_Kmaterial)

#define KZ_MEMBERS_KsurfMatMap(I, R, S, L, A, G, F, Y) \
    G(surf, Ksurface, "")                              \
    G(mat, Kmaterial, "")
KZ_GROUP_BINDING(KsurfMatMap, "KsurfMatMap", "KsurfMatMap", KZ_MEMBERS_KsurfMatMap)

// ---------------- geometry before material assignment ----------------

#define KZ_MEMBERS_KgeomSpecForm(I, R, S, L, A, G, F, Y) \
    A(bprop, "int", "[2]", "", "")                       \
    I(type, "0", "")                                     \
    I(type0_val, "0", "")                                \
    I(type1n_val, "0", "")                               \
    I(type1c_val, "0", "")                               \
    I(type2m_val, "0", "")                               \
    I(type2s_val, "0", "")                               \
    I(type3_val, "0", "")                                \
    I(type4e_val, "0", "")                               \
    I(type4n_val, "0", "")                               \
    A(type0_list, "int", "[type0_val]", "", "")          \
    A(type1n_list, "int", "[type1n_val]", "", "")        \
    A(type1c_list, "int", "[type1c_val][3]", "", "")     \
    A(type2m_list, "int", "[type2m_val][3]", "", "")     \
    A(type2s_list, "int", "[type2s_val][3]", "", "")     \
    A(type4n_list, "int", "[type4n_val]", "", "")        \
    A(type4m_list, "int", "[type4n_val]", "", "")
KZ_GROUP_BINDING(KgeomSpecForm, "KgeomSpecForm", "KgeomSpecForm", KZ_MEMBERS_KgeomSpecForm)

KZ_GROUP_ARRAY(KgeomBeforeForm_spec_array, KgeomSpecForm, "KgeomSpecForm", "KgeomSpecForm")
KZ_GROUP_ARRAY(KgeomBeforeForm_rule_array, KsurfMatMap, "KsurfMatMap", "KsurfMatMap")

#define KZ_MEMBERS_KgeomBeforeForm(I, R, S, L, A, G, F, Y)                                      \
    I(nnodes, "0", "")                                                                          \
    I(nsolid, "0", "")                                                                          \
    I(nshell, "0", "")                                                                          \
    I(nkind, "0", "")                                                                           \
    I(nneighb, "0", "")                                                                         \
    I(nshkey, "0", "")                                                                          \
    I(nspeckey, "0", "")                                                                        \
    A(kind2prop, "int", "[nkind]", "", "")                                                      \
    A(sokind, "int", "[nsolid]", "", "")                                                        \
    A(shkind, "int", "[nshell]", "", "")                                                        \
    A(shneighbor, "int", "[nneighb]", "", "")                                                   \
    A(shkeylists, "int", "[nshkey][3]", "", "")                                                 \
    A(centre, "double", "[3]", "{0, 0, 0}", "")                                                 \
    A(matrix, "double", "[16]", "{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}", "")         \
    Y(spec, KgeomBeforeForm_spec_array, "[nspeckey]", "")                                       \
    I(rulelen, "0", "")                                                                         \
    Y(rule, KgeomBeforeForm_rule_array, "[rulelen]", "")
KZ_GROUP_BINDING(KgeomBeforeForm, "KgeomBeforeForm", "KgeomBeforeForm", KZ_MEMBERS_KgeomBeforeForm)

// ---------------- the analysis model after meshing ----------------

#define KZ_MEMBERS_KgeomAfterForm_gapgrp(I, R, S, L, A, G, F, Y) \
    I(ngapnd, "0", "")                                           \
    I(ngapsh, "0", "")                                           \
    A(gandlist, "int", "[ngapnd][2]", "", "")                    \
    A(ganorm, "float", "[ngapnd][3]", "", "")                    \
    A(gaarea, "float", "[ngapnd][2]", "", "")                    \
    A(gashlist, "int", "[ngapsh][6]", "", "")
KZ_GROUP_BINDING(KgeomAfterForm_gapgrp, "KgeomAfterForm.gapgrp", "group", KZ_MEMBERS_KgeomAfterForm_gapgrp)

#define KZ_MEMBERS_KgeomAfterForm_touchgrp(I, R, S, L, A, G, F, Y) \
    A(ntouch, "int", "[2]", "{0, 0}", "")                          \
    A(touchmlist, "int", "[ntouch[0]][3]", "", "")                 \
    A(touchslist, "int", "[ntouch[1]][3]", "", "")
KZ_GROUP_BINDING(KgeomAfterForm_touchgrp, "KgeomAfterForm.touchgrp", "group", KZ_MEMBERS_KgeomAfterForm_touchgrp)

#define KZ_MEMBERS_KgeomAfterForm_trussgrp(I, R, S, L, A, G, F, Y) \
    I(trussnum, "0", "")                                           \
    A(trusslist, "int", "[trussnum][2]", "", "")
KZ_GROUP_BINDING(KgeomAfterForm_trussgrp, "KgeomAfterForm.trussgrp", "group", KZ_MEMBERS_KgeomAfterForm_trussgrp)

KZ_GROUP_ARRAY(KgeomAfterForm_gapgrp_array, KgeomAfterForm_gapgrp, "KgeomAfterForm.gapgrp", "KgeomAfterForm_gapgrp")
KZ_GROUP_ARRAY(KgeomAfterForm_touchgrp_array, KgeomAfterForm_touchgrp, "KgeomAfterForm.touchgrp",
               "KgeomAfterForm_touchgrp")
KZ_GROUP_ARRAY(KgeomAfterForm_trussgrp_array, KgeomAfterForm_trussgrp, "KgeomAfterForm.trussgrp",
               "KgeomAfterForm_trussgrp")

#define KZ_MEMBERS_KgeomAfterForm(I, R, S, L, A, G, F, Y)                      \
    I(changed, "0", "")                                                        \
    I(nnodes, "0", "")                                                         \
    I(nsolid, "0", "")                                                         \
    I(nrubb, "0", "")                                                          \
    I(nshell, "0", "")                                                         \
    A(ngaps, "int", "[3]", "{0, 0, 0}", "")                                    \
    A(ntouchs, "int", "[3]", "{0, 0, 0}", "")                                  \
    A(ntruss, "int", "[2]", "{0, 0}", "")                                      \
    I(nprop, "0", "")                                                          \
    A(bones_solid, "int", "[10]", "", "")                                      \
    A(bones_shell, "int", "[10]", "", "")                                      \
    A(others_solid, "int", "[10]", "", "")                                     \
    A(others_shell, "int", "[10]", "", "")                                     \
    A(rubb_solid, "int", "[10]", "", "")                                       \
    A(soprop, "int", "[nsolid]", "", "")                                       \
    A(shprop, "int", "[nshell]", "", "")                                       \
    Y(gapgrp, KgeomAfterForm_gapgrp_array, "[ngaps[2]]", "")                   \
    Y(touchgrp, KgeomAfterForm_touchgrp_array, "[ntouchs[1]]", "")             \
    A(sp_limit, "int", "[ntouchs[2]][2]", "", "")                              \
    Y(trussgrp, KgeomAfterForm_trussgrp_array, "[ntruss[1]]", "")
KZ_GROUP_BINDING(KgeomAfterForm, "KgeomAfterForm", "KgeomAfterForm", KZ_MEMBERS_KgeomAfterForm)

// ---------------- model parts and bone axes ----------------

#define KZ_MEMBERS_KmodelForm(I, R, S, L, A, G, F, Y) \
    I(accept, "0", "")                                \
    I(nnodes, "0", "")                                \
    I(nshell, "0", "")                                \
    I(nsolid, "0", "")                                \
    I(sh_plane, "0", "")                              \
    I(ngroup, "0", "")                                \
    A(nd_numbs, "int", "[nnodes]", "", "")            \
    A(nd_group, "int", "[nnodes]", "", "")            \
    A(sh_numbs, "int", "[nshell]", "", "")            \
    A(sh_group, "int", "[nshell]", "", "")            \
    A(sh_lists, "int", "[nshell][3]", "", "")         \
    A(so_numbs, "int", "[nsolid]", "", "")            \
    A(so_group, "int", "[nsolid]", "", "")            \
    A(so_lists, "int", "[nsolid][4]", "", "")         \
    I(all_nnodes, "0", "")                            \
    I(all_nshell, "0", "")                            \
    I(all_nsolid, "0", "")                            \
    I(inf_select, "0", "")                            \
    I(inf_ncells, "0", "")
KZ_GROUP_BINDING(KmodelForm, "KmodelForm", "KmodelForm", KZ_MEMBERS_KmodelForm)

// The model split into connected clusters: a surface flag and a cluster number (from 1) per node, a cluster number
// per shell and per solid.
#define KZ_MEMBERS_KclusterForm(I, R, S, L, A, G, F, Y) \
    I(nnodes, "0", "")                                  \
    I(nshell, "0", "")                                  \
    I(nsolid, "0", "")                                  \
    I(ncluster, "0", "")                                \
    A(nd_faces, "byte", "[nnodes]", "", "")             \
    A(nd_clust, "int", "[nnodes]", "", "")              \
    A(sh_clust, "int", "[nshell]", "", "")              \
    A(so_clust, "int", "[nsolid]", "", "")
KZ_GROUP_BINDING(KclusterForm, "KclusterForm", "KclusterForm", KZ_MEMBERS_KclusterForm)

// The V defaults are the reset state of the bone axes: every segment from (0, 0, 0) to (0, 0, 1).
#define KZ_MEMBERS_KbaxisForm_parts(I, R, S, L, A, G, F, Y)                        \
    I(axistype, "0", "")                                                           \
    A(point, "double", "[5][6]", kz::studio::v_repeat("0, 0, 0, 0, 0, 1", 5), "")  \
    A(vector, "double", "[5][3]", kz::studio::v_repeat("0, 0, 1", 5), "")         \
    A(alpha, "double", "[5]", "{0, 0, 0, 0, 0}", "")                               \
    A(beta, "double", "[5]", "{0, 0, 0, 0, 0}", "")
KZ_GROUP_BINDING(KbaxisForm_parts, "KbaxisForm.parts", "group", KZ_MEMBERS_KbaxisForm_parts)

KZ_GROUP_ARRAY(KbaxisForm_parts_array, KbaxisForm_parts, "KbaxisForm.parts", "KbaxisForm_parts")

#define KZ_MEMBERS_KbaxisForm(I, R, S, L, A, G, F, Y)   \
    A(axis_calc, "int", "[5]", "{0, 0, 0, 0, 0}", "")   \
    Y(parts, KbaxisForm_parts_array, "[5]", "")
KZ_GROUP_BINDING(KbaxisForm, "KbaxisForm", "KbaxisForm", KZ_MEMBERS_KbaxisForm)

// ---------------- ROI volume header ----------------

#define KZ_MEMBERS_KroiForm(I, R, S, L, A, G, F, Y) \
    A(dims, "int", "[3]", "{0, 0, 0}", "")          \
    A(origin, "double", "[2]", "{0, 0}", "")        \
    A(dij, "double", "[2]", "{0, 0}", "")           \
    A(dk, "double", "[dims[2]]", "", "")            \
    A(ctm_i, "int", "[2]", "{0, 0}", "")            \
    A(ctm_j, "int", "[2]", "{0, 0}", "")            \
    A(ctm_k, "int", "[2]", "{0, 0}", "")            \
    A(thres, "int", "[7]", "", "")                  \
    A(all_thval, "int", "[14]", "", "")             \
    A(grpflag, "int", "[7]", "", "")
KZ_GROUP_BINDING(KroiForm, "KroiForm", "KroiForm", KZ_MEMBERS_KroiForm)

// ---------------- mesh blocks ----------------

// One mesh block: a kit mesh with its colour and visibility.
#define KZ_MEMBERS_KmultiBase_fields(I, R, S, L, A, G, F, Y) \
    A(one_color, "float", "[3]", "{1, 1, 1}", "")            \
    I(visible, "1", "")
class KmultiBase_fields : public virtual OMXgroup, public FLD_Mesh {
public:
    // OMXgroup is a virtual base, so the most derived class constructs it. For a plain mesh block
    // that is this constructor, and type, "KmultiBase.fields" unless the caller gives another,
    // reaches OMXgroup from here. In a class derived from this one, the OMXgroup initialiser here
    // is skipped and that class has to pass its own type name. FLD_Mesh gets the same parent,
    // name, mode and view but the kit's name "Mesh". No comma stands before KZ_MEMBER_INITS
    // because the macro has to bring its own; adding one here would break the initialiser list.
    KmultiBase_fields(OMobj_id parent, const char* name, int mode, OMXobj* parent_view,
                      const char* type = "KmultiBase.fields")
        : OMXgroup(parent, name, mode, parent_view, type),
          FLD_Mesh(parent, name, mode, parent_view, "Mesh") KZ_MEMBER_INITS(KZ_MEMBERS_KmultiBase_fields) {}
    // Answers a request for one of the object's classes by name with an untyped pointer to that
    // part of the object. The conversion has to happen here, where the static type is known: with
    // a virtual base and a kit base, the parts of one object need not share an address, and a void
    // pointer can't be adjusted later. The caller must therefore cast the result to exactly the
    // class it asked for, and must be ready for null when the name is not one this object can
    // supply.
    void* named_class_ptr(const char* name) override {
        // The class's own name is tested before the kit test, so this answer doesn't depend on
        // what kit_class_name accepts. The text compared is the C++ spelling with an underscore,
        // not the V type name "KmultiBase.fields" with a dot that the constructor passes on. The
        // same underscore spelling is the last argument of KZ_GROUP_ARRAY for
        // KmultiBase_fields_array, so a rename of the class has to change both texts together with
        // the class itself; the compiler can't notice a string that was left behind.
        if (kz::studio::same_name(name, "KmultiBase_fields")) return static_cast<void*>(this);
        // A name that kit_class_name rejects ends here with null, without FLD_Mesh being asked. An
        // accepted name goes to the base, which converts from its own part of the object, so its
        // pointer is right for the kit class requested and is handed on unchanged. The FLD_Mesh::
        // qualifier is essential: it switches off virtual dispatch. A plain named_class_ptr(name)
        // would come straight back to this override and, for an accepted name other than the
        // class's own, recurse without end.
        return kz::studio::kit_class_name(name) ? FLD_Mesh::named_class_ptr(name) : nullptr;
    }
    // Takes the same member list as KZ_MEMBER_INITS in the constructor. The class body declares no
    // data of its own besides this macro, so one_color and visible come from here while their
    // starting values come from the constructor. Sharing the list keeps the two in step: C++
    // initialises members in the order of declaration, and both orders follow the list. A new
    // member therefore belongs in KZ_MEMBERS_KmultiBase_fields and not in the class body, where it
    // would miss the common treatment. By the list, a fresh block is white, {1, 1, 1}, and
    // visible.
    KZ_BINDING_COMMON(KmultiBase_fields, "KmultiBase.fields", "Mesh", "Mesh", KZ_MEMBERS_KmultiBase_fields)
};

// Reset values of the parts of an import slot.
#define KZ_MEMBERS_KmultiBase_impParts(I, R, S, L, A, G, F, Y)                                       \
    I(ngroup, "0", "")                                                                               \
    A(imp_name, "string", "[20]", "", "")                                                            \
    A(nodearr, "int", "[20]", "", "")                                                                \
    A(shellarr, "int", "[20]", "", "")                                                               \
    A(baseaxis, "float", "[20][6]", kz::studio::v_repeat("0, 0, 0, 1, 1, 1", 20), "")                \
    A(centre, "float", "[20][3]", "", "")                                                            \
    A(disppos, "float", "[20][3]", "", "")                                                           \
    A(dispsiz, "float", "[20]", kz::studio::v_repeat("1", 20), "")                                   \
    A(localvec, "float", "[20][9]", kz::studio::v_repeat("1, 0, 0, 0, 1, 0, 0, 0, 1", 20), "")       \
    A(centre_org, "float", "[20][3]", "", "")                                                        \
    A(localvec_org, "float", "[20][9]", kz::studio::v_repeat("1, 0, 0, 0, 1, 0, 0, 0, 1", 20), "")
// The arrays have a fixed first dimension of 20, and ngroup, which starts at 0, does not size
// them; code that fills them must keep its index in 0 to 19. The repeat count given to v_repeat
// has to match that dimension: 20 copies of the six baseaxis values make the 120 numbers of
// "[20][6]", and 20 copies of a 3 by 3 identity make the 180 of "[20][9]". KmultiBase holds 7 of
// these groups, so there are 7 * 20 = 140 names, the size of impname in KmeshForm. Changing the 20
// means changing all of these.
KZ_GROUP_BINDING(KmultiBase_impParts, "KmultiBase.impParts", "group", KZ_MEMBERS_KmultiBase_impParts)

KZ_GROUP_ARRAY(KmultiBase_fields_array, KmultiBase_fields, "KmultiBase.fields", "KmultiBase_fields")
KZ_GROUP_ARRAY(KmultiBase_impParts_array, KmultiBase_impParts, "KmultiBase.impParts", "KmultiBase_impParts")

#define KZ_MEMBERS_KmultiBase(I, R, S, L, A, G, F, Y)  \
    A(roigrp, "int", "[7]", "", "")                    \
    A(impgrp, "int", "[7]", "", "")                    \
    A(mstype, "int", "[7]", "", "")                    \
    A(capa_org, "double", "[7]", "", "")               \
    A(capa_cal, "double", "[7]", "", "")               \
    A(roi_name, "string", "[7]", "", "")               \
    Y(fields, KmultiBase_fields_array, "[14]", "")     \
    Y(impParts, KmultiBase_impParts_array, "[7]", "")  \
    I(total_grp, "0", "")                              \
    I(total_nnodes, "0", "")                           \
    I(total_nshell, "0", "")                           \
    I(npoints, "0", "")                                \
    A(points, "float", "[npoints][3]", "", "")
KZ_GROUP_BINDING(KmultiBase, "KmultiBase", "KmultiBase", KZ_MEMBERS_KmultiBase)

// ---------------- analysis result field ----------------

KZ_GROUP_ARRAY(KresultBase_cell_set_cell_data_array, FLD_Data_Array, "Data_Array", "FLD_Data_Array")

// One cell set of a result: the kit cell set, whose cell data carry the results per element.
#define KZ_MEMBERS_KresultBase_cell_set(I, R, S, L, A, G, F, Y) \
    I(ncell_data, "0", KZ_FROM_KIT_BASE)                        \
    Y(cell_data, KresultBase_cell_set_cell_data_array, "[ncell_data]", KZ_FROM_KIT_BASE)
class KresultBase_cell_set : public virtual OMXgroup, public FLD_Cell_Set {
public:
    // Construction order is set by the language and not by the way the initialisers are written:
    // the virtual base OMXgroup comes first, then FLD_Cell_Set, then the members from the list.
    // The members can therefore rely on the group and the kit part being in place. Both
    // constructor calls get the same parent, name, mode and parent_view, so they describe one V
    // object seen as two types: "KresultBase.cell_set" for the group and "Cell_Set" for the kit
    // part. Passing different values to the two would split that single object into unrelated
    // views.
    KresultBase_cell_set(OMobj_id parent, const char* name, int mode, OMXobj* parent_view,
                         const char* type = "KresultBase.cell_set")
        : OMXgroup(parent, name, mode, parent_view, type),
          FLD_Cell_Set(parent, name, mode, parent_view, "Cell_Set") KZ_MEMBER_INITS(KZ_MEMBERS_KresultBase_cell_set) {}
    // Gives access to a result's cell set either as this class or as a kit class that FLD_Cell_Set
    // can supply. The lookup concerns this one element only. A cell set is a member of KresultBase
    // and not one of its base classes, so asking a KresultBase object for "KresultBase_cell_set"
    // doesn't lead here; the caller first has to take an element of the cell_set array and then
    // ask that element. The pointer returned refers to the existing object, so it creates nothing
    // and is usable only while that object lives.
    void* named_class_ptr(const char* name) override {
        // The cast to void* keeps the address of the KresultBase_cell_set object itself and drops
        // its type. It may be turned back only into a KresultBase_cell_set pointer. A caller that
        // wants the kit view must ask by the kit class name instead, so that the conversion to the
        // base is done with full type knowledge; reinterpreting this pointer as FLD_Cell_Set would
        // rest on the layout the compiler happened to choose.
        if (kz::studio::same_name(name, "KresultBase_cell_set")) return static_cast<void*>(this);
        // There are two ways to get null here: the name fails kit_class_name, or it passes and
        // FLD_Cell_Set itself returns null. The caller sees no difference between them. The base
        // has to be the kit class this class really derives from; after a change of base, this
        // call, the constructor and the "Cell_Set" texts in the binding macro must all follow. As
        // in the mesh block, the qualified call keeps the request from coming back to this
        // override.
        return kz::studio::kit_class_name(name) ? FLD_Cell_Set::named_class_ptr(name) : nullptr;
    }
    // Both members in this list end in KZ_FROM_KIT_BASE, where the members of a mesh block have an
    // empty text; keep that tag on them when the list is edited. The count stands first and starts
    // at 0, so a new cell set has no result arrays. The length of cell_data is written as
    // "[ncell_data]": with a count of 2 the array has two entries, at index 0 and 1, and index 2
    // is already outside. Code that walks the arrays should take its limit from the count and not
    // from a fixed number.
    KZ_BINDING_COMMON(KresultBase_cell_set, "KresultBase.cell_set", "Cell_Set", "Cell_Set",
                      KZ_MEMBERS_KresultBase_cell_set)
};

// Has to stand after the class above and before KresultBase, whose member list uses
// KresultBase_cell_set_array as the type of cell_set. The list macro alone would not need it,
// since a macro body is only looked at when it is expanded, but the expansion inside KresultBase
// does. The two strings are different spellings of the element type: the one with the dot equals
// the default type in the element's constructor, and the one with the underscore equals the name
// its named_class_ptr compares. Swapping them still compiles, as both are plain strings.
KZ_GROUP_ARRAY(KresultBase_cell_set_array, KresultBase_cell_set, "KresultBase.cell_set", "KresultBase_cell_set")

// An extra node-data group holds its own node count: the nodes of the subset it carries values for.
#define KZ_NODE_SUBSET "long nnodes = 0;"
#define KZ_MEMBERS_KresultBase(I, R, S, L, A, G, F, Y)                           \
    L(nnodes, "0", KZ_FROM_KIT_BASE)                                             \
    I(ncell_sets, "0", KZ_FROM_KIT_BASE)                                         \
    Y(cell_set, KresultBase_cell_set_array, "[ncell_sets]", KZ_FROM_KIT_BASE)    \
    I(solver_version, "1", "")                                                   \
    F(L1_data, FLD_Node_Data, "Node_Data", KZ_NODE_SUBSET, "")                                   \
    F(L2_data, FLD_Node_Data, "Node_Data", KZ_NODE_SUBSET, "")                                   \
    F(L3_data, FLD_Node_Data, "Node_Data", KZ_NODE_SUBSET, "")                                   \
    F(L4_data, FLD_Node_Data, "Node_Data", KZ_NODE_SUBSET, "")
class KresultBase : public virtual OMXgroup, public FLD_Mesh, public FLD_Cell_Data, public FLD_Node_Data {
public:
    // Builds one V object that is mesh, cell data and node data at once, which is why the three
    // kit bases all receive the same parent, name, mode and parent_view and differ only in the kit
    // type name. After the virtual OMXgroup they are constructed in the order of the class's base
    // list, whatever order the initialisers have; keeping both the same avoids a misleading
    // reading and a compiler warning. The type default names the whole group, and it takes effect
    // only where KresultBase is the most derived class.
    KresultBase(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type = "KresultBase")
        : OMXgroup(parent, name, mode, parent_view, type),
          FLD_Mesh(parent, name, mode, parent_view, "Mesh"),
          FLD_Cell_Data(parent, name, mode, parent_view, "Cell_Data"),
          FLD_Node_Data(parent, name, mode, parent_view, "Node_Data") KZ_MEMBER_INITS(KZ_MEMBERS_KresultBase) {}
    // Searches in a fixed order: the class itself, then mesh, cell data and node data, and returns
    // the first pointer found. The order matters only for a class that more than one base can
    // supply; the mesh part then answers. With three kit bases the parts generally lie at
    // different addresses, so each base has to do its own conversion, and a pointer obtained under
    // one class name must not be used as another. Null means that the name was rejected or that
    // none of the three bases knew it.
    void* named_class_ptr(const char* name) override {
        // Handled before the kit filter because "KresultBase" is the studio's own class and need
        // not count as a kit name; with the two tests exchanged, a rejection by kit_class_name
        // would hide the class from its own lookup. The pointer stands for the complete result
        // object. Code that needs its mesh, cell data or node data part should ask for that kit
        // class by name, since only the first base could even happen to share this address.
        if (kz::studio::same_name(name, "KresultBase")) return static_cast<void*>(this);
        // One filter serves all three bases, so it is an early return here and not the conditional
        // expression used in the two classes with a single kit base. Whatever it rejects never
        // reaches a base, even if a base would have recognised the name. From this point on the
        // name is known to have passed the filter, but that is no promise of a match: each base
        // may still return null, and the next lines rely on null meaning "not mine, try the next".
        if (!kz::studio::kit_class_name(name)) return nullptr;
        // The pointer is declared inside the condition, so it exists only for this test, and the
        // next line can use the same name for its own result. For a class that only the cell data
        // part knows, this call gives null, the return is skipped and the next line finds it; for
        // a mesh class the search ends here and the other two bases are not asked. Returning the
        // result without the null test would cut off everything but the mesh.
        if (void* p = FLD_Mesh::named_class_ptr(name)) return p;
        // Reached only when the mesh part gave null. The qualified call passes the FLD_Cell_Data
        // part of this object, so the pointer is adjusted to that part before the base converts it
        // further. The result has to go out as it is: casting it again with this class's address,
        // as in the test of the class's own name, would undo the adjustment and point to a
        // different part of the object.
        if (void* p = FLD_Cell_Data::named_class_ptr(name)) return p;
        // The last candidate needs no test, because its null is also the answer for the whole
        // search. If a fourth kit base is added, this line has to become a test like the two
        // above, with the new base's call as the final return. The new base must also be entered
        // in the class's base list, in the constructor's initialisers and in the "Mesh, Cell_Data,
        // Node_Data" text below, or the C++ class and its V description would no longer agree.
        return FLD_Node_Data::named_class_ptr(name);
    }
    // The base text lists the kit types in the same order as the C++ bases. In the member list,
    // nnodes, ncell_sets and cell_set carry KZ_FROM_KIT_BASE, while solver_version, which starts
    // at 1, and the four extra node-data groups have an empty text there. nnodes is the one member
    // in these lists given with L instead of I, matching the long in KZ_NODE_SUBSET. Each extra
    // group starts with its own count of 0. If a mesh has 1000 nodes and L1_data covers 200, loops
    // over L1_data end at 200, and its positions are not mesh node numbers.
    KZ_BINDING_COMMON(KresultBase, "KresultBase", "KresultBase", "Mesh, Cell_Data, Node_Data", KZ_MEMBERS_KresultBase)
};

// ---------------- project settings ----------------

// Member for member the settings record of the project's settings file, in its order.
#define KZ_MEMBERS_KsetForm(I, R, S, L, A, G, F, Y) \
    I(phantom, "0", "") \
    I(meshertype, "0", "") \
    A(sh_create, "int", "[8]", "", "") \
    A(sh_size, "double", "[8]", "", "") \
    A(sh_iso1, "int", "[8]", "", "") \
    A(sh_iso2, "int", "[8]", "", "") \
    A(sh_iso3, "double", "[8]", "", "") \
    I(so_auto, "0", "") \
    R(so_base, "0", "") \
    R(so_min, "0", "") \
    R(so_max, "0", "") \
    A(so_edge, "int", "[14]", "", "") \
    A(so_mag, "double", "[14]", "", "") \
    A(so_maxsiz, "double", "[14]", "", "") \
    A(so_maxon, "int", "[14]", "", "") \
    R(so_criterion, "0", "") \
    I(so_corenum, "0", "") \
    R(ftw_global_idealsize, "0", "") \
    R(ftw_global_tolerance, "0", "") \
    A(ftw_parts, "int", "[14]", "", "") \
    A(ftw_idealsize, "double", "[14]", "", "") \
    A(ftw_simplify, "int", "[14]", "", "") \
    A(ftw_tolerance, "double", "[14]", "", "") \
    R(ftw_stop_energy, "0", "") \
    I(ftw_max_iter, "0", "") \
    I(ftw_winding_flg, "0", "") \
    I(b_proptype, "0", "") \
    R(b_youngval, "0", "") \
    R(b_poissonval, "0", "") \
    R(b_stressval, "0", "") \
    R(b_yieldval, "0", "") \
    R(b_relaxval, "0", "") \
    R(b_densityval, "0", "") \
    I(b_youngflg, "0", "") \
    I(b_poissonflg, "0", "") \
    I(b_stressflg, "0", "") \
    I(b_yieldflg, "0", "") \
    I(b_relaxflg, "0", "") \
    I(b_densityflg, "0", "") \
    R(b_dens_a, "0", "") \
    R(b_dens_b, "0", "") \
    I(b_dens_lim1, "0", "") \
    R(b_dens_val1, "0", "") \
    I(b_dens_lim2, "0", "") \
    R(b_dens_val2, "0", "") \
    I(b_yong_lim1, "0", "") \
    R(b_yong_val1, "0", "") \
    I(b_yong_lim2, "0", "") \
    R(b_yong_val2, "0", "") \
    I(b_yieldlim, "0", "") \
    I(b_yieldfunc, "0", "") \
    R(b_ten_rel, "0", "") \
    R(b_com_rel, "0", "") \
    R(b_brstrain, "0", "") \
    R(b_mass1, "0", "") \
    R(b_mass2, "0", "") \
    R(bsh_thick, "0", "") \
    I(bsh_method, "0", "") \
    R(bsh_cortex, "0", "") \
    R(bsh_cortex_dens, "0", "") \
    R(bsh_young, "0", "") \
    R(bsh_poisson, "0", "") \
    R(bsh_stress, "0", "") \
    R(bsh_yield, "0", "") \
    R(bsh_relax, "0", "") \
    R(bsh_density, "0", "") \
    I(bsh_dens_lim1, "0", "") \
    R(bsh_dens_val1, "0", "") \
    I(bsh_dens_lim2, "0", "") \
    R(bsh_dens_val2, "0", "") \
    I(bsh_yong_lim1, "0", "") \
    R(bsh_yong_val1, "0", "") \
    I(bsh_yong_lim2, "0", "") \
    R(bsh_yong_val2, "0", "") \
    I(bsh_yieldfunc, "0", "") \
    R(bsh_ten_rel, "0", "") \
    R(bsh_com_rel, "0", "") \
    R(bsh_brstrain, "0", "") \
    R(bsh_mass1, "0", "") \
    R(bsh_mass2, "0", "") \
    I(o_mat_kinds, "0", "") \
    R(oso_young, "0", "") \
    R(oso_poisson, "0", "") \
    R(oso_stress, "0", "") \
    R(oso_yield, "0", "") \
    R(oso_relax, "0", "") \
    R(oso_density, "0", "") \
    I(oso_yieldfunc, "0", "") \
    R(oso_ten_rel, "0", "") \
    R(oso_com_rel, "0", "") \
    R(oso_brstrain, "0", "") \
    R(oso_mass1, "0", "") \
    R(oso_mass2, "0", "") \
    R(osh_thick, "0", "") \
    I(osh_method, "0", "") \
    R(osh_young, "0", "") \
    R(osh_poisson, "0", "") \
    R(osh_stress, "0", "") \
    R(osh_yield, "0", "") \
    R(osh_relax, "0", "") \
    R(osh_density, "0", "") \
    I(osh_yieldfunc, "0", "") \
    R(osh_ten_rel, "0", "") \
    R(osh_com_rel, "0", "") \
    R(osh_brstrain, "0", "") \
    R(osh_mass1, "0", "") \
    R(osh_mass2, "0", "") \
    R(gap_interval, "0", "") \
    I(gap_select_l, "0", "") \
    R(gap_param_l, "0", "") \
    R(gap_coeff, "0", "") \
    I(rubb_kinds, "0", "") \
    R(rubb_c1, "0", "") \
    R(rubb_c2, "0", "") \
    R(rubb_young, "0", "") \
    R(rubb_density, "0", "") \
    R(rubb_mass1, "0", "") \
    R(rubb_mass2, "0", "") \
    A(forckinds, "int", "[20]", "", "") \
    A(velokinds, "int", "[5]", "", "") \
    I(disp_nodes, "0", "") \
    I(solver_type, "0", "") \
    I(solver_fix, "0", "") \
    I(solver1, "0", "") \
    A(solver2, "int", "[3]", "", "") \
    R(total_time, "0", "") \
    I(sloopauto, "0", "") \
    I(solvloop, "0", "") \
    R(thres_range, "0", "") \
    I(analstep, "0", "") \
    I(elemnum, "0", "") \
    I(interval_type, "0", "") \
    I(outputstep, "0", "") \
    R(outputtime, "0", "") \
    I(asciiout, "0", "") \
    I(printout, "0", "") \
    I(solv_kind, "0", "") \
    I(solv_gpu, "0", "") \
    I(solv_corenum, "0", "") \
    I(solv_mem, "0", "") \
    R(break_strain, "0", "") \
    I(preprocess, "0", "") \
    I(preprocess2, "0", "") \
    I(allowinvert, "0", "") \
    R(coeff_dec, "0", "") \
    R(solalpha, "0", "") \
    R(arc_length, "0", "") \
    I(arc_step, "0", "") \
    I(brkloop, "0", "") \
    I(tochloop, "0", "") \
    I(substep, "0", "") \
    I(loop_method, "0", "") \
    I(limden, "0", "") \
    R(limden_mult, "0", "") \
    I(limden_exe, "0", "") \
    A(limden_nso, "int", "[2]", "", "") \
    A(limden_org, "double", "[2]", "", "") \
    A(limden_val1, "double", "[2]", "", "") \
    A(limden_val2, "double", "[2]", "", "") \
    I(lim_break, "0", "") \
    A(lim_bsolid, "int", "[3]", "", "") \
    A(lim_bshell, "int", "[3]", "", "") \
    I(out_after_break, "0", "") \
    I(out_item, "0", "") \
    A(out_nditem, "int", "[4]", "", "") \
    A(out_clitem, "int", "[9]", "", "") \
    I(out_restart, "0", "") \
    I(use_restart, "0", "") \
    I(batch_flag, "0", "") \
    I(interupted, "0", "")

// Several sizes and names here have counterparts elsewhere: forckinds has 20 entries like the
// cases of KforceForm, and velokinds has 5 like those of KvelocForm, so these should change
// together. A shared name does not mean a shared type: gap_select_l is an integer here but a real
// in KpropForm_gaps, so a transfer between them converts. The list is one macro joined by
// backslashes; a // comment inside it would swallow all members after it, so notes belong above
// the #define. Member names are used exactly as spelled, including interupted.
KZ_GROUP_BINDING(KsetForm, "KsetForm", "KsetForm", KZ_MEMBERS_KsetForm)

// ---------------- program state ----------------

#define KZ_MEMBERS_KmenuStatus(I, R, S, L, A, G, F, Y) \
    I(visible, "0", "") \
    I(active, "1", "") \
    I(mode, "0", "") \
    I(changed, "0", "") \
    I(wait, "0", "") \
    I(wait_segment, "0", "") \
    I(wait_time, "0", "") \
    S(wait_title, "\"\"", "") \
    S(wait_mess, "\"\"", "") \
    S(project, "\"\"", "") \
    S(prjname, "\"\"", "") \
    S(prjorg, "\"\"", "") \
    I(opt_n_on, "0", "") \
    I(opt_r_on, "0", "") \
    I(opt_c_on, "0", "") \
    I(opt_w_on, "0", "") \
    I(opt_e_on, "0", "") \
    S(filename, "\"\"", "") \
    S(temp_dir, "\"\"", "") \
    S(dicom_name, "\"\"", "") \
    I(dicom_filt1, "0", "") \
    I(dicom_filt2, "0", "") \
    I(dicom_filt3, "0", "") \
    I(dicom_filt4, "0", "") \
    I(dicom_filt5, "0", "") \
    I(dicom_filt6, "0", "") \
    I(dicom_filt7, "0", "") \
    I(mesher, "0", "") \
    I(solver, "0", "") \
    I(log_on, "0", "") \
    S(log_name, "\"\"", "") \
    I(roiauto, "0", "") \
    I(ai_update, "0", "") \
    I(f_new, "0", "") \
    I(f_open, "0", "") \
    I(f_close, "0", "") \
    I(f_save, "0", "") \
    I(f_save2, "0", "") \
    I(f_exit, "0", "") \
    I(i_patient, "0", "") \
    I(i_flist, "0", "") \
    I(i_dicom, "0", "") \
    I(i_uset, "0", "") \
    I(e_system, "0", "") \
    I(e_pref, "0", "") \
    I(pe_mode, "0", "") \
    I(p_ctorg, "0", "") \
    I(p_ctroi, "0", "") \
    I(p_mesh, "0", "") \
    I(p_mate, "0", "") \
    I(p_cond, "0", "") \
    I(p_solv, "0", "") \
    I(p_solvlt, "0", "") \
    I(e_stl1, "0", "") \
    I(e_stl2, "0", "") \
    I(e_stl3, "0", "") \
    I(e_stl4, "0", "") \
    I(e_graph, "0", "") \
    I(p_simpv, "0", "") \
    I(v_ctif, "0", "") \
    I(v_ctif_ext, "0", "") \
    I(v_ctif_vis, "0", "") \
    I(v_roi, "0", "") \
    I(v_roi_ext, "0", "") \
    I(v_roi_vis, "0", "") \
    I(v_mesh, "0", "") \
    I(v_mesh_ext, "0", "") \
    I(v_mesh_vis, "0", "") \
    I(v_geom, "0", "") \
    I(v_prop, "0", "") \
    I(v_mate_vis, "0", "") \
    I(v_mate_ext, "0", "") \
    I(v_forc, "0", "") \
    I(v_forc_vis, "0", "") \
    I(v_solv, "0", "") \
    I(v_solv_vis, "0", "") \
    I(v_solv_ext, "0", "") \
    I(fs_refresh, "0", "") \
    I(fs_sys, "0", "") \
    I(fs_set, "0", "") \
    I(fs_pai, "0", "") \
    I(fs_ctm, "0", "") \
    I(fs_roi, "0", "") \
    I(fs_phan, "0", "") \
    I(fs_mesh, "0", "") \
    I(fs_geom, "0", "") \
    I(fs_prop, "0", "") \
    I(fs_forc, "0", "") \
    I(fs_cond, "0", "") \
    I(fs_soln, "0", "") \
    I(fs_solc, "0", "") \
    I(fs_log, "0", "") \
    I(fs_rst, "0", "")

KZ_GROUP_BINDING(KmenuStatus, "KmenuStatus", "KmenuStatus", KZ_MEMBERS_KmenuStatus)

// ---------------- CT volume information ----------------

#define KZ_MEMBERS_KctmForm(I, R, S, L, A, G, F, Y) \
    A(dims, "int", "[3]", "{0, 0, 0}", "")          \
    I(dpixel, "0", "")                              \
    A(dij, "double", "[2]", "{0, 0}", "")           \
    A(dk, "double", "[dims[2]]", "", "")            \
    A(origin, "double", "[2]", "{0, 0}", "")        \
    A(iminmax, "int", "[2]", "{0, 0}", "")          \
    A(jminmax, "int", "[2]", "{0, 0}", "")          \
    A(kminmax, "int", "[2]", "{0, 0}", "")          \
    I(pm, "0", "")                                  \
    A(mmx_val, "int", "[2]", "{0, 0}", "")
KZ_GROUP_BINDING(KctmForm, "KctmForm", "KctmForm", KZ_MEMBERS_KctmForm)

// ---------------- CT slice filter settings ----------------

// The clamp, smoothing, edge and merge settings of the CT slice filter, as the ROI filters and slice views read them.
#define KZ_MEMBERS_KfilterForm(I, R, S, L, A, G, F, Y) \
    I(p1_clamp, "0", "")                               \
    A(p1_clampval, "float", "[2]", "{0, 100}", "")     \
    I(p2_process, "0", "")                             \
    I(p2_insert, "0", "")                              \
    I(p2_smooth, "1", "")                              \
    I(p2_edge, "3", "")                                \
    I(p3_merge, "0", "")                               \
    R(p3_mergeval, "1.0", "")                          \
    I(p4_bitmerge, "2", "")                            \
    I(p5_linkmode, "0", "")                            \
    I(p6_setmode, "0", "")
KZ_GROUP_BINDING(KfilterForm, "KfilterForm", "KfilterForm", KZ_MEMBERS_KfilterForm)

// ---------------- phantom calibration ----------------

// One measurement per slice and rod; the V defaults are the reset state of a case.
#define KZ_MEMBERS_KphanForm_case(I, R, S, L, A, G, F, Y) \
    I(setrod, "0", "")                                    \
    A(coord, "int", "[2]", "{0, 0}", "")                  \
    I(pixel, "1", "")                                     \
    R(average, "0", "")                                   \
    I(gused, "0", "")
KZ_GROUP_BINDING(KphanForm_case, "KphanForm.case", "group", KZ_MEMBERS_KphanForm_case)

#define KZ_MEMBERS_KphanForm_graph(I, R, S, L, A, G, F, Y) \
    A(xsize, "double", "[2]", "{0, 0}", "")                \
    A(ysize, "double", "[2]", "{0, 0}", "")                \
    R(a, "0", "")                                          \
    R(b, "0", "")                                          \
    A(ct_range, "int", "[2]", "{0, 0}", "")                \
    I(zero_dens, "0", "")
KZ_GROUP_BINDING(KphanForm_graph, "KphanForm.graph", "group", KZ_MEMBERS_KphanForm_graph)

KZ_GROUP_ARRAY(KphanForm_case_array, KphanForm_case, "KphanForm.case", "KphanForm_case")

#define KZ_MEMBERS_KphanForm(I, R, S, L, A, G, F, Y)             \
    I(phantype, "0", "")                                         \
    A(setting, "int", "[3]", "{0, 0, 0}", "")                    \
    I(nslice, "0", "")                                           \
    A(slicearr, "int", "[nslice]", "", "")                       \
    I(nrod, "0", "")                                             \
    A(rodarr, "double", "[nrod]", "", "")                        \
    Y(case_, KphanForm_case_array, "[nslice * nrod]", "")         \
    G(graph, KphanForm_graph, "")
KZ_GROUP_BINDING(KphanForm, "KphanForm", "KphanForm", KZ_MEMBERS_KphanForm)

// ---------------- surface-mesh summary ----------------

// The name lists are packed: the names of the slots in use only ("impname": up to 20 a slot).
#define KZ_MEMBERS_KmeshForm(I, R, S, L, A, G, F, Y) \
    A(roi_grp, "int", "[7]", "", "")                 \
    A(roi_nnodes, "int", "[7]", "", "")              \
    A(roi_nshell, "int", "[7]", "", "")              \
    A(imp_grp, "int", "[7]", "", "")                 \
    A(imp_nnodes, "int", "[7]", "", "")              \
    A(imp_nshell, "int", "[7]", "", "")              \
    A(roiname, "string", "[7]", "", "")              \
    A(impname, "string", "[140]", "", "")
KZ_GROUP_BINDING(KmeshForm, "KmeshForm", "KmeshForm", KZ_MEMBERS_KmeshForm)

// ---------------- material properties ----------------

// A law table holds n rows of 5 values (table type 2) or 2 values (other types); its row item is sized for
// the longer form.
#define KZ_LAW_TABLE(I, A, p)                                \
    I(f_##p##_type, "0", "")                                 \
    I(f_##p##_did, "0", "")                                  \
    I(f_##p##_n, "0", "")                                    \
    A(f_##p##_pnt, "double", "[f_" #p "_n * 5]", "", "")

#define KZ_MEMBERS_KpropForm_bones(I, R, S, L, A, G, F, Y)                                          \
    I(proptype, "1", "")                                                                            \
    R(k_young, "0", "") R(k_poisson, "0", "") R(k_stress, "0", "") R(k_yield, "0", "")              \
    R(k_relax, "0", "") R(k_density, "0", "")                                                       \
    I(f_young, "0", "") I(f_poisson, "0", "") I(f_stress, "0", "") I(f_yield, "0", "")              \
    I(f_relax, "0", "") I(f_density, "0", "")                                                       \
    KZ_LAW_TABLE(I, A, young) KZ_LAW_TABLE(I, A, poisson) KZ_LAW_TABLE(I, A, stress)                \
    KZ_LAW_TABLE(I, A, yield) KZ_LAW_TABLE(I, A, relax)                                             \
    R(dens_a, "0", "") R(dens_b, "0", "") I(dens_lim1, "0", "") R(dens_val1, "0", "")               \
    I(dens_lim2, "0", "") R(dens_val2, "0", "")                                                     \
    I(yong_lim1, "0", "") R(yong_val1, "0", "") I(yong_lim2, "0", "") R(yong_val2, "0", "")         \
    I(f_yieldlim, "0", "") I(f_yieldfunc, "0", "")                                                  \
    R(f_ten_rel, "0", "") R(f_com_rel, "0", "") R(f_brstrain, "0", "") R(f_mass1, "0", "")          \
    R(f_mass2, "0", "") I(f_ctpos, "0", "") I(f_refimp, "-1", "")                                   \
    R(sh_thick, "0", "") I(sh_method, "0", "") R(sh_cortex, "0", "") R(sh_cortex_dens, "0", "")     \
    R(sh_young, "0", "") R(sh_poisson, "0", "") R(sh_stress, "0", "") R(sh_yield, "0", "")          \
    R(sh_relax, "0", "") R(sh_density, "0", "")                                                     \
    I(sh_dens_lim1, "0", "") R(sh_dens_val1, "0", "") I(sh_dens_lim2, "0", "")                      \
    R(sh_dens_val2, "0", "")                                                                        \
    I(sh_yong_lim1, "0", "") R(sh_yong_val1, "0", "") I(sh_yong_lim2, "0", "")                      \
    R(sh_yong_val2, "0", "")                                                                        \
    I(sh_yieldfunc, "0", "")                                                                        \
    R(sh_ten_rel, "0", "") R(sh_com_rel, "0", "") R(sh_brstrain, "0", "") R(sh_mass1, "0", "")      \
    R(sh_mass2, "0", "")
KZ_GROUP_BINDING(KpropForm_bones, "KpropForm.bones", "group", KZ_MEMBERS_KpropForm_bones)

#define KZ_MEMBERS_KpropForm_others(I, R, S, L, A, G, F, Y)                                         \
    I(mat_kinds, "0", "")                                                                           \
    R(so_young, "0", "") R(so_poisson, "0", "") R(so_stress, "0", "") R(so_yield, "0", "")          \
    R(so_relax, "0", "") R(so_density, "0", "") I(so_yieldfunc, "0", "")                            \
    R(so_ten_rel, "0", "") R(so_com_rel, "0", "") R(so_brstrain, "0", "") R(so_mass1, "0", "")      \
    R(so_mass2, "0", "")                                                                            \
    R(sh_thick, "0", "") I(sh_method, "0", "")                                                      \
    R(sh_young, "0", "") R(sh_poisson, "0", "") R(sh_stress, "0", "") R(sh_yield, "0", "")          \
    R(sh_relax, "0", "") R(sh_density, "0", "") I(sh_yieldfunc, "0", "")                            \
    R(sh_ten_rel, "0", "") R(sh_com_rel, "0", "") R(sh_brstrain, "0", "") R(sh_mass1, "0", "")      \
    R(sh_mass2, "0", "")
KZ_GROUP_BINDING(KpropForm_others, "KpropForm.others", "group", KZ_MEMBERS_KpropForm_others)

#define KZ_MEMBERS_KpropForm_rubber(I, R, S, L, A, G, F, Y)                                         \
    I(rubb_kinds, "0", "")                                                                          \
    R(rubb_c1, "0", "") R(rubb_c2, "0", "") R(rubb_young, "0", "") R(rubb_density, "0", "")         \
    R(rubb_mass1, "0", "") R(rubb_mass2, "0", "")
KZ_GROUP_BINDING(KpropForm_rubber, "KpropForm.rubber", "group", KZ_MEMBERS_KpropForm_rubber)

// "gap_select_l" is read as an integer and written as a real: a double holds both.
#define KZ_MEMBERS_KpropForm_gaps(I, R, S, L, A, G, F, Y)                                           \
    I(gap_lencalc, "0", "") R(gap_minleng, "0", "") R(gap_fixleng, "0", "")                         \
    R(gap_select_l, "0", "") R(gap_param_l, "0", "") R(gap_coeff, "0", "")                          \
    R(gap_fric, "0", "") R(gap_speed, "0", "")
KZ_GROUP_BINDING(KpropForm_gaps, "KpropForm.gaps", "group", KZ_MEMBERS_KpropForm_gaps)

#define KZ_MEMBERS_KpropForm_touchs(I, R, S, L, A, G, F, Y) \
    R(touch_fric, "0", "")                                  \
    R(touch_speed, "0", "")
KZ_GROUP_BINDING(KpropForm_touchs, "KpropForm.touchs", "group", KZ_MEMBERS_KpropForm_touchs)

// One row of a truss tension table.
#define KZ_MEMBERS_KpropForm_table(I, R, S, L, A, G, F, Y) \
    R(strain, "0", "")                                     \
    R(tension, "0", "")
KZ_GROUP_BINDING(KpropForm_table, "KpropForm.trusses.tension.table", "group", KZ_MEMBERS_KpropForm_table)

KZ_GROUP_ARRAY(KpropForm_table_array, KpropForm_table, "KpropForm.trusses.tension.table", "KpropForm_table")

#define KZ_MEMBERS_KpropForm_tension(I, R, S, L, A, G, F, Y) \
    I(id, "0", "")                                           \
    S(name, "\"\"", "")                                      \
    R(mag, "1", "")                                          \
    Y(table, KpropForm_table_array, "[]", "")
KZ_GROUP_BINDING(KpropForm_tension, "KpropForm.trusses.tension", "group", KZ_MEMBERS_KpropForm_tension)

#define KZ_MEMBERS_KpropForm_trusses(I, R, S, L, A, G, F, Y) G(tension, KpropForm_tension, "")
KZ_GROUP_BINDING(KpropForm_trusses, "KpropForm.trusses", "group", KZ_MEMBERS_KpropForm_trusses)

KZ_GROUP_ARRAY(KpropForm_bones_array, KpropForm_bones, "KpropForm.bones", "KpropForm_bones")
KZ_GROUP_ARRAY(KpropForm_others_array, KpropForm_others, "KpropForm.others", "KpropForm_others")
KZ_GROUP_ARRAY(KpropForm_rubber_array, KpropForm_rubber, "KpropForm.rubber", "KpropForm_rubber")
KZ_GROUP_ARRAY(KpropForm_gaps_array, KpropForm_gaps, "KpropForm.gaps", "KpropForm_gaps")
KZ_GROUP_ARRAY(KpropForm_touchs_array, KpropForm_touchs, "KpropForm.touchs", "KpropForm_touchs")
KZ_GROUP_ARRAY(KpropForm_trusses_array, KpropForm_trusses, "KpropForm.trusses", "KpropForm_trusses")

// The truss array follows "truss_ngrp": resizing the array sets the count.
#define KZ_MEMBERS_KpropForm(I, R, S, L, A, G, F, Y)                \
    Y(bones, KpropForm_bones_array, "[10]", "")                     \
    Y(others, KpropForm_others_array, "[10]", "")                   \
    Y(rubber, KpropForm_rubber_array, "[10]", "")                   \
    I(gap_ngrp, "0", "")                                            \
    I(touch_ngrp, "0", "")                                          \
    I(truss_ngrp, "0", "")                                          \
    Y(gaps, KpropForm_gaps_array, "[gap_ngrp]", "")                 \
    Y(touchs, KpropForm_touchs_array, "[touch_ngrp]", "")           \
    Y(trusses, KpropForm_trusses_array, "[truss_ngrp]", "")
KZ_GROUP_BINDING(KpropForm, "KpropForm", "KpropForm", KZ_MEMBERS_KpropForm)

// ---------------- loads, constraints, initial velocities, analysis time ----------------

#define KZ_MEMBERS_KforceForm_case(I, R, S, L, A, G, F, Y)                              \
    I(type, "0", "")                                                                    \
    A(flags, "int", "[3]", "{0, 0, 0}", "")                                             \
    I(nnodes, "0", "")                                                                  \
    I(subnum, "0", "")                                                                  \
    A(units, "double", "[3]", "{0, 0, 1}", "")                                          \
    A(matrix, "double", "[16]", "{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}", "") \
    A(rotate, "double", "[3]", "{0, 0, 0}", "")                                         \
    R(displace, "0", "")                                                                \
    A(sums, "double", "[3]", "{0, 0, 0}", "")                                           \
    A(nodenum, "int", "[2]", "{0, 0}", "")                                              \
    I(display_type, "0", "")                                                            \
    S(name, "\"\"", "")                                                                 \
    A(para_val, "double", "[nnodes]", "", "")                                           \
    A(area_val, "double", "[nnodes]", "", "")                                           \
    A(weight_val, "double", "[nnodes]", "", "")                                         \
    A(nlists, "int", "[nnodes]", "", "")                                                \
    A(subflag, "int", "[10]", "", "")                                                   \
    A(subunit, "double", "[30]", "", "")                                                \
    A(submat, "double", "[160]", "", "")                                                \
    I(inf_id, "0", "")                                                                  \
    I(accept, "0", "")                                                                  \
    I(visible, "1", "")
KZ_GROUP_BINDING(KforceForm_case, "KforceForm.case", "group", KZ_MEMBERS_KforceForm_case)
KZ_GROUP_ARRAY(KforceForm_case_array, KforceForm_case, "KforceForm.case", "KforceForm_case")

#define KZ_MEMBERS_KforceForm(I, R, S, L, A, G, F, Y) \
    I(ncase, "20", "")                                \
    Y(case_, KforceForm_case_array, "[20]", "")
KZ_GROUP_BINDING(KforceForm, "KforceForm", "KforceForm", KZ_MEMBERS_KforceForm)

#define KZ_MEMBERS_KlimitForm_case(I, R, S, L, A, G, F, Y) \
    I(lx_val, "1", "") I(ly_val, "1", "") I(lz_val, "1", "")   \
    I(lx_rot, "1", "") I(ly_rot, "1", "") I(lz_rot, "1", "")   \
    I(nnodes, "0", "")                                     \
    A(nlists, "int", "[nnodes]", "", "")                   \
    I(inf_id, "0", "")                                     \
    I(accept, "0", "")
KZ_GROUP_BINDING(KlimitForm_case, "KlimitForm.case", "group", KZ_MEMBERS_KlimitForm_case)
KZ_GROUP_ARRAY(KlimitForm_case_array, KlimitForm_case, "KlimitForm.case", "KlimitForm_case")

#define KZ_MEMBERS_KlimitForm(I, R, S, L, A, G, F, Y) Y(case_, KlimitForm_case_array, "[20]", "")
KZ_GROUP_BINDING(KlimitForm, "KlimitForm", "KlimitForm", KZ_MEMBERS_KlimitForm)

#define KZ_MEMBERS_KvelocForm_case(I, R, S, L, A, G, F, Y)                              \
    I(nsolid, "0", "")                                                                  \
    I(nshell, "0", "")                                                                  \
    A(units, "double", "[3]", "{0, 0, 1}", "")                                          \
    A(matrix, "double", "[16]", "{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}", "") \
    R(magvalue, "0", "")                                                                \
    A(solidno, "int", "[nsolid]", "", "")                                               \
    A(shellno, "int", "[nshell]", "", "")                                               \
    I(inf_id, "0", "")                                                                  \
    I(accept, "0", "")                                                                  \
    I(sequence, "0", "")                                                                \
    I(display_type, "0", "")                                                            \
    I(visible, "1", "")
KZ_GROUP_BINDING(KvelocForm_case, "KvelocForm.case", "group", KZ_MEMBERS_KvelocForm_case)
KZ_GROUP_ARRAY(KvelocForm_case_array, KvelocForm_case, "KvelocForm.case", "KvelocForm_case")

#define KZ_MEMBERS_KvelocForm(I, R, S, L, A, G, F, Y) Y(case_, KvelocForm_case_array, "[5]", "")
KZ_GROUP_BINDING(KvelocForm, "KvelocForm", "KvelocForm", KZ_MEMBERS_KvelocForm)

// Interval tables and time histories hold at most 11 entries.
#define KZ_MEMBERS_KtimesForm_case(I, R, S, L, A, G, F, Y) \
    I(base_used, "0", "") I(rot_used, "0", "") I(disp_used, "0", "") I(pres_used, "0", "") \
    I(ntimes, "0", "")                                     \
    A(time_loadno, "int", "[11]", "", "")                  \
    A(time_table, "double", "[11]", "", "")                \
    A(base_magnify, "double", "[11]", "", "")              \
    A(rot_magnify, "double", "[11]", "", "")               \
    A(disp_magnify, "double", "[11]", "", "")              \
    A(pres_magnify, "double", "[11]", "", "")
KZ_GROUP_BINDING(KtimesForm_case, "KtimesForm.case", "group", KZ_MEMBERS_KtimesForm_case)
KZ_GROUP_ARRAY(KtimesForm_case_array, KtimesForm_case, "KtimesForm.case", "KtimesForm_case")

#define KZ_MEMBERS_KtimesForm(I, R, S, L, A, G, F, Y) \
    I(nowstep, "0", "")                               \
    R(start_time, "0", "")                            \
    R(send_time, "1", "")                             \
    R(dend_time, "0.05", "")                          \
    I(kukan, "0", "")                                 \
    A(times, "double", "[11]", "", "")                \
    A(divide, "int", "[11]", "", "")                  \
    I(ncase, "20", "")                                \
    Y(case_, KtimesForm_case_array, "[20]", "")
KZ_GROUP_BINDING(KtimesForm, "KtimesForm", "KtimesForm", KZ_MEMBERS_KtimesForm)

// Binding classes of studio's module classes: result processing, outside jobs and exchange files, material
// rules, imported meshes and list selection. Each class's upd is supplied by its module.
#pragma once

#include <vector>

#include "bindings/groups.h"

// A CT or ROI volume handed to a module: a rectilinear kit mesh with node data, its node count bound again
// as a 64-bit value.
#define KZ_MEMBERS_RECT_VOLUME(I, R, S, L, A, G, F, Y) L(nnodes, "0", KZ_FROM_KIT_BASE)
// The macro body defines a volume class with two kit bases over one virtual OMXgroup. The most
// derived class initialises a virtual base, so VPATH reaches the group here, while the bases get
// their own type names. KZ_MEMBER_INITS follows the last base without a comma, so its expansion
// must bring its own. named_class_ptr returns a void pointer that the caller casts back to the
// class it named; as the bases may lie at different addresses, each must answer for itself. For
// "KZrw_rawtoroi_roi_in" that class returns this; other names outside the kit give nullptr, and
// kit names try the mesh before the node data.
#define KZ_RECT_VOLUME_BINDING(C, VPATH)                                                                         \
    class C : public virtual OMXgroup, public FLD_Mesh_Rect, public FLD_Node_Data {                              \
    public:                                                                                                      \
        C(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type = VPATH)            \
            : OMXgroup(parent, name, mode, parent_view, type),                                                   \
              FLD_Mesh_Rect(parent, name, mode, parent_view, "Mesh_Rect"),                                       \
              FLD_Node_Data(parent, name, mode, parent_view, "Node_Data") KZ_MEMBER_INITS(KZ_MEMBERS_RECT_VOLUME) {} \
        void* named_class_ptr(const char* name) override {                                                       \
            if (kz::studio::same_name(name, #C)) return static_cast<void*>(this);                                \
            if (!kz::studio::kit_class_name(name)) return nullptr;                                               \
            if (void* p = FLD_Mesh_Rect::named_class_ptr(name)) return p;                                        \
            return FLD_Node_Data::named_class_ptr(name);                                                         \
        }                                                                                                        \
        KZ_BINDING_COMMON(C, VPATH, "Field_Rect", "Mesh_Rect, Node_Data", KZ_MEMBERS_RECT_VOLUME)                \
    };

// ---------------- result processing ----------------

#define KZ_MEMBERS_KZprocvis_calc_out_param(I, R, S, L, A, G, F, Y) \
    I(nnodes, "0", "")                                              \
    I(ncells, "0", "")                                              \
    A(node_connect, "int", "[]", "", "")                            \
    A(cellmin, "float", "[1]", "{0}", "")                           \
    A(cellmax, "float", "[1]", "{0}", "")                           \
    A(area, "float", "[]", "", "")                                  \
    A(pres, "float", "[]", "", "")                                  \
    A(node_pair, "int", "[]", "", "")                               \
    A(motion, "float", "[]", "", "")                                \
    A(coordorg, "float", "[]", "", "")                              \
    A(reldisp, "float", "[]", "", "")                               \
    A(motion_tri, "float", "[]", "", "")                            \
    A(tension, "float", "[]", "", "")
// This class must precede KZprocvis_calc, which embeds it as out_param and marks the group as a
// whole "<output>"; the member entries therefore carry empty tags. The member names are also a
// contract with KZcell2node_procvis: its calc_in binding lists no members and finds "ncells",
// "pres", "tension" and others by text, so renaming one here still compiles but breaks that
// lookup. The two limits cellmin and cellmax are one-element arrays that start at 0, whereas the
// arrays declared "[]" have no fixed length and no default, so a reader needs the counts or the
// array's actual size.
KZ_GROUP_BINDING(KZprocvis_calc_out_param, "KZprocvis_calc.out_param", "group", KZ_MEMBERS_KZprocvis_calc_out_param)

#define KZ_MEMBERS_KZprocvis_calc_out_str(I, R, S, L, A, G, F, Y) \
    I(nnum, "0", "")                                              \
    A(information, "string", "[]", "", "")
KZ_GROUP_BINDING(KZprocvis_calc_out_str, "KZprocvis_calc.out_str", "group", KZ_MEMBERS_KZprocvis_calc_out_str)

#define KZ_MEMBERS_KZprocvis_calc(I, R, S, L, A, G, F, Y) \
    I(execute, "0", "<notify>")                           \
    G(fld_in, KresultBase, "<notify>")                    \
    I(result_change, "0", "<notify>")                     \
    G(geom_in, KgeomAfterForm, "<notify>")                \
    G(ext_in, KmodelForm, "<notify>")                     \
    I(calc_reset, "0", "<notify>")                        \
    I(calc_mode, "0", "<notify>")                         \
    I(solid_fact, "0", "<notify>")                        \
    I(minmax_mode, "0", "<notify>")                       \
    A(vis_truss, "int", "[]", "", "<notify>")             \
    G(out_param, KZprocvis_calc_out_param, "<output>")    \
    G(out_str, KZprocvis_calc_out_str, "<output>")
KZ_MODULE_BINDING(KZprocvis_calc, KZ_MEMBERS_KZprocvis_calc)

// The calculator's numeric results, read by sub-object name ("ncells", "node_connect", "cellmin", "cellmax",
// "pres", "motion_tri", "tension"); the network links it to a calculator's "out_param".
#define KZ_MEMBERS_KZcell2node_procvis_calc_in(I, R, S, L, A, G, F, Y)
KZ_GROUP_BINDING(KZcell2node_procvis_calc_in, "KZcell2node_procvis.calc_in", "group",
                 KZ_MEMBERS_KZcell2node_procvis_calc_in)

#define KZ_MEMBERS_KZcell2node_procvis(I, R, S, L, A, G, F, Y) \
    F(in, FLD_Mesh, "Mesh", "", "<notify>")                        \
    G(geom_in, KgeomAfterForm, "")                             \
    G(calc_in, KZcell2node_procvis_calc_in, "<notify>")        \
    I(active, "0", "<notify>")                                 \
    I(calc_mode, "0", "<notify>")                              \
    I(solid_fact, "0", "")                                     \
    I(solid_comp, "0", "")                                     \
    I(forstep, "0", "<notify>")                                \
    I(tonode, "0", "<notify>")                                 \
    I(unit_pres, "0", "<notify>")                              \
    I(unit_load, "0", "<notify>")                              \
    I(order, "0", "<notify>")                                  \
    F(out, FLD_Field, "Field", "", "<output>")
// empty_output empties `out`; make_truss_cylinders replaces it by one cylinder per truss (2 node numbers each).
#define KZ_CELL2NODE_PROCVIS_STEPS \
    int empty_output();            \
    int make_truss_cylinders(int ntruss, const int* connect, const float* coords);
KZ_MODULE_BINDING(KZcell2node_procvis, KZ_MEMBERS_KZcell2node_procvis, KZ_CELL2NODE_PROCVIS_STEPS)

#define KZ_MEMBERS_KZresult_procvis_out(I, R, S, L, A, G, F, Y) \
    I(solver_version, "0", "")                                  \
    I(so_num, "0", "")                                          \
    A(so_name, "string", "[]", "", "")                          \
    A(so_comp, "int", "[]", "", "")                             \
    A(so_vecl, "int", "[]", "", "")                             \
    A(so_node, "int", "[]", "", "")                             \
    A(so_unit, "int", "[]", "", "")                             \
    A(unit_cell, "int", "[]", "", "")                           \
    A(unit_node, "int", "[]", "", "")                           \
    A(rubb_value, "double", "[]", "", "")
KZ_GROUP_BINDING(KZresult_procvis_out, "KZresult_procvis.out", "group", KZ_MEMBERS_KZresult_procvis_out)

#define KZ_MEMBERS_KZresult_procvis(I, R, S, L, A, G, F, Y) \
    G(in, KresultBase, "<notify>")                          \
    I(calc_mode, "0", "<notify>")                           \
    G(out, KZresult_procvis_out, "<output>")
KZ_MODULE_BINDING(KZresult_procvis, KZ_MEMBERS_KZresult_procvis)

// ---------------- outside jobs and exchange files ----------------

// The launchers keep, between a start and the end of its watch, the handles of the run: the read and write
// ends of the pipe on the program's standard output, the process and the job (process group) it runs in.
#define KZ_LAUNCH_HANDLES        \
    void* pipe_read = nullptr;   \
    void* pipe_write = nullptr;  \
    void* process = nullptr;     \
    void* job = nullptr;

#define KZ_MEMBERS_KZexternal_autosegment(I, R, S, L, A, G, F, Y) \
    I(execute, "0", "<notify>")                                   \
    I(internal, "0", "")                                          \
    S(dirname, "\"\"", "")                                        \
    I(interupt, "0", "")                                          \
    G(menuStatus, KmenuStatus, "")
KZ_MODULE_BINDING(KZexternal_autosegment, KZ_MEMBERS_KZexternal_autosegment, KZ_LAUNCH_HANDLES)

#define KZ_MEMBERS_KZexternal_ftetwild(I, R, S, L, A, G, F, Y) \
    I(execute, "0", "<notify>")                                \
    I(internal, "0", "")                                       \
    I(mesher_type, "0", "<notify>")                            \
    S(dirname, "\"\"", "")                                     \
    I(interupt, "0", "")                                       \
    G(menuStatus, KmenuStatus, "")                             \
    I(edition, "0", "<notify>")
KZ_MODULE_BINDING(KZexternal_ftetwild, KZ_MEMBERS_KZexternal_ftetwild, KZ_LAUNCH_HANDLES)

#define KZ_MEMBERS_KZgpgpu_roiai(I, R, S, L, A, G, F, Y) \
    I(active, "0", "<notify>")                           \
    I(ngpu, "0", "<output>")                             \
    A(gpu_info, "string", "[]", "", "<output>")
KZ_MODULE_BINDING(KZgpgpu_roiai, KZ_MEMBERS_KZgpgpu_roiai)

#define KZ_MEMBERS_KZwrite_mesher_input(I, R, S, L, A, G, F, Y) \
    I(go_write, "0", "<notify>")                                \
    G(in, KmultiBase, "<notify>")                               \
    G(inform, KsetForm, "<notify>")                             \
    I(mesher_type, "0", "<notify>")                             \
    I(edition, "0", "<notify>")                                 \
    S(dirname, "\"\"", "<notify>")                              \
    I(icem_vers, "0", "<notify>")                               \
    I(icem_stock, "0", "<notify>")                              \
    S(icem_prjname, "\"\"", "<notify>")                         \
    I(end, "0", "<output>")                                     \
    S(temp_dir, "\"\"", "<notify>")
KZ_MODULE_BINDING(KZwrite_mesher_input, KZ_MEMBERS_KZwrite_mesher_input, int construct();)

#define KZ_MEMBERS_KZwrite_roiai_input(I, R, S, L, A, G, F, Y) \
    I(go_write, "0", "<notify>")                               \
    S(dirname, "\"\"", "<notify>")                             \
    I(mode, "0", "<notify>")                                   \
    I(gpu_id, "0", "<notify>")                                 \
    I(end, "0", "<output>")
KZ_MODULE_BINDING(KZwrite_roiai_input, KZ_MEMBERS_KZwrite_roiai_input)

#define KZ_MEMBERS_KZrw_contour_slice(I, R, S, L, A, G, F, Y) \
    I(go_write, "0", "<notify>")                              \
    I(go_read, "0", "<notify>")                               \
    S(in_file, "\"\"", "<notify>")                            \
    S(out_file, "\"\"", "<notify>")                           \
    I(mode, "0", "")                                          \
    R(rot_x, "0", "")                                         \
    R(rot_y, "0", "")                                         \
    R(min, "0", "")                                           \
    R(max, "0", "")                                           \
    R(offset, "0", "")                                        \
    I(baxis_no, "0", "")                                      \
    R(degree, "0", "")                                        \
    I(above, "0", "")                                         \
    S(filename, "\"\"", "<output>")                           \
    S(filename_tmp, "\"\"", "<notify>")
KZ_MODULE_BINDING(KZrw_contour_slice, KZ_MEMBERS_KZrw_contour_slice, int KZfunc_read_file(); int KZfunc_write_file();)

KZ_RECT_VOLUME_BINDING(KZrw_ctmtomhd_ctm_in, "KZrw_ctmtomhd.ctm_in")

#define KZ_MEMBERS_KZrw_ctmtomhd(I, R, S, L, A, G, F, Y) \
    G(ctm_in, KZrw_ctmtomhd_ctm_in, "<notify>")          \
    G(roiform_in, KroiForm, "<notify>")                  \
    I(go_write, "0", "<notify>")                         \
    S(sysname, "\"\"", "<notify>")                       \
    R(pixelx, "0", "<notify>")                           \
    R(pixely, "0", "<notify>")                           \
    R(thick, "0", "<notify>")                            \
    I(bone_mode, "0", "<notify>")                        \
    I(imin, "0", "<notify>")                             \
    I(imax, "0", "<notify>")                             \
    I(jmin, "0", "<notify>")                             \
    I(jmax, "0", "<notify>")                             \
    I(kmin, "0", "<notify>")                             \
    I(kmax, "0", "<notify>")                             \
    I(end, "0", "<output>")
KZ_MODULE_BINDING(KZrw_ctmtomhd, KZ_MEMBERS_KZrw_ctmtomhd, int KZrw_ctmtomhd_write_mhd();)

#define KZ_MEMBERS_KZrw_geomsetextend(I, R, S, L, A, G, F, Y) \
    I(go_rewrite, "0", "<notify>")                            \
    S(filename, "\"\"", "<notify>")                           \
    G(geom_in, KgeomBeforeForm, "<notify>")                   \
    G(baxis_in, KbaxisForm, "")                               \
    I(errorNo, "0", "<output>")                               \
    I(errorNo2, "0", "<output>")                              \
    S(errorOptMess, "\"\"", "<output>")                       \
    I(end, "0", "<output>")
KZ_MODULE_BINDING(KZrw_geomsetextend, KZ_MEMBERS_KZrw_geomsetextend, int KZfunc_rw_geomsetextend();
                  void KZfunc_overlap_message(const char* text, int earlier, int later);
                  int check_overlaps(OMobj_id grp, int nnodes, const std::vector<int>& types, const char* text);)

KZ_RECT_VOLUME_BINDING(KZrw_rawtoroi_ctm_in, "KZrw_rawtoroi.ctm_in")
KZ_RECT_VOLUME_BINDING(KZrw_rawtoroi_roi_in, "KZrw_rawtoroi.roi_in")
KZ_RECT_VOLUME_BINDING(KZrw_rawtoroi_roitmp_in, "KZrw_rawtoroi.roitmp_in")
KZ_RECT_VOLUME_BINDING(KZrw_rawtoroi_roitmp2_in, "KZrw_rawtoroi.roitmp2_in")

#define KZ_MEMBERS_KZrw_rawtoroi(I, R, S, L, A, G, F, Y) \
    G(ctm_in, KZrw_rawtoroi_ctm_in, "")                  \
    G(roi_in, KZrw_rawtoroi_roi_in, "<notify>")          \
    G(roiform_in, KroiForm, "<notify>")                  \
    G(roitmp_in, KZrw_rawtoroi_roitmp_in, "<output>")    \
    G(roitmp2_in, KZrw_rawtoroi_roitmp2_in, "<output>")  \
    I(list_update, "0", "<notify>")                      \
    I(mhd_read, "0", "<notify>")                         \
    I(mhd_write, "0", "<notify>")                        \
    I(list_sel, "0", "<notify>")                         \
    I(roidisp_toggle_flg, "0", "<notify>")               \
    I(roidisp_button_flg, "0", "<notify>")               \
    I(roigrp, "0", "<notify>")                           \
    I(set_roinum, "0", "<notify>")                       \
    I(roigrpnum, "0", "<notify>")                        \
    S(sysname, "\"\"", "")                               \
    S(in_mhdname, "\"\"", "<notify>")                    \
    S(out_mhdname, "\"\"", "<notify>")                   \
    S(read_mhdname, "\"\"", "<output>")                  \
    S(read_rawname, "\"\"", "<output>")                  \
    I(list_init, "0", "<output>")                        \
    I(bone_num, "0", "<output>")                         \
    A(dims_val, "int", "[3]", "{0, 0, 0}", "<output>")   \
    I(dims_mul, "0", "<output>")                         \
    I(roidisp, "0", "<output>")                          \
    I(m2_activate, "0", "<notify>")                      \
    I(ctrl_end, "0", "<output>")                         \
    A(list_arr, "int", "[]", "", "<output>")             \
    A(orglist_arr, "byte", "[]", "", "<output>")         \
    A(bone_roinum, "int", "[]", "", "<output>")          \
    A(bone_roiold, "int", "[]", "", "<output>")          \
    A(bone_labels, "string", "[]", "", "<output>")       \
    A(orgroi_labels, "string", "[]", "", "")             \
    A(gflag, "int", "[7]", "", "<output>")               \
    I(end, "0", "<output>")
KZ_MODULE_BINDING(KZrw_rawtoroi, KZ_MEMBERS_KZrw_rawtoroi, int KZrw_rawtoroi_read_mhd(); int KZrw_rawtoroi_write_mhd();
                  int KZrw_rawtoroi_orgroi_upd(); int extract_roi();)

// ---------------- material rules, imported meshes and list selection ----------------

KZ_GROUP_ARRAY(KZsort_mat_surf_rule_array, KsurfMatMap, "KsurfMatMap", "KsurfMatMap")

#define KZ_MEMBERS_KZsort_mat_surf(I, R, S, L, A, G, F, Y) \
    G(surf_mesh, KmultiBase, "<notify>")                   \
    Y(rule, KZsort_mat_surf_rule_array, "[]", "<notify>")  \
    F(mesh, FLD_Mesh, "Mesh", "", "<notify>")                  \
    I(go, "0", "<notify>")                                 \
    I(end, "0", "<output>")                                \
    G(mat_conf, KgeomBeforeForm, "")                       \
    I(interrupt, "0", "<output>")
KZ_MODULE_BINDING(KZsort_mat_surf, KZ_MEMBERS_KZsort_mat_surf)

KZ_GROUP_ARRAY(KZsort_rule_edit_model_rule_array, KsurfMatMap, "KsurfMatMap", "KsurfMatMap")

#define KZ_MEMBERS_KZsort_rule_edit_model(I, R, S, L, A, G, F, Y) \
    G(multiBase, KmultiBase, "")                                  \
    Y(rule, KZsort_rule_edit_model_rule_array, "[]", "")
KZ_GROUP_BINDING(KZsort_rule_edit_model, "KZsort_rule_edit.model", "group", KZ_MEMBERS_KZsort_rule_edit_model)

#define KZ_MEMBERS_KZsort_rule_edit_view_surfs_sel(I, R, S, L, A, G, F, Y) \
    A(roi, "int", "[7]", "", "")                                           \
    A(imp, "int", "[140]", "", "")                                         \
    I(CM_MAXIMPALL, "140", "")
KZ_GROUP_BINDING(KZsort_rule_edit_view_surfs_sel, "KZsort_rule_edit.view.surfs_sel", "group",
                 KZ_MEMBERS_KZsort_rule_edit_view_surfs_sel)

#define KZ_MEMBERS_KZsort_rule_edit_view_list(I, R, S, L, A, G, F, Y) \
    A(strings, "string", "[]", "", "")                                \
    A(selectedItems, "int", "[]", "", "")
KZ_GROUP_BINDING(KZsort_rule_edit_view_list, "KZsort_rule_edit.view.list", "group",
                 KZ_MEMBERS_KZsort_rule_edit_view_list)

#define KZ_MEMBERS_KZsort_rule_edit_view(I, R, S, L, A, G, F, Y) \
    A(inf_so_actbone, "int", "[10]", "", "")                     \
    A(inf_so_actothe, "int", "[10]", "", "")                     \
    A(inf_so_actrubb, "int", "[10]", "", "")                     \
    G(surfs_sel, KZsort_rule_edit_view_surfs_sel, "")            \
    G(list, KZsort_rule_edit_view_list, "")                      \
    I(rule_is_ready, "0", "")                                    \
    I(num_lacks, "0", "")
KZ_GROUP_BINDING(KZsort_rule_edit_view, "KZsort_rule_edit.view", "group", KZ_MEMBERS_KZsort_rule_edit_view)

#define KZ_MEMBERS_KZsort_rule_edit_state(I, R, S, L, A, G, F, Y) \
    I(active, "0", "")                                            \
    I(auto_next, "0", "")
KZ_GROUP_BINDING(KZsort_rule_edit_state, "KZsort_rule_edit.state", "group", KZ_MEMBERS_KZsort_rule_edit_state)

#define KZ_MEMBERS_KZsort_rule_edit_event(I, R, S, L, A, G, F, Y) \
    I(init, "0", "")                                              \
    I(up, "0", "")                                                \
    I(down, "0", "")                                              \
    I(top, "0", "")                                               \
    I(bottom, "0", "")                                            \
    I(unuse, "0", "")                                             \
    I(bone, "0", "")                                              \
    I(other, "0", "")                                             \
    I(rubber, "0", "")                                            \
    I(grpno, "0", "")                                             \
    A(sel_items, "int", "[]", "", "")
KZ_GROUP_BINDING(KZsort_rule_edit_event, "KZsort_rule_edit.event", "group", KZ_MEMBERS_KZsort_rule_edit_event)

// The two working flags of an update: the rules' materials changed, their order changed.
#define KZ_MEMBERS_KZsort_rule_edit(I, R, S, L, A, G, F, Y) \
    G(model, KZsort_rule_edit_model, "")                    \
    G(view, KZsort_rule_edit_view, "<output>")              \
    G(state, KZsort_rule_edit_state, "<notify>")            \
    G(event, KZsort_rule_edit_event, "<notify>")
KZ_MODULE_BINDING(KZsort_rule_edit, KZ_MEMBERS_KZsort_rule_edit, bool material_changed = false;
                  bool order_changed = false;)

KZ_GROUP_ARRAY(KZsplit_imp_meshes_meshes_array, FLD_Mesh, "Mesh", "FLD_Mesh")

#define KZ_MEMBERS_KZsplit_imp_meshes(I, R, S, L, A, G, F, Y) \
    G(multiBase, KmultiBase, "<notify>")                      \
    I(init, "0", "")                                          \
    Y(meshes, KZsplit_imp_meshes_meshes_array, "[140]", "<output>")
KZ_MODULE_BINDING(KZsplit_imp_meshes, KZ_MEMBERS_KZsplit_imp_meshes)

#define KZ_MEMBERS_KZlist_selection_event(I, R, S, L, A, G, F, Y) \
    I(all, "0", "")                                               \
    I(inv, "0", "")                                               \
    I(above, "0", "")                                             \
    I(below, "0", "")
KZ_GROUP_BINDING(KZlist_selection_event, "KZlist_selection.event", "group", KZ_MEMBERS_KZlist_selection_event)

#define KZ_MEMBERS_KZlist_selection(I, R, S, L, A, G, F, Y) \
    I(stringdims, "0", "<notify>")                          \
    A(selectedItems, "int", "[]", "", "")                   \
    G(event, KZlist_selection_event, "<notify>")
KZ_MODULE_BINDING(KZlist_selection, KZ_MEMBERS_KZlist_selection)

// Bound views: the binding of one shared group type made the class of the object at one fixed V path of the
// module network. A view adds nothing to its base type but its own class name.
#pragma once

#include "bindings/groups.h"

// Every bound view in registration order: class name, V path, base type.
#define KZ_BOUND_VIEWS(V) \
    V(KZread_info_stock_setform, "KZread_info.stock.setform", KsetForm) \
    V(KZread_info_stock_roiform, "KZread_info.stock.roiform", KroiForm) \
    V(KZread_info_stock_geomform_after, "KZread_info.stock.geomform_after", KgeomAfterForm) \
    V(KZread_isoroi_roiform_stock, "KZread_isoroi.roiform_stock", KroiForm) \
    V(KZread_isoroi_out, "KZread_isoroi.out", KmultiBase) \
    V(KZread_ctroi_roiform_out, "KZread_ctroi.roiform_out", KroiForm) \
    V(KZread_roimesh_roiform_out, "KZread_roimesh.roiform_out", KroiForm) \
    V(KZread_roimesh_mesh_out, "KZread_roimesh.mesh_out", KmultiBase) \
    V(KZread_mesh_out, "KZread_mesh.out", KmultiBase) \
    V(KZread_before_geom_roiform_out, "KZread_before_geom.roiform_out", KroiForm) \
    V(KZread_after_geom_out2, "KZread_after_geom.out2", KgeomAfterForm) \
    V(KZread_geoprop_out2, "KZread_geoprop.out2", KgeomAfterForm) \
    V(KZread_prop_out2, "KZread_prop.out2", KgeomAfterForm) \
    V(KZread_propforc_out2, "KZread_propforc.out2", KgeomAfterForm) \
    V(KZread_forc_roiform_out, "KZread_forc.roiform_out", KroiForm) \
    V(KZread_forc_out2, "KZread_forc.out2", KgeomAfterForm) \
    V(KZread_cond_out2, "KZread_cond.out2", KgeomAfterForm) \
    V(KZread_solver_out, "KZread_solver.out", KresultBase) \
    V(KZread_solver_out_e1, "KZread_solver.out_e1", KgeomAfterForm) \
    V(KZread_solvlite_out, "KZread_solvlite.out", KresultBase) \
    V(KZread_solvlite_out_e1, "KZread_solvlite.out_e1", KgeomAfterForm) \
    V(KZread_solver_matrix_out, "KZread_solver_matrix.out", KresultBase) \
    V(KZread_solver_matrix_out_e1, "KZread_solver_matrix.out_e1", KgeomAfterForm) \
    V(KZoffset_out, "KZoffset.out", KresultBase) \
    V(KZselect_multi_out, "KZselect_multi.out", KmultiBase) \
    V(KprefSetfiles_setForm, "KprefSetfiles.setForm", KsetForm) \
    V(KinfoSettingBI_KZread_info_stock_setform, "KinfoSettingBI.KZread_info.stock.setform", KsetForm) \
    V(KinfoSettingBI_KZread_info_stock_roiform, "KinfoSettingBI.KZread_info.stock.roiform", KroiForm) \
    V(KinfoSettingBI_KZread_info_stock_geomform_after, "KinfoSettingBI.KZread_info.stock.geomform_after", KgeomAfterForm) \
    V(KroiExport_multiBase, "KroiExport.multiBase", KmultiBase) \
    V(KreadEditRoiBI_KZread_ctroi_roiform_out, "KreadEditRoiBI.KZread_ctroi.roiform_out", KroiForm) \
    V(KreadPostRoiBI_KZread_ctroi_roiform_out, "KreadPostRoiBI.KZread_ctroi.roiform_out", KroiForm) \
    V(KreadEditMesh_KZread_roimesh_mesh_out, "KreadEditMesh.KZread_roimesh.mesh_out", KmultiBase) \
    V(KreadExpMeshBI_KZread_mesh_out, "KreadExpMeshBI.KZread_mesh.out", KmultiBase) \
    V(KreadEditProp_KZread_ctroi_roiform_out, "KreadEditProp.KZread_ctroi.roiform_out", KroiForm) \
    V(KreadEditProp_KZread_geoprop_out2, "KreadEditProp.KZread_geoprop.out2", KgeomAfterForm) \
    V(KreadPostProp_KZread_prop_out2, "KreadPostProp.KZread_prop.out2", KgeomAfterForm) \
    V(KreadExpGeom_KZread_after_geom_out2, "KreadExpGeom.KZread_after_geom.out2", KgeomAfterForm) \
    V(KreadEditForc_KZread_forc_out2, "KreadEditForc.KZread_forc.out2", KgeomAfterForm) \
    V(KreadPostForc_KZread_propforc_out2, "KreadPostForc.KZread_propforc.out2", KgeomAfterForm) \
    V(KreadEditSolv_KZread_cond_out2, "KreadEditSolv.KZread_cond.out2", KgeomAfterForm) \
    V(KreadPostSolvBI_KZread_solver_out, "KreadPostSolvBI.KZread_solver.out", KresultBase) \
    V(KreadPostSolvBI_KZread_solver_out_e1, "KreadPostSolvBI.KZread_solver.out_e1", KgeomAfterForm) \
    V(KreadPostSolvLiteBI_KZread_solvlite_out, "KreadPostSolvLiteBI.KZread_solvlite.out", KresultBase) \
    V(KreadPostSolvLiteBI_KZread_solvlite_out_e1, "KreadPostSolvLiteBI.KZread_solvlite.out_e1", KgeomAfterForm) \
    V(KreadGraph_KZread_after_geom_out2, "KreadGraph.KZread_after_geom.out2", KgeomAfterForm) \
    V(Koffset_KZoffset_out, "Koffset.KZoffset.out", KresultBase) \
    V(KpostRoiBI_KreadPostRoiBI_KZread_ctroi_roiform_out, "KpostRoiBI.KreadPostRoiBI.KZread_ctroi.roiform_out", KroiForm) \
    V(KpostPropBI_setForm, "KpostPropBI.setForm", KsetForm) \
    V(KpostPropBI_KreadPostProp_KZread_prop_out2, "KpostPropBI.KreadPostProp.KZread_prop.out2", KgeomAfterForm) \
    V(KpostForcBI_setForm, "KpostForcBI.setForm", KsetForm) \
    V(KpostForcBI_KreadPostForc_KZread_propforc_out2, "KpostForcBI.KreadPostForc.KZread_propforc.out2", KgeomAfterForm) \
    V(KpostSolvBI_setForm, "KpostSolvBI.setForm", KsetForm) \
    V(KpostSolvBI_KreadPostSolvBI_KZread_solver_out, "KpostSolvBI.KreadPostSolvBI.KZread_solver.out", KresultBase) \
    V(KpostSolvBI_KreadPostSolvBI_KZread_solver_out_e1, "KpostSolvBI.KreadPostSolvBI.KZread_solver.out_e1", KgeomAfterForm) \
    V(KpostSolvBI_Koffset_KZoffset_out, "KpostSolvBI.Koffset.KZoffset.out", KresultBase) \
    V(KpostSolvLiteBI_setForm, "KpostSolvLiteBI.setForm", KsetForm) \
    V(KpostSolvLiteBI_KreadPostSolvLiteBI_KZread_solvlite_out, "KpostSolvLiteBI.KreadPostSolvLiteBI.KZread_solvlite.out", KresultBase) \
    V(KpostSolvLiteBI_KreadPostSolvLiteBI_KZread_solvlite_out_e1, "KpostSolvLiteBI.KreadPostSolvLiteBI.KZread_solvlite.out_e1", KgeomAfterForm) \
    V(KexportRoiBI_KroiExport_multiBase, "KexportRoiBI.KroiExport.multiBase", KmultiBase) \
    V(KexportMeshBI_KreadExpMeshBI_KZread_mesh_out, "KexportMeshBI.KreadExpMeshBI.KZread_mesh.out", KmultiBase) \
    V(KexportGeomBI_KreadExpGeom_KZread_after_geom_out2, "KexportGeomBI.KreadExpGeom.KZread_after_geom.out2", KgeomAfterForm) \
    V(KgraphSolvBI_KreadGraph_KZread_after_geom_out2, "KgraphSolvBI.KreadGraph.KZread_after_geom.out2", KgeomAfterForm) \
    V(KvantorRoiBI_setForm, "KvantorRoiBI.setForm", KsetForm) \
    V(KvantorRoiBI_KreadEditRoiBI_KZread_ctroi_roiform_out, "KvantorRoiBI.KreadEditRoiBI.KZread_ctroi.roiform_out", KroiForm) \
    V(KvantorMeshBI_setForm, "KvantorMeshBI.setForm", KsetForm) \
    V(KvantorMeshBI_KreadEditMesh_KZread_roimesh_mesh_out, "KvantorMeshBI.KreadEditMesh.KZread_roimesh.mesh_out", KmultiBase) \
    V(KvantorPropBI_setForm, "KvantorPropBI.setForm", KsetForm) \
    V(KvantorPropBI_KreadEditProp_KZread_geoprop_out2, "KvantorPropBI.KreadEditProp.KZread_geoprop.out2", KgeomAfterForm) \
    V(KvantorForceBI_setForm, "KvantorForceBI.setForm", KsetForm) \
    V(KvantorSolvBI_setForm, "KvantorSolvBI.setForm", KsetForm) \
    V(KvantorSolvBI_KreadEditSolv_KZread_cond_out2, "KvantorSolvBI.KreadEditSolv.KZread_cond.out2", KgeomAfterForm) \
    V(KapplicationBI_menuStatus, "KapplicationBI.menuStatus", KmenuStatus)

// Only identity is added to BASE. OMXgroup is a virtual base, so the initialiser here, not the one
// in BASE, sets its type to PATH, while BASE is given its own class name. k_class and k_vpath hide
// any inherited constants of those names, which makes binding_inst create the object with the
// view's path and binding_free look for the view's name. named_class_ptr checks the view first and
// then asks BASE, so a KZread_mesh_out is still found by code that asks for "KmultiBase". The
// view's own answer must be the address of the C object, since binding_free casts the void pointer
// straight to C.
#define KZ_BOUND_VIEW_CLASS(C, PATH, BASE)                                                                   \
    class C : public BASE {                                                                                  \
    public:                                                                                                  \
        static constexpr const char* k_class = #C;                                                           \
        static constexpr const char* k_vpath = PATH;                                                         \
        C(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type = PATH)         \
            : OMXgroup(parent, name, mode, parent_view, type), BASE(parent, name, mode, parent_view, #BASE) {} \
        void* named_class_ptr(const char* name) override {                                                   \
            if (kz::studio::same_name(name, #C)) return static_cast<void*>(this);                            \
            return BASE::named_class_ptr(name);                                                              \
        }                                                                                                    \
    };
KZ_BOUND_VIEWS(KZ_BOUND_VIEW_CLASS)

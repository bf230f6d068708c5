// The registration sequence of studio, as data: every registered name in registration order, with the
// initialisations of the kit's libraries at their places between them.
//
// Entries:
//   KZ_KIT(f)                     a function of the kit's libraries
//   KZ_INIT(f) / KZ_INIT_CB(f)    a kit library initialisation, without or with the two callback values
//                                 (the kit's generated registrations of its own types take them too)
//   KZ_UPDATE_STANDIN(f)          update function of a module not in this build yet (swap for KZ_UPDATE(f))
//   KZ_DELETE_STANDIN(f)          delete function of a module not in this build yet (swap for KZ_DELETE(f))
//   KZ_CSTRUCT_*_STANDIN(f)       update and delete functions of the structure module not in this build yet
//   KZ_CSTRUCT_UPDATE(f) / KZ_CSTRUCT_DELETE(f)  update and delete functions of a built structure module
//   KZ_DESC(f)                    descriptor stub of a structure module
//   KZ_CLASS(C)                   C__free and C__inst of a binding class
//   KZ_MODULE_CLASS(C)            C__upd__stub, C__free and C__inst of a module class
#include "registry.h"

#include "bindings/stubs.h"
#include "kit_libfuncs.h"
#include "menus/generic/KZgeneric.h"
#include "standins.h"

// Update and delete functions of the function modules, each defined in its module's source under modules/
// (one line per function, grouped by module family).
#define KZ_MODULE_FUNC(f) int f(OMobj_id obj, unsigned event_mask, int seq_num)
// The declarations stand at global scope, before namespace kz::studio opens, because a module
// defines its function under the plain global name. A line here registers nothing by itself: it
// only lets an entry of kRegistry take the function's address. Taking that address also means the
// program links only if some source defines the function with this very parameter list.
KZ_MODULE_FUNC(KZedit_material_update);
KZ_MODULE_FUNC(KZedit_materialextend_update);
KZ_MODULE_FUNC(KZedit_spec_material_update);
// Declaration order has no effect on registration. The four external functions are declared here
// as solver, if, mesh, icem, while their entries in kRegistry run icem, if, mesh, solver, and the
// walk follows the entries.
KZ_MODULE_FUNC(KZexternal_solver_update);
KZ_MODULE_FUNC(KZexternal_if_update);
KZ_MODULE_FUNC(KZexternal_mesh_update);
KZ_MODULE_FUNC(KZexternal_icem_update);
KZ_MODULE_FUNC(KZgpgpu_update);
KZ_MODULE_FUNC(KZmemories_update);

// generic modules of the V network
KZ_MODULE_FUNC(KZandor_update);
KZ_MODULE_FUNC(KZavsbug_update);
KZ_MODULE_FUNC(KZauto_value_update);
KZ_MODULE_FUNC(KZclosed_update);
KZ_MODULE_FUNC(KZchanged_boolean_update);
KZ_MODULE_FUNC(KZonetime_update);
KZ_MODULE_FUNC(KZonetime_switch_update);
KZ_MODULE_FUNC(KZmultiway_update);
KZ_MODULE_FUNC(KZmux_update);
KZ_MODULE_FUNC(KZmux_twoway_update);
KZ_MODULE_FUNC(KZmux_model_update);
KZ_MODULE_FUNC(KZdiff_range_update);
KZ_MODULE_FUNC(KZdiff_size_update);
KZ_MODULE_FUNC(KZselector_update);
KZ_MODULE_FUNC(KZminmax_normal_update);
KZ_MODULE_FUNC(KZminmax_short2char_update);
KZ_MODULE_FUNC(KZnumeric_short2char_update);
KZ_MODULE_FUNC(KZsetTF_update);
KZ_MODULE_FUNC(KZsyncway_update);
KZ_MODULE_FUNC(KZsyncval_update);
KZ_MODULE_FUNC(KZswitch_update);
KZ_MODULE_FUNC(KZtwoway_update);
KZ_MODULE_FUNC(KZthreeway_update);
// The seven functions from here to KZunvisible_update are declared among the generic modules, but
// their entries stand after the mark "block 3". KZapp_add_named_funcs therefore registers them
// itself, later than the functions that KZgeneric_add_named_funcs takes from "block 2".
KZ_MODULE_FUNC(KZunit_change_update);
KZ_MODULE_FUNC(KZunit_label_update);
KZ_MODULE_FUNC(KZunit_specdens_update);
KZ_MODULE_FUNC(KZchange_color_update);
KZ_MODULE_FUNC(KZformatted_str_update);
KZ_MODULE_FUNC(KZviewrot_comm_update);
KZ_MODULE_FUNC(KZunvisible_update);
// This function and the four after it have their entries under "block 2" again, so they are
// registered by KZgeneric_add_named_funcs. With the 23 from KZandor_update to KZthreeway_update
// they make up the 28 KZ_UPDATE entries of that block.
KZ_MODULE_FUNC(KZmouse_ui_update);
KZ_MODULE_FUNC(KZplay_set_update);
KZ_MODULE_FUNC(KZmulti_label_ui_update);
KZ_MODULE_FUNC(KZmove_proc_update);
KZ_MODULE_FUNC(KZshell_execute_update);

// phantom calibration modules
KZ_MODULE_FUNC(KZphan_control_update);
KZ_MODULE_FUNC(KZphan_hist_update);
KZ_MODULE_FUNC(KZphan_info_update);

// CT statistics modules
KZ_MODULE_FUNC(KZedit_ctm_update);
KZ_MODULE_FUNC(KZmulti_calc_update);
KZ_MODULE_FUNC(KZmulti_hist_update);
KZ_MODULE_FUNC(KZstandard_calc_update);
KZ_MODULE_FUNC(KZstandard_graph_update);
KZ_MODULE_FUNC(KZstandard_hist_update);

// readers and writers of databases, images and graphs
KZ_MODULE_FUNC(KZread_mdbase_update);
KZ_MODULE_FUNC(KZread_truss_prop_update);
KZ_MODULE_FUNC(KZwrite_graph_update);
KZ_MODULE_FUNC(KZread_image_update);
KZ_MODULE_FUNC(KZwrite_image_update);
// A delete function has the same parameters as an update function, so the same macro declares it.
// What sets it apart is its entry, KZ_DELETE instead of KZ_UPDATE, which stands directly after the
// entry of KZwrite_image_update.
KZ_MODULE_FUNC(KZwrite_image_delete);

// surface import and the model offset
KZ_MODULE_FUNC(KZread_import_simple_update);
KZ_MODULE_FUNC(KZread_stl_update);
KZ_MODULE_FUNC(KZmeshed_offset_update);
KZ_MODULE_FUNC(KZimport_control_update);
KZ_MODULE_FUNC(KZread_import_complex_update);

// slice editor of ROIs
KZ_MODULE_FUNC(KZroi_2d_control_update);
KZ_MODULE_FUNC(KZroi_3d_control_update);
KZ_MODULE_FUNC(KZroi_ai3d_control_update);
KZ_MODULE_FUNC(KZroi_effect_update);

// DICOM import panel
KZ_MODULE_FUNC(KZread_dicom_update);

// preference panels
KZ_MODULE_FUNC(KZprefer_update);
KZ_MODULE_FUNC(KZpref_rd_update);
KZ_MODULE_FUNC(KZpref_set_update);
KZ_MODULE_FUNC(KZpref_setsolv_update);
KZ_MODULE_FUNC(KZpref_phan_update);

// project information report
KZ_MODULE_FUNC(KZrw_allinfo_update);

// surface and import-part exports, registration transform file
KZ_MODULE_FUNC(KZwrite_export_update);
KZ_MODULE_FUNC(KZwrite_imp_update);
KZ_MODULE_FUNC(KZrw_xform_update);
// The entry of this function is in the group "subsystem 10", whereas the three declared above it
// are in "subsystem 9". To find where a function is registered, search kRegistry for its name and
// do not infer the place from the grouping here.
KZ_MODULE_FUNC(KZread_isoroi_update);

// writers of load and step files
KZ_MODULE_FUNC(KZwrite_cond_update);
KZ_MODULE_FUNC(KZwrite_forc_update);

// solver deck writer
KZ_MODULE_FUNC(KZwrite_solin_update);

// readers of an open project
KZ_MODULE_FUNC(KZread_info_update);
KZ_MODULE_FUNC(KZread_set_update);
KZ_MODULE_FUNC(KZread_mesh_update);
KZ_MODULE_FUNC(KZread_before_geom_update);
KZ_MODULE_FUNC(KZread_after_geom_update);
KZ_MODULE_FUNC(KZread_geoprop_update);
KZ_MODULE_FUNC(KZread_prop_update);
KZ_MODULE_FUNC(KZread_propforc_update);
KZ_MODULE_FUNC(KZread_forc_update);
KZ_MODULE_FUNC(KZread_custom_update);
KZ_MODULE_FUNC(KZread_voxelan_update);
KZ_MODULE_FUNC(KZrw_geomset_update);
KZ_MODULE_FUNC(KZrw_after_geom_update);
KZ_MODULE_FUNC(KZrw_ctm_update);
KZ_MODULE_FUNC(KZwrite_phan_update);
KZ_MODULE_FUNC(KZwrite_mesh_update);
KZ_MODULE_FUNC(KZwrite_roi_update);
KZ_MODULE_FUNC(KZrw_pai_update);
KZ_MODULE_FUNC(KZrw_phan_update);
KZ_MODULE_FUNC(KZrw_set_update);
KZ_MODULE_FUNC(KZread_roiempt_update);
KZ_MODULE_FUNC(KZread_roimesh_update);
KZ_MODULE_FUNC(KZread_pai_dicom_update);
KZ_MODULE_FUNC(KZread_phan_update);
KZ_MODULE_FUNC(KZread_cond_update);
KZ_MODULE_FUNC(KZread_solvpre_update);
KZ_MODULE_FUNC(KZread_solver_update);
KZ_MODULE_FUNC(KZread_solvlite_update);
KZ_MODULE_FUNC(KZedit_prop_update);

// surface meshing and mesher input
KZ_MODULE_FUNC(KZsurf_mesh_update);
KZ_MODULE_FUNC(KZwrite_stls_update);
KZ_MODULE_FUNC(KZmesh_size_update);

// CT and ROI volumes as fields, the down-sized display volumes, first CT display settings
KZ_MODULE_FUNC(KZread_ctroi_update);
KZ_MODULE_FUNC(KZread_ctmshort_update);
KZ_MODULE_FUNC(KZread_ctmbyteunif_update);
KZ_MODULE_FUNC(KZfirst_ctif_update);

// the property file and the property settings
KZ_MODULE_FUNC(KZwrite_prop_update);
KZ_MODULE_FUNC(KZwrite_propset_update);
// node selection, load cases and conditions
KZ_MODULE_FUNC(KZcond_roi_update);
KZ_MODULE_FUNC(KZcond_roimesh_update);
KZ_MODULE_FUNC(KZforce_area_setting_update);
KZ_MODULE_FUNC(KZforce_direction_update);
KZ_MODULE_FUNC(KZforce_sub_direction_update);
KZ_MODULE_FUNC(KZauto_cond_update);
KZ_MODULE_FUNC(KZcustom_cond_update);

// the project controller
KZ_MODULE_FUNC(KZcontroller_update);
KZ_MODULE_FUNC(KZfile_proc_update);
KZ_MODULE_FUNC(KZmenu_set_update);
KZ_MODULE_FUNC(KZmenu_volume_update);
KZ_MODULE_FUNC(KZcontrast_update);
KZ_MODULE_FUNC(KZdialog_manager_update);
KZ_MODULE_FUNC(KZdialog_after_update);
KZ_MODULE_FUNC(KZfile_check_update);
KZ_MODULE_FUNC(KZproj_check_update);
KZ_MODULE_FUNC(KZsave_check_update);
KZ_MODULE_FUNC(KZproc_stat_update);
KZ_MODULE_FUNC(KZcontrol_pre1_update);
KZ_MODULE_FUNC(KZcontrol_pre2_update);
KZ_MODULE_FUNC(KZcontrol_module_update);
KZ_MODULE_FUNC(KZcontrol_post_update);
KZ_MODULE_FUNC(KZcontrol_others_update);
KZ_MODULE_FUNC(KZcontrol_delexe_update);

namespace kz::studio {

namespace {

// Turns any function pointer into the untyped pointer that RegEntry::func holds, so functions with
// different signatures fit in one table. F is deduced from the argument, which works only if the
// name means a single function; an overloaded name is a compile error here. The signature is lost
// at this point, so whoever calls through the pointer must cast it back to exactly the right type.
// For an Init entry that type is fixed as void (*)(void*, void*).
template <class F>
void* fn(F* f) {
    // A function pointer does not convert to void* implicitly or by static_cast, hence the
    // reinterpret_cast. C++ leaves support for this conversion to the platform; those whose
    // dynamic symbol lookup returns functions as void* depend on it too. It is also not allowed in
    // a constant expression, so neither this function's result nor the table built from it can be
    // constexpr.
    return reinterpret_cast<void*>(f);
}

// Adapts an initialisation without parameters to the two-parameter signature with which
// KZapp_add_named_funcs calls every Init entry. Calling a function through a pointer of another
// type is undefined behaviour, so the address of such an initialisation must not go into the table
// directly. The function is a template argument, not stored data, so each one gets its own
// specialisation and a plain function pointer is enough to reach it.
template <auto Init>
void init_plain(void*, void*) {
    // The two callback values are dropped, which is why the parameters have no names. A result, if
    // the initialisation returns one, is discarded as well, so a failure reported that way does
    // not stop the registration walk.
    Init();
}

// The counterpart of init_plain for initialisations that take the callback values. It is needed
// even though the parameter count already fits: the table's caller assumes a void result and two
// void* parameters, and this wrapper has exactly that type whatever the initialisation returns.
template <auto Init>
void init_with_values(void* a1, void* a2) {
    // The values go on unchanged and in the order in which KZapp_add_named_funcs received them.
    // The compiler checks this call, and void* does not convert implicitly to another object
    // pointer type in C++, so an initialisation with unsuitable parameters fails to compile here
    // instead of being called wrongly at start-up.
    Init(a1, a2);
}

}  // namespace

// A mark splits the sequence and has no function; both walks skip it before looking at func, so
// the null pointer is never used. The label matters in one case: generic_block compares it with
// "block 2", exactly and with case. That mark makes KZapp_add_named_funcs call
// KZgeneric_add_named_funcs and then pass over the entries up to the next mark, whatever that one
// is called. Renaming "block 2" would have its entries registered by the outer walk instead, and
// dropping "block 3" would stretch the generic block as far as "K8".
#define KZ_MARK(label) RegEntry{RegKind::Mark, label, nullptr}
// The registered name is the spelling of the argument, so name and address come from one token and
// cannot drift apart. The operand of # is not macro-expanded but the one in fn(&f) is: were a kit
// header to define the name as a macro, the text would stay as written here while the address
// would be that of the expansion. The entry needs a visible declaration and, at link time, a
// definition in the kit's libraries. Signatures may differ from entry to entry, since fn drops the
// type.
#define KZ_KIT(f) RegEntry{RegKind::Kit, #f, fn(&f)}
// For an initialisation without parameters. The entry is called at its place in the walk and its
// name is not registered, so the text serves only as a label. Keep Init entries out of "block 2":
// KZgeneric_add_named_funcs does not look for them and would register the wrapper under this name
// instead of running it.
#define KZ_INIT(f) RegEntry{RegKind::Init, #f, fn(&init_plain<f>)}
// For an initialisation that takes the two callback values. Choosing between this macro and
// KZ_INIT is checked by the compiler as long as the initialisation has no default arguments: the
// wrong one calls it with the wrong number of arguments. Both give the same kind of entry, so the
// walk cannot tell them apart and need not.
#define KZ_INIT_CB(f) RegEntry{RegKind::Init, #f, fn(&init_with_values<f>)}
// For an update function that a module of the program defines. It must have a declaration above,
// so a misspelt name is a compile error and a missing module a link error. The fields form and
// standin are not given and keep their defaults, None and null; resolve_registry leaves the
// function of an entry with form None as it stands here.
#define KZ_UPDATE(f) RegEntry{RegKind::Update, #f, fn(&f)}
// Registers a name whose module is not built yet, so that V definitions naming it still find a
// function. Only the text of f is used, which has two effects: no declaration is needed, and the
// compiler cannot notice a misspelling. The spelling must therefore be copied from the V
// definitions, odd ones such as KZlimit_pickking_update included. Passing a string literal as a
// template argument requires a parameter of class type, a C++20 feature, and gives each name its
// own specialisation.
#define KZ_UPDATE_STANDIN(f) RegEntry{RegKind::Update, #f, fn(&standin_update<#f>)}
// Differs from KZ_UPDATE only in the kind. The registration walk treats both alike, because it
// singles out marks and initialisations and registers everything else by name, so the kind of such
// an entry does not change what the object manager receives.
#define KZ_DELETE(f) RegEntry{RegKind::Delete, #f, fn(&f)}
#define KZ_DELETE_STANDIN(f) RegEntry{RegKind::Delete, #f, fn(&standin_update<#f>)}
#define KZ_CSTRUCT_UPDATE_STANDIN(f) RegEntry{RegKind::Update, #f, fn(&standin_cstruct<#f>)}
#define KZ_CSTRUCT_DELETE_STANDIN(f) RegEntry{RegKind::Delete, #f, fn(&standin_cstruct<#f>)}
// Expands to the same entry as KZ_UPDATE. The separate name tells the reader that the function
// belongs to a structure module, whose descriptor stub needs an entry too; in the table
// KZtimelag_update follows TimelagStruct_Desc__stub. The function has no KZ_MODULE_FUNC line in
// this file, so its declaration comes from an included header.
#define KZ_CSTRUCT_UPDATE(f) RegEntry{RegKind::Update, #f, fn(&f)}
// Expands to the same entry as KZ_DELETE, for the delete function of a structure module.
// Descriptor, update and delete are three separate entries, so adding a structure module means
// writing all three and keeping them within one block, or they end up registered by different
// functions.
#define KZ_CSTRUCT_DELETE(f) RegEntry{RegKind::Delete, #f, fn(&f)}
// Registers the stub under its full name, suffix included: the argument is
// TimelagStruct_Desc__stub and not just TimelagStruct. This is unlike KZ_CLASS and
// KZ_MODULE_CLASS, which take the bare class name and add the suffixes themselves.
#define KZ_DESC(f) RegEntry{RegKind::Descriptor, #f, fn(&f)}
// Makes two entries from one class name, __free first and then __inst. KZ_CLASS(KroiForm) gives
// "KroiForm__free" with &KroiForm__free and "KroiForm__inst" with &KroiForm__inst: # and the
// neighbouring literal build the text, ## builds the identifier. Both functions must be declared
// by an included header. Because of the bare comma between the entries, the macro can be used only
// inside a braced list such as kRegistry, and the comma after the last entry comes from the place
// of use.
#define KZ_CLASS(C) \
    RegEntry{RegKind::ClassFree, #C "__free", fn(&C##__free)}, RegEntry{RegKind::ClassInst, #C "__inst", fn(&C##__inst)}
// Makes three entries: the __upd__stub of the class, then the two of KZ_CLASS.
// KZ_MODULE_CLASS(KZlist_selection) thus registers KZlist_selection__upd__stub,
// KZlist_selection__free and KZlist_selection__inst, in that order. Use it for a class that has an
// update stub and KZ_CLASS for one that has none: a missing stub is a compile error here, but a
// stub left out by using KZ_CLASS goes unnoticed until something asks for the name.
#define KZ_MODULE_CLASS(C) RegEntry{RegKind::ClassUpd, #C "__upd__stub", fn(&C##__upd__stub)}, KZ_CLASS(C)

namespace {

// The order of the entries is the order of start-up, so moving a line changes behaviour.
// Initialisations run in the middle of the walk: UIglobal_init is called once UIdisplayUpdate and
// UIfontUpdate are registered and before GDlight_update is. The generic block, from "block 2" to
// "block 3", holds 34 entries: 3 for the structure module, 28 update functions and 3 for
// KZlist_selection. Give each name one entry, since the lookup in listed_names keeps only the
// first. The comments on subsystems group lines for the reader; only the marks divide the sequence
// for the code.
const RegEntry kRegistry[] = {
    KZ_MARK("K1"),
    KZ_KIT(UIdisplayUpdate),
    KZ_KIT(UIfontUpdate),
    KZ_INIT_CB(UIglobal_init),
    KZ_MARK("K2"),
    KZ_KIT(GDlight_update),
    KZ_KIT(GDlight_delete),
    KZ_KIT(GDlight_info_update),
    KZ_KIT(GDlight_info_delete),
    KZ_KIT(GDmodes_update),
    KZ_KIT(GDmodes_delete),
    KZ_KIT(GDpick_info_delete),
    KZ_KIT(GDprops_update),
    KZ_KIT(GDprops_delete),
    KZ_INIT_CB(KITadd_fld_named_funcs),
    KZ_MARK("K3"),
    KZ_KIT(GDpick_points),
    KZ_KIT(GDpick_spheres),
    KZ_KIT(GDpick_lines),
    KZ_KIT(GDpick_polyline),
    KZ_KIT(GDpick_polytri),
    KZ_KIT(GDpick_tris),
    KZ_KIT(GDpick_wiretris),
    KZ_KIT(GDpick_quads),
    KZ_KIT(GDpick_wirequads),
    KZ_KIT(GDpick_polygon),
    KZ_KIT(GDpick_2dimage),
    KZ_KIT(GDdraw_mesh_unif),
    KZ_KIT(GDpick_mesh_unif),
    KZ_KIT(GDdraw_mesh_rect),
    KZ_KIT(GDpick_mesh),
    KZ_KIT(GDdraw_mesh),
    KZ_KIT(GDdraw_struct_3d),
    KZ_KIT(GDpick_struct_3d),
    KZ_KIT(GDdraw_volume),
    KZ_KIT(GDpick_volume),
    KZ_KIT(GDdraw_text_array),
    KZ_KIT(GDpick_text_array),
    KZ_KIT(GDdraw_stroke_text_array),
    KZ_KIT(GDpick_stroke_text_array),
    KZ_KIT(GDdraw_polyh),
    KZ_KIT(GDpick_polyh),
    KZ_KIT(GDdraw_text),
    KZ_KIT(GDpick_text),
    KZ_KIT(GDdraw_stroke_text),
    KZ_KIT(GDpick_stroke_text),
    KZ_KIT(GDdraw_mesh_array),
    KZ_KIT(GDpick_mesh_array),
    KZ_KIT(GDdraw_volume_tiled),
    KZ_KIT(GDpick_volume_tiled),
    KZ_KIT(GDdraw_point_cells),
    KZ_KIT(GDpick_point_cells),
    KZ_KIT(GDdraw_line_cells),
    KZ_KIT(GDpick_line_cells),
    KZ_KIT(GDdraw_line2_cells),
    KZ_KIT(GDpick_line2_cells),
    KZ_KIT(GDdraw_polyline_cells),
    KZ_KIT(GDpick_polyline_cells),
    KZ_KIT(GDdraw_polytri_cells),
    KZ_KIT(GDpick_polytri_cells),
    KZ_KIT(GDdraw_tri_cells),
    KZ_KIT(GDpick_tri_cells),
    KZ_KIT(GDdraw_tri2_cells),
    KZ_KIT(GDpick_tri2_cells),
    KZ_KIT(GDdraw_quad_cells),
    KZ_KIT(GDpick_quad_cells),
    KZ_KIT(GDdraw_quad2_cells),
    KZ_KIT(GDpick_quad2_cells),
    KZ_KIT(GDdraw_polyh_cells),
    KZ_KIT(GDpick_polyh_cells),
    KZ_INIT(FLD_METHinit),
    KZ_INIT_CB(KITadd_gmod_named_funcs),
    KZ_MARK("K4"),
    KZ_KIT(convertRGBtoRGB),
    KZ_KIT(convertHSVtoRGB),
    KZ_KIT(convertRGBtoHSV),
    KZ_KIT(interpolateLinear),
    KZ_KIT(interpolateStep),
    KZ_KIT(DmapInstance),
    KZ_KIT(DmapUpdate),
    KZ_KIT(DmapDelete),
    KZ_MARK("K5"),
    KZ_KIT(PALvirt_Desc__stub),
    KZ_KIT(PALvirtif_init),
    KZ_KIT(PALvirtif_update),
    KZ_KIT(PALvirtif_delete),
    KZ_INIT(PALsys_init),
    KZ_INIT_CB(KITadd_ui_named_funcs),
    KZ_MARK("K6"),
    KZ_KIT(GDcamera_edit_update),
    KZ_KIT(GDcamera_update),
    KZ_KIT(GDcamera_delete),
    KZ_KIT(GDfield_output_create),
    KZ_KIT(GDfield_output_delete),
    KZ_KIT(GDfield_output_update),
    KZ_KIT(GDlight_edit_update),
    KZ_KIT(GDlinfo_edit_update),
    KZ_KIT(GDmap2d_ss_update),
    KZ_KIT(GDminmax_update),
    KZ_KIT(GDmodes_edit_update),
    KZ_KIT(GDobject_data),
    KZ_KIT(GDobj_edit_update),
    KZ_KIT(GDobject_update),
    KZ_KIT(GDobject_delete),
    KZ_KIT(GDobj_sel_update),
    KZ_KIT(GDobj_sel_delete),
    KZ_KIT(GDprops_edit_update),
    KZ_KIT(GDroi2d_click_create),
    KZ_KIT(GDroi2d_click_delete),
    KZ_KIT(GDroi2d_click_update),
    KZ_KIT(GDroi2d_cont_create),
    KZ_KIT(GDroi2d_cont_delete),
    KZ_KIT(GDroi2d_cont_update),
    KZ_KIT(GDtexture_update),
    KZ_KIT(GDtexture_delete),
    KZ_KIT(GDtrack_edit_update),
    KZ_KIT(GDtrack_edit_delete),
    KZ_KIT(GDvector2raster_update),
    KZ_KIT(GDview_edit_update),
    KZ_KIT(GDview_init),
    KZ_KIT(GDview_update),
    KZ_KIT(GDview_delete),
    KZ_KIT(GDview_pick),
    KZ_KIT(GDview_update_virtpal),
    KZ_KIT(GDview_event),
    KZ_KIT(GDvrml_output_create),
    KZ_KIT(GDvrml_output_delete),
    KZ_KIT(GDvrml_output_update),
    KZ_KIT(GDxform_edit_update),
    KZ_INIT_CB(GDinit),
    KZ_INIT(GDgd_init_sw),
    KZ_MARK("K7"),
    KZ_KIT(DVcomb_comp_update),
    KZ_KIT(DVext_face_update),
    KZ_KIT(DVnmap_update),
    KZ_INIT(GDgd_init_gl),
    KZ_INIT(GDgd_init_vrml),
    KZ_INIT_CB(KITadd_anim_named_funcs),
    KZ_INIT_CB(KITadd_ag_named_funcs),
    KZ_INIT(WT_OBJSinit),
    KZ_MARK("block 1"),
    KZ_CLASS(KroiForm),
    KZ_CLASS(KgeomAfterForm),
    KZ_CLASS(KsetForm),
    KZ_CLASS(KmenuStatus),
    KZ_CLASS(KmultiBase),
    KZ_CLASS(KresultBase),
    KZ_MARK("block 2"),
    KZ_DESC(TimelagStruct_Desc__stub),
    KZ_CSTRUCT_UPDATE(KZtimelag_update),
    KZ_CSTRUCT_DELETE(KZtimelag_delete),
    KZ_UPDATE(KZandor_update),
    KZ_UPDATE(KZavsbug_update),
    KZ_UPDATE(KZauto_value_update),
    KZ_UPDATE(KZclosed_update),
    KZ_UPDATE(KZchanged_boolean_update),
    KZ_UPDATE(KZonetime_update),
    KZ_UPDATE(KZonetime_switch_update),
    KZ_UPDATE(KZplay_set_update),
    KZ_UPDATE(KZmulti_label_ui_update),
    KZ_UPDATE(KZmultiway_update),
    KZ_UPDATE(KZmove_proc_update),
    KZ_UPDATE(KZmux_update),
    KZ_UPDATE(KZmux_twoway_update),
    KZ_UPDATE(KZmux_model_update),
    KZ_UPDATE(KZmouse_ui_update),
    KZ_UPDATE(KZdiff_range_update),
    KZ_UPDATE(KZdiff_size_update),
    KZ_UPDATE(KZselector_update),
    KZ_UPDATE(KZminmax_normal_update),
    KZ_UPDATE(KZminmax_short2char_update),
    KZ_UPDATE(KZnumeric_short2char_update),
    KZ_UPDATE(KZsetTF_update),
    KZ_UPDATE(KZshell_execute_update),
    KZ_UPDATE(KZsyncway_update),
    KZ_UPDATE(KZsyncval_update),
    KZ_UPDATE(KZswitch_update),
    KZ_UPDATE(KZtwoway_update),
    KZ_UPDATE(KZthreeway_update),
    KZ_MODULE_CLASS(KZlist_selection),
    KZ_MARK("block 3"),
    // subsystem 8
    KZ_UPDATE(KZread_info_update),
    KZ_UPDATE(KZread_custom_update),
    KZ_UPDATE(KZread_voxelan_update),
    KZ_UPDATE(KZread_set_update),
    KZ_UPDATE(KZread_mesh_update),
    KZ_UPDATE(KZread_before_geom_update),
    KZ_UPDATE(KZread_after_geom_update),
    KZ_UPDATE(KZread_geoprop_update),
    KZ_UPDATE(KZread_prop_update),
    KZ_UPDATE(KZread_propforc_update),
    KZ_UPDATE(KZread_forc_update),
    KZ_UPDATE(KZread_cond_update),
    // subsystem 9
    KZ_UPDATE(KZrw_allinfo_update),
    KZ_UPDATE(KZrw_after_geom_update),
    KZ_UPDATE(KZrw_ctm_update),
    KZ_UPDATE(KZrw_geomset_update),
    KZ_UPDATE(KZrw_pai_update),
    KZ_UPDATE(KZrw_phan_update),
    KZ_UPDATE(KZrw_set_update),
    KZ_UPDATE(KZrw_xform_update),
    KZ_UPDATE(KZwrite_cond_update),
    KZ_UPDATE(KZwrite_export_update),
    KZ_UPDATE(KZwrite_forc_update),
    KZ_UPDATE(KZwrite_graph_update),
    KZ_UPDATE(KZwrite_imp_update),
    KZ_UPDATE(KZwrite_mesh_update),
    KZ_UPDATE(KZwrite_phan_update),
    KZ_UPDATE(KZwrite_prop_update),
    KZ_UPDATE(KZwrite_propset_update),
    KZ_UPDATE(KZwrite_roi_update),
    // subsystem 10
    KZ_UPDATE(KZfirst_ctif_update),
    KZ_UPDATE(KZprefer_update),
    KZ_UPDATE(KZpref_rd_update),
    KZ_UPDATE(KZpref_set_update),
    KZ_UPDATE(KZpref_phan_update),
    KZ_UPDATE(KZpref_setsolv_update),
    KZ_UPDATE(KZread_image_update),
    KZ_UPDATE(KZread_isoroi_update),
    KZ_UPDATE(KZread_ctroi_update),
    KZ_UPDATE(KZread_ctmshort_update),
    KZ_UPDATE(KZread_ctmbyteunif_update),
    KZ_UPDATE(KZread_dicom_update),
    KZ_UPDATE(KZread_mdbase_update),
    KZ_UPDATE(KZread_truss_prop_update),
    KZ_UPDATE(KZread_roiempt_update),
    KZ_UPDATE(KZread_roimesh_update),
    KZ_UPDATE(KZread_pai_dicom_update),
    KZ_UPDATE(KZread_phan_update),
    KZ_UPDATE(KZwrite_image_update),
    KZ_DELETE(KZwrite_image_delete),
    // subsystem 11
    KZ_UPDATE(KZedit_ctm_update),
    KZ_UPDATE(KZmulti_calc_update),
    KZ_UPDATE(KZmulti_hist_update),
    KZ_UPDATE(KZroi_2d_control_update),
    KZ_UPDATE(KZroi_3d_control_update),
    KZ_UPDATE(KZroi_ai3d_control_update),
    KZ_UPDATE(KZroi_effect_update),
    KZ_UPDATE(KZstandard_calc_update),
    KZ_UPDATE(KZstandard_graph_update),
    KZ_UPDATE(KZstandard_hist_update),
    // subsystem 12
    KZ_UPDATE(KZedit_material_update),
    KZ_UPDATE(KZedit_materialextend_update),
    KZ_UPDATE(KZedit_spec_material_update),
    KZ_UPDATE(KZedit_prop_update),
    KZ_UPDATE(KZphan_control_update),
    KZ_UPDATE(KZphan_hist_update),
    KZ_UPDATE(KZphan_info_update),
    // subsystem 13
    KZ_UPDATE(KZread_import_simple_update),
    KZ_UPDATE(KZread_import_complex_update),
    KZ_UPDATE(KZread_stl_update),
    KZ_UPDATE(KZwrite_stls_update),
    KZ_UPDATE(KZimport_control_update),
    KZ_UPDATE(KZmeshed_offset_update),
    KZ_UPDATE(KZmesh_size_update),
    KZ_UPDATE(KZsurf_mesh_update),
    // subsystem 14
    KZ_UPDATE(KZauto_cond_update),
    KZ_UPDATE(KZcustom_cond_update),
    KZ_UPDATE(KZcond_roi_update),
    KZ_UPDATE(KZcond_roimesh_update),
    KZ_UPDATE(KZforce_area_setting_update),
    KZ_UPDATE(KZforce_direction_update),
    KZ_UPDATE(KZforce_sub_direction_update),
    KZ_UPDATE_STANDIN(KZlimit_pickking_update),
    KZ_UPDATE_STANDIN(KZsolv_menu_update),
    KZ_UPDATE_STANDIN(KZtimes_menu_update),
    KZ_UPDATE_STANDIN(KZtimes_edit_update),
    KZ_UPDATE_STANDIN(KZtimes_hist_update),
    KZ_UPDATE_STANDIN(KZvelocity_setting_update),
    // subsystem 15
    KZ_UPDATE(KZwrite_solin_update),
    // subsystem 16
    KZ_UPDATE(KZexternal_icem_update),
    KZ_UPDATE(KZexternal_if_update),
    KZ_UPDATE(KZexternal_mesh_update),
    KZ_UPDATE(KZexternal_solver_update),
    KZ_UPDATE(KZchange_color_update),
    KZ_UPDATE(KZcontrol_module_update),
    KZ_UPDATE(KZcontrol_post_update),
    KZ_UPDATE(KZcontrol_pre1_update),
    KZ_UPDATE(KZcontrol_pre2_update),
    KZ_UPDATE(KZcontrol_others_update),
    KZ_UPDATE(KZcontrol_delexe_update),
    KZ_UPDATE(KZcontroller_update),
    KZ_UPDATE(KZcontrast_update),
    KZ_UPDATE(KZdialog_after_update),
    KZ_UPDATE(KZdialog_manager_update),
    KZ_UPDATE(KZmenu_set_update),
    KZ_UPDATE(KZmenu_volume_update),
    KZ_UPDATE(KZfile_check_update),
    KZ_UPDATE(KZfile_proc_update),
    KZ_UPDATE(KZformatted_str_update),
    KZ_UPDATE(KZgpgpu_update),
    KZ_UPDATE(KZmemories_update),
    KZ_UPDATE(KZproc_stat_update),
    KZ_UPDATE(KZproj_check_update),
    KZ_UPDATE(KZsave_check_update),
    KZ_UPDATE(KZunit_change_update),
    KZ_UPDATE(KZunit_label_update),
    KZ_UPDATE(KZunit_specdens_update),
    KZ_UPDATE(KZunvisible_update),
    KZ_UPDATE(KZviewrot_comm_update),
    // subsystem 17
    KZ_UPDATE_STANDIN(KZcolormap_update),
    KZ_UPDATE(KZread_solvpre_update),
    KZ_UPDATE(KZread_solver_update),
    KZ_UPDATE(KZread_solvlite_update),
    KZ_UPDATE_STANDIN(KZread_solver_matrix_update),
    KZ_UPDATE_STANDIN(KZauto_vec_update),
    KZ_UPDATE_STANDIN(KZcell2node_prop_update),
    KZ_UPDATE_STANDIN(KZcell2node_solv_update),
    KZ_UPDATE_STANDIN(KZlevels_set_update),
    KZ_UPDATE_STANDIN(KZoffset_update),
    KZ_UPDATE_STANDIN(KZresult_fringe_update),
    KZ_UPDATE_STANDIN(KZresult_probe_update),
    KZ_UPDATE_STANDIN(KZresult_graph_update),
    KZ_UPDATE_STANDIN(KZselect_vect_update),
    KZ_UPDATE_STANDIN(KZtensor_range_update),
    KZ_UPDATE_STANDIN(KZthreshold_range_update),
    // subsystem 18
    KZ_UPDATE_STANDIN(KZdraw_baxis_update),
    KZ_UPDATE_STANDIN(KZdraw_forcdisp_update),
    KZ_UPDATE_STANDIN(KZdraw_forcedit_update),
    KZ_UPDATE_STANDIN(KZdraw_model_update),
    KZ_UPDATE_STANDIN(KZdraw_truss_update),
    KZ_UPDATE_STANDIN(KZdraw_prim_update),
    KZ_UPDATE_STANDIN(KZdraw_presurf_update),
    KZ_UPDATE_STANDIN(KZdraw_surf_update),
    KZ_UPDATE_STANDIN(KZdraw_times_update),
    KZ_UPDATE_STANDIN(KZdraw_limit_update),
    KZ_UPDATE_STANDIN(KZdraw_veloc_update),
    KZ_UPDATE_STANDIN(KZdraw_init_veloc_update),
    KZ_UPDATE_STANDIN(KZdisp_prop_update),
    // subsystem 19
    KZ_UPDATE_STANDIN(KZg3d_to_g2d_update),
    KZ_UPDATE_STANDIN(KZaxis_update),
    KZ_UPDATE_STANDIN(KZaxis_mesh_update),
    KZ_UPDATE_STANDIN(KZaxis_bounds_update),
    KZ_UPDATE_STANDIN(KZbounds_update),
    KZ_UPDATE_STANDIN(KZcell_extract_update),
    KZ_UPDATE_STANDIN(KZcrack_update),
    KZ_UPDATE_STANDIN(KZcut_update),
    KZ_UPDATE_STANDIN(KZdatalabel_update),
    KZ_UPDATE_STANDIN(KZglyph_update),
    KZ_UPDATE_STANDIN(KZextender_mesh_update),
    KZ_UPDATE_STANDIN(KZiso_update),
    KZ_UPDATE_STANDIN(KZisoline_update),
    KZ_UPDATE_STANDIN(KZlegend_update),
    KZ_UPDATE_STANDIN(KZstep_fringe_update),
    KZ_UPDATE_STANDIN(KZtensor_glyph_update),
    KZ_UPDATE_STANDIN(KZthreshold_update),
    // subsystem 22
    KZ_UPDATE_STANDIN(KZctmboard_update),
    KZ_UPDATE_STANDIN(KZdown_slice_update),
    KZ_UPDATE_STANDIN(KZdown_brick_update),
    KZ_UPDATE_STANDIN(KZisothres_update),
    KZ_UPDATE_STANDIN(KZisoroi_update),
    KZ_UPDATE_STANDIN(KZisoctm_update),
    KZ_UPDATE_STANDIN(KZmapping_geom_update),
    KZ_UPDATE_STANDIN(KZslicer_phan_update),
    KZ_UPDATE_STANDIN(KZslicer_prop_update),
    KZ_UPDATE_STANDIN(KZslicer_roiedit_update),
    KZ_UPDATE_STANDIN(KZslicer_roidisp_update),
    KZ_UPDATE_STANDIN(KZslicer_volume_update),
    // subsystem 23
    KZ_UPDATE_STANDIN(KZprobe_solv_update),
    KZ_UPDATE_STANDIN(KZprobe_prop_update),
    KZ_UPDATE_STANDIN(KZprobe_geom_update),
    KZ_UPDATE_STANDIN(KZprobe_procvis_update),
    // subsystem 24
    KZ_UPDATE_STANDIN(KZconv_roimesh_update),
    KZ_UPDATE_STANDIN(KZconv_roipnt_update),
    KZ_UPDATE_STANDIN(KZdownsize_update),
    KZ_UPDATE_STANDIN(KZedit_voxelan_update),
    KZ_UPDATE_STANDIN(KZeffect_menu_update),
    KZ_UPDATE_STANDIN(KZimage_crop_update),
    KZ_UPDATE_STANDIN(KZjudge_bounds_update),
    KZ_UPDATE_STANDIN(KZmapp_texture_update),
    KZ_UPDATE_STANDIN(KZmerge_custom_update),
    KZ_UPDATE_STANDIN(KZmerge_multi_update),
    KZ_UPDATE_STANDIN(KZmerge_multi2_update),
    KZ_UPDATE_STANDIN(KZmesh_extent_update),
    KZ_UPDATE_STANDIN(KZmodel_active_update),
    KZ_UPDATE_STANDIN(KZmodel_detail_active_update),
    KZ_UPDATE_STANDIN(KZmodel_detail_used_update),
    KZ_UPDATE_STANDIN(KZmodel_name_update),
    KZ_UPDATE_STANDIN(KZphan_contrast_update),
    KZ_UPDATE_STANDIN(KZplane_dist_update),
    KZ_UPDATE_STANDIN(KZprop_menu_update),
    KZ_UPDATE_STANDIN(KZrubber_menu_update),
    KZ_UPDATE_STANDIN(KZroi_menu_update),
    KZ_UPDATE_STANDIN(KZroi_upsizing_update),
    KZ_UPDATE_STANDIN(KZselect_multi_update),
    KZ_UPDATE_STANDIN(KZvolume_info_update),
    KZ_UPDATE_STANDIN(KZview_multitype_update),
    KZ_UPDATE_STANDIN(KZview_normalize_update),
    KZ_UPDATE_STANDIN(KZselect_load_group_update),
    // subsystem 25
    KZ_UPDATE_STANDIN(KZcreate_prim_update),
    KZ_UPDATE_STANDIN(KZcopy_face_update),
    KZ_UPDATE_STANDIN(KZcopy_faceextend_update),
    KZ_UPDATE_STANDIN(KZcopy_facecolors_update),
    KZ_UPDATE_STANDIN(KZcopy_facenodeextend_update),
    KZ_UPDATE_STANDIN(KZcopy_mesh_update),
    KZ_UPDATE_STANDIN(KZcopy_meshextend_update),
    KZ_UPDATE_STANDIN(KZdata_sw_update),
    KZ_UPDATE_STANDIN(KZedit_prim_update),
    KZ_UPDATE_STANDIN(KZinfo_presurf_update),
    KZ_UPDATE_STANDIN(KZedit_presurf_update),
    KZ_UPDATE_STANDIN(KZedit_surf_update),
    // subsystem 26
    KZ_UPDATE_STANDIN(KZextracter_update),
    KZ_UPDATE_STANDIN(KZextract_geom_update),
    KZ_UPDATE_STANDIN(KZextract_facenode_update),
    KZ_UPDATE_STANDIN(KZgroup_cluster_update),
    // subsystem 27
    KZ_UPDATE_STANDIN(KZboneaxismesh_update),
    KZ_UPDATE_STANDIN(KZboneaxisgeom_update),
    KZ_UPDATE_STANDIN(KZcontour_fitting_update),
    KZ_UPDATE_STANDIN(KZgpoints_edit_update),
    KZ_UPDATE_STANDIN(KZpickking_update),
    KZ_UPDATE_STANDIN(KZpickking2_update),
    KZ_UPDATE_STANDIN(KZmatching_control_update),
    KZ_UPDATE_STANDIN(KZtrans_control_update),
    // subsystem 28
    KZ_UPDATE_STANDIN(KZanim_edit_update),
    KZ_UPDATE_STANDIN(KZanim_control_update),
    KZ_UPDATE_STANDIN(KZgraph_extract1_update),
    KZ_UPDATE_STANDIN(KZgraph_extract2_update),
    KZ_UPDATE_STANDIN(KZgraph_model_draw_update),
    KZ_UPDATE_STANDIN(KZgraph_matching_update),
    KZ_UPDATE_STANDIN(KZmeasurement_update),
    // module classes
    KZ_MODULE_CLASS(KZexternal_ftetwild),
    KZ_MODULE_CLASS(KZexternal_autosegment),
    KZ_MODULE_CLASS(KZgpgpu_roiai),
    KZ_MODULE_CLASS(KZrw_geomsetextend),
    KZ_MODULE_CLASS(KZrw_ctmtomhd),
    KZ_MODULE_CLASS(KZrw_rawtoroi),
    KZ_MODULE_CLASS(KZwrite_roiai_input),
    KZ_MODULE_CLASS(KZwrite_mesher_input),
    KZ_MODULE_CLASS(KZrw_contour_slice),
    KZ_MODULE_CLASS(KZcell2node_procvis),
    KZ_MODULE_CLASS(KZresult_procvis),
    KZ_MODULE_CLASS(KZsplit_imp_meshes),
    KZ_MODULE_CLASS(KZsort_rule_edit),
    KZ_MODULE_CLASS(KZsort_mat_surf),
    KZ_MODULE_CLASS(KZprocvis_calc),
    // group types
    KZ_CLASS(KgeomSpecForm),
    KZ_CLASS(Ksurface),
    KZ_CLASS(Kmaterial),
    KZ_CLASS(KsurfMatMap),
    KZ_CLASS(KgeomBeforeForm),
    KZ_CLASS(KbaxisForm),
    KZ_CLASS(KmodelForm),
    // bound views
    KZ_CLASS(KZread_info_stock_setform),
    KZ_CLASS(KZread_info_stock_roiform),
    KZ_CLASS(KZread_info_stock_geomform_after),
    KZ_CLASS(KZread_isoroi_roiform_stock),
    KZ_CLASS(KZread_isoroi_out),
    KZ_CLASS(KZread_ctroi_roiform_out),
    KZ_CLASS(KZread_roimesh_roiform_out),
    KZ_CLASS(KZread_roimesh_mesh_out),
    KZ_CLASS(KZread_mesh_out),
    KZ_CLASS(KZread_before_geom_roiform_out),
    KZ_CLASS(KZread_after_geom_out2),
    KZ_CLASS(KZread_geoprop_out2),
    KZ_CLASS(KZread_prop_out2),
    KZ_CLASS(KZread_propforc_out2),
    KZ_CLASS(KZread_forc_roiform_out),
    KZ_CLASS(KZread_forc_out2),
    KZ_CLASS(KZread_cond_out2),
    KZ_CLASS(KZread_solver_out),
    KZ_CLASS(KZread_solver_out_e1),
    KZ_CLASS(KZread_solvlite_out),
    KZ_CLASS(KZread_solvlite_out_e1),
    KZ_CLASS(KZread_solver_matrix_out),
    KZ_CLASS(KZread_solver_matrix_out_e1),
    KZ_CLASS(KZoffset_out),
    KZ_CLASS(KZselect_multi_out),
    KZ_CLASS(KprefSetfiles_setForm),
    KZ_CLASS(KinfoSettingBI_KZread_info_stock_setform),
    KZ_CLASS(KinfoSettingBI_KZread_info_stock_roiform),
    KZ_CLASS(KinfoSettingBI_KZread_info_stock_geomform_after),
    KZ_CLASS(KroiExport_multiBase),
    KZ_CLASS(KreadEditRoiBI_KZread_ctroi_roiform_out),
    KZ_CLASS(KreadPostRoiBI_KZread_ctroi_roiform_out),
    KZ_CLASS(KreadEditMesh_KZread_roimesh_mesh_out),
    KZ_CLASS(KreadExpMeshBI_KZread_mesh_out),
    KZ_CLASS(KreadEditProp_KZread_ctroi_roiform_out),
    KZ_CLASS(KreadEditProp_KZread_geoprop_out2),
    KZ_CLASS(KreadPostProp_KZread_prop_out2),
    KZ_CLASS(KreadExpGeom_KZread_after_geom_out2),
    KZ_CLASS(KreadEditForc_KZread_forc_out2),
    KZ_CLASS(KreadPostForc_KZread_propforc_out2),
    KZ_CLASS(KreadEditSolv_KZread_cond_out2),
    KZ_CLASS(KreadPostSolvBI_KZread_solver_out),
    KZ_CLASS(KreadPostSolvBI_KZread_solver_out_e1),
    KZ_CLASS(KreadPostSolvLiteBI_KZread_solvlite_out),
    KZ_CLASS(KreadPostSolvLiteBI_KZread_solvlite_out_e1),
    KZ_CLASS(KreadGraph_KZread_after_geom_out2),
    KZ_CLASS(Koffset_KZoffset_out),
    KZ_MARK("K8"),
    KZ_KIT(DVadd_comp_update),
    KZ_KIT(DVadjust_slice_spacing_update),
    KZ_KIT(DVadvect_update),
    KZ_KIT(DVarbitplane_1_update),
    KZ_KIT(DVarbitplane_2_update),
    KZ_KIT(DVarbitplane_3_update),
    KZ_KIT(DVarbitplane_4_update),
    KZ_KIT(DVarbitplane_init_update),
    KZ_KIT(DVarbitplane_pick_update),
    KZ_KIT(DVarray_collect_update),
    KZ_KIT(DVarray_collect_delete),
    KZ_KIT(DVaxis_update),
    KZ_KIT(DVbounds_update),
    KZ_KIT(DVcalc_normals_update),
    KZ_KIT(DVcell_centres_update),
    KZ_KIT(DVcell_data_labels_update),
    KZ_KIT(DVcell_data_math_update),
    KZ_KIT(DVcell_labels_update),
    KZ_KIT(DVcell_to_node_update),
    KZ_KIT(DVcheck_data_voxel_update),
    KZ_KIT(DVclamp_update),
    KZ_KIT(DVclamp_cell_update),
    KZ_KIT(DVcompute_extent_update),
    KZ_KIT(DVconcat_xform_update),
    KZ_KIT(DVcontour_update),
    KZ_KIT(DVconv_ucd_area_box_update),
    KZ_KIT(DVcoord_math_update),
    KZ_KIT(DVcopy_cells_update),
    KZ_KIT(DVcopy_field_update),
    KZ_KIT(DVcopy_xform_update),
    KZ_KIT(DVcreate_line_update),
    KZ_KIT(DVcrop_area_box_update),
    KZ_KIT(DVcrop_cylinder_update),
    KZ_KIT(DVcrop_cylinder_param),
    KZ_KIT(DVcrop_orthobox_2way_param),
    KZ_KIT(DVcrop_orthoslice_param),
    KZ_KIT(DVcrop_rect_update),
    KZ_KIT(DVcrop_sphere_update),
    KZ_KIT(DVcrop_sphere_param),
    KZ_KIT(DVcrop_update),
    KZ_KIT(DVcrop_unif_update),
    KZ_KIT(DVcurl_update),
    KZ_KIT(DVcurvature_update),
    KZ_KIT(DVcut_update),
    KZ_KIT(DVcyl_plot_update),
    KZ_KIT(DVdata_math_update),
    KZ_KIT(DVdata_to_rgb_update),
    KZ_KIT(DVdivrg_update),
    KZ_KIT(DVdownsize_rect_update),
    KZ_KIT(DVdownsize_scat_update),
    KZ_KIT(DVdownsize_update),
    KZ_KIT(DVdownsize_unif_update),
    KZ_KIT(DVedges_update),
    KZ_KIT(DVexcavate_brick3d_update),
    KZ_KIT(DVexplode_mat_update),
    KZ_KIT(DVexplode_xform_update),
    KZ_KIT(DVext_edge_update),
    KZ_KIT(DVextr_cell_comp_update),
    KZ_KIT(DVextr_scalar_update),
    KZ_KIT(DVextr_vector_update),
    KZ_KIT(DVextract_time_step_update),
    KZ_KIT(DVextrude_cells_update),
    KZ_KIT(DVfilter_1d_update),
    KZ_KIT(DVfld_match_update),
    KZ_KIT(DVfld_to_voxel_update),
    KZ_KIT(DVfplane_data_update),
    KZ_KIT(DVgen_fld_update),
    KZ_KIT(DVgeo_glyph_update),
    KZ_KIT(DVglyph_update),
    KZ_KIT(DVgrad_update),
    KZ_KIT(DVgrid_read_update),
    KZ_KIT(DVhi_axis3d_update),
    KZ_KIT(DVintegr_vol_update),
    KZ_KIT(DVinterp_cell_data_update),
    KZ_KIT(DVinterp_cell_data_to_unif_update),
    KZ_KIT(DVinterp_data_update),
    KZ_KIT(DVinterp_data_to_unif_update),
    KZ_KIT(DVinterp_time_step_update),
    KZ_KIT(DVinvert_xform_update),
    KZ_KIT(DViso_update),
    KZ_KIT(DVisoline_update),
    KZ_KIT(DVisoline_label_update),
    KZ_KIT(DVisoline_trace_update),
    KZ_KIT(DVisosurface_segment_update),
    KZ_KIT(DVisosurface_segment_area_update),
    KZ_KIT(DVisotrace_update),
    KZ_KIT(DVlabel_color_assign_table_update),
    KZ_KIT(DVlabel_color_assign_auto_update),
    KZ_KIT(DVlabel_color_assign_update),
    KZ_KIT(DVlabel_to_prop_update),
    KZ_KIT(DVleast_squares_update),
    KZ_KIT(DVload_script_update),
    KZ_KIT(DVlocal_rotate_update),
    KZ_KIT(DVlocal_rotate_save),
    KZ_KIT(DVma_tailed_advect_update),
    KZ_KIT(DVmake_node_data_update),
    KZ_KIT(DVmaterial_ids_update),
    KZ_KIT(DVmerge_fields_update),
    KZ_KIT(DVmesh_extent_update),
    KZ_KIT(DVnode_data_labels_update),
    KZ_KIT(DVorthoslice_rect_update),
    KZ_KIT(DVorthoslice_update),
    KZ_KIT(DVorthoslice_unif_update),
    KZ_KIT(DVplane_crop_update),
    KZ_KIT(DVplane_distance_update),
    KZ_KIT(DVprint_field_update),
    KZ_KIT(DVprobe_update),
    KZ_KIT(DVproject_vector_update),
    KZ_KIT(DVquad_to_tri_update),
    KZ_KIT(DVread_dxf_update),
    KZ_KIT(DVread_field_update),
    KZ_KIT(DVread_field_delete),
    KZ_KIT(DVread_grads_init),
    KZ_KIT(DVread_grads_update),
    KZ_KIT(DVread_image_update),
    KZ_KIT(DVread_img2vol_update),
    KZ_KIT(DVread_lammps_update),
    KZ_KIT(DVread_md2_model_update),
    KZ_KIT(DVread_md2_texture_update),
    KZ_KIT(DVread_polygon_update),
    KZ_KIT(DVread_seq_ascii_update),
    KZ_KIT(DVread_seq_binary_update),
    KZ_KIT(DVread_tiff16_update),
    KZ_KIT(DVread_tiff16_vol_update),
    KZ_KIT(DVread_triangle_update),
    KZ_KIT(DVread_ucd3_update),
    KZ_KIT(DVread_ucd3_delete),
    KZ_KIT(DVread_ucd_cache_init),
    KZ_KIT(DVread_ucd_cache_update),
    KZ_KIT(DVread_ucd_cache_deinst),
    KZ_KIT(DVread_vol_update),
    KZ_KIT(DVread_vtk_update),
    KZ_KIT(DVreset_extent_update),
    KZ_KIT(DVreset_minmax_update),
    KZ_KIT(DVreset_minmax_cell_update),
    KZ_KIT(DVroi_to_surf_update),
    KZ_KIT(DVrotate_xform_update),
    KZ_KIT(DVscat_bin_update),
    KZ_KIT(DVscat_to_tet_update),
    KZ_KIT(DVscat_to_unif_update),
    KZ_KIT(DVselect_cells_update),
    KZ_KIT(DVselect_material_update),
    KZ_KIT(DVseparate_cells_update),
    KZ_KIT(DVset_global_extent_update),
    KZ_KIT(DVset_global_minmax_update),
    KZ_KIT(DVset_global_minmax_cell_update),
    KZ_KIT(DVset_minmax_update),
    KZ_KIT(DVset_minmax_cell_update),
    KZ_KIT(DVset_null_update),
    KZ_KIT(DVset_null_cell_update),
    KZ_KIT(DVset_slice_data_update),
    KZ_KIT(DVslice_update),
    KZ_KIT(CreateSmithChartMesh),
    KZ_KIT(DVsolid_contour_update),
    KZ_KIT(DVsphere_polar_update),
    KZ_KIT(DVstream_update),
    KZ_KIT(DVstream_color_update),
    KZ_KIT(DVstream_multi_block_update),
    KZ_KIT(DVstream_time_update),
    KZ_KIT(DVsurf_optimize_update),
    KZ_KIT(DVsurf_plot2_struct_update),
    KZ_KIT(DVsurf_plot2_unstruct_update),
    KZ_KIT(DVsurf_ribbons_update),
    KZ_KIT(DVtable_data_create_update),
    KZ_KIT(DVtable_read_update),
    KZ_KIT(DVtable_read_init_update),
    KZ_KIT(DVtable_to_scat_update),
    KZ_KIT(DVtable_to_unif_update),
    KZ_KIT(DVtable_xyz_create_update),
    KZ_KIT(DVtailed_advect_update),
    KZ_KIT(DVtensor_glyph_update),
    KZ_KIT(DVtensor_val_update),
    KZ_KIT(DVthresh_null_update),
    KZ_KIT(DVthresh_null_cells_update),
    KZ_KIT(DVthreshold_update),
    KZ_KIT(DVthreshold_all_update),
    KZ_KIT(DVthreshold_cell_update),
    KZ_KIT(DVthreshold_cell_all_update),
    KZ_KIT(DVtime_advect_update),
    KZ_KIT(DVtime_advect_pathline_init),
    KZ_KIT(DVtime_advect_pathline_update),
    KZ_KIT(DVtube_update),
    KZ_KIT(DVucd_area_ctrl_update),
    KZ_KIT(DVucd_to_voxel_update),
    KZ_KIT(DVwrite_field_update),
    KZ_KIT(DVwrite_image_update),
    KZ_KIT(DVwrite_image_delete),
    KZ_KIT(DVwrite_kml),
    KZ_KIT(DVwrite_kml_image_update),
    KZ_KIT(DVwrite_kml_outctrl_update),
    KZ_KIT(DVwrite_kml_setrange_update),
    KZ_KIT(DVwrite_kml_tag_update),
    KZ_KIT(DVwrite_kml_z2a_update),
    KZ_KIT(DVwrite_pov_update),
    KZ_KIT(DVwrite_stl),
    KZ_KIT(DVwrite_text),
    KZ_KIT(DVwrite_ucd_update),
    KZ_KIT(DVwrite_ucd2_update),
    KZ_KIT(DVxdr_check_update),
    KZ_KIT(DVxform_3points_update),
    KZ_KIT(DVxform_coord_update),
    KZ_MARK("block 4"),
    KZ_CLASS(KpostRoiBI_KreadPostRoiBI_KZread_ctroi_roiform_out),
    KZ_CLASS(KpostPropBI_setForm),
    KZ_CLASS(KpostPropBI_KreadPostProp_KZread_prop_out2),
    KZ_CLASS(KpostForcBI_setForm),
    KZ_CLASS(KpostForcBI_KreadPostForc_KZread_propforc_out2),
    KZ_CLASS(KpostSolvBI_setForm),
    KZ_CLASS(KpostSolvBI_KreadPostSolvBI_KZread_solver_out),
    KZ_CLASS(KpostSolvBI_KreadPostSolvBI_KZread_solver_out_e1),
    KZ_CLASS(KpostSolvBI_Koffset_KZoffset_out),
    KZ_CLASS(KpostSolvLiteBI_setForm),
    KZ_CLASS(KpostSolvLiteBI_KreadPostSolvLiteBI_KZread_solvlite_out),
    KZ_CLASS(KpostSolvLiteBI_KreadPostSolvLiteBI_KZread_solvlite_out_e1),
    KZ_CLASS(KexportRoiBI_KroiExport_multiBase),
    KZ_CLASS(KexportMeshBI_KreadExpMeshBI_KZread_mesh_out),
    KZ_CLASS(KexportGeomBI_KreadExpGeom_KZread_after_geom_out2),
    KZ_CLASS(KgraphSolvBI_KreadGraph_KZread_after_geom_out2),
    KZ_CLASS(KvantorRoiBI_setForm),
    KZ_CLASS(KvantorRoiBI_KreadEditRoiBI_KZread_ctroi_roiform_out),
    KZ_CLASS(KvantorMeshBI_setForm),
    KZ_CLASS(KvantorMeshBI_KreadEditMesh_KZread_roimesh_mesh_out),
    KZ_CLASS(KvantorPropBI_setForm),
    KZ_CLASS(KvantorPropBI_KreadEditProp_KZread_geoprop_out2),
    KZ_CLASS(KvantorForceBI_setForm),
    KZ_CLASS(KvantorSolvBI_setForm),
    KZ_CLASS(KvantorSolvBI_KreadEditSolv_KZread_cond_out2),
    KZ_CLASS(KapplicationBI_menuStatus),
};

}  // namespace

// The array has internal linkage, so this function is the way to it from other source files. The
// span takes its length from the array type, so adding or removing an entry needs no count
// changed. It refers to static storage and stays valid for the whole run, names included, as they
// are string literals. Both registration functions walk the sequence through this call and so
// agree on where the generic block begins and ends. Call it from code that runs after static
// initialisation, because the table is not a constant expression.
std::span<const RegEntry> registry_table() { return kRegistry; }

}  // namespace kz::studio

// Kit library functions that the program only registers by name at start-up (groups K1-K8 of the start-up
// registration, in registration order), the kit's library initialisations, and the generated registrations
// of the kit's own types.
//
// Here they are stand-ins: none of them has work to do in this program, so each reports on its first call
// that it is not available and returns 0. Three are real: GDview_init (the view initialiser, gfx_gd.h), GDview_update
// (the update of the view type View, gfx_gd.h) and the palette descriptor stub PALvirt_Desc__stub (an empty
// structure descriptor).
#pragma once

#include <cstddef>

#include "om.h"

// X(name): a stand-in with the update signature; S(name): one of the two real functions above.
#define KZ_KIT_LIBFUNCS_K1(X, S) \
    X(UIdisplayUpdate) \
    X(UIfontUpdate)

#define KZ_KIT_LIBFUNCS_K2(X, S) \
    X(GDlight_update) \
    X(GDlight_delete) \
    X(GDlight_info_update) \
    X(GDlight_info_delete) \
    X(GDmodes_update) \
    X(GDmodes_delete) \
    X(GDpick_info_delete) \
    X(GDprops_update) \
    X(GDprops_delete)

#define KZ_KIT_LIBFUNCS_K3(X, S) \
    X(GDpick_points) \
    X(GDpick_spheres) \
    X(GDpick_lines) \
    X(GDpick_polyline) \
    X(GDpick_polytri) \
    X(GDpick_tris) \
    X(GDpick_wiretris) \
    X(GDpick_quads) \
    X(GDpick_wirequads) \
    X(GDpick_polygon) \
    X(GDpick_2dimage) \
    X(GDdraw_mesh_unif) \
    X(GDpick_mesh_unif) \
    X(GDdraw_mesh_rect) \
    X(GDpick_mesh) \
    X(GDdraw_mesh) \
    X(GDdraw_struct_3d) \
    X(GDpick_struct_3d) \
    X(GDdraw_volume) \
    X(GDpick_volume) \
    X(GDdraw_text_array) \
    X(GDpick_text_array) \
    X(GDdraw_stroke_text_array) \
    X(GDpick_stroke_text_array) \
    X(GDdraw_polyh) \
    X(GDpick_polyh) \
    X(GDdraw_text) \
    X(GDpick_text) \
    X(GDdraw_stroke_text) \
    X(GDpick_stroke_text) \
    X(GDdraw_mesh_array) \
    X(GDpick_mesh_array) \
    X(GDdraw_volume_tiled) \
    X(GDpick_volume_tiled) \
    X(GDdraw_point_cells) \
    X(GDpick_point_cells) \
    X(GDdraw_line_cells) \
    X(GDpick_line_cells) \
    X(GDdraw_line2_cells) \
    X(GDpick_line2_cells) \
    X(GDdraw_polyline_cells) \
    X(GDpick_polyline_cells) \
    X(GDdraw_polytri_cells) \
    X(GDpick_polytri_cells) \
    X(GDdraw_tri_cells) \
    X(GDpick_tri_cells) \
    X(GDdraw_tri2_cells) \
    X(GDpick_tri2_cells) \
    X(GDdraw_quad_cells) \
    X(GDpick_quad_cells) \
    X(GDdraw_quad2_cells) \
    X(GDpick_quad2_cells) \
    X(GDdraw_polyh_cells) \
    X(GDpick_polyh_cells)

#define KZ_KIT_LIBFUNCS_K4(X, S) \
    X(convertRGBtoRGB) \
    X(convertHSVtoRGB) \
    X(convertRGBtoHSV) \
    X(interpolateLinear) \
    X(interpolateStep) \
    X(DmapInstance) \
    X(DmapUpdate) \
    X(DmapDelete)

#define KZ_KIT_LIBFUNCS_K5(X, S) \
    S(PALvirt_Desc__stub) \
    X(PALvirtif_init) \
    X(PALvirtif_update) \
    X(PALvirtif_delete)

#define KZ_KIT_LIBFUNCS_K6(X, S) \
    X(GDcamera_edit_update) \
    X(GDcamera_update) \
    X(GDcamera_delete) \
    X(GDfield_output_create) \
    X(GDfield_output_delete) \
    X(GDfield_output_update) \
    X(GDlight_edit_update) \
    X(GDlinfo_edit_update) \
    X(GDmap2d_ss_update) \
    X(GDminmax_update) \
    X(GDmodes_edit_update) \
    X(GDobject_data) \
    X(GDobj_edit_update) \
    X(GDobject_update) \
    X(GDobject_delete) \
    X(GDobj_sel_update) \
    X(GDobj_sel_delete) \
    X(GDprops_edit_update) \
    X(GDroi2d_click_create) \
    X(GDroi2d_click_delete) \
    X(GDroi2d_click_update) \
    X(GDroi2d_cont_create) \
    X(GDroi2d_cont_delete) \
    X(GDroi2d_cont_update) \
    X(GDtexture_update) \
    X(GDtexture_delete) \
    X(GDtrack_edit_update) \
    X(GDtrack_edit_delete) \
    X(GDvector2raster_update) \
    X(GDview_edit_update) \
    S(GDview_init) \
    S(GDview_update) \
    X(GDview_delete) \
    X(GDview_pick) \
    X(GDview_update_virtpal) \
    X(GDview_event) \
    X(GDvrml_output_create) \
    X(GDvrml_output_delete) \
    X(GDvrml_output_update) \
    X(GDxform_edit_update)

#define KZ_KIT_LIBFUNCS_K7(X, S) \
    X(DVcomb_comp_update) \
    X(DVext_face_update) \
    X(DVnmap_update)

#define KZ_KIT_LIBFUNCS_K8(X, S) \
    X(DVadd_comp_update) \
    X(DVadjust_slice_spacing_update) \
    X(DVadvect_update) \
    X(DVarbitplane_1_update) \
    X(DVarbitplane_2_update) \
    X(DVarbitplane_3_update) \
    X(DVarbitplane_4_update) \
    X(DVarbitplane_init_update) \
    X(DVarbitplane_pick_update) \
    X(DVarray_collect_update) \
    X(DVarray_collect_delete) \
    X(DVaxis_update) \
    X(DVbounds_update) \
    X(DVcalc_normals_update) \
    X(DVcell_centres_update) \
    X(DVcell_data_labels_update) \
    X(DVcell_data_math_update) \
    X(DVcell_labels_update) \
    X(DVcell_to_node_update) \
    X(DVcheck_data_voxel_update) \
    X(DVclamp_update) \
    X(DVclamp_cell_update) \
    X(DVcompute_extent_update) \
    X(DVconcat_xform_update) \
    X(DVcontour_update) \
    X(DVconv_ucd_area_box_update) \
    X(DVcoord_math_update) \
    X(DVcopy_cells_update) \
    X(DVcopy_field_update) \
    X(DVcopy_xform_update) \
    X(DVcreate_line_update) \
    X(DVcrop_area_box_update) \
    X(DVcrop_cylinder_update) \
    X(DVcrop_cylinder_param) \
    X(DVcrop_orthobox_2way_param) \
    X(DVcrop_orthoslice_param) \
    X(DVcrop_rect_update) \
    X(DVcrop_sphere_update) \
    X(DVcrop_sphere_param) \
    X(DVcrop_update) \
    X(DVcrop_unif_update) \
    X(DVcurl_update) \
    X(DVcurvature_update) \
    X(DVcut_update) \
    X(DVcyl_plot_update) \
    X(DVdata_math_update) \
    X(DVdata_to_rgb_update) \
    X(DVdivrg_update) \
    X(DVdownsize_rect_update) \
    X(DVdownsize_scat_update) \
    X(DVdownsize_update) \
    X(DVdownsize_unif_update) \
    X(DVedges_update) \
    X(DVexcavate_brick3d_update) \
    X(DVexplode_mat_update) \
    X(DVexplode_xform_update) \
    X(DVext_edge_update) \
    X(DVextr_cell_comp_update) \
    X(DVextr_scalar_update) \
    X(DVextr_vector_update) \
    X(DVextract_time_step_update) \
    X(DVextrude_cells_update) \
    X(DVfilter_1d_update) \
    X(DVfld_match_update) \
    X(DVfld_to_voxel_update) \
    X(DVfplane_data_update) \
    X(DVgen_fld_update) \
    X(DVgeo_glyph_update) \
    X(DVglyph_update) \
    X(DVgrad_update) \
    X(DVgrid_read_update) \
    X(DVhi_axis3d_update) \
    X(DVintegr_vol_update) \
    X(DVinterp_cell_data_update) \
    X(DVinterp_cell_data_to_unif_update) \
    X(DVinterp_data_update) \
    X(DVinterp_data_to_unif_update) \
    X(DVinterp_time_step_update) \
    X(DVinvert_xform_update) \
    X(DViso_update) \
    X(DVisoline_update) \
    X(DVisoline_label_update) \
    X(DVisoline_trace_update) \
    X(DVisosurface_segment_update) \
    X(DVisosurface_segment_area_update) \
    X(DVisotrace_update) \
    X(DVlabel_color_assign_table_update) \
    X(DVlabel_color_assign_auto_update) \
    X(DVlabel_color_assign_update) \
    X(DVlabel_to_prop_update) \
    X(DVleast_squares_update) \
    X(DVload_script_update) \
    X(DVlocal_rotate_update) \
    X(DVlocal_rotate_save) \
    X(DVma_tailed_advect_update) \
    X(DVmake_node_data_update) \
    X(DVmaterial_ids_update) \
    X(DVmerge_fields_update) \
    X(DVmesh_extent_update) \
    X(DVnode_data_labels_update) \
    X(DVorthoslice_rect_update) \
    X(DVorthoslice_update) \
    X(DVorthoslice_unif_update) \
    X(DVplane_crop_update) \
    X(DVplane_distance_update) \
    X(DVprint_field_update) \
    X(DVprobe_update) \
    X(DVproject_vector_update) \
    X(DVquad_to_tri_update) \
    X(DVread_dxf_update) \
    X(DVread_field_update) \
    X(DVread_field_delete) \
    X(DVread_grads_init) \
    X(DVread_grads_update) \
    X(DVread_image_update) \
    X(DVread_img2vol_update) \
    X(DVread_lammps_update) \
    X(DVread_md2_model_update) \
    X(DVread_md2_texture_update) \
    X(DVread_polygon_update) \
    X(DVread_seq_ascii_update) \
    X(DVread_seq_binary_update) \
    X(DVread_tiff16_update) \
    X(DVread_tiff16_vol_update) \
    X(DVread_triangle_update) \
    X(DVread_ucd3_update) \
    X(DVread_ucd3_delete) \
    X(DVread_ucd_cache_init) \
    X(DVread_ucd_cache_update) \
    X(DVread_ucd_cache_deinst) \
    X(DVread_vol_update) \
    X(DVread_vtk_update) \
    X(DVreset_extent_update) \
    X(DVreset_minmax_update) \
    X(DVreset_minmax_cell_update) \
    X(DVroi_to_surf_update) \
    X(DVrotate_xform_update) \
    X(DVscat_bin_update) \
    X(DVscat_to_tet_update) \
    X(DVscat_to_unif_update) \
    X(DVselect_cells_update) \
    X(DVselect_material_update) \
    X(DVseparate_cells_update) \
    X(DVset_global_extent_update) \
    X(DVset_global_minmax_update) \
    X(DVset_global_minmax_cell_update) \
    X(DVset_minmax_update) \
    X(DVset_minmax_cell_update) \
    X(DVset_null_update) \
    X(DVset_null_cell_update) \
    X(DVset_slice_data_update) \
    X(DVslice_update) \
    X(CreateSmithChartMesh) \
    X(DVsolid_contour_update) \
    X(DVsphere_polar_update) \
    X(DVstream_update) \
    X(DVstream_color_update) \
    X(DVstream_multi_block_update) \
    X(DVstream_time_update) \
    X(DVsurf_optimize_update) \
    X(DVsurf_plot2_struct_update) \
    X(DVsurf_plot2_unstruct_update) \
    X(DVsurf_ribbons_update) \
    X(DVtable_data_create_update) \
    X(DVtable_read_update) \
    X(DVtable_read_init_update) \
    X(DVtable_to_scat_update) \
    X(DVtable_to_unif_update) \
    X(DVtable_xyz_create_update) \
    X(DVtailed_advect_update) \
    X(DVtensor_glyph_update) \
    X(DVtensor_val_update) \
    X(DVthresh_null_update) \
    X(DVthresh_null_cells_update) \
    X(DVthreshold_update) \
    X(DVthreshold_all_update) \
    X(DVthreshold_cell_update) \
    X(DVthreshold_cell_all_update) \
    X(DVtime_advect_update) \
    X(DVtime_advect_pathline_init) \
    X(DVtime_advect_pathline_update) \
    X(DVtube_update) \
    X(DVucd_area_ctrl_update) \
    X(DVucd_to_voxel_update) \
    X(DVwrite_field_update) \
    X(DVwrite_image_update) \
    X(DVwrite_image_delete) \
    X(DVwrite_kml) \
    X(DVwrite_kml_image_update) \
    X(DVwrite_kml_outctrl_update) \
    X(DVwrite_kml_setrange_update) \
    X(DVwrite_kml_tag_update) \
    X(DVwrite_kml_z2a_update) \
    X(DVwrite_pov_update) \
    X(DVwrite_stl) \
    X(DVwrite_text) \
    X(DVwrite_ucd_update) \
    X(DVwrite_ucd2_update) \
    X(DVxdr_check_update) \
    X(DVxform_3points_update) \
    X(DVxform_coord_update)

#define KZ_KIT_DECLARE_STUB(name) int name(OMobj_id obj, unsigned event_mask, int seq_num);
#define KZ_KIT_DECLARE_NONE(name)
KZ_KIT_LIBFUNCS_K1(KZ_KIT_DECLARE_STUB, KZ_KIT_DECLARE_NONE)
KZ_KIT_LIBFUNCS_K2(KZ_KIT_DECLARE_STUB, KZ_KIT_DECLARE_NONE)
KZ_KIT_LIBFUNCS_K3(KZ_KIT_DECLARE_STUB, KZ_KIT_DECLARE_NONE)
KZ_KIT_LIBFUNCS_K4(KZ_KIT_DECLARE_STUB, KZ_KIT_DECLARE_NONE)
KZ_KIT_LIBFUNCS_K5(KZ_KIT_DECLARE_STUB, KZ_KIT_DECLARE_NONE)
KZ_KIT_LIBFUNCS_K6(KZ_KIT_DECLARE_STUB, KZ_KIT_DECLARE_NONE)
KZ_KIT_LIBFUNCS_K7(KZ_KIT_DECLARE_STUB, KZ_KIT_DECLARE_NONE)
KZ_KIT_LIBFUNCS_K8(KZ_KIT_DECLARE_STUB, KZ_KIT_DECLARE_NONE)
#undef KZ_KIT_DECLARE_STUB
#undef KZ_KIT_DECLARE_NONE

int GDview_init(OMobj_id obj, unsigned event_mask, int seq_num);
int GDview_update(OMobj_id obj, unsigned event_mask, int seq_num);
const OMcstruct_desc* PALvirt_Desc__stub();

// ---- library initialisations (no work here; results are not looked at) ----
int UIglobal_init(void* a1, void* a2);
int FLD_METHinit();
int GMODbase_init();
int PALsys_init();
int UIinit();
int GDinit(void* a1, void* a2);
int GDgd_init_sw();
int GDgd_init_gl();
int GDgd_init_vrml();
int AGInit();
int WT_OBJSinit();

// ---- generated registrations of the kit's own types and modules ----
// This program's network uses none of them, so they register nothing; the GMOD, UI and AG registrations end
// with their library's initialisation as the kit's do.
int KITadd_fld_named_funcs(void* a1, void* a2);
int KITadd_gmod_named_funcs(void* a1, void* a2);
int KITadd_ui_named_funcs(void* a1, void* a2);
int KITadd_anim_named_funcs(void* a1, void* a2);
int KITadd_ag_named_funcs(void* a1, void* a2);

namespace kz::kit {

struct LibraryFunction {
    const char* name;
    void* func;
};
// The functions of group 1-8 (K1-K8) in registration order; count set to their number (0 and NULL for
// another group).
const LibraryFunction* library_functions(int group, int* count);

// Names of the stand-ins called so far (each reports "not available" on its first call).
std::size_t stand_ins_called();

}  // namespace kz::kit

// The imported surface editor: places the surface of "surf_in" in the model's space by its transform record
// "mat_iout" (placement in the model, moves, turns, scale, bone-axis and view-plane orientation, matrix files)
// and keeps its pick-display record "sdraw_out".
module edit_surf<update=KZedit_surf_update> {
  Field &mesh_in<notify>;
  KsurfBase &surf_in<notify>;
  KsurfOffset &soff_in<notify>;
  KbaxisForm &baxis_in<notify>;
  Field &plane_in<notify>;
  KmatrixForm &mat_iout;
  KpickDraw &sdraw_out;
  int meshin_trans<notify> = 0;
  int mat_mode<notify> = 0;
  int mat_mode0<notify> = 0;
  int mat_mode1<notify> = 0;
  int mat_mode2<notify> = 0;
  int mat_mode3<notify> = 0;
  float pick_in[]<notify>;
  int pick_act = 1;
  double mat_xtrans<notify> = 0;
  double mat_ytrans<notify> = 0;
  double mat_ztrans<notify> = 0;
  int mat_golate<notify> = 0;
  double abs_x = 0;
  double abs_y = 0;
  double abs_z = 0;
  double mat_xlate = 0;
  double mat_ylate = 0;
  double mat_zlate = 0;
  double mat_xrot<notify> = 0;
  double mat_yrot<notify> = 0;
  double mat_zrot<notify> = 0;
  double mat_scale = 1;
  int mat_scalego<notify> = 0;
  int baxis_select = 0;
  int baxis_rev = 0;
  int baxis_go<notify> = 0;
  double sphere = 1;
  string mat_inname<notify> = "";
  string mat_otname<notify> = "";
  int view_visible = 1;
  double view_wtrans<notify> = 0;
  double view_htrans<notify> = 0;
  double view_ttrans<notify> = 0;
  double view_wrot<notify> = 0;
  double view_frot<notify> = 0;
  double view_hrot<notify> = 0;
};

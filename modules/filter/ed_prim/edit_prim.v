// The primitive tool editor: places the tool of "prim_in" in the model's space by its transform record
// "mat_out" (moves, turns, two-pick orientation, matrix files) and keeps its pick-display record "pdraw_out".
module edit_prim<update=KZedit_prim_update> {
  Field &mesh_in<notify>;
  KprimBase &prim_in<notify>;
  KmatrixForm &mat_out;
  KpickDraw &pdraw_out;
  int active<notify> = 1;
  int init = 1;
  int mat_mode<notify> = 0;
  int mat_mode0<notify> = 0;
  int mat_mode1<notify> = 0;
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
  double sphere = 1;
  string mat_inname<notify> = "";
  string mat_otname<notify> = "";
};

// What the two extraction modules share: the model input, the tool transform, the extracted-model group, the
// two display outputs, and the parameters of the point, radius and box tools and of the tool's moves. It lies
// in common/ so that it loads before both.
group extract_tool_base {
  Field &in<notify>;
  Xform xform;
  KmodelForm out<output>;
  Field geom1_out<output>;
  Field geom2_out<output>;
  int active<notify> = 1;
  int visible<notify> = 1;
  int select_fact<notify> = 0;
  int fact_or_node<notify> = 0;
  int init<notify> = 0;
  int clear<notify> = 0;
  int execute<notify> = 0;
  int md1_jump<notify> = 0;
  int mode<notify> = 1;
  int md1_type<notify> = 0;
  int md1_nnum<notify> = 1;
  int md1_nodenum<notify> = 1;
  int md1_solidnum<notify> = 1;
  int md1_shellnum<notify> = 1;
  double md1_radii<notify> = 1;
  double md2_cubex<notify> = 1;
  double md2_cubey<notify> = 1;
  double md2_cubez<notify> = 1;
  int mat_mode<notify> = 0;
  int mat_mode0<notify> = 0;
  int mat_mode1<notify> = 0;
  float pick_in[]<notify>;
  int pick_act<notify> = 0;
  double mat_xtrans<notify> = 0;
  double mat_ytrans<notify> = 0;
  double mat_ztrans<notify> = 0;
  int mat_golate<notify> = 0;
  double mat_xlate = 0;
  double mat_ylate = 0;
  double mat_zlate = 0;
  double mat_xrot<notify> = 0;
  double mat_yrot<notify> = 0;
  double mat_zrot<notify> = 0;
  int shell_plane<notify> = 0;
  double size<notify> = 1;
  int own_seq = 0;
};

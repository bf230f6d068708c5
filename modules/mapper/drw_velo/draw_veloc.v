// What the velocity panel is told of the selected case: its solid count and state (0s when it is not drawn).
group draw_veloc_info {
  int sel_so = 0;
  int inf_id = 0;
  int accept = 0;
};
// The velocity cases assigned to clusters: the outer-surface nodes of each cluster as points (and where they
// would be after the test time), an arrow of the velocity at the anchor node, a preview of the selected case on
// another cluster, and the rotation symbol of the selected case.
module draw_veloc<update=KZdraw_veloc_update> {
  Field &mesh_in<notify>;
  KclusterForm &cluster_in<notify>;
  KvelocForm &veloc_in<notify>;
  int active<notify> = 1;
  int all<notify> = 1;
  int selectVelo<notify> = 0;
  int selectClus<notify> = 0;
  int selectMode<notify> = 0;
  double scale<notify> = 10;
  int testFeature<notify> = 0;
  double featureVal<notify> = 0;
  Field out_area<output>;
  Field out_arrow<output>;
  Field out_rot<output>;
  draw_veloc_info out_info<output>;
};

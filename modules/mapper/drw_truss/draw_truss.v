// The truss groups of the panel: state (0 excluded, 1 included, 2 selected while excluded), sphere and bar
// colours, and the list texts.
group draw_truss_stock {
  int all_ntruss = 0;
  int truss_value[all_ntruss][2];
  int truss_vis[all_ntruss];
  float truss_rgb[all_ntruss][6];
  string truss_strings[];
};
// The trusses of the included groups (out1 spheres, out2 bars) and of the groups selected while excluded (out3,
// out4); the panel includes and excludes groups.
module draw_truss<update=KZdraw_truss_update> {
  Field &in<notify>;
  KgeomAfterForm &geom_in<notify>;
  KselectList selectlist<notify>;
  draw_truss_stock stock;
  Field out1<output>;
  Field out2<output>;
  Field out3<output>;
  Field out4<output>;
  int active<notify> = 1;
  int calc_mode<notify> = 2;
  int include<notify> = 0;
  int exclude<notify> = 0;
  int tdisp<notify> = 1;
  double sphere_size<notify> = 1;
};

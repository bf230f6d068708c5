// The display state of draw_model: the 30 solid groups' visibility, face sharing and colour, the special-element
// table with its visibility and two colours per group, the added STL surfaces, and the panel's list texts.
group draw_model_stock {
  int vis[30] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int share[30] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  float rgb[90] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int fact = 0;
  int nspec = 0;
  int spec_value[nspec][4];
  int spec_vis[nspec];
  float spec_rgb[nspec][6];
  string spec_strings[];
  int nopt = 0;
  string opt_files[10];
  float opt_rgb[10][3];
  string opt_strings[];
};
// The meshed model drawn: the visible solid groups' outer surfaces (shared faces dropped per group), the special
// elements as spheres, surfaces and bars, and up to ten added STL surfaces; the panels' list events edit the stock.
module draw_model<update=KZdraw_model_update> {
  Field &in<notify>;
  KgeomAfterForm &geom_in<notify>;
  KselectList select2list<notify>;
  draw_model_stock stock;
  Field out1<output>;
  Field out2<output>;
  Field out3<output>;
  Field out4<output>;
  int active<notify> = 1;
  int mode<notify> = 0;
  int select1<notify> = 0;
  int change1<notify> = 0;
  int all_on<notify> = 0;
  int all_off<notify> = 0;
  int change2<notify> = 0;
  int select3<notify> = 0;
  int change3<notify> = 0;
  int delete3<notify> = 0;
  int added3<notify> = 0;
  string fname3<notify> = "";
  double sphere_size<notify> = 1;
  double offsval<notify> = 0.1;
  int vis = 1;
  int share = 0;
  float rgb[3] = {1, 1, 1};
  int spec_vis = 0;
  float spec_rgbm[3] = {1, 0, 0.5};
  float spec_rgbs[3] = {1, 0.5, 1};
  float opt_rgb[3] = {1, 1, 1};
};

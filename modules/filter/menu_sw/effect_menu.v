// Sets every step switch of the ROI filter form "filterForm" (the settings the ROI filters read) from the
// chosen menu type 0-3; another menu type leaves the form as it is.
module effect_menu<update=KZeffect_menu_update> {
  int menu_type<notify> = 0;
  group filterForm {
    int p1_clamp = 0;
    float p1_clampval[2] = {0, 100};
    int p2_process = 0;
    int p2_insert = 0;
    int p2_smooth = 1;
    int p2_edge = 3;
    int p3_merge = 0;
    double p3_mergeval = 1.0;
    int p4_bitmerge = 2;
    int p5_linkmode = 0;
    int p6_setmode = 0;
  };
};

module force_sub_direction<update=KZforce_sub_direction_update> {
  KbaxisForm baxs_in<notify>;
  KforceForm forceForm;
  group stock {
    double a_val = 0;
    double b_val = 0;
    int sub_flag[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  };
  int active<notify> = 1;
  int sub_active<notify> = 0;
  int selectNo<notify> = 0;
  int subNo<notify> = 0;
  int selectBaxis<notify> = 5;
  int selectMode = 0;
  int subOnoff<notify> = 0;
  double fx_val = 0;
  double fy_val = 0;
  double fz_val = 1;
  int fxyz_set<notify> = 0;
  double fa_val<notify> = 0;
  double fb_val<notify> = 0;
  double fa2_val<notify> = 0;
  double fb2_val<notify> = 0;
  double ft2_val<notify> = 0;
  int changeBaxis1<notify> = 0;
  int changeBaxis2<notify> = 0;
  int sameMaxis<notify> = 0;
  int own_seq = 0;
};

module trans_control<update=KZtrans_control_update> {
  Field in<notify>;
  KbaxisForm baxisForm<notify>;
  KgeomBeforeForm iout;
  int active<notify> = 1;
  int reset<notify> = 0;
  int mode<notify> = 0;
  int baxis_no<notify> = 0;
  int direction<notify> = 2;
  double sphere_size<notify> = 1;
  int bounds<notify> = 0;
  int thick<notify> = 5;
  double xrotate<notify> = 0;
  double yrotate<notify> = 0;
  double zrotate<notify> = 0;
  float pick_in[3]<notify> = {0, 0, 0};
  int go_calc<notify> = 0;
  group stock {
    int stock_no = 0;
    float stock_point[6] = {0, 0, 0, 0, 0, 0};
    int mode2_calced = 0;
    float mode2_point[6] = {0, 0, 0, 0, 0, 0};
    int mode3_calced = 0;
    float mode3_point[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  };
  Field out<output>;
  Field out_geom1<output>;
  Field out_geom2<output>;
};

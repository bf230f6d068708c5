module pickking<update=KZpickking_update> {
  Field in<notify>;
  KbaxisForm baxisForm<notify>;
  int mode<notify> = 0;
  int arb_active<notify> = 0;
  double rotX<notify> = 0;
  double rotY<notify> = 0;
  double minOffset<output> = 0;
  double maxOffset<output> = 0;
  double offset = 0;
  int baxis_no<notify> = 0;
  double baxis_degree<notify> = 0;
  double sphere<notify> = 1;
  int baxs_visible<notify> = 1;
  float pick_in[3]<notify> = {0, 0, 0};
  int stock_no = 0;
  float stock_point[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  Field out<output>;
};

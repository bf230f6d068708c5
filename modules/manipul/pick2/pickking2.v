module pickking2<update=KZpickking2_update> {
  Field in<notify>;
  int active<notify> = 1;
  int clear<notify> = 0;
  float pick_in[3]<notify> = {0, 0, 0};
  double sphere_size<notify> = 1;
  int select_no<notify> = 0;
  group stocks {
    int stock_list[5] = {0, 0, 0, 0, 0};
    float stock_point[5][3] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    string inform[6] = {"### pick information ###", "NO.1 NOT-ACTIVE", "NO.2 NOT-ACTIVE", "NO.3 NOT-ACTIVE",
                        "NO.4 NOT-ACTIVE", "NO.5 NOT-ACTIVE"};
  };
  Field out<output>;
};

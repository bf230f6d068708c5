module unit_change<update=KZunit_change_update> {
  int unit_type = 0;
  double ui_value<notify> = 0;
  int ui_unit<notify> = 0;
  double base_value<notify> = 0;
  int calculate_mode = 0;
  int default_type0<notify> = 0;
  int default_type1<notify> = 0;
  int default_type2<notify> = 0;
  int default_type3<notify> = 0;
  int default_type4<notify> = 0;
  int default_type5<notify> = 0;
};

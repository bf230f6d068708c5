module unit_label<update=KZunit_label_update> {
  int unit_type<notify> = 0;
  int numeric_vis<notify> = 1;
  int unit_vis<notify> = 1;
  double base_value<notify> = 0;
  int base_unit<notify> = 0;
  int default_type0<notify> = 0;
  int default_type1<notify> = 0;
  int default_type2<notify> = 0;
  int default_type3<notify> = 0;
  int default_type4<notify> = 0;
  int default_type5<notify> = 0;
  string outlabel<output> = "";
};

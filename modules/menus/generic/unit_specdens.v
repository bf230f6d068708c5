module unit_specdens<update=KZunit_specdens_update> {
  int ui_unit<notify> = 0;
  double ui_value_a<notify> = 0;
  double ui_value_b<notify> = 0;
  double base_value_a<notify> = 0;
  double base_value_b<notify> = 0;
  int internal_unit<notify> = 0;
  double input_min<notify> = 0;
  double input_max<notify> = 0;
  double output_min<output> = 0;
  double output_max<output> = 0;
};

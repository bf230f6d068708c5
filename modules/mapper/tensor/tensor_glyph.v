// Module tensor_glyph: principal stresses or strains of a result step as double-headed arrows on the chosen
// shells (one layer), on the surface of the chosen solids or on a plane cut through them.
module tensor_glyph<update=KZtensor_glyph_update> {
  KresultBase &in<notify>;
  KgeomAfterForm &geom_in<notify>;
  int visible<notify> = 1;
  int select_fact<notify> = 0;
  int select_mmx<notify> = 0;
  int normalize<notify> = 0;
  double scale<notify> = 1;
  double min_val<notify> = 0;
  double max_val<notify> = 0;
  int unit_pres<notify> = 4;
  int select<notify> = 0;
  int solid_fact<notify> = -1;
  int all_factor_so<notify> = 1;
  int sel_factor_so<notify> = 0;
  int solid_mode<notify> = 0;
  double rot_x<notify> = 0;
  double rot_y<notify> = 0;
  double offset<notify> = 0;
  int shell_fact<notify> = -1;
  int all_factor_sh<notify> = 1;
  int sel_factor_sh<notify> = 0;
  int plane<notify> = 0;
  Field out<output>;
  Field outline<output>;
};

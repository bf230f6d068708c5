// The range of the principal stresses or strains over the element groups switched on, as the info object's current
// range and, with type 0, its display bounds at two percentages.
module tensor_range<update=KZtensor_range_update> {
  KresultBase &in<notify>;
  KgeomAfterForm &geom_in<notify>;
  group &info;
  int visible<notify> = 1;
  int select_fact<notify> = 0;
  int select_mmx<notify> = 0;
  int type<notify> = 0;
  int min_perc<notify> = 100;
  int max_perc<notify> = 100;
  int unit_pres<notify> = 0;
  int select<notify> = 0;
  int all_factor_so<notify> = 1;
  int sel_factor_so<notify> = 0;
  int solid_fact<notify> = 0;
  int all_factor_sh<notify> = 1;
  int sel_factor_sh<notify> = 0;
  int plane<notify> = 0;
  int shell_fact<notify> = 0;
};

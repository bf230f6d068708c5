// One material property of the model field as node or cell values on the element groups switched on, in the
// display's pressure and density units.
module cell2node_prop<update=KZcell2node_prop_update> {
  Field &in<notify>;
  KgeomAfterForm &geom_in<notify>;
  int active<notify> = 1;
  int select_fact<notify> = 0;
  int select_mmx<notify> = 0;
  int forstep<notify> = 0;
  int tonode<notify> = 1;
  int unit_type[]<notify> = {0, 0, 0, 0, 0, 0};
  int unit_pres<notify> = 0;
  int unit_dens<notify> = 0;
  int order<notify> = 0;
  int solid_comp<notify> = 0;
  int solid_fact<notify> = 0;
  int shell_comp<notify> = 0;
  int shell_fact<notify> = 0;
  Field out<output>;
};

// One quantity of a result field (an element of a cell-data component, a node-data component or a node list) as
// node or cell values on the element groups switched on, in the display's pressure and load units.
module cell2node_solv<update=KZcell2node_solv_update> {
  KresultBase &in<notify>;
  KgeomAfterForm &geom_in<notify>;
  int active<notify> = 1;
  int select_fact<notify> = 0;
  int select_mmx<notify> = 0;
  int forstep<notify> = 0;
  int tonode<notify> = 1;
  int magflg<notify> = 0;
  int unit_cell[]<notify> = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  int unit_node[]<notify> = {0, 0, 0, 0};
  int unit_pres<notify> = 0;
  int unit_load<notify> = 0;
  int order<notify> = 0;
  int solid_comp<notify> = 0;
  int solid_vec<notify> = 0;
  int solid_nflag<notify> = 0;
  int solid_fact<notify> = 0;
  int shell_comp<notify> = 0;
  int shell_plane<notify> = 0;
  int shell_vec<notify> = 0;
  int shell_nflag<notify> = 0;
  int shell_maxvec<notify> = 1;
  int shell_fact<notify> = 0;
  Field out<output>;
};

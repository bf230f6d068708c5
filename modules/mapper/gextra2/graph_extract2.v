// The solids or shells of chosen groups selected by a property or by a result of one stored step (the n
// largest or smallest, above, below, inside or outside bounds) into the working entry 10 of the model summary
// "iout"; the range search reports the values' range in the user's units.
module graph_extract2<update=KZgraph_extract2_update> {
  Field &in<notify>;
  KgeomAfterForm &geom_in<notify>;
  KmodelSum &iout;
  int select_fact<notify> = 0;
  int execute<notify> = 0;
  int search<notify> = 0;
  int clear<notify> = 0;
  string basename<notify> = "";
  string solvname<notify> = "";
  int data_type<notify> = 0;
  int seqtype<notify> = 0;
  int seqnums<notify> = 10;
  int unit_pres<notify> = 0;
  int unit_load<notify> = 0;
  int unit_dens<notify> = 0;
  double value1<notify> = 0;
  double value2<notify> = 0;
  int solid_fact<notify> = 1;
  int shell_fact<notify> = 1;
  int shell_plane<notify> = 0;
  int prop<notify> = 0;
  int solv_so<notify> = 0;
  int solv_sh<notify> = 0;
  int solv_no<notify> = 1;
  int inf_mmx = 0;
  double inf_minval = 0;
  double inf_maxval = 0;
};

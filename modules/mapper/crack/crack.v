// Module crack: the crack and crush marks of one result step, for the solid or the shell elements of the
// groups chosen by the property masks.
module crack<update=KZcrack_update> {
  KresultBase &in<notify>;
  KgeomAfterForm &geom_in<notify>;
  int select_fact<notify> = 0;
  int disp<notify> = 1;
  int mode_crack<notify> = 1;
  int mode_compr1<notify> = 1;
  int mode_compr2<notify> = 1;
  int plane<notify> = 3;
  int solid_fact<notify> = -1;
  int shell_fact<notify> = -1;
  Field out1p<output>;
  Field out1c<output>;
  Field out2<output>;
  int sum_set<output> = 0;
  int sum_no<output> = 0;
};

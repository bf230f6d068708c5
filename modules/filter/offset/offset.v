// The result field drawn deformed: every node moved by its displacement times scale (mode non-zero), or passed
// through unchanged (mode 0); cells, cell data, node data, node lists and transform travel along.
module offset<update=KZoffset_update> {
  KresultBase &in<notify>;
  int mode<notify> = 0;
  double scale<notify> = 1;
  KresultBase out<output>;
  int result_change<output> = 0;
};

// Module step_fringe: bands between the levels, each band with one constant value; the outermost bands can
// go to a second output.
module step_fringe<update=KZstep_fringe_update> {
  Field &in<notify>;
  int active<notify> = 1;
  int outflag<notify> = 0;
  float level[]<notify>;
  Field out<output>;
  Field out2<output>;
};

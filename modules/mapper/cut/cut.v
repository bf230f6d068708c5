// Module cut: the part of a field above or below a level of one node-data component, with cell data carried
// or a second component interpolated onto the cut.
module cut<update=KZcut_update> {
  Field &in<notify>;
  double level<notify> = 0;
  int above<notify> = 1;
  int has_data<notify> = 0;
  Field out<output>;
};

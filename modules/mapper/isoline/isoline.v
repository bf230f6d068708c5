// Module isoline: iso-lines at evenly spaced levels from the data minimum to the maximum, each line carrying
// its level.
module isoline<update=KZisoline_update> {
  Field &in<notify>;
  int nlevel<notify> = 10;
  Field out<output>;
};

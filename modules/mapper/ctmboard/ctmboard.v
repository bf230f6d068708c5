// Two boards against the lower and the upper end of the CT region of "in" across the x, y or z axis ("direction"
// 1-3; 0 none), each of its own size, gap and thickness, subdivided by "divide1" to "divide3"; "info" gets the
// node and triangle counts.
module ctmboard<update=KZctmboard_update> {
  KctmForm &in<notify>;
  int direction<notify> = 0;
  int divide1<notify> = 1;
  int divide2<notify> = 1;
  int divide3<notify> = 1;
  int dn_used<notify> = 1;
  int up_used<notify> = 1;
  double dn_offset1<notify> = 1.0;
  double dn_offset2<notify> = 1.0;
  double up_offset1<notify> = 1.0;
  double up_offset2<notify> = 1.0;
  double dn_trans<notify> = 0;
  double up_trans<notify> = 0;
  double dn_thick<notify> = 1.0;
  double up_thick<notify> = 1.0;
  Field out<output>;
  group info<output> {
    int nnodes = 0;
    int ntri = 0;
  };
};

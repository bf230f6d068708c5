// Module legend: the colour legend of a result fringe (a continuous bar, blocks between the levels of a
// stepped fringe or bands at level lines) with its numbers and title.
module legend<update=KZlegend_update> {
  group &in<notify>;
  double minval<notify> = 0;
  double maxval<notify> = 1;
  int visible<notify> = 1;
  int cont_mode<notify> = 0;
  int sblock<notify> = 5;
  int step_sblock<notify> = 1;
  double xorg<notify> = 0.8;
  double yorg<notify> = -0.8;
  double zorg<notify> = 0;
  double width<notify> = 0.08;
  double height<notify> = 1.6;
  string digit<notify> = "%.3g";
  string info<notify> = "";
  Field out<output>;
  Mesh label<output> {
    string text_values[];
  };
};

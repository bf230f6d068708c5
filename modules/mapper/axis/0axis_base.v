// The parameters and outputs shared by axis, axis_mesh and axis_bounds; the modules add their input. Its name
// sorts first so that it loads before them.
group axis_base {
  int mode<notify> = 2;
  double offset<notify> = 0;
  double axislen<notify> = 0.2;
  string digit<notify> = "%.3g";
  int Xtic<notify> = 5;
  int Ytic<notify> = 5;
  int Ztic<notify> = 5;
  Field out<output>;
  Mesh label1<output> {
    string text_values[];
  };
  Mesh label2<output> {
    string text_values[];
  };
};

// The level list of a contour display: nLevel values evenly from the data range (auto_set) or from the user's
// bounds.
module levels_set<update=KZlevels_set_update> {
  int auto_set<notify> = 1;
  int nLevel<notify> = 10;
  double min_val<notify> = 0;
  double max_val<notify> = 1;
  Field &in<notify>;
  group out<output> {
    double minValue = 0;
    double maxValue = 1;
    int nLevel = 0;
    float values[nLevel];
  };
};

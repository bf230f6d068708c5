// Two threshold values at two percentages of the data range of a scalar field.
module threshold_range<update=KZthreshold_range_update> {
  Field &in<notify>;
  int type<notify> = 0;
  int min_perc<notify> = 10;
  int max_perc<notify> = 90;
  group out<output> {
    double value1 = 0;
    double value2 = 0;
  };
};

// The threshold iso-lines of the CT slice "in": "data_type" 0 the levels "md0_min" and "md0_max", 3 the level
// "md3_val", any other none; one "Line" cell set per level that has segments.
module isothres<update=KZisothres_update> {
  Field &in<notify>;
  int data_type<notify> = 0;
  double md0_min<notify> = 200;
  double md0_max<notify> = 1000;
  double md3_val<notify> = 200;
  Field out<output>;
};

// The surface of the CT volume "ctm_in" at the CT value "level", closed along the volume's boundary; "go_calc"
// computes it (asking first above 3,000,000 bordered voxels), "go_clear" or a new volume clears it; "info" gets the
// point and triangle counts.
module isoctm<update=KZisoctm_update> {
  Field &ctm_in<notify>;
  KctmForm &ctmform_in<notify>;
  int go_calc<notify> = 0;
  int go_clear<notify> = 0;
  double level<notify> = 200;
  Field out<output>;
  group info<output> {
    int nnodes = 0;
    int ntri = 0;
  };
};

// A whole z slice ("plane") of the CT volume file of the project "filename" with the outlines of the phantom rods
// that the phantom group "phan_in" places on that slice; "position" is the slice's z.
module slicer_phan<update=KZslicer_phan_update> {
  string filename<notify> = "";
  int plane<notify> = 0;
  KphanForm &phan_in<notify>;
  Field_Unif img_out<output> {
    nspace = 2;
    ndim = 2;
  };
  Field geo_out<output>;
  double position<output> = 0;
};

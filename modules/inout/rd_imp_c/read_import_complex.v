module read_import_complex<update=KZread_import_complex_update> {
  int mode<notify> = 0;
  int clear<notify> = 0;
  int aclear<notify> = 0;
  double size<notify> = 1;
  int seqno<notify> = 0;
  int go<notify> = 0;
  string md0_stlname = "";
  string md1_impname = "";
  int md2_type = 0;
  float md2_offset[3] = {0, 0, 0};
  group tool0_param {
    float xyzsize[3] = {10, 10, 10};
    int divsize[3] = {1, 1, 1};
  };
  group tool1_param {
    double diameter = 10;
    int divtype = 0;
  };
  group tool2_param {
    double diameter = 10;
    int divtype = 0;
  };
  group tool3_param {
    double diameter = 10;
    double height = 10;
    int divsize[3] = {8, 1, 1};
  };
  group tool4_param {
    double diameter = 10;
    double height = 10;
    int divsize[2] = {8, 1};
  };
  KmultiSurfBase msurf_out;
  KsurfOffset soff_out;
  KmatrixForm mat_out;
  Field geo_out<output>;
  int sync_out<output> = 0;
};

module read_import_simple<update=KZread_import_simple_update> {
  int mode<notify> = 0;
  string stlname<notify> = "";
  string impname<notify> = "";
  int clear<notify> = 0;
  int reread<notify> = 0;
  int icentre<notify> = 0;
  int impmesh<notify> = 0;
  int roigrp<notify> = 1;
  double size<notify> = 1;
  string tmpname = "";
  KsurfBase surf_out;
  KsurfOffset soff_out;
  KmatrixForm mat_out;
  group out_info<output> {
    int nnodes = 0;
    int ntri = 0;
  };
  KmultiBase multiBase;
  int menu<output> = 0;
  int clear_mesh<output> = 0;
  int own_seq = 0;
};

module edit_ctm<update=KZedit_ctm_update> {
  int mode<notify> = 0;
  int imin<notify> = 0;
  int imax<notify> = 0;
  int jmin<notify> = 0;
  int jmax<notify> = 0;
  int kmin<notify> = 0;
  int kmax<notify> = 0;
  int rimin<notify> = 0;
  int rjmin<notify> = 0;
  int rkmin<notify> = 0;
  group iout<notify> {
    int dims[3] = {0, 0, 0};
    int dpixel = 0;
    double dij[2] = {0, 0};
    double dk[dims[2]];
    double origin[2] = {0, 0};
    int iminmax[2] = {0, 0};
    int jminmax[2] = {0, 0};
    int kminmax[2] = {0, 0};
  };
  int iout_seq = 0;
  Field out<output>;
  group out_info<output> {
    int ext_x = 0;
    int ext_y = 0;
    int ext_z = 0;
  };
};

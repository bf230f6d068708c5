// The ROI groups of the ROI file of the project "filename" as surfaces in the ROI slots of the mesh-block group
// "iout": "go_calc" computes the groups "grpno" names (0 all), "go_clear" empties their slots; "info" reports the
// file's groups and the slots' node and triangle counts.
module isoroi<update=KZisoroi_update> {
  string filename<notify> = "";
  int go_calc<notify> = 0;
  int go_clear<notify> = 0;
  int grpno<notify> = 0;
  int mode<notify> = 0;
  int oversize<notify> = 1;
  int downsize<notify> = 0;
  int smooth<notify> = 1;
  double level<notify> = 0.5;
  int oncolor<notify> = 1;
  KmultiBase &iout;
  group info<output> {
    int grpflag[7] = {0, 0, 0, 0, 0, 0, 0};
    int nnodes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int nshell[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  };
  int sync_out<output> = 0;
};

module write_roi<update=KZwrite_roi_update> {
  Field &in;
  KroiForm &roi_in;
  string filename = "";
  int go_write<notify> = 0;
  int end<output> = 0;
};

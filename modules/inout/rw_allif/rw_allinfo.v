module rw_allinfo<update=KZrw_allinfo_update> {
  string infile<notify> = "";
  string otfile<notify> = "";
  int visible<notify> = 0;
  int unit_dens = 0;
  int unit_pres = 0;
  int unit_load = 0;
  int unit_mome = 0;
  int unit_time = 0;
  int unit_velo = 0;
  group messages {
    int column = 0;
    string messinfo[column];
  };
  int errorNo<output> = 0;
};

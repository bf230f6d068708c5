module read_set<update=KZread_set_update> {
  string filename<notify> = "";
  int mode<notify> = 0;
  int visible<notify> = 0;
  KsetForm param<output>;
};

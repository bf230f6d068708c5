module write_forc<update=KZwrite_forc_update> {
  KforceForm force_in;
  KlimitForm limit_in;
  KvelocForm veloc_in;
  string filename<notify> = "";
  int go_write<notify> = 0;
  int end<output> = 0;
  int errorNo<output> = 0;
};

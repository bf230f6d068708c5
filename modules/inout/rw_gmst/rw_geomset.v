module rw_geomset<update=KZrw_geomset_update> {
  int go_rewrite<notify> = 0;
  string filename = "";
  KgeomBeforeForm geom_in;
  KbaxisForm baxis_in;
  int errorNo<output> = 0;
  int end<output> = 0;
};

module probe_geom<update=KZprobe_geom_update> {
  Field in<notify>;
  KmodelForm model_in<notify>;
  group out_info<output> {
    string fstat = "";
    int nnum = 1;
    string information[nnum];
  };
  Field out<output>;
  int divide = 0;
  string filename = "";
  int filecheck<notify> = 0;
  int overwrite<notify> = 0;
};

module probe_prop<update=KZprobe_prop_update> {
  Field in<notify>;
  KmodelForm model_in<notify>;
  group out_info<output> {
    string fstat = "";
    int nnum = 1;
    string information[nnum];
  };
  Field out<output>;
  int divide = 0;
  int unit_pres = 0;
  int unit_dens = 0;
  int coll_type<notify> = 0;
  string filename = "";
  int filecheck<notify> = 0;
  int overwrite<notify> = 0;
  int own_seq = 0;
};

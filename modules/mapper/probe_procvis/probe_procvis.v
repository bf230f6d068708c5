module probe_procvis<update=KZprobe_procvis_update> {
  KresultBase in<notify>;
  KmodelForm model_in<notify>;
  group calc_in<notify> {
  };
  group out_info<output> {
    string fstat = "";
    int nnum = 1;
    string information[nnum];
  };
  Field out<output>;
  int result_change = 0;
  int dataflg = 1;
  int unit_pres = 4;
  int unit_area = 0;
  int unit_load = 1;
  string filename = "";
  int filecheck<notify> = 0;
  int overwrite<notify> = 0;
};

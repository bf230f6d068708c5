module result_probe<update=KZresult_probe_update> {
  KresultBase in<notify>;
  group out<output> {
    int solver_version = 0;
    int so_num = 0;
    int sh_num = 0;
    string so_name[so_num];
    int so_unit[so_num];
    string sh_name[sh_num];
    int sh_unit[sh_num];
  };
};

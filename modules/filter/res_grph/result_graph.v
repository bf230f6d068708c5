module result_graph<update=KZresult_graph_update> {
  int solver_version<notify> = 0;
  group out<output> {
    int so_num = 0;
    int sh_num = 0;
    int sg_num = 0;
    string so_name[so_num];
    int so_unit[so_num];
    string sh_name[sh_num];
    int sh_unit[sh_num];
    string sg_name[sg_num];
  };
};

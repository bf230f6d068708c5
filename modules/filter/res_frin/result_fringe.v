module result_fringe<update=KZresult_fringe_update> {
  KresultBase in<notify>;
  group out<output> {
    int solver_version = 0;
    int so_num = 0;
    int sh_num = 0;
    string so_name[so_num];
    int so_comp[so_num];
    int so_vecl[so_num];
    int so_node[so_num];
    int so_unit[so_num];
    string sh_name[sh_num];
    int sh_comp[sh_num];
    int sh_vecl[sh_num];
    int sh_node[sh_num];
    int sh_maxv[sh_num];
    int sh_unit[sh_num];
    int unit_cell[9];
    int unit_node[4];
    int rubb_value[so_num];
  };
};

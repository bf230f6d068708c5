// Up to ten element groups taken from the working extraction of the model summary, their list, and the
// property histogram, result histogram or step curve of the groups into the graph-data group "out".
module graph_matching<update=KZgraph_matching_update> {
  Field &in<notify>;
  KmodelSum &iout<notify>;
  int grp_select<notify> = 0;
  int grp_added<notify> = 0;
  int grp_deled<notify> = 0;
  int go_graph<notify> = 0;
  int go_clear<notify> = 0;
  int graph_mode = 0;
  int graph1_prop = 0;
  int graph1_divide = 10;
  int graph2_solv = 0;
  int graph2_step = 1;
  int graph2_divide = 10;
  int graph3_solv = 0;
  int graph3_emode = 0;
  int graph3_vmode = 0;
  int graph3_xaxis = 0;
  int unit_pres = 0;
  int unit_dens = 0;
  int unit_load = 0;
  int unit_time = 0;
  string basename = "";
  string solvname = "";
  int own_seq = 0;
  Kgdraw out<output>;
  group info<output> {
    int grp_on[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int grp_add = 0;
    int grp_del = 0;
    int nexe = 0;
    string exelab[nexe];
    int exe_act = 0;
    float xrange[2] = {0, 0};
    float yrange[2] = {0, 0};
  };
};

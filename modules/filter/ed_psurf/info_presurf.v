// Counts of the multi-surface base and of its selected slot ("seqno"; 7 is the model geometry "geom_in").
module info_presurf<update=KZinfo_presurf_update> {
  KmultiSurfBase &in<notify>;
  Field &geom_in<notify>;
  int seqno<notify> = 0;
  group info<output> {
    int ngroup = 0;
    int active = 0;
    int sel_act = 0;
    int sel_ntri = 0;
    int all_ntri = 0;
  };
};

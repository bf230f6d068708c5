module memories<update=KZmemories_update> {
  KgeomAfterForm &in<notify>;
  int solver_type<notify> = 0;
  int solv_kind<notify> = 0;
  group stock<output> {
    long pc_total_memories = 0;
    long pc_avail_memories = 0;
    string solvmin_memories = "";
    string solvmax_memories = "";
  };
};

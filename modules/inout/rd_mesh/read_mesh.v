module read_mesh<update=KZread_mesh_update> {
  string filename<notify> = "";
  KmultiBase out<output>;
  KbaxisForm baxis_out<output>;
  group out_info<output> {
    int nparts = 0;
    int nnodes = 0;
    int nshell = 0;
  };
};

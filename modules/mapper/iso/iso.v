// Module iso: the iso-surface of node-data component 0 at one level, with the edge and parameter of every new
// node and chosen cell-data components carried from the cells it crosses.
module iso<update=KZiso_update> {
  Field &in<notify>;
  double level<notify> = 0;
  int active<notify> = 1;
  int cell_data[]<notify>;
  Field out<output>;
  group nparam<output> {
    long nnodes = 0;
    long min_node[];
    long max_node[];
    float tpar[];
  };
};

// The element groups of the graphs on the open project (after graph_top10.v and graph_top10_execute.v): the
// extraction in the working entry of the model summary becomes group 0 once examples/graph_group_add.v sets
// "grp_added", and examples/graph_group_histogram.v then computes the result histogram of the equivalent stress
// of the loaded step over the group into the graph-data group groups.out.
graph_matching groups {
  in => <-.model_reader.out;
  iout => <-.summary;
  basename => <-.menuStatus.filename;
  solvname => <-.menuStatus.filename;
  graph_mode = 1;
  graph2_solv = 4;
  graph2_step => <-.step_loader.step;
  graph2_divide = 5;
};

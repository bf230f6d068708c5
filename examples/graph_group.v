// The element groups of the graphs on the open project (after graph_top10.v, graph_top10_execute.v and
// step_label.v): the extraction in the working entry of the model summary becomes group 0 once
// examples/graph_group_add.v sets "grp_added", and examples/graph_group_histogram.v then computes the result
// histogram of the equivalent stress of the loaded step over the group into the graph-data group groups.out, in MPa.
graph_matching groups {
  in => <-.model_reader.out;
  iout => <-.summary;
  basename => <-.menuStatus.prjname;
  solvname => <-.menuStatus.prjname;
  graph_mode = 1;
  graph2_solv = 4;
  graph2_step => <-.step_loader.step;
  graph2_divide = 5;
  unit_pres = 4;
};
// The graph display of the graph-data group: the histogram as bars over its bins, on axes with ticks at the bins'
// edges, numbers and the axis labels that graph_matching gives, titled by what the bars count and captioned with
// the step whose stresses they count (the label of examples/step_label.v, loaded before this file: the step's loads,
// calculation step and time, at the top left above the plot), studio -snapshot=graph_view:<file.png> writes it.
View graph_view {
  caption => <-.step_label.out;
  width = 640;
  height = 480;
  back_col = {0.1, 0.12, 0.16};
  View_Graph graph {
    in => <-.<-.groups.out;
    bars = 1;
    title = "Solids per equivalent stress bin (the ten most stressed solids)";
  };
};

// The stress fringe of the main job's pictures, loaded after examples/stress_nodes.v (the equivalent stress of the
// loaded step as node values on the bone groups, in MPa) and examples/step_label.v (the data label of the step):
//   fringe_view  the node values in blue to red over the range stress_nodes publishes, with the colour legend
//                titled with the name and unit stress_nodes gives its values (the result item's, in MPa), and
//                captioned with what it shows: the loads of the step on show (in kgf, as the job prints them), its
//                calculation step and its time
View fringe_view {
  caption => <-.step_label.out;
  width = 480;
  height = 480;
  back_col = {0.1, 0.12, 0.16};
  xform { mat = {0.9063, 0.0000, -0.4226, 0.0000, -0.3660, 0.5000, -0.7849, 0.0000, 0.2113, 0.8660, 0.4532, 0.0000, 0.0000, 0.0000, 0.0000, 1.0000}; };
  View_Field stress {
    in => <-.<-.stress_nodes.out;
    node_data = 0;
    colormap = 0;
    legend = 1;
  };
};

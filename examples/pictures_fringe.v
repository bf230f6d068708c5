// The stress fringe of the main job's pictures, loaded after examples/stress_nodes.v (the equivalent stress of the
// loaded step as node values on the bone groups, in MPa):
//   fringe_view  the node values in blue to red over the range stress_nodes publishes, with the colour legend
//                titled with the name and unit stress_nodes gives its values (the result item's, in MPa), and
//                captioned with what it shows: the loads of the step on show, its calculation step and its time
// The caption: the data label of the step loaded (loads in kgf, as the job prints them).
datalabel fringe_caption {
  fld_in => <-.stress_nodes.out;
  set_in => <-.settings_reader.param;
  force_in => <-.step_loader.out_c2;
  times_in => <-.step_loader.out_c5;
  step_in => <-.step_loader.out_e3;
  act_solv = 1;
  vis_label = 0;
  vis_extent = 0;
  unit_load = 0;
};
View fringe_view {
  caption => <-.fringe_caption.out;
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

// The step of the result a network has loaded, as its result views caption it (loaded after examples/first_network.v,
// the file that opens the project and any that picks another step): step_label.out holds the loads of the step on
// show (in kgf, at the step's time), its calculation step and its time, one line each:
//     build/release/studio examples/first_network.v build/sample/open_project.v examples/step_label.v \
//       -print=step_loader.step -print=step_label.out
datalabel step_label {
  fld_in => <-.step_loader.out;
  set_in => <-.settings_reader.param;
  force_in => <-.step_loader.out_c2;
  times_in => <-.step_loader.out_c5;
  step_in => <-.step_loader.out_e3;
  act_solv = 1;
  vis_label = 0;
  vis_extent = 0;
  unit_load = 0;
};

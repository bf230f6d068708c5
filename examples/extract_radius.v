// The extraction tool on the loaded result of the open project (after first_network.v and the project's
// open_project.v): extracter's first update puts its tool at the centre of the model; mode 1 with type 1
// selects the solids of every material group within md1_radii of it once examples/extract_execute.v sets
// "execute". The selection lands in pick.out, the extracted-model group that the probes read.
extracter pick {
  in => <-.step_loader.out;
  geom_in => <-.model_reader.out2;
  mode = 1;
  md1_type = 1;
  md1_radii = 2;
  solid_fact = 1073741823;
};
// The result probe on that selection: probe_solv reads the solids extracted into pick.out.
probe_solv selection_probe {
  in => <-.step_loader.out;
  model_in => <-.pick.out;
};

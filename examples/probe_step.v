// The result probe on the step that examples/first_network.v loads: node_probe and solid_probe read its result
// field; examples/probe_text.cpp fills their selections (one node, one solid with its corner nodes) and prints
// their texts:
//     build/release/probe_text examples/first_network.v build/sample/open_project.v examples/probe_step.v
KmodelForm node_pick;
KmodelForm solid_pick;
probe_solv node_probe {
  in => <-.step_loader.out;
  model_in => <-.node_pick;
};
probe_solv solid_probe {
  in => <-.step_loader.out;
  model_in => <-.solid_pick;
};
// The process calculator over every solid of the step (probe_text picks them all, names a contact group and sets
// execute).
KmodelForm all_solids;
KZprocvis_calc process {
  fld_in => <-.step_loader.out;
  geom_in => <-.model_reader.out2;
  ext_in => <-.all_solids;
  solid_fact = 1073741823;
  calc_mode = 0;
};
// The geometry probe on the model mesh: probe_text picks the first four solids in two groups and has it write its
// grouped CSV file.
KmodelForm geom_pick;
probe_geom geometry {
  in => <-.model_reader.out;
  model_in => <-.geom_pick;
};

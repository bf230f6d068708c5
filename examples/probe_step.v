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

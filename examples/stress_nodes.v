// The equivalent stress of the loaded step (cell-data component 2 of the result field, stored in kgf/mm2) as
// node values on the bone groups 0-9 of the analysis model, in MPa: cell2node_solv averages the values of the
// bone elements onto the nodes, its range over the selected elements. Loaded after examples/first_network.v and
// the file that opens the project:
//     build/release/studio examples/first_network.v <sample>/open_project.v examples/stress_nodes.v \
//       -print=stress_nodes.out.node_data[0].min -print=stress_nodes.out.node_data[0].max
cell2node_solv stress_nodes {
  in => <-.step_loader.out;
  geom_in => <-.step_loader.out_e1;
  unit_cell => <-.fringe_items.out.unit_cell;
  solid_fact = 1023;
  solid_comp = 2;
  solid_vec = 0;
  tonode = 1;
  select_mmx = 1;
  unit_pres = 4;
};

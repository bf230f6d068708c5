// The model display of the loaded model: draw_model draws the outer surface of every visible solid group of the
// analysis model (all groups visible), one triangle cell set per group in group order. Loaded after
// examples/first_network.v and the file that opens the project:
//     build/release/studio examples/first_network.v <sample>/open_project.v examples/model_display.v \
//       -print=model_display.stock.fact -print='model_display.out1.cell_set[0].ncells'
draw_model model_display {
  in => <-.model_reader.out;
  geom_in => <-.model_reader.out2;
};

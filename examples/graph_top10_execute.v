// Runs the extraction of examples/graph_top10.v.
top_stress.execute = 1;

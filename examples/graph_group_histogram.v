// Computes the result histogram of the groups (examples/graph_group.v).
groups.go_graph = 1;

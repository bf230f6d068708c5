// Adds the working extraction of the model summary to group 0 (examples/graph_group.v).
groups.grp_added = 1;

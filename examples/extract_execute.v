// Runs the selection of the extraction tool declared by examples/extract_radius.v.
pick.execute = 1;

// Asks read_isoroi of examples/pictures.v for the iso-surface of its ROI group.
iso_reader.go_read = 1;

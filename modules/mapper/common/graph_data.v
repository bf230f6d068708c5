// The graph-data group: the curves of one graph ("ndata" of them) with its title, axis labels and curve labels;
// per curve its point count, the summary slot it shows and its x and y values. The graph display shows it and
// the graph export writes it. It lies in common/ so that it loads before the modules that use it.
group Kgraph {
  int npnt = 0;
  int no = 0;
  float xval[npnt];
  float yval[npnt];
};
group Kgdraw {
  int ndata = 0;
  string title = "";
  string xlabel = "";
  string ylabel = "";
  string datalab[ndata];
  Kgraph data[ndata];
};

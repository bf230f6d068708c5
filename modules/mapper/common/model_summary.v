// The model summary: entries 0 to 9 the kept element groups of the graphs, entry 10 the working extraction;
// "accept" counts the entries 0 to 9 that hold one. It lies in common/ so that it loads before the modules
// that use it.
group KmodelSum {
  int accept = 0;
  KmodelForm data[11];
};

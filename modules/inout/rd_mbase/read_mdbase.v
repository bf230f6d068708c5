module read_mdbase<update=KZread_mdbase_update> {
  string filename<notify> = "";
  string basicfile = "";
  int mdata_no = 0;
  int go_read<notify> = 0;
  int go_set<notify> = 0;
  group info<output> {
    int mdata = 0;
    string nameArr[mdata];
    double poissonArr[mdata];
    double youngArr[mdata];
    double densityArr[mdata];
    double stressArr[mdata];
    double yieldArr[mdata];
    double relaxArr[mdata];
    int ybaseArr[mdata];
    double bstrainArr[mdata];
    double poisson = 0;
    double young = 0;
    double density = 0;
    double stress = 0;
    double yield = 0;
    double relax = 0;
    int ybase = 0;
    double bstrain = 0;
  };
};

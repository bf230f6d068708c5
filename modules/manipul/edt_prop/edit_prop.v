module edit_prop<update=KZedit_prop_update> {
  string filename<notify> = "";
  int read_refresh<notify> = 0;
  int read_on<notify> = 0;
  int visible<notify> = 1;
  int number<notify> = 0;
  int menu<notify> = 0;
  int selected<notify> = 0;
  int permin<notify> = 0;
  int permax<notify> = 100;
  double thres<notify> = 1e+19;
  int read_value<output> = 0;
  int read_dims[6]<output>;
  KpropForm iout;
  group info<output> {
    int nlist = 0;
    string listname[nlist];
    string filename[nlist];
    int setflag[nlist][6];
  };
  group out<output> {
    string title = "";
    string xlab = "";
    string ylab = "";
    int npnt = 0;
    double xval[npnt];
    double yval[npnt];
    double org_range[2];
    double range[4];
  };
};

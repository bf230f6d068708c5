module read_solvpre<update=KZread_solvpre_update> {
  string filename<notify> = "";
  int filetype<notify> = 0;
  group out<output> {
    string basename = "";
    string solvname = "";
    int prechk = 0;
    int solver_version = 1;
    int solver1_mode = 0;
    int solver1_incre = 1;
    int solver2_mode1 = 0;
    int solver2_mode2 = 0;
    int solver2_mode3 = 0;
    int maxstep = 0;
    int outstep = 0;
    int outcstep = 0;
    double outctime = 0;
    int calcstep[maxstep];
    float calctime[maxstep];
  };
  int errorNo<output> = 0;
};

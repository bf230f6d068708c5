// The members of the two step loaders: read_solver (rd_solv) loads a stored step with the model field and the
// conditions, read_solvlite (rd_sollt) the same step without them. It lies in common/ so that it loads before both.
group read_solver_base {
  string basename<notify> = "";
  string solvname<notify> = "";
  int maxstep<notify> = 0;
  int parsechk<notify> = 0;
  int rtype<notify> = 0;
  int step<notify> = 1;
  int calcstep<notify> = 0;
  double calctime<notify> = 0;
  int steparr[maxstep]<notify>;
  float timearr[maxstep]<notify>;
  int changed_type<notify> = 0;
  KresultBase out<output>;
  group out_info<output> {
    int nnodes = 0;
    int nshell = 0;
    int nsolid = 0;
    int bone_grp = 0;
    int othe_grp = 0;
    int rubb_grp = 0;
    int convergence = 2;
    int iteration = 1;
    int shell_crack1 = 0;
    int shell_crack2 = 0;
    int shell_crack3 = 0;
    int shell_compr1 = 0;
    int shell_compr2 = 0;
    int shell_compr3 = 0;
    int shell_compr4 = 0;
    int shell_compr5 = 0;
    int shell_compr6 = 0;
    int solid_crack = 0;
    int solid_compr1 = 0;
    int solid_compr2 = 0;
  };
  Field out_c1<output>;
  KforceForm out_c2<output>;
  KlimitForm out_c3<output>;
  KvelocForm out_c4<output>;
  KtimesForm out_c5<output>;
  KgeomAfterForm out_e1<output>;
  KbaxisForm out_e2<output>;
  group out_e3<output> {
    int now_step = 0;
    double now_time = 0;
  };
  int result_change<output> = 0;
  int errorNo<output> = 0;
};

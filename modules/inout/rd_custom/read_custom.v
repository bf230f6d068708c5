module read_custom<update=KZread_custom_update> {
  string filename<notify> = "";
  group paiform_out<output> {
    string ptname = "";
    string ptid = "";
    int ptage = 0;
    int ptsex = 0;
    double ptheight = 0;
    double ptweight = 0;
    string ptbirthd = "";
    string stdate = "";
    string sthost = "";
    int strl = 0;
    int stlocate = 0;
    int st = 0;
    string stname = "";
  };
  group cusform_out<output> {
    Field mesh;
    Field surfdata;
    KforceForm forceForm;
    KlimitForm limitForm;
  };
  KvelocForm veloc_tmp<output>;
  int nnodes<output> = 0;
  int errno<output> = 0;
};

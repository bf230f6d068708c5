module auto_cond<update=KZauto_cond_update> {
  int accept<notify> = 0;
  Field in;
  KbaxisForm baxisForm;
  int bno = 0;
  int parts = 0;
  int pattern = 0;
  double force = 1000;
  KforceForm forceForm;
  KlimitForm limitForm;
  KvelocForm velocForm;
  int errno<output> = 0;
};

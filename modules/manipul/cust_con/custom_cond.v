module custom_cond<update=KZcustom_cond_update> {
  Field in;
  group form_in {
    Field mesh;
    KforceForm forceForm;
    KlimitForm limitForm;
  };
  Xform xform_in {
    xlate = {0, 0, 0};
    center = {0, 0, 0};
    ocenter = {0, 0, 0};
    dcenter = {0, 0, 0};
  };
  int accept_single<notify> = 0;
  int accept_multi<notify> = 0;
  KforceForm forceForm;
  KlimitForm limitForm;
  int calc_end<output> = 0;
};

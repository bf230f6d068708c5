// Module datalabel: the text block of a view: title, model extent, the load of each case (at the time of the
// result step on show) and the step number and time.
module datalabel<update=KZdatalabel_update> {
  Field &fld_in<notify>;
  KsetForm &set_in<notify>;
  KforceForm &force_in<notify>;
  KtimesForm &times_in<notify>;
  group &step_in<notify>;
  int act_load<notify> = 1;
  int act_solv<notify> = 0;
  string label<notify> = "";
  int vis_label<notify> = 1;
  int vis_extent<notify> = 1;
  int vis_load<notify> = 1;
  int vis_step<notify> = 1;
  int vis_time<notify> = 1;
  int unit_load<notify> = 1;
  int unit_mome<notify> = 1;
  int unit_time<notify> = 0;
  int unit_pres<notify> = 4;
  string out<output> = "";
};

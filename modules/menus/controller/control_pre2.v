module control_pre2<update=KZcontrol_pre2_update> {
  string in1_name<notify> = "";
  string in2_name<notify> = "";
  string out_name<output> = "";
};

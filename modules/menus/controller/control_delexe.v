module control_delexe<update=KZcontrol_delexe_update> {
  int sync<notify> = 0;
  int delno<notify> = 0;
  int stockval = 0;
  group &relative;
};

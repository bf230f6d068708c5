module anim_edit<update=KZanim_edit_update> {
  Xform xform;
  KanimForm iout;
  group edt_out {
    int num = 1;
    string labels[num] = {"*** FRAME NO. ***"};
    int arrdiv[num] = {1};
    int fram_rate = 10;
    int now_select = 0;
    int total_frame = 0;
  };
  int visible<notify> = 1;
  string inname<notify>;
  string otname<notify>;
  int fram_add<notify> = 0;
  int fram_ins<notify> = 0;
  int fram_chg<notify> = 0;
  int fram_del<notify> = 0;
  int fram_up<notify> = 0;
  int fram_down<notify> = 0;
  int fram_sele<notify> = 0;
  int own_seq = 0;
};

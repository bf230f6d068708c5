module anim_control<update=KZanim_control_update> {
  KanimForm in;
  Xform xform;
  int stepno<notify> = 0;
  int interpolate<notify> = 0;
};

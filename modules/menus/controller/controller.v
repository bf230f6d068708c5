module controller<update=KZcontroller_update> {
  group &relative;
  int edition = 0;
  int newend<notify> = 0;
  int openend<notify> = 0;
  int closend<notify> = 0;
  int saved1<notify> = 0;
  int saved2<notify> = 0;
  int exitend<notify> = 0;
  int refresh<notify> = 0;
  KmenuStatus &out;
};

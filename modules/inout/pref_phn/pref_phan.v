module pref_phan<update=KZpref_phan_update> {
  KphanForm param;
  group stock {
    int nslice = 0;
    int phantype = 0;
    int nrod = 0;
    double rodarr[5] = {0, 0, 0, 0, 0};
    int pixel = 0;
  };
  int reset<notify> = 0;
  int accept<notify> = 0;
  int cancel<notify> = 0;
  int visible<notify> = 0;
};

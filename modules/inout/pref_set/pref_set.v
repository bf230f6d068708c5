module pref_set<update=KZpref_set_update> {
  KsetForm param;
  int reset<notify> = 0;
  int accept<notify> = 0;
  int cancel<notify> = 0;
  int visible<notify> = 0;
};

module change_color<update=KZchange_color_update> {
  int accept<notify> = 0;
  group &relative;
  int foreground = 6;
  int background = 8;
  int Kbounds = 0;
  int KedgeGroup = 0;
  int Koffset = 0;
  int Klabels = 0;
  int Kview3Dc = 0;
};

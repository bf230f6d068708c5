module first_ctif<update=KZfirst_ctif_update> {
  Field &in<notify>;
  KctmForm &ctmform_in<notify>;
  int minval = 0;
  int maxval = 255;
  int minrange = 0;
  int maxrange = 255;
  int value = 300;
  int act1 = 0;
  int act2 = 0;
  int act3 = 1;
  int downsize1 = 0;
  int downsize2 = 0;
  int downsize3 = 1;
};

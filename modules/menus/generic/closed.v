module closed<update=KZclosed_update> {
  int sync<notify> = 0;
  int out_visible<output> = 0;
};

module read_phan<update=KZread_phan_update> {
  string filename<notify> = "";
  int phantom_used = 0;
  int axis<notify> = 0;
  int slice<notify> = 0;
  int select_slice<notify> = 0;
  KphanForm out<output>;
  int out_axis<output> = 0;
  int out_slice<output> = 0;
};

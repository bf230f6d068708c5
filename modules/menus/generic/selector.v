module selector<update=KZselector_update> {
  int active1<notify> = 0;
  int active2<notify> = 0;
  int active3<notify> = 0;
  int active4<notify> = 0;
  int active5<notify> = 0;
  int selectedItem<output> = 0;
};

module move_proc<update=KZmove_proc_update> {
  int active<notify> = 0;
  int mouseState<notify> = 0;
  int mouseX<notify> = 0;
  int mouseY<notify> = 0;
  int stockX = 0;
  int stockY = 0;
  int parentWidth = 0;
  int parentHeight = 0;
  int childWidth = 0;
  int childHeight = 0;
  int childX<output> = 0;
  int childY<output> = 0;
};

// The layout of the two viewers in the client area for a view mode: 0 both stacked with a scroll bar beside
// them ("rate" percent of the height to the lower one), 1 the first alone, 2 the second alone.
module view_multitype<update=KZview_multitype_update> {
  int clientWidth<notify> = 0;
  int clientHeight<notify> = 0;
  int rate<notify> = 50;
  int mode<notify> = 0;
  int stk_mode = -1;
  int scroll_act<output> = 0;
  int view1_act<output> = 0;
  int view1_y<output> = 0;
  int view1_width<output> = 0;
  int view1_height<output> = 0;
  int view2_act<output> = 0;
  int view2_y<output> = 0;
  int view2_width<output> = 0;
  int view2_height<output> = 0;
};

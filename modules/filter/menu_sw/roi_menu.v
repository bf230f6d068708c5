// Keeps the ROI menu's tool type ("ptype") and mode valid for the chosen data type.
module roi_menu<update=KZroi_menu_update> {
  int data_type<notify> = 0;
  int ptype<notify> = 0;
  int mode<notify> = 0;
};

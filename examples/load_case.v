// The load road on the synthetic model's shell surface (the face x = 0 of the bone bar, filled by the main job's
// example): the load and constraint groups and the node selection with its rectangle page open, viewed along x
// (view X = model y, view Y = model z); the load-case editor applies the selection to load case 0
// and the direction editor sets its direction and accepts it.
KforceForm force;
KlimitForm limit;
Field shell;
cond_roi select {
  in => <-.shell;
  in_force => <-.force;
  in_limit => <-.limit;
  menu0_mode = 1;
  roi_xform {
    mat = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  };
};
force_area_setting area {
  in => <-.shell;
  roi_in => <-.select.out;
  forceForm => <-.force;
};
force_direction direction {
  in => <-.shell;
  roi_in => <-.select.out;
  forceForm => <-.force;
};

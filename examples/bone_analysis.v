// The analysis of one's own meshed bone (examples/bone_analysis runs it on a project whose tetrahedral mesh the
// batch runner made): what to change is in "analysis" at the top, in the project's millimetres. x and y are the
// CT's pixel positions (the first pixel's centre at the CT volume's origin, then one pixel spacing a column or a
// row), z the slice positions the DICOM series gives (Image Position (Patient) / Slice Location of each slice);
// bone_analysis prints the span of the bone's surface in these coordinates, and a box that holds no surface node
// is refused with that span (the boxes below are empty until they are set: a copy of this file with your boxes).
group BoneAnalysis {
  // the supported nodes: the nodes of the bone's surface inside this box are held in x, y and z
  float support_min[3] = {0, 0, 0};
  float support_max[3] = {0, 0, 0};
  // the loaded nodes: the nodes of the bone's surface inside this box carry the load, spread by node area
  float load_min[3] = {0, 0, 0};
  float load_max[3] = {0, 0, 0};
  // the total load in kgf and its direction (x, y, z components, of any length)
  double load_kgf = 100;
  double load_direction[3] = {0, 0, -1};
  // the material rule: the kinds of the mesh inside the surface of ROI group rule_roi_group become bone
  // material rule_bone (its properties from the CT volume through the project's calibration)
  int rule_roi_group = 1;
  int rule_bone = 1;
};
BoneAnalysis analysis;
// the load and constraint groups, the bone's surface (filled by bone_analysis from the analysis model), the
// node selections of the supports and of the load (the rectangle page of the selection panel), the load-case
// editor (its load by node area) and the direction editor
KforceForm force;
KlimitForm limit;
KvelocForm veloc;
Field surface;
cond_roi supports {
  in => <-.surface;
  in_force => <-.force;
  in_limit => <-.limit;
  menu0_mode = 1;
};
cond_roi loads {
  in => <-.surface;
  in_force => <-.force;
  in_limit => <-.limit;
  menu0_mode = 1;
};
force_area_setting area {
  in => <-.surface;
  roi_in => <-.loads.out;
  forceForm => <-.force;
};
force_direction direction {
  in => <-.surface;
  roi_in => <-.loads.out;
  forceForm => <-.force;
};
write_forc forc_writer {
  force_in => <-.force;
  limit_in => <-.limit;
  veloc_in => <-.veloc;
};

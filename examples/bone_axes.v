// The bone axes of a femur: a synthetic femur's ROI volume and its surface (slot 0 of the mesh-block group) under
// boneaxismesh, which fits the femoral axis from one pick and accepts it into part 0 of the bone-axis group; a
// second boneaxismesh copies the axes of a saved project's surface-mesh file into a group of its own (method 4).
KbaxisForm bax;
KmultiBase mb;
Field_Unif roi { nspace = 3; ndim = 3; };
boneaxismesh femur_axes {
  in => <-.mb;
  baxisForm => <-.bax;
  roi_in => <-.roi;
  scale = 2;
  scale2 = 4;
};
KbaxisForm copied;
boneaxismesh project_axes {
  in => <-.mb;
  baxisForm => <-.copied;
};

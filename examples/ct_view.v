// The CT volume of the open project (examples/first_network.v's ctroi_reader): ct_view shows its middle slice
// across z (studio sets the plane to the middle of the volume it opened) as a grey image windowed over CT -200 to
// 1500, with the outlines of its ROI groups (yellow, as the slicer draws them) once it has a ROI. The slice is shown
// as a DICOM viewer shows it, x to the right and its first rows at the top; the orientation marker in the lower left
// corner names its axes and the upper left corner names the slice ("Z slice 15 of 28, z = 7.50 mm"). studio opens
// it for a project that has a CT volume but no analysis model yet (a project made from a DICOM series by
// dicom_project).
slicer_roiedit ct_slice {
  org_in => <-.ctroi_reader.ctm_out;
  ctm_in => <-.ctroi_reader.ctmform_out;
  roi_in => <-.ctroi_reader.roi_out;
  dselect = 0;
  all_mode = 1;
  axis = 2;
  plane = 0;
  min = -200;
  max = 1500;
};
View ct_view {
  width = 480;
  height = 480;
  View_Field ct {
    in => <-.<-.ct_slice.img_out;
    colormap = 1;
    range_set = 1;
    min = 0;
    max = 255;
    axis => <-.<-.ct_slice.axis;
    slice => <-.<-.ct_slice.plane;
    volume => <-.<-.ctroi_reader.ctm_out;
  };
  View_Field outline {
    in => <-.<-.ct_slice.geo_out;
    line_width = 2;
  };
};

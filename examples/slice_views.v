// The slice views of ROI editing on the open project (a network file loaded after examples/first_network.v and
// the file that names the project): slicer_roiedit cuts the CT volume and ROI that read_ctroi publishes across z
// at slice 14, as a grey CT image windowed over -50..1500 with the ROI outlines, and as a colour image of the ROI
// groups. The CT view is drawn with its ROI outlines in the slicer's own colours (group 1 yellow) into a picture of
// 400 x 400 pixels, as a DICOM viewer shows the slice (its first rows at the top, its axes marked in the lower left
// corner, the slice named in the upper left), which studio writes once its file name is set (ct_png.filename);
// write_image writes the ROI view as a PNG file of its own pixels at their own size through the kit's "xppng"
// library once its file name is set (roi_png.filename): row for row ("flip" 1), so that it holds the slice the same
// way up as the CT view's picture, x to the right and the first rows (y) at the top.
slicer_roiedit ct_view {
  org_in => <-.ctroi_reader.ctm_out;
  ctm_in => <-.ctroi_reader.ctmform_out;
  roi_in => <-.ctroi_reader.roi_out;
  dselect = 0;
  all_mode = 1;
  axis = 2;
  plane = 14;
  min = -50;
  max = 1500;
};
slicer_roiedit roi_view {
  org_in => <-.ctroi_reader.ctm_out;
  ctm_in => <-.ctroi_reader.ctmform_out;
  roi_in => <-.ctroi_reader.roi_out;
  dselect = 1;
  all_mode = 1;
  axis = 2;
  plane = 14;
};
View ct_png {
  width = 400;
  height = 400;
  View_Field ct {
    in => <-.<-.ct_view.img_out;
    colormap = 1;
    range_set = 1;
    min = 0;
    max = 255;
    axis => <-.<-.ct_view.axis;
    slice => <-.<-.ct_view.plane;
    volume => <-.<-.ctroi_reader.ctm_out;
  };
  View_Field outline {
    in => <-.<-.ct_view.geo_out;
    line_width = 2;
  };
};
write_image roi_png {
  in => <-.roi_view.img_out;
  format = 8;
  flip = 1;
};

// The main job's pictures, loaded after examples/first_network.v and the file that opens the sample project
// (studio writes them with -snapshot=<view>:<file.png>; scripts/pictures.sh puts them into docs/):
//   ct_view      the CT slice under the slice editor with the ROI it edits over it (group 1 in red)
//   iso_view     the iso-surface of ROI group 1
// (the iso-surface seen obliquely: its transform's turn is given, the renderer fits the scale and centre; the model
// by material group is examples/model_view.v)
// examples/pictures_go.v then asks for the iso-surface (once the project's file name has settled).
roi_2d_control slice_editor {
  in_org => <-.ctroi_reader.ctm_out;
  in_ctm => <-.ctroi_reader.ctmform_out;
  roi_data => <-.ctroi_reader.roi_out;
  status => <-.ctroi_reader.roiform_out;
  roigrp = 1;
  axis = 2;
  slice = 14;
};
View ct_view {
  width = 480;
  height = 480;
  View_Field ct {
    in => <-.<-.ctroi_reader.ctm_out;
    colormap = 1;
    range_set = 1;
    min = -200;
    max = 1800;
    axis => <-.<-.slice_editor.axis;
    slice => <-.<-.slice_editor.slice;
  };
  View_Field roi {
    in => <-.<-.slice_editor.roi_data;
    colormap = 2;
    opacity = 0.45;
    axis => <-.<-.slice_editor.axis;
    slice => <-.<-.slice_editor.slice;
  };
};
KmultiBase surfaces;
read_isoroi iso_reader {
  filename => <-.menuStatus.prjname;
  out => <-.surfaces;
  grpno = 1;
  smooth = 2;
};
View iso_view {
  width = 480;
  height = 480;
  back_col = {0.1, 0.12, 0.16};
  xform { mat = {0.9063, 0.0000, -0.4226, 0.0000, -0.3660, 0.5000, -0.7849, 0.0000, 0.2113, 0.8660, 0.4532, 0.0000, 0.0000, 0.0000, 0.0000, 1.0000}; };
  View_Field surface {
    in => <-.<-.surfaces.fields[0];
    color = {0.92, 0.86, 0.72};
  };
};

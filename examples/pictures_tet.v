// The meshed bone of the main job's pictures: the properties reader on the tetrahedral mesher's working project
// (build/sample/tet_work/vx_tmp of scripts/tet_mesh.sh), named by the file loaded after this one:
//   tet_view  the tetrahedral model's solids coloured by their Young's modulus from the CT volume (kgf/mm2), with
//             the colour legend (the name and unit cell2node_prop gives the values), seen obliquely
KmenuStatus menuStatus;
read_prop prop_reader {
  filename => <-.menuStatus.filename;
};
// the Young's modulus of every solid as cell values, in kgf/mm2 (the property display's pressure unit 0)
cell2node_prop young_cells {
  in => <-.prop_reader.out;
  geom_in => <-.prop_reader.out2;
  solid_fact = -1;
  solid_comp = 0;
  tonode = 0;
  unit_type = {1, 0, 1, 1, 0, 2};
  unit_pres = 0;
};
View tet_view {
  width = 480;
  height = 480;
  back_col = {0.1, 0.12, 0.16};
  xform { mat = {0.9063, 0.0000, -0.4226, 0.0000, -0.3660, 0.5000, -0.7849, 0.0000, 0.2113, 0.8660, 0.4532, 0.0000, 0.0000, 0.0000, 0.0000, 1.0000}; };
  View_Field young {
    in => <-.<-.young_cells.out;
    cell_set = 0;
    cell_data = 0;
    colormap = 0;
    legend = 1;
  };
};

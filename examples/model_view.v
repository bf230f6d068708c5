// The analysis model of the open project (examples/first_network.v's model_reader):
//   model_view   the model's solids coloured by material group with their element edges, and the colour legend
//                naming the groups by number (the lowest bit of each solid's group mask: 0-9 bone groups, 10-19
//                other materials, 20-29 rubber)
// seen obliquely (the transform's turn is given, the renderer fits the scale and centre). studio opens it when a
// project's system file is named on its command line; scripts/pictures.sh takes its picture.
View model_view {
  width = 480;
  height = 480;
  back_col = {0.1, 0.12, 0.16};
  xform { mat = {0.9063, 0.0000, -0.4226, 0.0000, -0.3660, 0.5000, -0.7849, 0.0000, 0.2113, 0.8660, 0.4532, 0.0000, 0.0000, 0.0000, 0.0000, 1.0000}; };
  View_Field solids {
    in => <-.<-.model_reader.out;
    cell_set = 0;
    cell_values => <-.<-.model_reader.out2.soprop;
    cell_bits = 1;
    legend = 1;
    title = "Material group (0-9 bone, 10-19 other)";
    edges = 1;
  };
};

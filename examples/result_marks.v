// The marks of the result step loaded by examples/first_network.v: crack counts the crack and crush marks of
// the step's solids (every group, all three kinds), and tensor_glyph draws the principal stresses of the solids
// as glyphs on the surface of the model (10 nodes per glyph):
//     build/release/studio examples/first_network.v build/sample/open_project.v examples/result_marks.v \
//       -print=result_marks.sum_no -print=stress_glyphs.out.nnodes
crack result_marks {
  in => <-.step_loader.out;
  geom_in => <-.step_loader.out_e1;
};
tensor_glyph stress_glyphs {
  in => <-.step_loader.out;
  geom_in => <-.step_loader.out_e1;
  unit_pres = 4;
  scale = 0.5;
};

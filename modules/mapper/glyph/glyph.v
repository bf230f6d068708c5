// Module glyph: a copy of a glyph geometry at every node of a field, directed and sized by a vector node
// component, with the index of its input node on every output node.
module glyph<update=KZglyph_update> {
  Field &in<notify>;
  Field &glyph<notify>;
  double scale<notify> = 1;
  int normalize<notify> = 0;
  int glyph_comp<notify> = 0;
  int limit<notify> = 0;
  double limit_val<notify> = 0;
  Field out<output>;
};

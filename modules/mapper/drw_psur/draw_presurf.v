// The preview of the multi-surface base: the used slots coloured by slot, the surface offset's lines as stored,
// the first axis point while the second is not picked, and one line across the box of the surfaces and a
// reference field.
module draw_presurf<update=KZdraw_presurf_update> {
  KmultiSurfBase &msurf_in<notify>;
  KsurfOffset &soff_in<notify>;
  Field &fld_in<notify>;
  Field out_geom<output>;
  Field out_geom2<output>;
  Field out_geom3<output>;
  Field out_geom4<output>;
};

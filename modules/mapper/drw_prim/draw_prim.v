// The primitive tool solid placed by its transform, with its centre and direction markers and picked points.
module draw_prim<update=KZdraw_prim_update> {
  KprimBase &prim_in<notify>;
  KmatrixForm &mat_in<notify>;
  KpickDraw &pdraw_in<notify>;
  Field out_geom<output>;
  Field out_geom2<output>;
  Field out_geom3<output>;
};

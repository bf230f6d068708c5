// The imported surface placed by its transform, with the surface offset's markers and axis and picked points.
module draw_surf<update=KZdraw_surf_update> {
  KsurfBase &surf_in<notify>;
  KsurfOffset &soff_in<notify>;
  KmatrixForm &mat_in<notify>;
  KpickDraw &sdraw_in<notify>;
  Field out_geom<output>;
  Field out_geom2<output>;
  Field out_geom3<output>;
};

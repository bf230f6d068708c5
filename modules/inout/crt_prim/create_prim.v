// The primitive tool solid (cylinder, bent box, hemisphere or sphere) built in its own frame into "prim_out",
// with its centre marker and axis arrows; "sync_init" says that the tool was just shown or re-placed.
module create_prim<update=KZcreate_prim_update> {
  int visible<notify> = 1;
  int repos<notify> = 0;
  KprimBase &prim_out;
  int tool_type<notify> = 0;
  group tool0_param<notify> {
    double diameter = 10;
    double length = 50;
    int divide = 12;
    int centre = 0;
  };
  group tool1_param<notify> {
    double xsize = 10;
    double ysize = 10;
    double zsize = 10;
    double curvature = 0;
    int centre = 0;
  };
  group tool2_param<notify> {
    double diameter = 10;
    int divtype = 1;
    int centre = 0;
  };
  group tool3_param<notify> {
    double diameter = 10;
    int divtype = 1;
    int centre = 0;
  };
  int sync_init<output> = 0;
};

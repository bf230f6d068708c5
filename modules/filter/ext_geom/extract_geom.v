// The extraction tool on the model geometry before meshing: solids, shells or nodes of the chosen cell set
// selected with a point, radius, box or whole-set tool into "out"; the tool drawn into geom1_out and its axes
// into geom2_out.
module extract_geom : extract_tool_base<update=KZextract_geom_update>;

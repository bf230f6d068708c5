// Every node of "in" gets its coordinate along the normal of the cutting plane "plane" (one float per node in
// "out"); "dist" is the plane's own offset along that normal. A node's signed distance to the plane is its value
// minus "dist", so a plane that only moves changes "dist" alone.
module plane_dist<update=KZplane_dist_update> {
  Mesh &in<notify>;
  Mesh &plane<notify>;
  Field out<output> {
    nspace = 3;
    nnode_data = 1;
    node_data_type = 4;
  };
  double dist<output> = 0;
};

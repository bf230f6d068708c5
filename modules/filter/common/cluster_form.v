// The cluster group: the model split into clusters of solids joined through shared nodes, with the outer-surface
// flag and the cluster number of every node and the cluster number of every solid and shell. group_cluster
// writes it; the velocity modules read it. It lies in common/ so that it loads before the modules that use it.
group KclusterForm {
  int nnodes = 0;
  int nshell = 0;
  int nsolid = 0;
  int ncluster = 0;
  byte nd_faces[nnodes];
  int nd_clust[nnodes];
  int so_clust[nsolid];
  int sh_clust[nshell];
};

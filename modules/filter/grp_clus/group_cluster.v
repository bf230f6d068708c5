// The clusters of the analysis model for the velocity conditions: every update splits the solids of "in" into
// clusters joined through shared nodes and writes them with the outer-surface node flags into "out".
module group_cluster<update=KZgroup_cluster_update> {
  Field &in<notify>;
  KclusterForm out<output>;
};

// Module result_graph: the items a graph can plot for the solver version set on it, in the user's language: solid
// and shell lists with unit kinds, and the third list of the shell quantities with the truss tension.
#include "filter/common/result_publish.h"

int KZresult_graph_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    return kz::result_items::publish_lists(kz::result_items::Table::Graph, "result_graph", obj);
}

// A module's own writes kept from its next call: while alive the writes do not queue the module (a context with
// event mask 0), and a marker member "own_seq" written last moves the sequence from which the next call counts a
// change past them, so an input the module writes itself (a transform, a shared group) is not taken for a change
// made by someone else.
#pragma once

#include <algorithm>

#include "om.h"

namespace kz::mapper {

class OwnWrites {
public:
    explicit OwnWrites(OMobj_id module) : module_(module) { OMpush_ctx(module_, 0, 0, 0); }
    ~OwnWrites() {
        OMobj_id own = marker(module_);
        if (!OMis_null_obj(own)) OMset_int_val(own, 1);
        OMpop_ctx(module_);
    }
    OwnWrites(const OwnWrites&) = delete;
    OwnWrites& operator=(const OwnWrites&) = delete;
    // The sequence from which a change counts for this call.
    static int seen(OMobj_id module, int seq) {
        OMobj_id own = marker(module);
        if (seq <= 0 || OMis_null_obj(own)) return seq;
        return std::max(seq, OMget_obj_seq(own, 0));
    }

private:
    static OMobj_id marker(OMobj_id module) { return OMfind_subobj(module, OMstr_to_name("own_seq"), OM_OBJ_RW); }
    OMobj_id module_;
};

}  // namespace kz::mapper

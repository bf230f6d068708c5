// Small pieces shared by the mapping wrappers.
#pragma once

#include "arr.h"
#include "fld.h"

namespace kz::utilmap {

inline bool ok(int rc) { return rc == 1; }

// Releases a kit array (NULL allowed) and clears the pointer.
template <class T>
void release(T*& p) {
    if (p) ARRfree_f(p, __FILE__, __LINE__);
    p = nullptr;
}

// The mesh information of a field, released on every path.
struct MeshInfo {
    void* h = nullptr;
    ~MeshInfo() {
        if (h) FLDfree_mesh_info(h);
    }
};

// A fetched kit array released on every path.
template <class T>
struct Held {
    T* p = nullptr;
    ~Held() { release(p); }
};

// Adds a cell set of the given name, fetches it by index and hands over count cells of connectivity
// (the field takes the array: on failure it is released here). 1 or -1.
int add_cells(OMobj_id field, const char* name, int index, xp_long count, xp_long*& conn, xp_long length,
              OMobj_id* cs);

}  // namespace kz::utilmap

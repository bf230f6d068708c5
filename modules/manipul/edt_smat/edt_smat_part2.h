// edit_spec_material, second half: the display of the chosen material's surfaces and of the working item, the
// information lists, and the working item built by a screen rectangle, by whole material surfaces, by one ring
// of neighbours and from one side of a defined contact.
#pragma once

#include <vector>

#include "manipul/edt_smat/edt_smat.h"
#include "om.h"
#include "vacs/KZvacs.h"

namespace kz::specedit {

using Side = KspecSelection;

// ---------------- the working item built from the picking surface ----------------
// The picking surface of a selection: the node count of "in" and the triangles of the chosen surfaces of the
// selection's material (three node numbers each, all inside the model).
struct Surface {
    int nnodes = 0;
    std::vector<float> coord;  // 3 per node
    std::vector<int> tris;
};
// 1 handed over, 0 nothing to pick on, -1 after a report.
int picking_surface(OMobj_id in, OMobj_id iout, OMobj_id stock, const Side& sel, Surface& surf);

// A screen rectangle with the view transform it was drawn in.
struct Box {
    float rect[4] = {0, 0, 0, 0};  // x minimum, y minimum, x maximum, y maximum
    float mat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float xlate[3] = {0, 0, 0}, center[3] = {0, 0, 0}, dcenter[3] = {0, 0, 0};
};
// The nodes of picking-surface triangles inside the rectangle (ascending), or the triangles whose three nodes are
// inside (surface order): 1, or -1 after a report.
int box_nodes(const Box& box, const Surface& surf, std::vector<int>& nodes);
int box_faces(const Box& box, const Surface& surf, std::vector<int>& faces);

// The members of the working item's kinds: separate nodes (type 0), gaps (1), contacts (2).
enum class Kind { Sep = 0, Gap = 1, Toc = 2 };
// A rectangle (box given) or a whole material surface (no box); mode 0 append, 1 replace, 2 delete. 1 done or
// nothing to do, -1 after a report, 0 when the rectangle selection failed.
int area_member(Kind kind, OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const Side& sel,
                OMobj_id spec_stock, const Box* box);
// One ring grown (mode 0) or shrunk (1): 1, or -1 after a report.
int one_member(Kind kind, OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const Side& sel, OMobj_id spec_stock);
// The member of the working item's type run and, when it fails, reported by its name (names[type]); other
// types change nothing. 1, or -1 after a report.
template <class Member>
int dispatch(OMobj_id spec_stock, const char* const names[3], Member member) {
    int bprop[2] = {0, 0}, type = 0;
    if (KZvacs_get_geom_before_spec_param(spec_stock, 0, bprop, &type) != 1)
        return kz::specmat::fail("KZvacs_get_geom_before_spec_param");
    if (type < 0 || type > 2) return 1;
    if (member(static_cast<Kind>(type)) != 1) return kz::specmat::fail(names[type]);
    return 1;
}

// ---------------- merges of the working item (faces: three node numbers each) ----------------
enum class Merge { Append = 0, Replace = 1, Delete = 2 };

// Same three node numbers in the same order.
bool same_face(const int* a, const int* b);
// The node set of a stored face among the nodes of a chosen one (equal sums, each stored node among them).
bool same_node_set(const int* stored, const int* chosen);
// Faces of base followed by every chosen face that equals no base face node for node (append), the chosen
// faces (replace), or base less every face whose node set matches a chosen face (delete).
std::vector<int> merge_faces(Merge mode, const std::vector<int>& base, const std::vector<int>& chosen);
// The nodes of the faces, ascending without repeats; node numbers outside 0 .. nnodes-1 are left out.
std::vector<int> face_nodes(int nnodes, const std::vector<int>& faces);
// The node set of a separate-node item after a merge: base (ascending) with the chosen nodes added, replacing
// it or taken out; node numbers outside 0 .. nnodes-1 are left out.
std::vector<int> merge_nodes(int nnodes, Merge mode, const std::vector<int>& base, const std::vector<int>& chosen);

}  // namespace kz::specedit

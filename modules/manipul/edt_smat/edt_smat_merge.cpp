// edit_spec_material: how chosen nodes and faces join the working item (append, replace, delete).
#include <algorithm>
#include <vector>

#include "manipul/edt_smat/edt_smat_part2.h"

namespace kz::specedit {

// Combines a stored list with a newly chosen one, for faces as flat triples and for nodes as
// numbers. Faces keep their list order, and appending compares corners in order while deleting
// ignores the order. Nodes go through a mask of the model's size, so node results come out
// ascending, without repeats and without numbers outside the model.
bool same_face(const int* a, const int* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// For faces with three different corners this ignores order: 4,7,9 matches 9,4,7, since both sum
// to 20 and each corner is found.
bool same_node_set(const int* stored, const int* chosen) {
    if (static_cast<long>(stored[0]) + stored[1] + stored[2] != static_cast<long>(chosen[0]) + chosen[1] + chosen[2])
        return false;
    for (int k = 0; k < 3; ++k)
        if (stored[k] != chosen[0] && stored[k] != chosen[1] && stored[k] != chosen[2]) return false;
    return true;
}

std::vector<int> merge_faces(Merge mode, const std::vector<int>& base, const std::vector<int>& chosen) {
    if (mode == Merge::Replace) return chosen;
    std::vector<int> out;
    if (mode == Merge::Append) {
        out = base;
        // chosen faces are compared with the base only, so repeats among them stay
        for (size_t c = 0; c + 2 < chosen.size(); c += 3) {
            bool stored = false;
            for (size_t b = 0; !stored && b + 2 < base.size(); b += 3) stored = same_face(&base[b], &chosen[c]);
            if (!stored) out.insert(out.end(), chosen.begin() + c, chosen.begin() + c + 3);
        }
        return out;
    }
    // Delete: a stored face goes when any chosen face has its nodes, whichever way round it is
    // listed.
    for (size_t b = 0; b + 2 < base.size(); b += 3) {
        bool hit = false;
        for (size_t c = 0; !hit && c + 2 < chosen.size(); c += 3) hit = same_node_set(&base[b], &chosen[c]);
        if (!hit) out.insert(out.end(), base.begin() + b, base.begin() + b + 3);
    }
    return out;
}

namespace {
std::vector<int> set_nodes(const std::vector<unsigned char>& mask) {
    std::vector<int> out;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) out.push_back(static_cast<int>(i));
    return out;
}
void mark(std::vector<unsigned char>& mask, const std::vector<int>& nodes, unsigned char v) {
    for (int n : nodes)
        if (n >= 0 && static_cast<size_t>(n) < mask.size()) mask[static_cast<size_t>(n)] = v;
}
}  // namespace

std::vector<int> face_nodes(int nnodes, const std::vector<int>& faces) {
    std::vector<unsigned char> mask(static_cast<size_t>(std::max(nnodes, 0)), 0);
    mark(mask, faces, 1);
    return set_nodes(mask);
}

std::vector<int> merge_nodes(int nnodes, Merge mode, const std::vector<int>& base, const std::vector<int>& chosen) {
    std::vector<unsigned char> mask(static_cast<size_t>(std::max(nnodes, 0)), 0);
    if (mode != Merge::Replace) mark(mask, base, 1);
    // The base must be marked before this, so that Delete can clear it. With base 1,3 and chosen
    // 3,5, Append gives 1,3,5, Delete gives 1 and Replace gives 3,5.
    mark(mask, chosen, mode == Merge::Delete ? 0 : 1);
    return set_nodes(mask);
}

}  // namespace kz::specedit

// The selection buttons of a list: select all, invert, extend to the top, extend to the bottom.
#include <algorithm>
#include <numeric>
#include <vector>

#include "bindings/modules.h"
#include "vacs/OmArrayPtr.h"

namespace {

// 0, 1, ..., to-1 appended.
void append_range(std::vector<int>& out, int from, int to) {
    for (int i = std::max(from, 0); i < to; ++i) out.push_back(i);
}

}  // namespace

int KZlist_selection::upd(unsigned, int seq_num) {
    const int n = std::max(static_cast<int>(stringdims), 0);
    SelectedItems items(n, selectedItems);
    const std::vector<int> current(items.selection().begin(), items.selection().end());
    auto fired = [seq_num](const OMXint& trigger) { return trigger.changed(seq_num) && static_cast<int>(trigger) != 0; };

    std::vector<int> next;
    if (fired(event.all)) {
        append_range(next, 0, n);
    } else if (fired(event.inv)) {
        items.unselected(next);
    } else if (fired(event.above)) {
        if (current.empty()) return 1;
        append_range(next, 0, std::min(current.front(), n));
        next.insert(next.end(), current.begin(), current.end());
    } else if (fired(event.below)) {
        if (current.empty()) return 1;
        next = current;
        append_range(next, current.back() + 1, n);
    } else {
        return 1;
    }
    items.assign(next);
    return 1;
}

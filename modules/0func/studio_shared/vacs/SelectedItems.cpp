/*
 * Replaces a list's selection by resizing its array before copying, and derives the unselected
 * indexes as the sorted difference between all items and the chosen ones.
 */
#include <algorithm>
#include <iterator>
#include <numeric>

#include "OmArrayPtr.h"

bool SelectedItems::assign(const std::vector<int>& items) {
    if (!sel_.resize(static_cast<int>(items.size()))) return false;
    std::copy(items.begin(), items.end(), sel_.get());
    return true;
}

void SelectedItems::unselected(std::vector<int>& out) const {
    std::vector<int> all(static_cast<size_t>(std::max(count_, 0)));
    std::iota(all.begin(), all.end(), 0);
    std::vector<int> chosen(sel_.begin(), sel_.end());
    // set_difference needs sorted input, and the selection may be in any order: with count 4 and
    // selection 2, 0 it appends 1, 3.
    std::sort(chosen.begin(), chosen.end());
    std::set_difference(all.begin(), all.end(), chosen.begin(), chosen.end(), std::back_inserter(out));
}

// Writing a published item list into a module's out group: counts, names and int columns, each write checked.
#pragma once

#include <vector>

#include "om.h"

namespace kz::result_items {

// An int array below `parent` handed out for writing, at least `needed` entries long when ok(): an array whose
// length is not fixed is sized to `needed` first; a shorter or missing array is not ok. Released (which commits
// what was written) by release() or on destruction.
class IntArrayOut {
public:
    IntArrayOut(OMobj_id parent, const char* name, int needed);
    ~IntArrayOut() { release(); }
    IntArrayOut(const IntArrayOut&) = delete;
    IntArrayOut& operator=(const IntArrayOut&) = delete;

    bool ok() const { return data_ != nullptr && count_ >= needed_; }
    // Entries 0 to needed - 1 from `values` (which holds at least that many); nothing when not ok().
    void fill(const std::vector<int>& values);
    void release();

private:
    int* data_ = nullptr;
    long long count_ = 0;
    int needed_ = 0;
};

// The writes of one item-list module into its out group. A failed write is reported as the module's
// "set parameter(<name>)" (counts, names) or "get parameter(<name>)" (an int array it cannot obtain) and answers
// false; what was written before stays.
class Publisher {
public:
    Publisher(const char* module, OMobj_id out) : module_(module), out_(out) {}
    bool count(const char* name, int value) const;
    // Entries 0 to names.size() - 1 of a string array.
    bool names(const char* name, const std::vector<const char*>& names) const;
    // Entries 0 to values.size() - 1 of an int array.
    bool ints(const char* name, const std::vector<int>& values) const;

private:
    const char* module_;
    OMobj_id out_;
};

}  // namespace kz::result_items

#include "filter/common/result_items.h"

namespace kz::result_items {

// The whole update of an item-list module (result_fringe, result_probe, result_graph) on its instance `obj`: the
// language asked anew, the solver version read (from in.solver_version, the graph from its own solver_version),
// the table's lists for it written into out, counts before the arrays they size. 1 after a complete update; 0
// after a reported failure, which stops the update where it happened.
int publish_lists(Table table, const char* module, OMobj_id obj);

}  // namespace kz::result_items

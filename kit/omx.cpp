// Views of kit objects for the binding classes.
#include "omx.h"

#include <cstdlib>
#include <cstring>

#include "om_internal.h"

using namespace kz::kit::detail;

// A null or empty name is stored as 0 and a null type as "", so type_ can be compared without a
// null check.
OMXobj::OMXobj(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type)
    : parent_(parent), name_(name && *name ? OMstr_to_name(name) : 0), mode_(mode), parent_view_(parent_view),
      type_(type ? type : "") {}

OMXobj::~OMXobj() = default;

const char* OMXobj::class_name() const { return type_.c_str(); }
void* OMXobj::ret_class_ptr() { return this; }
void* OMXobj::named_class_ptr(const char*) { return nullptr; }
int OMXobj::init_class_ptr() { return 1; }
int OMXobj::free_class_ptr() { return 1; }

// Nearly every access goes through here, so a view follows its object without holding a pointer to
// it. In modes other than 2 the parent id is the object, and a dead one gives OMnull_obj.
OMobj_id OMXobj::obj_val() const {
    if (mode_ != 2) return get(parent_) ? parent_ : OMnull_obj;
    // The cached id counts only while it still resolves; a replaced object or an earlier miss
    // leads to a new lookup.
    if (get(cached_)) return cached_;
    const std::string& n = name_str(static_cast<uint32_t>(name_));
    // A name with a dot or bracket, such as "a.b" or "a[2]", is a path and needs the text lookup;
    // a plain name can use its handle.
    if (n.find_first_of(".[") != std::string::npos)
        cached_ = OMfind_str_subobj(parent_, n.c_str(), OM_OBJ_RD);
    else
        cached_ = OMfind_subobj(parent_, name_, OM_OBJ_RD);
    return cached_;
}

int OMXobj::changed(int seq) const { return OMchanged(obj_val(), seq); }

void* OMXobj::ret_array_ptr(int mode, xp_long* count, int* type) const {
    return OMret_array_ptr_n(obj_val(), mode, count, type);
}

// The requested type goes in through t, which is a local copy, so the caller is not told of a
// change to it. On failure the result is null and *count is 0.
void* OMXobj::ret_typed_array_ptr(int mode, int type, xp_long* count) const {
    int t = type;
    void* p = nullptr;
    xp_long n = 0;
    if (OMget_array_sz_n(obj_val(), &t, &p, &n, mode) != 1) p = nullptr;
    if (count) *count = p ? n : 0;
    return p;
}

int OMXobj::set_array(int type, void* array, xp_long count, int mode) {
    int r = OMset_array(obj_val(), type, array, count, mode);
    if (r != 1) kz::kit::kit_report("view %s: array not stored", name_str(static_cast<uint32_t>(name_)).c_str());
    return r;
}

xp_long OMXobj::ret_array_size() const {
    xp_long n = 0;
    return OMget_array_size_n(obj_val(), &n) == 1 ? n : 0;
}

int OMXobj::set_array_size(xp_long count) { return OMset_array_size(obj_val(), count); }

int OMXobj::get_str_array_val(int index, char** buf, int maxlen) const {
    return OMget_str_array_val(obj_val(), index, buf, maxlen);
}

std::string OMXobj::get_str_array_val(int index) const {
    char* p = nullptr;
    // The null pointer with length 0 makes the call hand out its own buffer, which is copied and
    // then freed here.
    if (OMget_str_array_val(obj_val(), index, &p, 0) != 1) return {};
    std::string s(p);
    std::free(p);
    return s;
}

int OMXobj::set_str_array_val(int index, const char* val) { return OMset_str_array_val(obj_val(), index, val); }

// Shared by the scalar and string setters, which call it on any result other than 1; assignment
// returns the view, so the log is the sole sign of failure.
static void dropped(OMobj_name name) {
    kz::kit::kit_report("view %s: value not written (no such object)", name_str(static_cast<uint32_t>(name)).c_str());
}

OMXint::operator int() const {
    int v = 0;
    return OMget_int_val(obj_val(), &v) == 1 ? v : 0;
}

OMXint& OMXint::operator=(int v) {
    if (OMset_int_val(obj_val(), v) != 1) dropped(name_);
    return *this;
}

OMXreal::operator double() const {
    double v = 0;
    return OMget_real_val(obj_val(), &v) == 1 ? v : 0.0;
}

OMXreal& OMXreal::operator=(double v) {
    if (OMset_real_val(obj_val(), v) != 1) dropped(name_);
    return *this;
}

OMXlong::operator xp_long() const {
    xp_long v = 0;
    return OMget_long_val(obj_val(), &v) == 1 ? v : 0;
}

OMXlong& OMXlong::operator=(xp_long v) {
    if (OMset_long_val(obj_val(), v) != 1) dropped(name_);
    return *this;
}

// The text is copied into buf_ so that the returned pointer outlives the freed buffer; the next
// read overwrites it.
OMXstr::operator const char*() const {
    char* p = nullptr;
    if (OMget_str_val(obj_val(), &p, 0) == 1) {
        buf_ = p;
        std::free(p);
    } else {
        buf_.clear();
    }
    return buf_.c_str();
}

OMXstr& OMXstr::operator=(const char* v) {
    if (OMset_str_val(obj_val(), v ? v : "") != 1) dropped(name_);
    return *this;
}

OMXgroup::OMXgroup(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type)
    : OMXobj(parent, name, mode, parent_view, type) {}

OMXgroup::~OMXgroup() = default;

void* OMXgroup::ret_class_ptr() { return this; }

// Matches the exact type text given at construction; base type names are not tried.
void* OMXgroup::named_class_ptr(const char* name) {
    return name && type_ == name ? static_cast<void*>(this) : nullptr;
}

OMobj_id OMXgroup::obj_id(int) const { return obj_val(); }

OMXgroup_array::OMXgroup_array(OMobj_id parent, const char* name, int mode, OMXobj* parent_view)
    : OMXobj(parent, name, mode, parent_view, nullptr) {}

// views_ holds raw owning pointers, so the element views must be deleted by hand.
OMXgroup_array::~OMXgroup_array() { drop_views_from(0); }

// Deletes the views from the end down to first, then cuts the vector; a first at or past the end
// changes nothing.
void OMXgroup_array::drop_views_from(size_t first) {
    for (size_t i = views_.size(); i-- > first;) delete views_[i].view;
    if (first < views_.size()) views_.resize(first);
}

// Mode 4 makes the element id itself the object, so no name is needed.
OMXobj* OMXgroup_array::create_element(OMobj_id elem) { return new OMXgroup(elem, nullptr, 4, nullptr, nullptr); }

OMXgroup* OMXgroup_array::operator[](int64_t index) {
    xp_long n = ret_array_size();
    // The array may have shrunk without going through resize, so views past the current size are
    // dropped before the index is checked.
    if (static_cast<size_t>(n) < views_.size()) drop_views_from(static_cast<size_t>(n));
    if (index < 0 || index >= n) return nullptr;
    OMobj_id elem;
    if (OMget_array_val(obj_val(), static_cast<int>(index), &elem, OM_OBJ_RD) != 1) return nullptr;
    // Slots skipped over stay null until they are asked for: index 3 on an empty list makes four
    // slots and fills the last.
    if (views_.size() <= static_cast<size_t>(index)) views_.resize(static_cast<size_t>(index) + 1, Elem{OMnull_obj, nullptr});
    Elem& e = views_[static_cast<size_t>(index)];
    // A different id in the same place means the element was replaced. Its old view is deleted, so
    // pointers returned earlier for this index become invalid.
    if (e.view && e.id != elem) {
        delete e.view;
        e.view = nullptr;
    }
    if (!e.view) {
        e.view = create_element(elem);
        e.id = elem;
    }
    // Gives null when an override of create_element made a view that is not an OMXgroup; the view
    // is still kept and owned.
    return dynamic_cast<OMXgroup*>(e.view);
}

int OMXgroup_array::resize(xp_long count) {
    int r = set_array_size(count);
    // Views are dropped only once the new size was accepted; growing makes none, as operator[]
    // does that on demand.
    if (r == 1 && static_cast<size_t>(count) < views_.size()) drop_views_from(static_cast<size_t>(count));
    return r;
}

// Views of kit objects for the binding classes: a view stands for one V object (a member found by name below a
// parent, or the object itself) and reads and writes go to the object manager. Constructors and destructors read
// or write no value; reads of unset or missing values give 0 / 0.0 / "", writes to a missing object are logged and
// dropped.
//
// Modes: 2 = member `name` of `parent`; 3 = `parent` is the object itself (made by __inst); 4 = array element,
// `parent` is the element itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "om.h"

class OMXgroup;

class OMXobj {
public:
    OMXobj(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type = nullptr);
    OMXobj(const OMXobj&) = delete;
    OMXobj& operator=(const OMXobj&) = delete;
    virtual ~OMXobj();

    virtual const char* class_name() const;
    virtual void* ret_class_ptr();
    virtual void* named_class_ptr(const char* name);
    virtual int init_class_ptr();
    virtual int free_class_ptr();

    // The object this view stands for (looked up again when the object was replaced); OMnull_obj when missing.
    OMobj_id obj_val() const;
    int changed(int seq) const;

    // Array members (numbers or strings): ret_array_ptr follows OMret_array_ptr_n, released with ARRfree_f.
    void* ret_array_ptr(int mode, xp_long* count = nullptr, int* type = nullptr) const;
    void* ret_typed_array_ptr(int mode, int type, xp_long* count = nullptr) const;
    int set_array(int type, void* array, xp_long count, int mode);
    xp_long ret_array_size() const;
    int set_array_size(xp_long count);
    int get_str_array_val(int index, char** buf, int maxlen) const;
    std::string get_str_array_val(int index) const;
    int set_str_array_val(int index, const char* val);

protected:
    OMobj_id parent_;
    OMobj_name name_;
    int mode_;
    OMXobj* parent_view_;
    std::string type_;
    mutable OMobj_id cached_ = OMnull_obj;
};

class OMXint : public OMXobj {
public:
    OMXint(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type = "int")
        : OMXobj(parent, name, mode, parent_view, type) {}
    operator int() const;
    OMXint& operator=(int v);
    OMXint& operator=(const OMXint& o) { return *this = static_cast<int>(o); }
    int set_obj_val(int v) { *this = v; return OM_STAT_SUCCESS; }
};
typedef OMXint OMXenum;

class OMXreal : public OMXobj {
public:
    OMXreal(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type = "double")
        : OMXobj(parent, name, mode, parent_view, type) {}
    operator double() const;
    OMXreal& operator=(double v);
    OMXreal& operator=(const OMXreal& o) { return *this = static_cast<double>(o); }
};

class OMXlong : public OMXobj {
public:
    OMXlong(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type = "long")
        : OMXobj(parent, name, mode, parent_view, type) {}
    operator xp_long() const;
    OMXlong& operator=(xp_long v);
    OMXlong& operator=(const OMXlong& o) { return *this = static_cast<xp_long>(o); }
};

class OMXstr : public OMXobj {
public:
    OMXstr(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type = "string")
        : OMXobj(parent, name, mode, parent_view, type) {}
    // The text, valid until the next read through this view ("" when unset or missing).
    operator const char*() const;
    const char* c_str() const { return static_cast<const char*>(*this); }
    OMXstr& operator=(const char* v);
    OMXstr& operator=(const std::string& v) { return *this = v.c_str(); }
    OMXstr& operator=(const OMXstr& o) { return *this = std::string(o.c_str()); }

private:
    mutable std::string buf_;
};

// Virtual base of every binding: one kit group object per binding object.
class OMXgroup : public OMXobj {
public:
    OMXgroup(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type = nullptr);
    ~OMXgroup() override;
    void* ret_class_ptr() override;
    void* named_class_ptr(const char* name) override;
    OMobj_id obj_id(int flag = 1) const;
    OMXobj* ret_OMXobj_this() { return this; }
};

// View of an array of groups; element views are made on first access through create_element and kept until
// the array view is destroyed or the array shrinks below them.
class OMXgroup_array : public OMXobj {
public:
    OMXgroup_array(OMobj_id parent, const char* name, int mode, OMXobj* parent_view);
    ~OMXgroup_array() override;
    // Makes the view of one element (bindings override); the default makes a plain OMXgroup.
    virtual OMXobj* create_element(OMobj_id elem);
    OMXgroup* operator[](int64_t index);
    xp_long size() const { return ret_array_size(); }
    int resize(xp_long count);

private:
    void drop_views_from(size_t first);
    struct Elem {
        OMobj_id id;
        OMXobj* view;
    };
    std::vector<Elem> views_;
};

// Registered class stubs that the kit calls for bound objects.
typedef OMXobj* (*OMXinst_func)(OMobj_id obj);
typedef void (*OMXfree_func)(OMXobj* obj);
typedef int (*OMXupd_func)(OMXobj* obj, unsigned event_mask, int seq_num);
// Function-module update and delete functions.
typedef int (*OMupdate_func)(OMobj_id obj, unsigned event_mask, int seq_num);
// Structure-module update and delete functions.
typedef int (*OMcstruct_func)(void* cstruct, int event_word);

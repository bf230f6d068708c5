// What the material modules share: material codes and their words, the shell-state rule, the rubber question,
// reports in the module's name, named parameters, and kit arrays held until the holder goes.
#pragma once

#include <string>

#include "arr.h"
#include "misc/KZmodule.h"
#include "om.h"

namespace kz::material {

// ---------------- material codes ----------------
// Kind of a material code: bone 0-9, other 10-19, rubber 20-29, a code without type 30-99, not used 100.
enum class CodeKind { Unset, Bone, Other, Rubber, NoType, Excluded, Beyond };
CodeKind code_kind(int code);
inline bool is_rubber_code(int code) { return code >= 20 && code <= 29; }
// The material-code words of the lists, by the language check: "Bone NO.", "Other NO.", "Rubber NO.",
// "Excluded Material" (English) and their Japanese forms; "" for the other kinds.
const char* code_word(CodeKind kind);
// The confirmation asked before the first rubber material enters a project.
const char* rubber_question();
// Title of every confirmation of the material modules.
inline constexpr const char* kTitle = "VOXARA";

// The shell-state rule, applied after the material codes of kinds changed: a shell key whose kind's code is
// -1, 100 or a rubber code, or whose neighbour kind has the same code, becomes not used (0); every other key
// keeps its state. Keys whose kind, or whose neighbour kind other than -1, lies outside 0 .. nkind-1 are
// left alone. keys: nshkey rows of (kind, neighbour kind, state).
void apply_shell_rule(const int* kind2prop, int nkind, int* keys, int nshkey);

// ---------------- reports and parameters ----------------
// " <module> : Error!! <text>" on the kit's error channel.
void report(const char* module, const std::string& text);
// The sub-object of that name (null when there is none).
OMobj_id sub(OMobj_id parent, const char* name);
// Named int parameters; a failure is reported as "get parameter(name)" / "set parameter(name)" when
// a module is given.
bool get_int(OMobj_id parent, const char* name, int& v, const char* module = nullptr);
bool set_int(OMobj_id parent, const char* name, int v, const char* module = nullptr);
// A selection the module moves itself: written without queueing the module again (the user's own changes of
// it still run the module).
bool set_own_int(OMobj_id module, const char* name, int v);
// The element count of an array member (0 when it cannot be read).
xp_long member_size(OMobj_id parent, const char* name);

// A kit array (a store or field fetch, or a kit allocation) released when the holder goes.
template <class T>
class KitArray {
public:
    KitArray() = default;
    explicit KitArray(T* p) : p_(p) {}
    KitArray(const KitArray&) = delete;
    KitArray& operator=(const KitArray&) = delete;
    ~KitArray() { release(); }
    // The place a fetch writes the pointer into (what was held is released first).
    T** out() {
        release();
        return &p_;
    }
    void release() {
        if (p_) ARRfree_f(p_, __FILE__, __LINE__);
        p_ = nullptr;
    }
    T* get() const { return p_; }
    T& operator[](xp_long i) const { return p_[i]; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// The seven counts of a geometry-before group.
struct GeomCounts {
    int nnodes = 0, nsolid = 0, nshell = 0, nkind = 0, nneighb = 0, nshkey = 0, nspeckey = 0;
};
// 1, or -1 after reporting "KZvacs_get_geom_before_param" in the module's name.
int read_counts(OMobj_id iout, GeomCounts& c, const char* module);

}  // namespace kz::material

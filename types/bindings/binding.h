// The pattern of every binding class of studio: a class per V group or module type whose members are the
// kit's typed views of the V object's sub-objects, created by V name in V order.
//
// Each type is described once, by a member list macro of the form
//     #define KZ_MEMBERS_<Class>(I, R, S, L, A, G, F, Y)  I(name, default, attrs) ...
// with one entry per member in V order:
//     I(name, default, attrs)               int view (OMXint, "int")
//     R(name, default, attrs)               double view (OMXreal, "double")
//     S(name, default, attrs)               string view (OMXstr, "string")
//     L(name, default, attrs)               long view (OMXlong, "long")
//     A(name, elem, dims, default, attrs)   array view (OMXobj, no type string); elem is the V element type
//     G(name, Class, attrs)                 nested binding of an own type
//     F(name, KitClass, vtype, vextra, attrs)  a member of one of the kit's field types; vextra holds V member
//                                           declarations added to the kit type in this place ("" for none)
//     Y(name, ArrayClass, dims, attrs)      group array
// The same list expands into the member declarations, the constructor's member initialisers, the walk over
// the member views and the V text of the type, so the binding and its V definition cannot disagree.
// attrs is the V attribute text ("", "<notify>", "<output>"), or KZ_FROM_KIT_BASE for a member that the
// type's kit field base already declares (bound again by the binding, not written again in the V text).
#pragma once

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "fld.h"
#include "om.h"
#include "omx.h"

#define KZ_FROM_KIT_BASE "!kit"

namespace kz::studio {

enum class MemberKind { Int, Real, Str, Long, Array, Group, Field, GroupArray };

// One member view of a binding, as the walk over the members hands it out.
struct MemberRef {
    const char* name;
    MemberKind kind;
    OMXobj* view;
};

inline bool same_name(const char* asked, const char* own) { return asked && std::strcmp(asked, own) == 0; }
// Only names of the kit's field classes are passed on to the kit field bases.
inline bool kit_class_name(const char* asked) { return asked && std::strncmp(asked, "FLD_", 4) == 0; }

// ---- V text of member declarations ----
inline bool from_kit_base(const char* attrs) { return std::strcmp(attrs, KZ_FROM_KIT_BASE) == 0; }

inline void v_value_member(std::string& out, const char* vtype, const char* name, const char* dims,
                           const std::string& def, const char* attrs) {
    if (from_kit_base(attrs)) return;
    out += "  ";
    out += vtype;
    out += ' ';
    out += name;
    out += dims;
    out += attrs;
    if (!def.empty()) {
        out += " = ";
        out += def;
    }
    out += ";\n";
}

// A member of a kit field type, with the V members that this place adds to it.
inline void v_field_member(std::string& out, const char* vtype, const char* name, const char* extra, const char* attrs) {
    if (from_kit_base(attrs)) return;
    out += "  ";
    out += vtype;
    out += ' ';
    out += name;
    out += attrs;
    if (*extra) {
        out += " {\n    ";
        out += extra;
        out += "\n  }";
    }
    out += ";\n";
}

// A member or array element whose type is one of the program's own: named types are declared by name,
// types defined inside another type carry their body here.
template <class C>
void v_own_member(std::string& out, const char* name, const char* dims, const char* attrs) {
    if (from_kit_base(attrs)) return;
    std::string_view path = C::k_vpath;
    out += "  ";
    if (path.find('.') == std::string_view::npos) {
        out += C::k_vpath;
        out += ' ';
        out += name;
        out += dims;
        out += attrs;
        out += ";\n";
        return;
    }
    std::string body = C::v_body();
    out += C::k_vmember_type;
    out += ' ';
    out += name;
    out += dims;
    out += attrs;
    if (body.empty() && std::strcmp(C::k_vmember_type, "group") != 0) {
        out += ";\n";
        return;
    }
    out += " {\n";
    out += body;
    out += "  };\n";
}

// A group array: elements of an own type, or of one of the kit's field types.
template <class E>
void v_array_member(std::string& out, const char* etype, const char* name, const char* dims, const char* attrs) {
    if constexpr (requires { E::v_body(); })
        v_own_member<E>(out, name, dims, attrs);
    else
        v_value_member(out, etype, name, dims, "", attrs);
}

// A group-array member whose V name is a C++ keyword is declared with a trailing underscore ("case_" is the V
// member "case").
inline const char* v_name(const char* member) { return std::strcmp(member, "case_") == 0 ? "case" : member; }

// Repeats a comma-separated value list n times (array defaults).
inline std::string v_repeat(const char* items, int n) {
    std::string s = "{";
    for (int i = 0; i < n; ++i) {
        if (i) s += ", ";
        s += items;
    }
    return s + "}";
}

}  // namespace kz::studio

// ---- expansions of a member list ----
#define KZ_DECL_I(n, d, a) OMXint n;
#define KZ_DECL_R(n, d, a) OMXreal n;
#define KZ_DECL_S(n, d, a) OMXstr n;
#define KZ_DECL_L(n, d, a) OMXlong n;
#define KZ_DECL_A(n, e, dims, d, a) OMXobj n;
#define KZ_DECL_G(n, C, a) C n;
#define KZ_DECL_F(n, C, t, x, a) C n;
#define KZ_DECL_Y(n, C, dims, a) C n;
#define KZ_MEMBER_DECLS(LIST) \
    LIST(KZ_DECL_I, KZ_DECL_R, KZ_DECL_S, KZ_DECL_L, KZ_DECL_A, KZ_DECL_G, KZ_DECL_F, KZ_DECL_Y)

#define KZ_INIT_I(n, d, a) , n(obj_id(1), #n, 2, ret_OMXobj_this(), "int")
#define KZ_INIT_R(n, d, a) , n(obj_id(1), #n, 2, ret_OMXobj_this(), "double")
#define KZ_INIT_S(n, d, a) , n(obj_id(1), #n, 2, ret_OMXobj_this(), "string")
#define KZ_INIT_L(n, d, a) , n(obj_id(1), #n, 2, ret_OMXobj_this(), "long")
#define KZ_INIT_A(n, e, dims, d, a) , n(obj_id(1), #n, 2, ret_OMXobj_this(), nullptr)
#define KZ_INIT_G(n, C, a) , n(obj_id(1), #n, 2, ret_OMXobj_this(), C::k_vpath)
#define KZ_INIT_F(n, C, t, x, a) , n(obj_id(1), #n, 2, ret_OMXobj_this(), t)
#define KZ_INIT_Y(n, C, dims, a) , n(obj_id(1), kz::studio::v_name(#n), 2, ret_OMXobj_this())
#define KZ_MEMBER_INITS(LIST) \
    LIST(KZ_INIT_I, KZ_INIT_R, KZ_INIT_S, KZ_INIT_L, KZ_INIT_A, KZ_INIT_G, KZ_INIT_F, KZ_INIT_Y)

#define KZ_EACH_I(n, d, a) f(kz::studio::MemberRef{#n, kz::studio::MemberKind::Int, &n});
#define KZ_EACH_R(n, d, a) f(kz::studio::MemberRef{#n, kz::studio::MemberKind::Real, &n});
#define KZ_EACH_S(n, d, a) f(kz::studio::MemberRef{#n, kz::studio::MemberKind::Str, &n});
#define KZ_EACH_L(n, d, a) f(kz::studio::MemberRef{#n, kz::studio::MemberKind::Long, &n});
#define KZ_EACH_A(n, e, dims, d, a) f(kz::studio::MemberRef{#n, kz::studio::MemberKind::Array, &n});
#define KZ_EACH_G(n, C, a) f(kz::studio::MemberRef{#n, kz::studio::MemberKind::Group, n.ret_OMXobj_this()});
#define KZ_EACH_F(n, C, t, x, a) f(kz::studio::MemberRef{#n, kz::studio::MemberKind::Field, n.ret_OMXobj_this()});
#define KZ_EACH_Y(n, C, dims, a) f(kz::studio::MemberRef{kz::studio::v_name(#n), kz::studio::MemberKind::GroupArray, &n});
#define KZ_MEMBER_EACH(LIST) \
    LIST(KZ_EACH_I, KZ_EACH_R, KZ_EACH_S, KZ_EACH_L, KZ_EACH_A, KZ_EACH_G, KZ_EACH_F, KZ_EACH_Y)

#define KZ_V_I(n, d, a) kz::studio::v_value_member(s, "int", #n, "", d, a);
#define KZ_V_R(n, d, a) kz::studio::v_value_member(s, "double", #n, "", d, a);
#define KZ_V_S(n, d, a) kz::studio::v_value_member(s, "string", #n, "", d, a);
#define KZ_V_L(n, d, a) kz::studio::v_value_member(s, "long", #n, "", d, a);
#define KZ_V_A(n, e, dims, d, a) kz::studio::v_value_member(s, e, #n, dims, d, a);
#define KZ_V_G(n, C, a) kz::studio::v_own_member<C>(s, #n, "", a);
#define KZ_V_F(n, C, t, x, a) kz::studio::v_field_member(s, t, #n, x, a);
#define KZ_V_Y(n, C, dims, a) C::v_decl(s, kz::studio::v_name(#n), dims, a);
#define KZ_MEMBER_VTEXT(LIST) LIST(KZ_V_I, KZ_V_R, KZ_V_S, KZ_V_L, KZ_V_A, KZ_V_G, KZ_V_F, KZ_V_Y)

// What every binding class has besides its constructor, cast and members: its names, its V text and the
// walk over its member views.
#define KZ_BINDING_COMMON(C, VPATH, VMEMBER, VBASES, LIST) \
    static constexpr const char* k_class = #C;             \
    static constexpr const char* k_vpath = VPATH;          \
    static constexpr const char* k_vmember_type = VMEMBER; \
    static constexpr const char* k_vbases = VBASES;        \
    static std::string v_body() {                          \
        std::string s;                                     \
        KZ_MEMBER_VTEXT(LIST)                              \
        return s;                                          \
    }                                                      \
    template <class Fn>                                    \
    void each_member(Fn&& f) {                             \
        (void)f;                                           \
        KZ_MEMBER_EACH(LIST)                               \
    }                                                      \
    KZ_MEMBER_DECLS(LIST)

// A binding of an own group type (or a group defined inside another type) with no kit field base.
// VMEMBER is the V type text used where the type is declared as a member ("group" for types defined inside
// another type).
#define KZ_GROUP_BINDING(C, VPATH, VMEMBER, LIST)                                                              \
    class C : public virtual OMXgroup {                                                                        \
    public:                                                                                                    \
        C(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type = VPATH)          \
            : OMXgroup(parent, name, mode, parent_view, type) KZ_MEMBER_INITS(LIST) {}                         \
        void* named_class_ptr(const char* name) override {                                                     \
            return kz::studio::same_name(name, #C) ? static_cast<void*>(this) : nullptr;                       \
        }                                                                                                      \
        KZ_BINDING_COMMON(C, VPATH, VMEMBER, "", LIST)                                                         \
    };

// A module class: its own table holds one operation, upd, supplied by the module.
#define KZ_MODULE_BINDING(C, LIST, ...)                                                                        \
    class C : public virtual OMXgroup {                                                                        \
    public:                                                                                                    \
        C(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type = #C)             \
            : OMXgroup(parent, name, mode, parent_view, type) KZ_MEMBER_INITS(LIST) {}                         \
        void* named_class_ptr(const char* name) override {                                                     \
            return kz::studio::same_name(name, #C) ? static_cast<void*>(this) : nullptr;                       \
        }                                                                                                      \
        virtual int upd(unsigned event_mask, int seq_num);                                                     \
        KZ_BINDING_COMMON(C, #C, #C, "", LIST)                                                                 \
        __VA_ARGS__                                                                                            \
    };

// A group array member: its element factory and typed element access.
#define KZ_GROUP_ARRAY(A, E, ETYPE, ECAST)                                                                     \
    class A : public OMXgroup_array {                                                                          \
    public:                                                                                                    \
        static constexpr const char* k_element_type = ETYPE;                                                   \
        A(OMobj_id parent, const char* name, int mode, OMXobj* parent_view)                                    \
            : OMXgroup_array(parent, name, mode, parent_view) {}                                               \
        OMXobj* create_element(OMobj_id elem) override {                                                       \
            E* e = new (std::nothrow) E(elem, nullptr, 4, nullptr, ETYPE);                                     \
            if (!e) return nullptr;                                                                            \
            return e->ret_OMXobj_this();                                                                       \
        }                                                                                                      \
        E* operator[](int64_t index) {                                                                         \
            OMXgroup* g = OMXgroup_array::operator[](index);                                                   \
            return g ? static_cast<E*>(g->named_class_ptr(ECAST)) : nullptr;                                  \
        }                                                                                                      \
        static void v_decl(std::string& s, const char* name, const char* dims, const char* attrs) {            \
            kz::studio::v_array_member<E>(s, ETYPE, name, dims, attrs);                                        \
        }                                                                                                      \
    };

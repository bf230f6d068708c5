// Settings file <-> settings group, part by part over the one member table.
#include <cstdint>
#include <cstring>
#include <span>

#include "KZfiles.h"
#include "files_set_table.h"
#include "misc/KZmisc.h"
#include "vacs/KZvacs_io.h"

namespace kz::files {

namespace {

// Moves settings between a PRJform_set record and the named members of an OM group. Each table row
// carries a name, kind, offset and count, so set_member and get_member can copy a field without
// code of its own, and a part is just a span of rows. Loading reads the file into a record and
// pushes it into the group in five parts; saving pulls the parts of kParts into a fresh record and
// writes the file afterwards.
int array_type(const Member& m) { return m.kind == Kind::Ints ? OM_TYPE_INT : OM_TYPE_DOUBLE; }

// Sets one part's members from the record. A scalar that fails is counted and the next member taken; an array
// that fails ends the part; a check point ends it when anything failed so far.
int read_part(const PRJform_set* set, OMobj_id settings, std::span<const Member> part, bool stop_at_first) {
    if (!set) return -1;
    const char* base = reinterpret_cast<const char*>(set);
    int failed = 0;
    for (const Member& m : part) {
        if (m.kind == Kind::Check) {
            // A check row has no field to copy; it is a gate. With the rows A (fails), B, check,
            // C, member B is still set, C is left alone and the part returns -1. Nothing already
            // set is rolled back.
            if (failed > 0) return -1;
            continue;
        }
        if (set_member(settings, m, base + m.offset)) continue;
        if (stop_at_first || is_array(m.kind)) return -1;
        ++failed;
    }
    return failed > 0 ? -1 : K_SUCCESS;
}

}  // namespace

bool set_member(OMobj_id settings, const Member& m, const char* field) {
    if (is_array(m.kind)) {
        OMobj_id arr = OMfind_subobj(settings, OMstr_to_name(m.name), OM_OBJ_RW);
        // copy_array only reads the caller's storage when it writes into the kit
        return kz::vacs::copy_array(arr, array_type(m), const_cast<char*>(field), m.count, true) == K_SUCCESS;
    }
    OMobj_name name = OMstr_to_name(m.name);
    if (m.kind == Kind::Int) {
        int32_t v = 0;
        std::memcpy(&v, field, sizeof v);
        return OMset_name_int_val(settings, name, v) == OM_STAT_SUCCESS;
    }
    // Kinds other than Int and the arrays are taken as double here, so check rows must be filtered
    // out before the call, as read_part and get_part do.
    double v = 0;
    std::memcpy(&v, field, sizeof v);
    return OMset_name_real_val(settings, name, v) == OM_STAT_SUCCESS;
}

bool get_member(OMobj_id settings, const Member& m, char* field) {
    if (is_array(m.kind)) {
        OMobj_id arr = OMfind_subobj(settings, OMstr_to_name(m.name), OM_OBJ_RD);
        return kz::vacs::copy_array(arr, array_type(m), field, m.count, false) == K_SUCCESS;
    }
    OMobj_name name = OMstr_to_name(m.name);
    if (m.kind == Kind::Int) {
        int v = 0;
        // The field is written only after a successful get, so a failed member leaves the record's
        // old value in place.
        if (OMget_name_int_val(settings, name, &v) != OM_STAT_SUCCESS) return false;
        const int32_t w = v;
        std::memcpy(field, &w, sizeof w);
        return true;
    }
    double v = 0;
    if (OMget_name_real_val(settings, name, &v) != OM_STAT_SUCCESS) return false;
    std::memcpy(field, &v, sizeof v);
    return true;
}

// Every member is attempted, whatever failed before it: nothing is written from a record that misses one.
int get_part(OMobj_id settings, std::span<const Member> part, PRJform_set* set) {
    // Fields outside the part keep what the caller's record holds: zeros in a full save, the
    // file's own values in a partial rewrite.
    char* base = reinterpret_cast<char*>(set);
    int failed = 0;
    for (const Member& m : part)
        if (m.kind != Kind::Check && !get_member(settings, m, base + m.offset)) ++failed;
    return failed;
}

}  // namespace kz::files

int KZfiles_read_set_phantom(const PRJform_set* set, OMobj_id settings) {
    return kz::files::read_part(set, settings, kz::files::kPhantom, false);
}
int KZfiles_read_set_mesher(const PRJform_set* set, OMobj_id settings) {
    return kz::files::read_part(set, settings, kz::files::kMesher, false);
}
int KZfiles_read_set_material(const PRJform_set* set, OMobj_id settings) {
    return kz::files::read_part(set, settings, kz::files::kMaterial, false);
}
int KZfiles_read_set_loadkind(const PRJform_set* set, OMobj_id settings) {
    // This part alone stops at its first failing member, scalar or array, so later load kinds stay
    // unset.
    return kz::files::read_part(set, settings, kz::files::kLoadkind, true);
}
int KZfiles_read_set_solver(const PRJform_set* set, OMobj_id settings) {
    return kz::files::read_part(set, settings, kz::files::kSolver, false);
}

int KZfiles_read_set(const char* path, OMobj_id settings) {
    PRJform_set set{};
    if (KZforms_read_set(path, &set) != K_SUCCESS) return -1;
    // Each line adds 1 or 0 and a failed part does not stop the next. If two parts fail, ok ends
    // at 3 and the result is -1, though the other three are already in the group.
    int ok = 0;
    ok += KZfiles_read_set_phantom(&set, settings) == K_SUCCESS;
    ok += KZfiles_read_set_mesher(&set, settings) == K_SUCCESS;
    ok += KZfiles_read_set_material(&set, settings) == K_SUCCESS;
    ok += KZfiles_read_set_loadkind(&set, settings) == K_SUCCESS;
    ok += KZfiles_read_set_solver(&set, settings) == K_SUCCESS;
    return ok == 5 ? K_SUCCESS : -1;
}

int KZfiles_write_set(const char* path, OMobj_id settings) {
    // Zeroing also clears the magic bytes after the six copied below, since that copy brings no
    // terminator.
    PRJform_set set{};
    std::memcpy(set.magic, "SET130", 6);
    int failed = 0;
    for (auto part : kz::files::kParts) failed += kz::files::get_part(settings, part, &set);
    if (failed > 0) return -1;
    return KZforms_write_set(path, &set) == K_SUCCESS ? K_SUCCESS : -1;
}

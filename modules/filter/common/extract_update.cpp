// The update of the extraction modules: parameters read afresh on every call, the changes since the last call
// turned into one event code, that event's operation, the write-backs, and the tool redrawn.
#include <algorithm>
#include <cstring>
#include <string>

#include "arr.h"
#include "calc/KZcalc_unit.h"
#include "fields/KZfields.h"
#include "filter/common/extract_tool.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace kz::extract {

namespace {

// The unit class of a quantity code: 'P' pressure, 'D' density, 'L' load, '-' none, 0 outside the table.
char unit_class(int dtype, int kind, int version, int code) {
    // Tests the code against closed ranges, so a single code is written as a pair of equal ends,
    // such as {10, 10}.
    auto in = [code](std::initializer_list<std::pair<int, int>> ranges) {
        for (auto [lo, hi] : ranges)
            if (code >= lo && code <= hi) return true;
        return false;
    };
    if (dtype == 0) {
        if (code < 0 || code > 5) return 0;
        // Codes 0, 2 and 3 give 'P', 5 gives 'D', and the two left over, 1 and 4, give '-'.
        // Neither kind nor version plays a part for dtype 0.
        return code == 5 ? 'D' : in({{0, 0}, {2, 3}}) ? 'P' : '-';
    }
    if (kind == 0) {
        // The border between plain and load codes moves with the version: solid code 16 is 'L' in
        // version 1 (plain up to 15) but '-' in version 2. Any version other than 1 takes the
        // second table, so the caller has to rule out the rest first.
        const int last_plain = version == 1 ? 15 : 16, last = version == 1 ? 27 : 32;
        if (code < 0 || code > last) return 0;
        // The pressure codes lie below last_plain, so this test must come before the next line,
        // which would class them as '-'.
        if (in({{0, 2}, {6, 7}, {10, 10}})) return 'P';
        return code <= last_plain ? '-' : 'L';
    }
    const int last_plain = version == 1 ? 13 : 14, last = version == 1 ? 25 : 30;
    if (code < 0 || code > last) return 0;
    if (in({{0, 1}, {4, 5}, {8, 8}})) return 'P';
    return code <= last_plain ? '-' : 'L';
}

// Reads the first three values of a float array member; false when it cannot be read or holds fewer.
enum class ArrayRead { Ok, Missing, Short };
// Short and Missing are kept apart because read_params reacts differently to them. On both, out
// keeps its old values. The array is released on each path, even when the call failed but still
// handed back a pointer.
ArrayRead read3(OMobj_id member, float* out, int mode) {
    int type = OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long n = 0;
    if (OMis_null_obj(member) || OMget_array_sz_n(member, &type, &p, &n, mode) != 1 || !p) {
        if (p) ARRfree(p);
        return ArrayRead::Missing;
    }
    const bool enough = n >= 3;
    if (enough) std::memcpy(out, p, 3 * sizeof(float));
    ARRfree(p);
    return enough ? ArrayRead::Ok : ArrayRead::Short;
}

// Writes three floats over the first values of an array member opened for read and write.
bool write3(OMobj_id member, const float* v) {
    int type = OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long n = 0;
    // An array of fewer than three values is refused before the copy, which would otherwise run
    // past its end.
    if (OMis_null_obj(member) || OMget_array_sz_n(member, &type, &p, &n, OM_GET_ARRAY_RW) != 1 || !p || n < 3) {
        if (p) ARRfree(p);
        return false;
    }
    std::memcpy(p, v, 3 * sizeof(float));
    ARRfree(p);
    return true;
}

// On failure out is left as it was, so a caller that wants an empty string must clear it itself.
// The text is copied into out before the buffer is freed.
bool read_string(OMobj_id obj, const char* name, std::string& out) {
    char* s = nullptr;
    if (OMget_name_str_val(obj, OMstr_to_name(name), &s, 0) != 1 || !s) {
        std::free(s);
        return false;
    }
    out = s;
    std::free(s);
    return true;
}

// Everything one call reads.
struct Params {
    // The defaults below matter: update builds a fresh Params on each call, and when t.analysis is
    // false the md4, md5, st, baxis and file name members are not read and keep these values into
    // the dispatch and the drawing.
    EventValues v;
    int visible = 1, select_fact = 0;
    int md1_nnum = 0, md1_nodenum = 0, md1_solidnum = 0, md1_shellnum = 0;
    float md1_radii = 0, box[3] = {0, 0, 0};
    std::string md4_filename;
    int md4_nnum = 0;
    float md4_radii = 0;
    int md5_sonumb = 0, md5_shnumb = 0, md5_seqtype = 0, md5_seqnums = 0;
    int units[6] = {0, 0, 0, 0, 0, 0};
    float range[2] = {0, 0};
    float pick[3] = {0, 0, 0};
    float position[3] = {0, 0, 0};
    float mat_scale = 1;
    int st_npoint = 0;
    float st_point[3] = {0, 0, 0};
    bool st_ok = true;
    int baxis_select = 0, baxis_rev = 0, baxis_sub = 0;
    std::string mat_inname, mat_otname;
    bool inname_read = false, otname_read = false;
};

// The parameter is read as a double and narrowed to float. On failure v keeps its value.
bool get_float(const KZmodule_params& p, const char* name, float& v) {
    double d = 0;
    if (!p.get(name, d)) return false;
    v = static_cast<float>(d);
    return true;
}

// Step 4: the parameters after "select_fact", in their order. False after a report.
bool read_params(const Twin& t, const KZmodule_params& p, OMobj_id in, Params& a) {
    // v.kind must already be set by the caller, because unit_value below picks the solid or shell
    // quantity by it.
    EventValues& v = a.v;
    const bool x = t.analysis;
    if (!p.get("fact_or_node", v.fact_or_node) || !p.get("init", v.init) || !p.get("clear", v.clear) ||
        !p.get("execute", v.execute) || !p.get("md1_jump", v.jump) || !p.get("mode", v.mode) ||
        !p.get("md1_type", v.md1_type) || !p.get("md1_nnum", a.md1_nnum) || !p.get("md1_nodenum", a.md1_nodenum) ||
        !p.get("md1_solidnum", a.md1_solidnum) || !p.get("md1_shellnum", a.md1_shellnum) ||
        !get_float(p, "md1_radii", a.md1_radii) || !get_float(p, "md2_cubex", a.box[0]) ||
        !get_float(p, "md2_cubey", a.box[1]) || !get_float(p, "md2_cubez", a.box[2]))
        return false;
    if (x) {
        // A file name that cannot be read counts as empty and does not end the call, unlike the
        // numbers around it.
        if (!read_string(p.obj(), "md4_filename", a.md4_filename)) a.md4_filename.clear();
        if (!p.get("md4_type", v.md4_type) || !p.get("md4_nnum", a.md4_nnum) ||
            !get_float(p, "md4_radii", a.md4_radii) || !p.get("md5_dtype", v.md5_dtype) ||
            !p.get("md5_sonumb", a.md5_sonumb) || !p.get("md5_shnumb", a.md5_shnumb) ||
            !p.get("md5_search", v.md5_search) || !p.get("md5_seqtype", a.md5_seqtype) ||
            !p.get("md5_seqnums", a.md5_seqnums))
            return false;
        static const char* const kUnits[6] = {"md5_dens", "md5_pres", "md5_load", "md5_mome", "md5_time", "md5_velo"};
        for (int i = 0; i < 6; ++i)
            if (!p.get(kUnits[i], a.units[i])) return false;
        static const char* const kBounds[2] = {"md5_value1", "md5_value2"};
        for (int i = 0; i < 2; ++i) {
            double d = 0;
            if (!p.get(kBounds[i], d)) return false;
            // The bounds are converted here, so the units, the dtype and both quantity codes have
            // to be read before this loop. A quantity code outside the table turns both bounds
            // into 0 without a report.
            a.range[i] = static_cast<float>(
                unit_value(in, v.kind, v.md5_dtype, a.md5_sonumb, a.md5_shnumb, a.units, &d));
        }
    }
    if (!p.get("mat_mode", v.mat_mode) || !p.get("mat_mode0", v.mat_mode0) || !p.get("mat_mode1", v.mat_mode1))
        return false;
    if (x && (!p.get("mat_mode2", v.mat_mode2) || !p.get("mat_mode3", v.mat_mode3))) return false;
    // A pick array shorter than a point counts as no pick, reported.
    v.pick_act = 0;
    // pick_act is read just for a full point. In the other two cases it stays 0, and event_code
    // then passes over a change of pick_in; Missing does so without a report.
    switch (read3(p.sub("pick_in"), a.pick, OM_GET_ARRAY_RD)) {
    case ArrayRead::Ok:
        if (!p.get("pick_act", v.pick_act)) return false;
        break;
    case ArrayRead::Short:
        p.fail_get("pick_in");
        break;
    case ArrayRead::Missing:
        break;
    }
    if (!get_float(p, "mat_xtrans", v.xtrans) || !get_float(p, "mat_ytrans", v.ytrans) ||
        !get_float(p, "mat_ztrans", v.ztrans) || !p.get("mat_golate", v.golate) ||
        !get_float(p, "mat_xlate", a.position[0]) || !get_float(p, "mat_ylate", a.position[1]) ||
        !get_float(p, "mat_zlate", a.position[2]) || !get_float(p, "mat_xrot", v.xrot) ||
        !get_float(p, "mat_yrot", v.yrot) || !get_float(p, "mat_zrot", v.zrot))
        return false;
    // Without analysis the reading ends here, and the scale, stored pick, axis and file name
    // members keep their defaults.
    if (!x) return true;
    if (!get_float(p, "mat_scale", a.mat_scale) || !p.get("mat_scalego", v.scalego) ||
        !p.get("st_npoint", a.st_npoint))
        return false;
    // A missing array ends the call, while a short one lets it go on with st_ok false: other
    // events still run and the tool is still drawn.
    switch (read3(p.sub("st_points"), a.st_point, OM_GET_ARRAY_RW)) {
    case ArrayRead::Ok:
        break;
    case ArrayRead::Short:  // no stored pick to build on: reported, the picked-matrix step cannot run
        p.fail_get("st_points");
        a.st_ok = false;
        break;
    case ArrayRead::Missing:
        p.fail_get("st_points");
        return false;
    }
    if (!p.get("baxis_select", a.baxis_select) || !p.get("baxis_rev", a.baxis_rev) ||
        !p.get("baxis_sub", a.baxis_sub) || !p.get("baxis_go", v.baxis_go))
        return false;
    // A name that cannot be read is no error; its flag keeps the matching trigger false in update.
    a.inname_read = read_string(p.obj(), "mat_inname", a.mat_inname);
    a.otname_read = read_string(p.obj(), "mat_otname", a.mat_otname);
    return true;
}

bool binary(int v) { return v == 0 || v == 1; }

// Codes 31 to 54 in fours from 31, 35, 41 and 51: solid, shell, solid nodes, shell nodes.
int geometric_slot(int code) { return (code - (code >= 51 ? 51 : code >= 41 ? 41 : code >= 35 ? 35 : 31)) % 4; }

// The name of the selection operation of a code (31 to 54).
std::string geometric_name(const Twin& t, int code) {
    // Both node slots share the ending "nd": code 38 gives "type11nd" and code 42 gives "type2sh".
    static const char* const kTypes[] = {"type10", "type11", "type2", "type3"};
    const int tool = code >= 51 ? 3 : code >= 41 ? 2 : code >= 35 ? 1 : 0;
    const int slot = geometric_slot(code);
    const char* kinds[] = {"so", "sh", "nd", "nd"};
    return op_name(t, (std::string(kTypes[tool]) + kinds[slot]).c_str());
}

// Brings the three position parameters in line with a transform that was just changed. update has
// no trigger on them, so these writes raise no event; mat_golate is what applies a typed position.
void write_position(const KZmodule_params& p, const float* pos) {
    OMset_name_real_val(p.obj(), OMstr_to_name("mat_xlate"), pos[0]);
    OMset_name_real_val(p.obj(), OMstr_to_name("mat_ylate"), pos[1]);
    OMset_name_real_val(p.obj(), OMstr_to_name("mat_zlate"), pos[2]);
}

}  // namespace

// Returns 0 for a dtype or kind other than 0 and 1, an unreadable or unknown solver version, and a
// code outside the table. The caller cannot tell this from a converted value of 0.
double unit_value(OMobj_id in, int kind, int dtype, int sonumb, int shnumb, const int* units, const double* value) {
    if (dtype != 0 && dtype != 1) return 0;
    if (kind != 0 && kind != 1) return 0;
    int version = 0;
    // The version is asked for with dtype 1 alone, since the table for dtype 0 does not depend on
    // it.
    if (dtype == 1 && (OMget_name_int_val(in, OMstr_to_name("solver_version"), &version) != 1 ||
                       (version != 1 && version != 2)))
        return 0;
    switch (unit_class(dtype, kind, version, kind == 0 ? sonumb : shnumb)) {
    case 'P':
        return KZcalc_unit_pressure(units[1], value, 0);
    case 'D':
        return KZcalc_unit_density(units[0], value, 0);
    case 'L':
        return KZcalc_unit_load(units[2], value, 0);
    case '-':
        return *value;
    default:
        return 0;
    }
}

// The tests run in order of priority and the first that applies ends the search. From execute down
// to baxis_go, a trigger with a non-zero value returns even when the modes give it no code, so a
// later trigger is not tried in its place.
Event event_code(const Twin& t, const Triggers& c, const EventValues& v) {
    Event e;
    const bool x = t.analysis;
    const int k = v.kind, f = v.fact_or_node;
    // With analysis, a change of the input counts when result_change is 1; otherwise the search
    // goes on to the next triggers.
    if (c.in && (!x || v.result_change == 1)) return e.code = 1, e;
    if (c.init && v.init != 0) return e.code = 2, e;
    if (c.clear && v.clear != 0) return e.code = 3, e;
    // Switching to mode 0 shares code 3 with the clear button, so both empty the output.
    if (c.mode && v.mode == 0) return e.code = 3, e;
    if (x && c.stl) return e.code = 4, e;
    // The codes above are given even while the module is inactive. With analysis, stop then makes
    // update return before the drawing; without it the tool is still redrawn.
    if (v.active == 0) {
        e.stop = x;
        return e;
    }
    if (c.execute && v.execute != 0) {
        const bool fk = binary(f);
        switch (v.mode) {
        case 1:
            // The code packs kind, elements or nodes, and tool type: shell (k 1), nodes (f 1) and
            // md1_type 1 give 31 + 1 + 2 + 4 = 38. The dispatch takes it apart again, so both
            // sides must change together.
            if (fk && binary(v.md1_type)) e.code = 31 + k + 2 * f + 4 * v.md1_type;
            break;
        case 2:
            if (fk) e.code = 41 + k + 2 * f;
            break;
        case 3:
            if (fk) e.code = 51 + k + 2 * f;
            break;
        case 4:
            // Eight codes, 61 to 68: a shell selection by elements with md4_type 1 gives 61 + 1 +
            // 0 + 4 = 66.
            if (x && fk && binary(v.md4_type)) e.code = 61 + k + 2 * f + 4 * v.md4_type;
            break;
        case 5:
            // fact_or_node has no part in this code: solids with md5_dtype 1 give 71 + 0 + 2 = 73.
            // After the selection update sets fact_or_node itself.
            if (x && binary(v.md5_dtype)) e.code = 71 + k + 2 * v.md5_dtype;
            break;
        case 6:
            if (x && fk) e.code = 75 + k + 2 * f;
            break;
        default:
            break;
        }
        return e;
    }
    if (c.jump && v.jump != 0) {
        if (v.mode == 1 && v.md1_type == 0) e.code = 30;
        return e;
    }
    if (c.pick && v.pick_act != 0) {
        // Matrix modes 0 and 3 exclude each other, so one of these two codes at most is set.
        if (v.mat_mode == 0 && v.mat_mode0 == 2) e.code = 13;
        if (x && v.mat_mode == 3 && v.mat_mode3 == 0) e.code = 141;
        return e;
    }
    const bool trans[3] = {c.xtrans, c.ytrans, c.ztrans};
    const float tstep[3] = {v.xtrans, v.ytrans, v.ztrans};
    // One axis is handled per call, the first changed one in the order x, y, z. If x and y both
    // changed, the step carries the x value alone.
    for (int a = 0; a < 3; ++a)
        if (trans[a]) {
            e.step[a] = tstep[a];
            if (v.mat_mode == 0 && v.mat_mode0 == 0) e.code = 11;
            if (v.mat_mode == 0 && v.mat_mode0 == 1) e.code = 12;
            return e;
        }
    if (c.golate && v.golate != 0) {
        if (v.mat_mode == 0 && v.mat_mode0 == 3) e.code = 14;
        return e;
    }
    const bool rot[3] = {c.xrot, c.yrot, c.zrot};
    const float rstep[3] = {v.xrot, v.yrot, v.zrot};
    // Same scheme as the translations: the first changed axis wins, and mat_mode1 chooses between
    // local (21) and world (22) rotation.
    for (int a = 0; a < 3; ++a)
        if (rot[a]) {
            e.step[a] = rstep[a];
            if (v.mat_mode == 1 && v.mat_mode1 == 0) e.code = 21;
            if (v.mat_mode == 1 && v.mat_mode1 == 1) e.code = 22;
            return e;
        }
    if (!x) return e;
    if (c.scalego && v.scalego != 0) {
        if (v.mat_mode == 2 && v.mat_mode2 == 0) e.code = 131;
        return e;
    }
    if (c.baxis_go && v.baxis_go != 0) {
        if (v.mat_mode == 3 && v.mat_mode3 == 1) e.code = 142;
        return e;
    }
    // The two file names have no value to test: a change of the text itself is the event.
    if (c.inname) return e.code = 151, e;
    if (c.otname) return e.code = 152, e;
    // The search for the value range comes last, so any event above delays it. Solids with
    // md5_dtype 1 give 81 + 0 + 2 = 83.
    if (c.search && v.md5_search != 0 && v.mode == 5 && binary(v.md5_dtype)) e.code = 81 + k + 2 * v.md5_dtype;
    return e;
}

int update(const Twin& t, OMobj_id obj, int seq_num) {
    // the update's own writes (the STL surface's transform above all) are no changes for its next call
    const int seq = KZmodule_own_writes::seen(obj, seq_num);
    KZmodule_own_writes own(obj);
    const KZmodule_params p(obj, t.name);
    const bool x = t.analysis;
    OMobj_id in = p.sub("in");
    OMobj_id geom_in = x ? p.sub("geom_in") : OMnull_obj;
    OMobj_id stl_in = x ? p.sub("stl_in") : OMnull_obj;
    Params a;
    EventValues& v = a.v;
    if (!p.get("active", v.active) || !p.get("visible", a.visible)) return 0;
    if (x && !p.get("result_change", v.result_change)) return 0;
    if (!p.get("select_fact", a.select_fact)) return 0;
    int index = 0;
    const int found = KZfields_check_factor(in, a.select_fact, &v.kind, &index);
    // With nothing found for select_fact the call ends as a success, before any event is worked
    // out and without a redraw.
    if (found == 0) return 1;
    if (found != 1) return p.fail_get("in");
    if (!read_params(t, p, in, a)) return 0;

    // In mode 6 the transform belongs to the STL input, so the moves, rotations and file
    // operations below act on that surface instead of the tool's own matrix. The mode must
    // therefore have been read by now.
    OMobj_id xform = x && v.mode == 6 ? OMfind_subobj(stl_in, OMstr_to_name("xform"), OM_OBJ_RW) : p.sub("xform");
    OMobj_id out = p.sub("out");

    Triggers c;
    c.in = OMchanged(in, seq) != 0;
    c.init = p.changed("init", seq);
    c.clear = p.changed("clear", seq);
    c.mode = p.changed("mode", seq);
    c.stl = x && OMchanged(stl_in, seq) != 0;
    c.execute = p.changed("execute", seq);
    c.jump = p.changed("md1_jump", seq);
    c.pick = p.changed("pick_in", seq);
    c.xtrans = p.changed("mat_xtrans", seq);
    c.ytrans = p.changed("mat_ytrans", seq);
    c.ztrans = p.changed("mat_ztrans", seq);
    c.golate = p.changed("mat_golate", seq);
    c.xrot = p.changed("mat_xrot", seq);
    c.yrot = p.changed("mat_yrot", seq);
    c.zrot = p.changed("mat_zrot", seq);
    if (x) {
        c.scalego = p.changed("mat_scalego", seq);
        c.baxis_go = p.changed("baxis_go", seq);
        // A change counts if the text was also readable; otherwise the read or write step would
        // run with an empty name.
        c.inname = a.inname_read && p.changed("mat_inname", seq);
        c.otname = a.otname_read && p.changed("mat_otname", seq);
        c.search = p.changed("md5_search", seq);
    }
    const Event e = event_code(t, c, v);
    if (e.stop) return 1;
    // The flag is cleared on each call that gets this far and set again after a successful search,
    // so 1 means that the last such call found a value range.
    if (x) OMset_name_int_val(obj, OMstr_to_name("md5_mmx"), 0);

    // dispatch
    const int code = e.code;
    auto failed = [&](const std::string& name) { return p.fail(name); };
    if (code == 1 || code == 2) {
        // Both codes run the same init and differ in the flag passed and in the name used for the
        // report.
        if (init(t, in, xform, out, code == 1, a.position) != 1) return failed(op_name(t, code == 1 ? "init" : "init2"));
        write_position(p, a.position);
    } else if (code == 3) {
        if (KZvacs_set_model_clear(out) != 1) return failed("KZvacs_set_model_clear");
    } else if (code == 4) {
        if (init3(t, stl_in) != 1) return failed(op_name(t, "init3"));
    } else if (code == 30) {
        if (type10jump(t, in, v.kind, v.fact_or_node, a.md1_solidnum, a.md1_shellnum, a.md1_nodenum, xform,
                       a.position) != 1)
            return failed(op_name(t, "type10jump"));
        write_position(p, a.position);
    } else if (code >= 31 && code <= 54 && code != 39 && code != 40 && !(code >= 45 && code <= 50)) {
        const int slot = geometric_slot(code);
        const int tool = code >= 51 ? 3 : code >= 41 ? 2 : code >= 35 ? 11 : 10;
        // Item 0 is solids, 1 shells and 2 nodes, with node_kind telling solid nodes (0) from
        // shell nodes (1). Code 42 gives slot 1, tool 2, item 1; node_kind is then negative.
        const int item = slot < 2 ? slot : 2, node_kind = slot - 2;
        int fact = 0, plane = 0;
        if (x && !p.get(slot % 2 == 0 ? "solid_fact" : "shell_fact", fact)) return 0;
        // The plane is needed for shell elements alone; for the other slots it stays 0.
        if (slot == 1 && !p.get("shell_plane", plane)) return 0;
        // Points to one float for tool 11 and to three for the other tools.
        const float* size = tool == 11 ? &a.md1_radii : a.box;
        if (select_geometric(t, tool, item, node_kind, in, geom_in, fact, index, plane, xform, a.md1_nnum, size,
                             out) != 1)
            return failed(geometric_name(t, code));
    } else if (code == 11 || code == 12 || code == 13) {
        // Each of the three takes the position along with the matrix, and it is written back below
        // so that the parameters follow the move.
        const int r = code == 11   ? local_trans(t, e.step, xform, a.position)
                      : code == 12 ? world_trans(t, e.step, xform, a.position)
                                   : picked_trans(t, a.pick, xform, a.position);
        if (r != 1) return failed(op_name(t, code == 11 ? "local_trans" : code == 12 ? "world_trans" : "picked_trans"));
        write_position(p, a.position);
    } else if (code == 14) {
        // Here the position is the input, as the user set it, so there is nothing to write back.
        if (absolute_trans(t, a.position, xform) != 1) return failed(op_name(t, "absolute_trans"));
    } else if (code == 21 || code == 22) {
        if ((code == 21 ? local_rotate(t, e.step, xform) : world_rotate(t, e.step, xform)) != 1)
            return failed(op_name(t, code == 21 ? "local_rotate" : "world_rotate"));
    } else if (code >= 61 && code <= 68) {
        // Code 66 gives slot 1 and tool 41: shells, reported as "type41sh".
        const int slot = (code - 61) % 4, tool = code >= 65 ? 41 : 40;
        int fact = 0, plane = 0;
        if (!p.get(slot % 2 == 0 ? "solid_fact" : "shell_fact", fact)) return 0;
        if (slot == 1 && !p.get("shell_plane", plane)) return 0;
        if (select_points(tool, slot < 2 ? slot : 2, slot - 2, in, geom_in, fact, index, plane, a.md4_filename.c_str(),
                          a.md4_nnum, &a.md4_radii, out) != 1)
            return failed(op_name(t, (std::string(tool == 40 ? "type40" : "type41") +
                                      (slot == 0 ? "so" : slot == 1 ? "sh" : "nd")).c_str()));
    } else if (code >= 71 && code <= 74) {
        // Code 73 gives kind 0 and dtype 1, and so the name "type5sosolv". The shell plane is read
        // for code 74 alone, shells with dtype 1.
        const int kind = (code - 71) % 2, dtype = (code - 71) / 2;
        int fact = 0, plane = 0;
        if (!p.get(kind == 0 ? "solid_fact" : "shell_fact", fact)) return 0;
        if (code == 74 && !p.get("shell_plane", plane)) return 0;
        const int qty = kind == 0 ? a.md5_sonumb : a.md5_shnumb;
        static const char* const kNames[4] = {"type5soprop", "type5shprop", "type5sosolv", "type5shsolv"};
        if (select_value(dtype, kind, in, geom_in, fact, index, plane, qty, a.md5_seqtype, a.md5_seqnums, a.range,
                         out) != 1)
            return failed(op_name(t, kNames[code - 71]));
        // whether nodes were selected, by the table of the result's version
        int version = 0;
        OMget_name_int_val(in, OMstr_to_name("solver_version"), &version);
        // For dtype 0 the parameter is set to 0, elements. It is written back because later calls
        // read fact_or_node to form their event codes.
        const int nodes = dtype == 1 ? result_on_nodes(version, kind, qty) : 0;
        if (!p.set("fact_or_node", nodes)) return 0;
    } else if (code >= 75 && code <= 78) {
        const int item = code - 75;
        int fact = 0, plane = 0;
        if (!p.get(item % 2 == 0 ? "solid_fact" : "shell_fact", fact)) return 0;
        if (code == 76 && !p.get("shell_plane", plane)) return 0;
        // Codes 75 to 78 arise in mode 6 alone, so xform is the STL input's matrix here.
        if (select_stl(item, plane, in, stl_in, geom_in, fact, index, xform, out) != 1)
            return failed(op_name(t, "type6"));
    } else if (code >= 81 && code <= 84) {
        const int kind = (code - 81) % 2, dtype = (code - 81) / 2;
        int fact = 0, plane = 0;
        if (!p.get(kind == 0 ? "solid_fact" : "shell_fact", fact)) return 0;
        if (code == 84 && !p.get("shell_plane", plane)) return 0;
        float minmax[2] = {0, 0};
        static const char* const kNames[4] = {"type5soprop_search", "type5shprop_search", "type5sosolv_search",
                                              "type5shsolv_search"};
        if (search_value(dtype, kind, in, geom_in, fact, index, plane, kind == 0 ? a.md5_sonumb : a.md5_shnumb,
                         minmax) != 1)
            return failed(op_name(t, kNames[code - 81]));
        // Reports a failed write under the parameter's name and returns false, which ends update
        // with 0.
        auto set_real = [&](const char* name, double value) {
            if (OMset_name_real_val(obj, OMstr_to_name(name), value) == 1) return true;
            p.fail(std::string("set_parameter(") + name + ")");
            return false;
        };
        if (OMset_name_int_val(obj, OMstr_to_name("md5_mmx"), 1) != 1) return p.fail("set_parameter(md5_mmx)");
        if (!set_real("md5_minval", minmax[0]) || !set_real("md5_maxval", minmax[1])) return 0;
    } else if (code == 131) {
        scale(&a.mat_scale, v.mode, v.md1_type, &a.md1_radii, a.box);
        // All four sizes are written back, whichever of them scale changed, and the drawing below
        // already uses the new values.
        if (!p.set("md1_radii", static_cast<double>(a.md1_radii)) || !p.set("md2_cubex", static_cast<double>(a.box[0])) ||
            !p.set("md2_cubey", static_cast<double>(a.box[1])) || !p.set("md2_cubez", static_cast<double>(a.box[2])))
            return 0;
    } else if (code == 141) {
        // Without a usable stored point the step is skipped, but the tool is still redrawn.
        if (a.st_ok) {
            if (picked_matrix(t, a.pick, &a.st_npoint, a.st_point, xform, a.position) != 1)
                return failed(op_name(t, "picked_matrix"));
            write_position(p, a.position);
            // Params lasts for one call, so the count and the stored point must go back to the
            // object for the next pick to build on them.
            if (!p.set("st_npoint", a.st_npoint)) return 0;
            if (!write3(p.sub("st_points"), a.st_point)) return p.fail_get("st_points");
        }
    } else if (code == 142) {
        if (baxis_rotate(t, p.sub("baxis_in"), a.baxis_select, a.baxis_sub, a.baxis_rev, xform, a.position) != 1)
            return failed(op_name(t, "baxis_rotate"));
        write_position(p, a.position);
    } else if (code == 151) {
        if (read_transform(t, a.mat_inname.c_str(), xform, a.position) != 1) return failed(op_name(t, "read"));
        // After a name of zero or one character the position parameters are left as they are.
        if (a.mat_inname.size() >= 2) write_position(p, a.position);
    } else if (code == 152) {
        if (write_transform(t, a.mat_otname.c_str(), xform) != 1) return failed(op_name(t, "write"));
    }

    // drawing
    DrawArgs d;
    // Reached with no event too, so a change of visible or size alone still redraws the tool.
    d.visible = a.visible;
    d.mode = v.mode;
    d.md1_type = v.md1_type;
    d.md1_radii = a.md1_radii;
    std::memcpy(d.box, a.box, sizeof(d.box));
    d.md4_filename = a.md4_filename;
    d.md4_type = v.md4_type;
    d.md4_radii = a.md4_radii;
    const bool axes = v.mode == 1 || v.mode == 2 || (x && v.mode == 6);
    // The axis follows the frame of the move: 1 for local, 0 for world and -1 for the picked and
    // absolute modes. In other matrix modes d.axis keeps its default.
    if (axes && v.mat_mode == 0) d.axis = v.mat_mode0 == 0 ? 1 : v.mat_mode0 == 1 ? 0 : -1;
    if (axes && v.mat_mode == 1) d.axis = v.mat_mode1 == 0 ? 1 : v.mat_mode1 == 1 ? 0 : -1;
    double size = 0;
    if (!p.get("size", size)) return 0;
    d.size = static_cast<float>(size);
    int npoint = 0;
    if (draw(t, xform, stl_in, d, p.sub("geom1_out"), p.sub("geom2_out"), &npoint) != 1)
        return failed(op_name(t, "draw"));
    // The number of points that draw reports is handed on to the module's md4_group parameter.
    if (x && !p.set("md4_group", npoint)) return 0;
    return 1;
}

}  // namespace kz::extract

// Selection and multiplexing modules: rows of momentary buttons turned into one selected index and its one-hot
// flags, a selection kept on an enabled item, a value picked by index, a one-hot decoder and AND/OR of flags.
#include <algorithm>
#include <functional>

#include "menus/generic/KZgeneric.h"

using kz::menus::numbered;

namespace {

OMobj_name name_of(const std::string& name) { return OMstr_to_name(name.c_str()); }

// The multiplexers' common run. Buttons input_0 .. input_<ninputs-1> pressed in the current event select their
// index when exactly one was pressed; every nonzero button goes back to 0. `then` sees the resulting output;
// flags_0 .. flags_<nflags-1> follow it, each written only when it is wrong. The multiplexers report nothing.
int run_mux(OMobj_id obj, int seq, int ninputs, int nflags, const std::function<void(int output)>& then) {
    int pressed = -1, presses = 0;
    for (int i = 0; i < ninputs; ++i) {
        OMobj_id in = OMfind_subobj(obj, name_of(numbered("input_", i)), OM_OBJ_RW);
        int v = 0;
        if (OMis_null_obj(in) || OMget_int_val(in, &v) != 1 || v == 0) continue;
        if (OMchanged(in, seq)) {
            if (pressed < 0) pressed = i;
            ++presses;
        }
        // the button's release is the module's own write: it must not run the module again
        OMpush_ctx(obj, 0, 0, 0);
        OMset_int_val(in, 0);
        OMpop_ctx(obj);
    }
    const OMobj_name output_name = OMstr_to_name("output");
    int output = 0;
    if (presses == 1) {
        output = pressed;
        OMset_name_int_val(obj, output_name, output);
    } else if (OMget_name_int_val(obj, output_name, &output) != 1) {
        output = 0;
        OMset_name_int_val(obj, output_name, 0);
    }
    if (then) then(output);
    for (int i = 0; i < nflags; ++i) {
        const OMobj_name flag_name = name_of(numbered("flags_", i));
        int flag = -1;
        if (OMget_name_int_val(obj, flag_name, &flag) != 1) flag = -1;
        const int want = i == output ? 1 : 0;
        if (flag != want) OMset_name_int_val(obj, flag_name, want);
    }
    return 1;
}

int get_or_zero(OMobj_id obj, const char* name) {
    int v = 0;
    if (OMget_name_int_val(obj, OMstr_to_name(name), &v) != 1) v = 0;
    return v;
}

}  // namespace

int KZmux_update(OMobj_id obj, unsigned, int seq_num) { return run_mux(obj, seq_num, 30, 30, nullptr); }

int KZmux_twoway_update(OMobj_id obj, unsigned, int seq_num) {
    return run_mux(obj, seq_num, 10, 23, [obj](int output) {
        const int start = get_or_zero(obj, "out2_start");
        const int limit = get_or_zero(obj, "out2_limit");
        if (start <= output && output < limit) OMset_name_int_val(obj, OMstr_to_name("output2"), output - start);
    });
}

int KZmux_model_update(OMobj_id obj, unsigned, int seq_num) {
    return run_mux(obj, seq_num, 30, 30, [obj](int output) {
        static const char* const kFamily[] = {"output_bone", "output_other", "output_rubb"};
        if (output < 0 || output >= 30) return;
        const int family = output / 10;
        OMset_name_int_val(obj, OMstr_to_name(kFamily[family]), output - 10 * family);
        OMset_name_int_val(obj, OMstr_to_name("output_type"), family);
    });
}

int KZselector_update(OMobj_id obj, unsigned, int) {
    const char* const module = "selector";
    KZmodule_params p(obj, module);
    auto read = [&](const std::string& name, int& v) {
        if (OMget_name_int_val(obj, name_of(name), &v) == 1) return true;
        p.fail("parameter(" + name + ")");
        return false;
    };
    int selected = 0, active[5] = {};
    if (!read("selectedItem", selected)) return 0;
    for (int k = 0; k < 5; ++k)
        if (!read(numbered("active", k + 1), active[k])) return 0;
    if (selected >= 0 && selected < 5 && active[selected] != 0) return 1;
    // an item out of range counts as not active: the lowest active item takes its place
    const int* first = std::find_if(active, active + 5, [](int a) { return a != 0; });
    if (first == active + 5) return 1;
    if (OMset_name_int_val(obj, OMstr_to_name("selectedItem"), static_cast<int>(first - active)) != 1)
        return p.fail("parameter(selectedItem)");
    return 1;
}

int KZswitch_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "switch");
    int in_sw = 0;
    double data[5] = {};
    if (!p.get("in_sw", in_sw)) return 0;
    for (int i = 0; i < 5; ++i)
        if (!p.get(numbered("in_data", i), data[i])) return 0;
    if (in_sw < 0 || in_sw > 4) return 1;
    if (!p.set("out_data", data[in_sw])) return 0;
    return 1;
}

int KZsetTF_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "setTF");
    int in = 0;
    if (!p.get("in", in)) return 0;
    for (int i = 0; i < 15; ++i)
        if (!p.set(numbered("out", i), in == i ? 1 : 0)) return 0;
    return 1;
}

int KZandor_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "and_or");
    int in_num = 0, in_type = 0, in_sync = 0, val[5] = {}, out_val = 0;
    if (!p.get("in_num", in_num) || !p.get("in_type", in_type) || !p.get("in_sync", in_sync)) return 0;
    for (int i = 0; i < 5; ++i)
        if (!p.get(numbered("in_val", i), val[i])) return 0;
    if (!p.get("out_val", out_val)) return 0;
    const int n = std::clamp(in_num, 0, 5);
    int result = 0;
    if (in_type == 0)  // AND: 1 unless one of the first n is 0
        result = std::all_of(val, val + n, [](int v) { return v != 0; }) ? 1 : 0;
    else  // OR: 0 unless one of the first n is nonzero
        result = std::any_of(val, val + n, [](int v) { return v != 0; }) ? 1 : 0;
    if ((in_sync == 0 || result != out_val) && !p.set("out_val", result)) return 0;
    return 1;
}

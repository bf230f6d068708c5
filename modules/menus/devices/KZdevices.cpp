// What the machine offers for an analysis or a segmentation: the module gpgpu lists the CUDA devices offered to
// the solver, the module class KZgpgpu_roiai lists them with the CPU first for the AI segmentation, and the
// module memories shows the physical memory beside a rough estimate of what the solver needs for the model.
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "00_gpu/KZgpgpu.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "bindings/modules.h"
#include "gpu/gpu.h"
#include "om.h"
#include "sysinfo/sysinfo.h"
#include "vacs/KZvacs.h"

int KZfunc_gpgpu_get(OMobj_id stock);
int KZgpgpu_roiai_get_labels(OMobj_id module);
int KZfunc_memories_getpc(OMobj_id in, int solver_type, int solv_kind, OMobj_id stock);

namespace {

constexpr int kListed = 5;  // devices a list shows

void fail(const char* report, const std::string& text) { KZmodule_error(report, text.c_str()); }

OMobj_name nm(const char* name) { return OMstr_to_name(name); }

const char* no_device() { return KZlang_text("None", "なし"); }

int listed(int count) { return count < 0 ? 0 : count > kListed ? kListed : count; }

bool put_entry(OMobj_id list, int index, const std::string& text) {
    return OMset_str_array_val(list, index, text.c_str()) == 1;
}

// Writes a device list: the no-device entries first, then the devices found (at most five) over them. With
// `cpu` entry 0 is the CPU and device i sits in entry i + 1; the displayed number is always i + 1. *shown = the
// devices listed. -1 after a report (*shown stays as it was when the query fails).
int fill_list(const char* report, OMobj_id list, bool cpu, int* shown) {
    const int first = cpu ? 1 : 0;
    if (cpu && !put_entry(list, 0, "CPU")) {
        KZmodule_error_set(report, "gpu_info");
        return -1;
    }
    for (int i = 0; i < kListed; ++i) {
        if (!put_entry(list, first + i, kz::pf::gpu_choice_text(i + 1, no_device()))) {
            KZmodule_error_set(report, "gpu_info");
            return -1;
        }
    }
    KgpuInfo info;
    if (KZgpgpu_getinfo(&info) != 1) {
        fail(report, "KZgpgpu_getinfo");
        return -1;
    }
    const int n = listed(info.count);
    int result = 1;
    for (int i = 0; i < n && result == 1; ++i) {
        if (!put_entry(list, first + i, kz::pf::gpu_choice_text(i + 1, info.devices[i].name))) {
            KZmodule_error_set(report, "gpu_info");
            result = -1;
        }
    }
    KZgpgpu_freeinfo(&info);
    *shown = n;
    return result;
}

}  // namespace

// ---------------- gpgpu ----------------

int KZfunc_gpgpu_get(OMobj_id stock) {
    int shown = 0;
    return fill_list("gpgpu", OMfind_subobj(stock, nm("gpu_info"), OM_OBJ_RW), false, &shown);
}

int KZgpgpu_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    int visible = 0;
    if (OMget_name_int_val(obj, nm("visible"), &visible) != 1) {
        KZmodule_error_get("gpgpu", "visible");
        return 0;
    }
    if (visible == 0) return 1;
    if (KZfunc_gpgpu_get(OMfind_subobj(obj, nm("stock"), OM_OBJ_RW)) != 1) {
        fail("gpgpu", "KZfunc_gpgpu_get");
        return 0;
    }
    return 1;
}

// ---------------- gpgpu_roiai ----------------

// `ngpu` is 5 until the query has answered, then the number of devices listed.
int KZgpgpu_roiai_get_labels(OMobj_id module) {
    const char* report = "gpgpu_roiai";
    int shown = kListed;
    const int result = fill_list(report, OMfind_subobj(module, nm("gpu_info"), OM_OBJ_RW), true, &shown);
    if (OMset_name_int_val(module, nm("ngpu"), shown) != 1) {
        KZmodule_error_set(report, "ngpu");
        return -1;
    }
    return result;
}

int KZgpgpu_roiai::upd(unsigned /*event_mask*/, int /*seq_num*/) {
    if (static_cast<int>(active) == 0) return 1;
    if (KZgpgpu_roiai_get_labels(obj_id()) != 1) {
        fail("gpgpu_roiai", "KZgpgpu_roiai_get_labels");
        return 0;
    }
    return 1;
}

// ---------------- memories ----------------

namespace {

// The solver's memory in MB for a model of the given counts, by solver kind: the first and the second estimate.
// Kind 0 (an older file's direct solver) is estimated as the direct single-core solver -1.
void estimate(int nodes, int solids, int rubber, int shells, int solv_kind, long long* first, long long* second) {
    const double n = nodes * 0.0001, s = (static_cast<double>(solids) - rubber) * 0.0001, u = rubber * 0.0001,
                 h = shells * 0.0001;
    const double b = std::trunc(n * 8.3 + s * 4.8 + h * 35 + u * 9);
    const double x = n + h / 2;
    const double x16 = std::pow(x, 1.6);
    double v1 = 0, v2 = 0;
    switch (solv_kind == 0 ? -1 : solv_kind) {
        case -2: v1 = b + 36 * x + 30 * x16; break;
        case -1: v1 = b + 12 * x + 2.2 * x16; v2 = b + 12 * x + 44 * x16; break;
        case 1: v1 = b + 15 * x; break;
        case 2: v1 = b + 21 * x; break;
        default: break;
    }
    // counts near the int range give estimates beyond it: kept as 64-bit values, never wrapped
    auto whole = [](double v) { return v >= 9e18 ? 9000000000000000000LL : static_cast<long long>(v); };
    *first = whole(v1);
    *second = whole(v2);
}

std::string estimate_text(const char* label, bool usable, long long value) {
    if (!usable) return std::string(label) + " : ---";
    if (value <= 0) return "";
    return std::string(label) + " : " + std::to_string(value);
}

}  // namespace

int KZfunc_memories_getpc(OMobj_id in, int /*solver_type*/, int solv_kind, OMobj_id stock) {
    const char* report = "memories";
    const char* label1 = KZlang_text("Req. Mem.(MB)[rough estimation]", "必要量(MB)[概算]");
    const char* label2 = KZlang_text("Req. Mem. w/o Disc(MB)[rough estimation]", "高速解析での推奨量(MB)[概算]");
    int nodes = 0, solids = 0, rubber = 0, shells = 0, nprop = 0;
    int ngaps[3] = {0, 0, 0}, ntouchs[3] = {0, 0, 0};
    if (KZvacs_get_geom_after_param(in, &nodes, &solids, &rubber, &shells, ngaps, ntouchs, &nprop) != 1)
        nodes = solids = rubber = shells = 0;
    const bool usable = nodes >= 1 && solids >= 1;
    std::uint64_t total = 0, avail = 0;
    if (!kz::pf::memory_mb(&total, &avail)) total = avail = 0;
    long long first = 0, second = 0;
    estimate(nodes, solids, rubber, shells, solv_kind, &first, &second);
    auto as_long = [](std::uint64_t v) { return static_cast<xp_long>(v > LLONG_MAX ? LLONG_MAX : v); };
    if (OMset_name_long_val(stock, nm("pc_total_memories"), as_long(total)) != 1) {
        KZmodule_error_set(report, "pc_total_memories");
        return -1;
    }
    if (OMset_name_long_val(stock, nm("pc_avail_memories"), as_long(avail)) != 1) {
        KZmodule_error_set(report, "pc_avail_memories");
        return -1;
    }
    if (OMset_name_str_val(stock, nm("solvmin_memories"), estimate_text(label1, usable, first).c_str()) != 1) {
        KZmodule_error_set(report, "solvmin_memories");
        return -1;
    }
    if (OMset_name_str_val(stock, nm("solvmax_memories"), estimate_text(label2, usable, second).c_str()) != 1) {
        KZmodule_error_set(report, "solvmax_memories");
        return -1;
    }
    return 1;
}

int KZmemories_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const OMobj_id in = OMfind_subobj(obj, nm("in"), OM_OBJ_RD);
    int solver_type = 0, solv_kind = 0;
    if (OMget_name_int_val(obj, nm("solver_type"), &solver_type) != 1) {
        KZmodule_error_set("memories", "solver_type");
        return 0;
    }
    if (OMget_name_int_val(obj, nm("solv_kind"), &solv_kind) != 1) {
        KZmodule_error_set("memories", "solv_kind");
        return 0;
    }
    if (KZfunc_memories_getpc(in, solver_type, solv_kind, OMfind_subobj(obj, nm("stock"), OM_OBJ_RW)) != 1) {
        fail("memories", "KZfunc_memories_getpc");
        return 0;
    }
    return 1;
}

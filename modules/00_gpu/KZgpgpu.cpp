// The compute-device query over the CUDA runtime that the platform layer opens (no runtime: no device).
#include "KZgpgpu.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "gpu/gpu.h"

namespace {

void put_status(KgpuInfo* info, const char* text) { std::snprintf(info->status, sizeof info->status, "%s", text); }

}  // namespace

int KZgpgpu_getinfo(KgpuInfo* info) {
    // The record is made valid and empty first, so both early returns leave no count and no array.
    // An array from an earlier call must be released beforehand, as its pointer is overwritten
    // here.
    info->count = 0;
    info->status[0] = '\0';
    info->devices = nullptr;
    const std::unique_ptr<kz::pf::GpuRuntime> runtime = kz::pf::open_gpu_runtime();
    const kz::pf::GpuInfo q = kz::pf::query_gpus(runtime.get(), std::numeric_limits<int>::max());
    if (q.devices.empty()) {
        put_status(info, q.status.c_str());
        return 1;
    }
    const size_t n = q.devices.size();
    auto* devices = new (std::nothrow) KgpuDevice[n];
    if (!devices) {
        put_status(info, "memory allocation failure.");
        return -1;
    }
    for (size_t i = 0; i < n; ++i) {
        KgpuDevice& d = devices[i];
        const kz::pf::GpuDevice& g = q.devices[i];
        std::memset(&d, 0, sizeof d);
        // At most 120 of the 128 bytes are filled after the clearing, so the name stays
        // zero-terminated.
        std::memcpy(d.name, g.name.data(), g.name.size() < 120 ? g.name.size() : 120);
        d.driver_version = q.driver_version;
        d.runtime_version = q.runtime_version;
        d.major = g.major;
        d.minor = g.minor;
        d.memory = g.total_global_mem;
        d.processors = g.multi_processor_count;
        d.flag = 1;
    }
    // Handed over only once every record is filled; from here the caller owns the array and
    // releases it with KZgpgpu_freeinfo.
    info->devices = devices;
    info->count = static_cast<int32_t>(n);
    return 1;
}

void KZgpgpu_freeinfo(KgpuInfo* info) {
    if (!info) return;
    delete[] info->devices;
    // The null pointer makes a second call harmless. count keeps its value and no longer describes
    // an array.
    info->devices = nullptr;
}

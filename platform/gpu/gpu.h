// Compute-device query. The CUDA runtime is loaded at run time when the machine has it; a
// machine without it, or any runtime error, reports no device. The query is an interface so
// that tests can stand in devices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kz::pf {

struct GpuDevice {
    std::string name;
    int major = 0;
    int minor = 0;
    std::uint64_t total_global_mem = 0;
    int multi_processor_count = 0;
};

// The calls of the runtime that the query needs; each returns 0 on success.
class GpuRuntime {
public:
    virtual ~GpuRuntime() = default;
    virtual int device_count(int* count) = 0;
    virtual int device_properties(int index, GpuDevice* out) = 0;
    virtual int driver_version(int* version) = 0;
    virtual int runtime_version(int* version) = 0;
};

// The CUDA runtime through dlopen, or null when it cannot be loaded.
std::unique_ptr<GpuRuntime> load_cuda_runtime();

// The runtime that the program's device lists query: the CUDA runtime, unless a source of its own has been put
// in place (tests stand in devices so); an empty source puts the CUDA runtime back.
using GpuRuntimeSource = std::function<std::unique_ptr<GpuRuntime>()>;
void set_gpu_runtime_source(GpuRuntimeSource source);
std::unique_ptr<GpuRuntime> open_gpu_runtime();

struct GpuInfo {
    bool count_failed = false;  // the count call failed: driver and runtime may not match
    int driver_version = 0;
    int runtime_version = 0;
    std::vector<GpuDevice> devices;  // real devices only
    std::string status;              // the status text when there is no usable device
};

// Lists the devices (at most max_devices). A null runtime, a failed call or the emulation
// device (compute capability 9999.9999) gives no device.
GpuInfo query_gpus(GpuRuntime* runtime, int max_devices = 5);

// "GPU No.%01d (%s)" with the name cut to 120 bytes.
std::string gpu_choice_text(int index, const std::string& name);

}  // namespace kz::pf

/*
 * Finds the CUDA runtime with dlopen, binds the few calls it needs by name and turns their answers
 * into a device list. No CUDA header is used, so function signatures, attribute numbers and record
 * offsets are spelled out here and must match the library. Callers get a runtime from
 * open_gpu_runtime, which prefers an installed source, and pass it to query_gpus, which accepts
 * null. Failures end up as a status text, not as exceptions.
 */
#include "gpu/gpu.h"

#include <dlfcn.h>

#include <cstring>
#include <utility>

namespace kz::pf {

namespace {

// Offsets of the leading fields of the runtime's property record (name[256], uuid[16],
// luid[8], node mask, then the total memory); the record itself is larger, so it is read
// into a generous buffer.
constexpr size_t kPropName = 0;
// 256 + 16 + 8 bytes and a 4-byte node mask end at 284; the 8-byte memory size is aligned up to
// 288.
constexpr size_t kPropTotalMem = 288;
constexpr size_t kPropBufferSize = 16384;
enum { kAttrMultiProcessorCount = 16, kAttrMajor = 75, kAttrMinor = 76 };

// Owns the library handle. The calls go through the bound pointers unchecked, so complete() must
// be true before any of them is used.
class CudaRuntime final : public GpuRuntime {
public:
    explicit CudaRuntime(void* lib) : lib_(lib) {
        count_ = reinterpret_cast<CountFn>(dlsym(lib, "cudaGetDeviceCount"));
        props_ = reinterpret_cast<PropsFn>(dlsym(lib, "cudaGetDeviceProperties_v2"));
        // The versioned name is tried first; a library that exports only the plain one is still
        // accepted.
        if (!props_) props_ = reinterpret_cast<PropsFn>(dlsym(lib, "cudaGetDeviceProperties"));
        attr_ = reinterpret_cast<AttrFn>(dlsym(lib, "cudaDeviceGetAttribute"));
        drv_ = reinterpret_cast<VersionFn>(dlsym(lib, "cudaDriverGetVersion"));
        rt_ = reinterpret_cast<VersionFn>(dlsym(lib, "cudaRuntimeGetVersion"));
    }
    ~CudaRuntime() override { dlclose(lib_); }
    bool complete() const { return count_ && props_ && attr_ && drv_ && rt_; }

    int device_count(int* count) override { return count_(count); }
    int device_properties(int index, GpuDevice* out) override {
        std::vector<unsigned char> buf(kPropBufferSize, 0);
        int rc = props_(buf.data(), index);
        if (rc != 0) return rc;
        // One byte more than the field, zeroed, so the name is terminated even if all 256 bytes
        // are filled.
        char name[257] = {};
        std::memcpy(name, buf.data() + kPropName, 256);
        out->name = name;
        std::uint64_t mem = 0;
        std::memcpy(&mem, buf.data() + kPropTotalMem, sizeof mem);
        out->total_global_mem = mem;
        // A failure from here on leaves out partly filled; query_gpus then discards that record.
        if ((rc = attr_(&out->major, kAttrMajor, index)) != 0) return rc;
        if ((rc = attr_(&out->minor, kAttrMinor, index)) != 0) return rc;
        return attr_(&out->multi_processor_count, kAttrMultiProcessorCount, index);
    }
    int driver_version(int* v) override { return drv_(v); }
    int runtime_version(int* v) override { return rt_(v); }

private:
    using CountFn = int (*)(int*);
    using PropsFn = int (*)(void*, int);
    using AttrFn = int (*)(int*, int, int);
    using VersionFn = int (*)(int*);
    void* lib_;
    CountFn count_ = nullptr;
    PropsFn props_ = nullptr;
    AttrFn attr_ = nullptr;
    VersionFn drv_ = nullptr;
    VersionFn rt_ = nullptr;
};

}  // namespace

std::unique_ptr<GpuRuntime> load_cuda_runtime() {
    for (const char* name : {"libcudart.so", "libcudart.so.13", "libcudart.so.12", "libcudart.so.11.0"}) {
        void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!lib) continue;
        auto rt = std::make_unique<CudaRuntime>(lib);
        // An incomplete runtime is destroyed at the end of this pass, which closes its library,
        // and the next name is tried.
        if (rt->complete()) return rt;
    }
    return nullptr;
}

namespace {
GpuRuntimeSource& runtime_source() {
    static GpuRuntimeSource source;
    return source;
}
}  // namespace

void set_gpu_runtime_source(GpuRuntimeSource source) { runtime_source() = std::move(source); }

std::unique_ptr<GpuRuntime> open_gpu_runtime() {
    // A source that returns null is taken at its word: there is no fallback to CUDA.
    if (runtime_source()) return runtime_source()();
    return load_cuda_runtime();
}

GpuInfo query_gpus(GpuRuntime* runtime, int max_devices) {
    GpuInfo info;
    const char* no_device = "There is no device supporting CUDA.";
    if (!runtime) {
        info.status = no_device;
        return info;
    }
    int count = 0;
    if (runtime->device_count(&count) != 0) {
        info.count_failed = true;
        info.status = "cudaGetDeviceCount FAILED CUDA Driver and Runtime version may be mismatched.";
        return info;
    }
    runtime->driver_version(&info.driver_version);
    runtime->runtime_version(&info.runtime_version);
    // A device that fails ends the list but keeps those before it: if index 2 fails, devices 0 and
    // 1 are still reported.
    for (int i = 0; i < count && static_cast<int>(info.devices.size()) < max_devices; ++i) {
        GpuDevice d;
        if (runtime->device_properties(i, &d) != 0) break;
        if (i == 0 && d.major == 9999 && d.minor == 9999) break;
        info.devices.push_back(d);
    }
    // The status stays empty when at least one device was listed.
    if (info.devices.empty()) info.status = no_device;
    return info;
}

std::string gpu_choice_text(int index, const std::string& name) {
    std::string n = name.substr(0, 120);
    return "GPU No." + std::to_string(index) + " (" + n + ")";
}

}  // namespace kz::pf

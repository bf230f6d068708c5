// The compute-device query behind the device lists of the solver and the AI segmentation: counts the CUDA devices
// and reads their properties. Nothing is computed on a device.
#pragma once

#include <cstdint>

// One device.
struct KgpuDevice {
    char name[128];           // zero-filled; at most 120 characters of the device name
    int32_t driver_version;
    int32_t runtime_version;
    int32_t major;            // compute capability
    int32_t minor;
    uint64_t memory;          // total global memory in bytes
    int32_t processors;       // multiprocessor count
    int32_t flag;
};

// The result of the query.
struct KgpuInfo {
    int32_t count;            // usable devices; 0 when there are none or the runtime cannot be used
    char status[128];         // empty, or why there is no device
    KgpuDevice* devices;      // count records, null when count is 0
};

// Fills info: 1 when the record is valid (also with no device or an unusable runtime), -1 when the device array
// cannot be allocated.
int KZgpgpu_getinfo(KgpuInfo* info);
// Releases the device array and sets the pointer to null.
void KZgpgpu_freeinfo(KgpuInfo* info);

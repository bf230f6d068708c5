// The 3D filter extraction module "roi_effect": extraction of the CT volume along its three axes into a bit
// volume (the extraction result), preview of the region connected to a picked point and its apply to a ROI group.
//
// Every step returns 1 when it ran or found nothing to do and -1 after it reported a failure on the kit's error
// channel (" roi_effect : Error!! <text>"); the extraction also returns 0 for a volume without voxels. The
// module's volumes are "XYZ5.2" bit files in "tmpdir" on the extraction grid (nx, ny, (nz - 1) * k + 1).
#pragma once

#include <cstdint>

#include "misc/KZmodule.h"
#include "om.h"

int KZroi_effect_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- frame ----
int KZfunc_roi_effect_init(const char* tmpdir, OMobj_id out, OMobj_id out2, OMobj_id out3, OMobj_id stock);
int KZfunc_roi_effect_stock(float px, float py, float pz, OMobj_id stock);
int KZfunc_roi_effect_drawout(const char* tmpdir, int dispmode, OMobj_id out, OMobj_id out2, OMobj_id stock);
int KZfunc_roi_effect_picdraw(OMobj_id stock, OMobj_id out3);
// Point display of a bit volume: the boundary voxels of each drawn slice, sampled by "dispmode".
void KZfunc_roi_effect_bitdraw(const int32_t* dims, const int32_t* bdims, int32_t k, const double* x,
                               const double* y, const double* z, const unsigned char* bits, int dispmode,
                               OMobj_id out);

// ---- extraction ----
// window: the inclusive range (lo, hi) of filtered values that is extracted.
int KZfunc_roi_effect_3dfilter(OMobj_id in_org, OMobj_id in_ctm, OMobj_id in_filter, const int* window,
                               int dispmode, const char* tmpdir, OMobj_id out, OMobj_id out2, OMobj_id stock);
// Slice insertion factor of "p2_insert" (0, 1 or 2) for the mean spacings dx and dz: 1 when either is not
// defined (an axis of one point) or dz/dx is below 1.
int KZfunc_roi_effect_insertion(int insert, int32_t nx, int32_t nz, double dx, double dz);

// ---- region preview and apply ----
int KZfunc_roi_effect_preview(OMobj_id in_filter, int dispmode, const char* tmpdir, OMobj_id out2, OMobj_id out3,
                              OMobj_id stock);
int KZfunc_roi_effect_execute(OMobj_id in_filter, const char* tmpdir, int grp, OMobj_id roi_data, OMobj_id out2,
                              OMobj_id out3, OMobj_id stock);
// 1 with the dims and the bytes (opened for writing; release with ARRfree_f), or with dims (0, 0, 0) and no
// bytes for an empty field; 0 when it has no node data; -1 after a report.
int KZfunc_roi_effect_getroi(OMobj_id roi_data, int32_t* dims, unsigned char** data);

namespace kz::roieff {

inline constexpr const char* kModule = "roi_effect";

void report(const char* text);
// Path of "<name>.xyz" in the directory; false after reporting "KZfutil_get_arbtmpname".
bool tmp_path(const char* tmpdir, const char* name, char* out);
bool get_int(OMobj_id obj, const char* name, int* v);  // reports "get parameter(name)"
bool set_int(OMobj_id obj, const char* name, int v);   // reports "set parameter(name)"
// The first n floats of an array member; false (nothing reported) when it has fewer.
bool get_floats(OMobj_id obj, const char* name, float* v, int n);

// A bit volume read from its file, freed on every way out.
struct BitFile {
    int32_t dims[3] = {0, 0, 0}, bdims[3] = {0, 0, 0}, k = 1;
    double *x = nullptr, *y = nullptr, *z = nullptr;
    unsigned char* bits = nullptr;
    BitFile() = default;
    BitFile(const BitFile&) = delete;
    BitFile& operator=(const BitFile&) = delete;
    ~BitFile() { clear(); }
    // Reads the file; false after reporting "KZvols_files_roibit_read".
    bool read(const char* path);
    void clear();
    void draw(int dispmode, OMobj_id out) const {
        KZfunc_roi_effect_bitdraw(dims, bdims, k, x, y, z, bits, dispmode, out);
    }
};

// A pushed progress range, popped on every way out.
class StatusRange {
public:
    StatusRange(int from, int to) { OMpush_status_range(from, to); }
    ~StatusRange() { OMpop_status_range(); }
    StatusRange(const StatusRange&) = delete;
    StatusRange& operator=(const StatusRange&) = delete;
};

// A kit array released on every way out.
class KitArray {
public:
    explicit KitArray(void* p = nullptr) : p_(p) {}
    ~KitArray() { reset(); }
    KitArray(const KitArray&) = delete;
    KitArray& operator=(const KitArray&) = delete;
    void reset();  // releases the array now

private:
    void* p_;
};

}  // namespace kz::roieff

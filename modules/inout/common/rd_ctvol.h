// The steps of the CT and ROI volume readers: the project's CT volume and ROI as kit fields (read_ctroi) and
// the down-sized display volumes (read_ctmshort, read_ctmbyteunif). Each step reports its own failure on the
// kit's error channel as " <module> : Error!! <step>" and returns -1; 1 on success.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "forms/KZforms_ctm.h"
#include "om.h"

// read_ctroi. flags[0] "ctm_read", flags[1] "roi_read".
int KZfunc_read_ctroi(const char* filename, const int flags[2], int all_range, int creator, int edition,
                      OMobj_id ctm_out, OMobj_id roi_out, OMobj_id ctmform_out, OMobj_id roiform_out, OMobj_id info);
int KZfunc_read_ctroi_init(OMobj_id ctm, OMobj_id roi, OMobj_id ctminf, OMobj_id roinf);
int KZfunc_read_ctroi_copyroi(OMobj_id ctm, OMobj_id ctminf, int all_range, OMobj_id roi, OMobj_id roinf);
int KZfunc_read_ctroi_setinfo(OMobj_id field, OMobj_id info);

// read_ctmshort and read_ctmbyteunif.
int KZfunc_read_ctmshort(const char* filename, int matrix_on, int downsize, OMobj_id out, OMobj_id info);
int KZfunc_read_ctmshort_clear(OMobj_id out, OMobj_id info);
int KZfunc_read_ctmbyteunif(const char* filename, int downsize, OMobj_id out, OMobj_id info);
int KZfunc_read_ctmbyteunif_clear(OMobj_id out, OMobj_id info);

namespace kz::ctvol {

// The indices kept along an axis of n indices with step s: 0, s, 2s, ... below n, and n - 1 too when that
// kept only the first of several.
std::vector<int32_t> kept(int32_t n, int32_t s);

// What the display readers decide from their trigger: read, clear or nothing.
enum class Mode { none, read, clear };
// "go_read_clear" and "filename" of a display reader against the sequence number of its previous run.
Mode trigger_mode(OMobj_id self, int seq, int go, const char* filename);

// Node-data component 0 of a display field opened for writing as dtype values, at least n of them; null
// reported ("FLDset_node_data_comp", "FLDget_node_data") under the module's name. The caller releases it.
char* write_node_data(const char* module, OMobj_id out, int dtype, int64_t n);

// The header of the project's CT file for a display reader, its crop box checked against the volume.
struct Header {
    PRJform_ctm c{};
    int32_t head_len = 0;
    int32_t lo[3] = {}, n[3] = {};  // first index and size of the crop box per axis
    Header() = default;
    Header(const Header&) = delete;
    Header& operator=(const Header&) = delete;
    ~Header();
    // 1 read; -1 reported as "KZforms_read_ctm_head" followed by the CT file and why it cannot be read, "crop box
    // outside the CT volume" or "slices of the CT header beyond the file" (a slice size no slice of its dimensions
    // can have, or more coded bytes than the file holds) under the module's name.
    int read(const char* module, const char* path);
};

// The coded slices of a CT file read one after another from a slice on, each decoded only when asked for.
class Slices {
public:
    Slices(const Header& h, const char* module) : h_(h), module_(module) {}
    ~Slices();
    // Opens the file; reported "memory allocation failure!" or "file open error!".
    bool open(const char* path);
    // Moves to slice k; reported "file read error!".
    bool seek(int32_t k);
    // Reads the next slice (k, in order) and decodes it into out (nx * ny values) unless out is null;
    // "file read error!" on a short read, a size beyond the slice buffer or a stream that does not decode.
    bool next(int32_t k, int16_t* out);

private:
    const Header& h_;
    const char* module_;
    std::FILE* fp_ = nullptr;
    std::vector<unsigned char> coded_;
};

}  // namespace kz::ctvol

// CT volume file ".ctm": 16-bit slices stored with the slice compression, their geometry, the
// crop box, the display range and three projection images.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "KZforms.h"

struct PRJform_ctm {
    char magic[8];         // "CTM120"
    int32_t dims[3];       // nx, ny, nz
    double origin[2];      // x, y of the first pixel
    double dij[2];         // pixel spacing in x and y
    double* dk;            // nz slice positions (owned)
    int32_t iminmax[2];    // crop box: first and last column
    int32_t jminmax[2];    //           first and last row
    int32_t kminmax[2];    //           first and last slice
    int32_t signed_;       // 0 unsigned 16-bit values, otherwise signed (the file's "signed" word)
    int32_t mmxval[2];     // display range: lower and upper CT value
    int32_t* sizes;        // nz coded slice lengths (owned)
    int32_t* offsets;      // nz slice positions after the header (owned)
    int32_t mipdims[6];    // (ny, nz), (nx, nz), (nx, ny)
    int32_t mipsizes[3];   // coded projection lengths
    int32_t mipoffsets[3]; // projection positions after the header
    int16_t* volume;       // nx * ny * nz values (owned)
    int16_t* mipx;         // ny * nz (owned)
    int16_t* mipy;         // nx * nz (owned)
    int16_t* mipz;         // nx * ny (owned)
};

// Readers: 1 success, 0 the file cannot be opened (the slice readers: the header cannot be read),
// -1 any other failure (the record's arrays are then released).
int KZforms_read_ctm(const char* path, PRJform_ctm* ctm);
int KZforms_read_ctm_head(const char* path, PRJform_ctm* ctm, int32_t* head_len);
// mode 0: the crop box, 1: the whole slice. *image is allocated for the caller.
int KZforms_read_ctm_zslice(const char* path, int mode, int slice, PRJform_ctm* ctm, int16_t** image);
int KZforms_read_ctm_zslicechar(const char* path, int mode, int slice, PRJform_ctm* ctm, unsigned char** image);
int KZforms_read_ctm_mipchar(const char* path, PRJform_ctm* ctm, unsigned char** mipx, unsigned char** mipy,
                             unsigned char** mipz);
// 1 success, 0 the file cannot be created, -1 a failed write, exhausted memory or an incomplete
// record. An existing file is replaced only when the whole new file was written.
int KZforms_write_ctm(const char* path, PRJform_ctm* ctm);
// Overwrites the header of an existing file: 1, 0 cannot open for update, -1 short write.
int KZforms_rewrite_ctm_head(const char* path, PRJform_ctm* ctm);
void KZforms_free_ctm(PRJform_ctm* ctm);

namespace kz {

// A CT volume file written into an open file slice by slice, in slice order, each slice coded by its caller
// (code(), on whatever thread): the header first with its tables empty, the coded slices after it as they come,
// then the projections and the header again with the slices' lengths and positions, the record's display range
// and crop box as they are by then. The file is whole once end() returns true; KZforms_write_ctm writes the same
// bytes. The slices are written back to the disk, and kept by it, as they are written (kz::WriteBehind, persisting),
// so that the sync after end() waits only for the last of them.
class WriteBehind;
class CtmSliceWriter {
public:
    CtmSliceWriter();
    ~CtmSliceWriter();
    CtmSliceWriter(const CtmSliceWriter&) = delete;
    CtmSliceWriter& operator=(const CtmSliceWriter&) = delete;
    // The header of c (its dims, origin, spacings, dk, crop box, signed word and display range) with empty tables.
    bool begin(std::FILE* fp, const PRJform_ctm& c);
    // The most bytes a coded image of nx x ny values takes.
    static size_t coded_most(int32_t nx, int32_t ny);
    // The values of one nx x ny image coded into out (coded_most bytes); its length.
    static int32_t code(int32_t nx, int32_t ny, int32_t sign, const int16_t* values, unsigned char* out);
    // The next slice's coded image.
    bool put(const unsigned char* coded, int32_t len);
    // Every slice put: the projections of c coded after them, then the header of c with the tables filled in.
    bool end(const PRJform_ctm& c);

private:
    std::FILE* fp_ = nullptr;
    std::vector<int32_t> sizes_, offsets_;
    int64_t nz_ = 0, placed_ = 0, pos_ = 0;
    int64_t behind_at_ = 0;  // pos_ when the write-back was last moved on
    std::unique_ptr<WriteBehind> behind_;
};

}  // namespace kz

// What the CT display readers share: the kept indices of a down-sized axis, the trigger, the checked header
// and the slices read in order.
#include "rd_ctvol.h"

#include <cstring>
#include <filesystem>
#include <new>

#include "imgs/KZimgs.h"
#include "arr.h"
#include "err.h"
#include "fld.h"
#include "misc/KZmodule.h"

namespace kz::ctvol {

namespace {
void report(const char* module, const char* step) { ERRverror(module, 96, " %s : Error!! %s", module, step); }
}  // namespace

std::vector<int32_t> kept(int32_t n, int32_t s) {
    std::vector<int32_t> out;
    if (s < 1) s = 1;
    for (int32_t i = 0; i < n; i += s) out.push_back(i);
    if (out.size() == 1 && n > 1) out.push_back(n - 1);
    return out;
}

Mode trigger_mode(OMobj_id self, int seq, int go, const char* filename) {
    const bool go_changed = OMchanged(OMfind_subobj(self, OMstr_to_name("go_read_clear"), OM_OBJ_RD), seq) == 1;
    const bool name_changed = OMchanged(OMfind_subobj(self, OMstr_to_name("filename"), OM_OBJ_RD), seq) == 1;
    const bool named = std::strlen(filename) >= 2;
    if (go_changed && go != 0 && named) return Mode::read;
    if ((go_changed && go == 0) || (name_changed && !named)) return Mode::clear;
    return Mode::none;
}

char* write_node_data(const char* module, OMobj_id out, int dtype, int64_t n) {
    if (FLDset_node_data_comp(out, 0, 1, "", "") != 1) return report(module, "FLDset_node_data_comp"), nullptr;
    int type = dtype;
    char* data = nullptr;
    xp_long size = 0;
    if (FLDget_node_data_n(out, 0, &type, &data, &size, OM_GET_ARRAY_WR) != 1 || !data || type != dtype || size < n) {
        ARRfree(data);
        return report(module, "FLDget_node_data"), nullptr;
    }
    return data;
}

Header::~Header() { KZforms_free_ctm(&c); }

int Header::read(const char* module, const char* path) {
    if (KZforms_read_ctm_head(path, &c, &head_len) != 1)
        return report(module, KZmodule_file_fault("KZforms_read_ctm_head", path).c_str()), -1;
    const int32_t* box[3] = {c.iminmax, c.jminmax, c.kminmax};
    for (int a = 0; a < 3; ++a) {
        if (box[a][0] < 0 || box[a][0] > box[a][1] || box[a][1] >= c.dims[a])
            return report(module, "crop box outside the CT volume"), -1;
        lo[a] = box[a][0];
        n[a] = box[a][1] - box[a][0] + 1;
    }
    // Every buffer and output is sized from the dimensions: they are believed only as far as the file holds
    // their slices. A coded slice of nx * ny pixels takes nx * ny to 3 nx * ny bytes, and the slices lie back to
    // back after the header.
    std::error_code ec;
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path, ec));
    const int64_t px = int64_t{c.dims[0]} * c.dims[1];
    int64_t end = head_len;
    for (int32_t k = 0; !ec && k < c.dims[2] && end <= bytes; ++k) {
        const int64_t size = c.sizes[k];
        end = size < px || px > bytes || size > 3 * px ? bytes + 1 : end + size;
    }
    if (ec || end > bytes) return report(module, "slices of the CT header beyond the file"), -1;
    return 1;
}

Slices::~Slices() {
    if (fp_) std::fclose(fp_);
}

bool Slices::open(const char* path) {
    try {
        coded_.resize(3 * static_cast<size_t>(h_.c.dims[0]) * static_cast<size_t>(h_.c.dims[1]));
    } catch (const std::bad_alloc&) {
        report(module_, "memory allocation failure!");
        return false;
    }
    fp_ = std::fopen(path, "rb");
    if (!fp_) {
        report(module_, "file open error!");
        return false;
    }
    return true;
}

bool Slices::seek(int32_t k) {
    const int64_t at = int64_t{h_.head_len} + h_.c.offsets[k];
    if (h_.c.offsets[k] < 0 || fseeko(fp_, static_cast<off_t>(at), SEEK_SET) != 0) {
        report(module_, "file read error!");
        return false;
    }
    return true;
}

bool Slices::next(int32_t k, int16_t* out) {
    const int64_t size = h_.c.sizes[k];
    bool ok = size > 0 && size <= static_cast<int64_t>(coded_.size()) &&
              std::fread(coded_.data(), 1, static_cast<size_t>(size), fp_) == static_cast<size_t>(size);
    if (ok && out)
        ok = KZimgs_image_uncompress(KimgDims{h_.c.dims[0], h_.c.dims[1], 1}, h_.c.signed_, coded_.data(), size, out) >= 0;
    if (!ok) report(module_, "file read error!");
    return ok;
}

}  // namespace kz::ctvol

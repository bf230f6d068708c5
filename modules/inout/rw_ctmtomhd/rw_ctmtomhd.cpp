// Module class KZrw_ctmtomhd: a box of the CT volume written as a MetaImage pair (".mhd" header, ".raw" data)
// for the outside AI segmentation. "Offset" carries voxel indices of the CT file's grid and the header ends with
// the key "BoneType"; the segmentation run hands both back in its result header, which the label reader uses to
// place the result on the ROI grid.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "arr.h"
#include "bindings/modules.h"
#include "err.h"
#include "fld.h"
#include "inout/common/inout_text.h"
#include "inout/common/roiform_first.h"

namespace {

// Box of the export, inclusive bounds per axis.
struct Box {
    int lo[3];
    int hi[3];
    int64_t n(int a) const { return int64_t(hi[a]) - lo[a] + 1; }
};

bool box_inside(const Box& b, const int dims[3]) {
    for (int a = 0; a < 3; ++a)
        if (b.lo[a] < 0 || b.lo[a] > b.hi[a] || b.hi[a] >= dims[a]) return false;
    return true;
}

// The data file: k, j, i loops, two bytes little-endian per voxel. A little-endian machine writes the volume's
// own bytes, the box's longest runs at a time (all its planes in one write when it spans whole planes); otherwise
// one converted slab per write.
bool write_box(kz::AtomicFile& file, const int16_t* ct, const int dims[3], const Box& b) {
    std::FILE* fp = file.handle();
    const int64_t nx = dims[0], ny = dims[1];
    const int64_t rx = b.n(0), ry = b.n(1);
    if constexpr (std::endian::native == std::endian::little) {
        auto put = [&file](const int16_t* p, int64_t n) { return file.write_streamed(p, static_cast<size_t>(n) * 2); };
        if (rx == nx && ry == ny) return put(ct + nx * ny * b.lo[2], nx * ny * b.n(2));
        for (int64_t k = b.lo[2]; k <= b.hi[2]; ++k) {
            if (rx == nx) {
                if (!put(ct + nx * (b.lo[1] + ny * k), nx * ry)) return false;
                continue;
            }
            for (int64_t j = b.lo[1]; j <= b.hi[1]; ++j)
                if (!put(ct + b.lo[0] + nx * (j + ny * k), rx)) return false;
        }
        return true;
    }
    std::vector<unsigned char> slab(static_cast<size_t>(rx * ry * 2));
    for (int64_t k = b.lo[2]; k <= b.hi[2]; ++k) {
        unsigned char* out = slab.data();
        for (int64_t j = b.lo[1]; j <= b.hi[1]; ++j) {
            const int16_t* row = ct + b.lo[0] + nx * (j + ny * k);
            for (int64_t i = 0; i < rx; ++i) {
                const uint16_t v = static_cast<uint16_t>(row[i]);
                *out++ = static_cast<unsigned char>(v & 0xff);
                *out++ = static_cast<unsigned char>(v >> 8);
            }
        }
        if (std::fwrite(slab.data(), 1, slab.size(), fp) != slab.size()) return false;
    }
    return true;
}

std::string header_text(const Box& b, const long long first[3], double sx, double sy, double sz, int bone_mode,
                        const std::string& raw) {
    auto line = [](std::string s) { return s + "\r\n"; };
    std::string h;
    h += line("ObjectType = Image");
    h += line("NDims = 3");
    h += line("BinaryData = True");
    h += line("BinaryDataByteOrderMSB = False");
    h += line("CompressedData = False");
    h += line("TransformMatrix = 1 0 0 0 1 0 0 0 1");
    h += line("Offset = " + std::to_string(b.lo[0] + first[0]) + " " +
              std::to_string(b.lo[1] + first[1]) + " " + std::to_string(b.lo[2] + first[2]));
    h += line("CenterOfRotation = 0 0 0");
    h += line("AnatomicalOrientation = RAI");
    h += line("ElementSpacing = " + kz::inout::format_g6(sx) + " " + kz::inout::format_g6(sy) + " " +
              kz::inout::format_g6(sz));
    h += line("DimSize = " + std::to_string(b.n(0)) + " " + std::to_string(b.n(1)) + " " + std::to_string(b.n(2)));
    h += line("ElementType = MET_SHORT");
    h += line("ElementDataFile = " + raw);
    h += line("BoneType = " + std::to_string(bone_mode));
    return h;
}

}  // namespace

int KZrw_ctmtomhd::KZrw_ctmtomhd_write_mhd() {
    const Box b{{static_cast<int>(imin), static_cast<int>(jmin), static_cast<int>(kmin)},
                {static_cast<int>(imax), static_cast<int>(jmax), static_cast<int>(kmax)}};
    long long first[3];
    kz::inout::roi_first_indices(roiform_in, first);
    char mhd[KZ_PATH_LEN] = "", raw[KZ_PATH_LEN] = "";
    if (KZfutil_get_filname(sysname.c_str(), ".mhd", mhd) != 1 || KZfutil_get_filname(sysname.c_str(), ".raw", raw) != 1)
        return -1;

    const OMobj_id fld = ctm_in.obj_id();
    xp_long* d = nullptr;
    int nd = 0;
    if (FLDget_dims_n(fld, &d, &nd) != 1 || !d) return -1;
    int dims[3] = {0, 0, 0};
    const bool three = nd == 3 && d[0] > 0 && d[1] > 0 && d[2] > 0 && d[0] <= INT32_MAX && d[1] <= INT32_MAX &&
                       d[2] <= INT32_MAX;
    if (three)
        for (int a = 0; a < 3; ++a) dims[a] = static_cast<int>(d[a]);
    ARRfree(d);
    if (!three || !box_inside(b, dims)) return -1;

    int type = 0;
    char* data = nullptr;
    xp_long size = 0;
    if (FLDget_node_data_n(fld, 0, &type, &data, &size, OM_GET_ARRAY_RD) != 1 || !data) return -1;
    const bool ok_data = type == DTYPE_SHORT && size >= int64_t(dims[0]) * dims[1] * dims[2];

    // Data first, header last: a header never names an incomplete data file, and a failure leaves the previous
    // pair as it was.
    // The previous data file's cached pages are handed to the new one as it is written (AtomicFile::
    // recycle_replaced): a CT box is hundreds of megabytes.
    kz::AtomicFile data_file, head_file;
    data_file.recycle_replaced(true);
    bool ok = ok_data && data_file.open(raw) && write_box(data_file, reinterpret_cast<const int16_t*>(data), dims, b);
    ARRfree(data);
    if (ok) {
        const std::string h = header_text(b, first, static_cast<double>(pixelx), static_cast<double>(pixely),
                                          static_cast<double>(thick), static_cast<int>(bone_mode), raw);
        ok = head_file.open(mhd) && std::fwrite(h.data(), 1, h.size(), head_file.handle()) == h.size();
    }
    if (!ok) return -1;
    return data_file.commit() && head_file.commit() ? 1 : -1;
}

int KZrw_ctmtomhd::upd(unsigned /*event_mask*/, int seq_num) {
    if (!go_write.changed(seq_num) || static_cast<int>(go_write) == 0) return 1;
    if (KZrw_ctmtomhd_write_mhd() != 1) {
        ERRverror("rw_ctmtomhd", 96, " %s : Error!! %s", "rw_ctmtomhd", "KZrw_ctmtomhd_write_mhd");
        return 0;
    }
    end = 1;
    return 1;
}

// MetaImage label pair of the AI segmentation (".mhd" header and ".raw" labels) read by KZrw_rawtoroi onto a
// 4 x 3 x 2 ROI grid whose CT range starts at (0, 0, 0). One input holds both files: the header, a NUL byte,
// then the label data. Seeds: pairs saved by the module's own copy step from the pairs it read.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bindings/modules.h"
#include "fld.h"
#include "fuzz_common.h"
#include "fuzz_studio.h"

namespace {

constexpr int kDims[3] = {4, 3, 2};

std::string folder() { return kz_fuzz::scratch_folder("mhd"); }

using kz_fuzz::put;

std::string slurp(const std::string& path) {
    std::string out;
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) out.append(buf, n);
    std::fclose(fp);
    return out;
}

// The module on its network, made once: the program's types, the ROI volume and its CT range, the label reader.
KZrw_rawtoroi* reader() {
    static KZrw_rawtoroi* view = [] {
        OMobj_id roi = kz_fuzz::studio_object("Field_Unif roi { nspace = 3; ndim = 3; };\n"
                                              "KroiForm rf { ctm_i = {0, 3}; ctm_j = {0, 2}; ctm_k = {0, 1}; };\n"
                                              "KZrw_rawtoroi raw { roi_in => <-.roi; roiform_in => <-.rf; };\n",
                                              "roi");
        const float corners[6] = {0, 0, 0, kDims[0] - 1.0f, kDims[1] - 1.0f, kDims[2] - 1.0f};
        std::vector<char> bytes(kDims[0] * kDims[1] * kDims[2], 3);
        if (FLDset_dims(roi, const_cast<int*>(kDims)) != 1 ||
            FLDset_points(roi, const_cast<float*>(corners), 2, OM_SET_ARRAY_COPY) != 1 ||
            FLDset_node_data_ncomp(roi, 1) != 1 || FLDset_node_data_comp(roi, 0, 1, "", "") != 1 ||
            FLDset_node_data(roi, 0, bytes.data(), DTYPE_BYTE, static_cast<xp_long>(bytes.size()),
                             OM_SET_ARRAY_COPY) != 1)
            std::abort();
        return new KZrw_rawtoroi(OMfind_str_subobj(OMroot_obj(), "raw", OM_OBJ_RW), nullptr, 3, nullptr,
                                 "KZrw_rawtoroi");
    }();
    return view;
}

}  // namespace

void kz_fuzz::write_seeds(const std::string& dir) {
    struct Pair {
        const char* name;
        const char* header;
        int nx, ny, nz;
        int bone_type;
    } pairs[] = {
        {"femur", "ElementType = MET_SHORT\r\nDimSize = 2 2 1\r\nOffset = 1 1 1\r\nBoneType = 0\r\n", 2, 2, 1, 0},
        {"vertebrae", "ObjectType = Image\nNDims = 3\nOffset = 0 0 0\nElementType = MET_SHORT\n"
                      "DimSize = 4 3 2\nBoneType = 2\nElementDataFile = res.raw\n", 4, 3, 2, 2},
    };
    for (const Pair& p : pairs) {
        std::string raw;
        const int n = p.nx * p.ny * p.nz;
        for (int i = 0; i < n; ++i) {
            const int v = p.bone_type == 2 ? 20 + i % 4 : 1 + i % 2;
            raw += static_cast<char>(v & 0xff), raw += static_cast<char>(v >> 8);
        }
        const std::string head = folder() + "/seed.mhd", copy = folder() + "/copy.mhd";
        put(head, p.header, std::strlen(p.header));
        put(folder() + "/seed.raw", raw.data(), raw.size());
        KZrw_rawtoroi* r = reader();
        r->in_mhdname = head;
        r->out_mhdname = copy;
        if (r->KZrw_rawtoroi_read_mhd() != 1 || r->KZrw_rawtoroi_write_mhd() != 1) continue;
        const std::string input = slurp(copy) + std::string(1, '\0') + slurp(folder() + "/copy.raw");
        put(in(dir, std::string(p.name) + ".pair"), input.data(), input.size());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    const size_t head = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : size;
    put(folder() + "/res.mhd", bytes, head);
    put(folder() + "/res.raw", bytes + head + (nul ? 1 : 0), size - head - (nul ? 1 : 0));
    KZrw_rawtoroi* r = reader();
    r->in_mhdname = folder() + "/res.mhd";
    r->KZrw_rawtoroi_read_mhd();
    return 0;
}

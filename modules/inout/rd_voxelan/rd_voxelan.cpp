// Module read_voxelan: up to four range images of a surface scanner as quadrilateral surfaces. Each image is a
// pair of files of one base name: ".DDT" with an int16 depth per pixel (-32768: no depth) and ".IDT" with an
// 8-bit intensity per pixel (0: no intensity); every 2 x 2 block of valid pixels becomes one quadrilateral.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "futil/KZfutil.h"
#include "err.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "om.h"

namespace {

// Turns up to four pairs of depth and intensity files into one builder each, and sets the four
// outputs only after the last pair has been meshed. The update function checks the trigger and
// collects the parameters; KZfunc_read_voxelan then reuses a single Image for the pairs. For each
// pair read_depths marks pixels valid, read_intensities takes validity away again, and build_quads
// makes points and cells of what is left, so these three must run in that order. A missing depth
// file skips its image, while a missing intensity file beside an existing depth file fails the
// run.
constexpr const char* kModule = "read_voxelan";
constexpr int16_t kNoDepth = -32768;

// The module's parameters on one of its objects; reports name the module on the error channel too.
KZmodule_params params(OMobj_id group) { return KZmodule_params(group, kModule, true); }

void report(const char* text) { params(OMnull_obj).fail(text); }

int fail(const char* text) {
    report(text);
    return -1;
}

// unique_ptr calls its deleter for non-null pointers only, so a failed open never reaches fclose.
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

struct BuilderFree {
    void operator()(KgeomBuilder* b) const { KZgeom_free(b); }
};
using Builder = std::unique_ptr<KgeomBuilder, BuilderFree>;

// The vertex hash of one image, freed on every path.
struct VertexHash {
    KgeomVertexHash* table[KGEOM_HASH_SIZE];
    VertexHash() { KZgeom_hash_init_vertex(table); }
    ~VertexHash() { KZgeom_hash_free_vertex(table); }
    // Copying is deleted because a second destructor would free the same table entries again.
    VertexHash(const VertexHash&) = delete;
    VertexHash& operator=(const VertexHash&) = delete;
};

// One range image: pixels a file does not hold (a short file) stay invalid.
struct Image {
    // The three arrays are row-major: column i of row j is element j * nx + i, so with nx = 4
    // column 1 of row 2 is element 9. Depth and intensity mean something only where valid is 1.
    size_t nx = 0, ny = 0;
    std::vector<int32_t> valid;
    std::vector<float> depth, intensity;
};

// Touches only the pixels it gets from the file, so valid must be all zero on entry.
void read_depths(std::FILE* f, float pitch, Image& im) {
    std::vector<unsigned char> row(2 * im.nx);
    for (size_t j = 0; j < im.ny; ++j) {
        // With an element size of 2 the result counts whole pixels; an odd last byte is not
        // counted.
        const size_t got = std::fread(row.data(), 2, im.nx, f);
        for (size_t i = 0; i < got; ++i) {
            // The low byte comes first in the file, and joining the bytes by hand makes this
            // independent of the host's byte order. The bytes 00 80 give 0x8000, which becomes
            // -32768, the mark for no depth.
            const auto v = static_cast<int16_t>(static_cast<uint16_t>(row[2 * i] | (row[2 * i + 1] << 8)));
            const size_t k = j * im.nx + i;
            im.valid[k] = v != kNoDepth ? 1 : 0;
            // A stored depth counts 64ths of the pitch: 128 with a pitch of 0.5 gives 1.0.
            im.depth[k] = static_cast<float>(static_cast<double>(static_cast<float>(v) * pitch) / 64.0);
        }
        if (got < im.nx) return;
    }
}

void read_intensities(std::FILE* f, Image& im) {
    std::vector<unsigned char> row(im.nx);
    for (size_t j = 0; j < im.ny; ++j) {
        const size_t got = std::fread(row.data(), 1, im.nx, f);
        for (size_t i = 0; i < im.nx; ++i) {
            const size_t k = j * im.nx + i;
            // Pixels past the end of a short row count as intensity 0 and so lose their validity
            // below.
            const unsigned char u = i < got ? row[i] : 0;
            im.intensity[k] = static_cast<float>(u / 255.0);
            if (u == 0) im.valid[k] = 0;
        }
        if (got < im.nx) {
            // The rows after the short one are not visited by the loop and would keep the validity
            // set by read_depths. A file ending exactly at a row end comes here too, with got = 0
            // for the next row.
            for (size_t k = (j + 1) * im.nx; k < im.valid.size(); ++k) im.valid[k] = 0;
            return;
        }
    }
}

// The quadrilaterals of one image into its builder, a shared pixel made one point.
bool build_quads(const Image& im, float pitch, KgeomBuilder* b) {
    VertexHash hash;
    // Integer halves put the origin near the image centre: nx = 5 gives columns -2 to 2, nx = 4
    // gives -2 to 1, each times the pitch.
    const int hx = static_cast<int>(im.nx) / 2, hy = static_cast<int>(im.ny) / 2;
    // Written as j + 1 < ny because ny - 1 would wrap around for an empty image.
    for (size_t j = 0; j + 1 < im.ny; ++j)
        for (size_t i = 0; i + 1 < im.nx; ++i) {
            // Row and column pairs in order around the block, not row by row, so the outline of
            // the cell does not cross itself.
            const size_t corners[4][2] = {{j, i}, {j, i + 1}, {j + 1, i + 1}, {j + 1, i}};
            bool all = true;
            for (auto& c : corners) all = all && im.valid[c[0] * im.nx + c[1]];
            if (!all) continue;
            int32_t quad[4];
            for (int c = 0; c < 4; ++c) {
                const size_t row = corners[c][0], col = corners[c][1], k = row * im.nx + col;
                const float p[3] = {static_cast<float>(static_cast<int>(col) - hx) * pitch,
                                    static_cast<float>(static_cast<int>(row) - hy) * pitch, im.depth[k]};
                quad[c] = KZgeom_hash_add_vertex(b, p, &im.intensity[k], hash.table, static_cast<int32_t>(k));
                if (quad[c] < 0) {
                    report("KZgeom_hash_add_vertex");
                    return false;
                }
            }
            if (KZgeom_add_quadlist(b, quad) != 1) {
                report("KZgeom_add_quadlist");
                return false;
            }
        }
    return true;
}

}  // namespace

int KZfunc_read_voxelan(const char* const names[4], const int pixel[2], float pitch, const OMobj_id out[4],
                        OMobj_id out_info) {
    // Outputs and counts are reset before the first check, so a run that fails early does not keep
    // the counts of the run before.
    for (int k = 0; k < 4; ++k) KZgeom_init_output(out[k]);
    OMset_name_int_val(out_info, OMstr_to_name("nnodes"), 0);
    OMset_name_int_val(out_info, OMstr_to_name("ncells"), 0);
    Image im;
    Builder builders[4];
    // The product is formed in 64 bits, since 65536 x 65536 would overflow an int. At the limit of
    // 2^31 pixels the largest index, 2^31 - 1, still fits the int32_t passed to the vertex hash.
    if (pixel[0] < 0 || pixel[1] < 0 || int64_t{pixel[0]} * pixel[1] > (int64_t{1} << 31))
        return fail("memory allocation failure!");
    im.nx = static_cast<size_t>(pixel[0]), im.ny = static_cast<size_t>(pixel[1]);
    try {
        const size_t n = im.nx * im.ny;
        im.valid.resize(n), im.depth.resize(n), im.intensity.resize(n);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    // Every image gets a builder, even one without a file, because the output loop below uses all
    // four.
    for (auto& b : builders)
        if (!(b = Builder(KZgeom_create(1)))) return fail("memory allocation failure!");
    int nnodes = 0, ncells = 0;
    for (int k = 0; k < 4; ++k) {
        char ddt[KZ_PATH_LEN], idt[KZ_PATH_LEN];
        if (KZfutil_get_filname(names[k], ".DDT", ddt) != 1) return fail("KZfutil_get_filname");
        File fd(FILEfopen(ddt, "rb"));
        if (!fd) continue;  // no image under this name
        // The arrays are shared by the four images, so validity left by the previous one has to go
        // before a possibly short file is read.
        std::fill(im.valid.begin(), im.valid.end(), 0);
        read_depths(fd.get(), pitch, im);
        File fi(KZfutil_get_filname(names[k], ".IDT", idt) == 1 ? FILEfopen(idt, "rb") : nullptr);
        if (!fi) return fail("Open file error!");
        read_intensities(fi.get(), im);
        if (!build_quads(im, pitch, builders[k].get())) return -1;
        nnodes += builders[k]->point_count;
        ncells += builders[k]->lists[KGEOM_QUAD].count;
    }
    // A separate loop, so that a failure in a later image comes before any output is set.
    for (int k = 0; k < 4; ++k)
        if (KZgeom_set_output(out[k], builders[k].get()) != 1) return fail("KZgeom_set_output");
    const KZmodule_params info = params(out_info);
    return info.set("nnodes", nnodes) && info.set("ncells", ncells) ? 1 : -1;
}

int KZread_voxelan_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id go = OMfind_subobj(obj, OMstr_to_name("go_read"), OM_OBJ_RW);
    int go_read = 0;
    const KZmodule_params p = params(obj);
    if (OMget_int_val(go, &go_read) != 1) return p.fail_get("go_read");
    // Names and parameters are fetched only after this test, so a missing one fails only a run
    // that was asked for.
    if (!OMchanged(go, seq_num) || go_read == 0) return 1;
    const char* name_items[4] = {"ddt1name", "ddt2name", "ddt3name", "ddt4name"};
    char names[4][KZ_PATH_LEN];
    for (int k = 0; k < 4; ++k) {
        char* buf = names[k];
        if (OMget_name_str_val(obj, OMstr_to_name(name_items[k]), &buf, KZ_PATH_LEN) != 1)
            return p.fail_get(name_items[k]);
    }
    int pixel[2] = {};
    double pitch = 0;
    if (!p.get("pixel_x", pixel[0]) || !p.get("pixel_y", pixel[1]) || !p.get("data_pitch", pitch)) return 0;
    const char* const name_list[4] = {names[0], names[1], names[2], names[3]};
    const OMobj_id out[4] = {OMfind_subobj(obj, OMstr_to_name("out1"), OM_OBJ_RW),
                             OMfind_subobj(obj, OMstr_to_name("out2"), OM_OBJ_RW),
                             OMfind_subobj(obj, OMstr_to_name("out3"), OM_OBJ_RW),
                             OMfind_subobj(obj, OMstr_to_name("out4"), OM_OBJ_RW)};
    if (KZfunc_read_voxelan(name_list, pixel, static_cast<float>(pitch), out,
                            OMfind_subobj(obj, OMstr_to_name("out_info"), OM_OBJ_RW)) != 1) {
        report("KZfunc_read_voxelan");
        return 0;
    }
    return 1;
}

/*
 * Reads, probes, writes and frees surface meshes made of ROI parts followed by imported parts,
 * then bone axes and, from version 80 on, a point list. A flag per part says whether it is
 * present; an absent part takes no bytes in the file. Full and head-only loading share one
 * routine, in which a switch turns each array read into a skip and leaves the pointer null. The
 * probe walks the layout separately with fixed block sizes, so it has to follow any change made to
 * the reader or the writer. A failed load does not free its arrays: the caller does that.
 */
#include "KZforms_mesh.h"

#include <bit>
#include <cstring>

namespace {

// With 20 groups: 4 bytes for the count, 144 bytes of numbers per group (2880), and 20 names of 20
// bytes (400). KZforms_read_mesh_check skips by this figure, so it must change with
// read_group_block.
constexpr int k_group_block = 3284;  // bytes of an imported part's group block

// Every array of the mesh file is made of 4-byte words.
void words_to_host(void* p, std::size_t nbytes) {
    // The file is little-endian and arrays arrive as raw bytes, so only big-endian hosts swap. The
    // float 1.0, stored as 00 00 80 3F, becomes 3F 80 00 00.
    if constexpr (std::endian::native == std::endian::big) {
        auto* b = static_cast<unsigned char*>(p);
        for (std::size_t i = 0; i + 4 <= nbytes; i += 4) {
            std::swap(b[i], b[i + 3]);
            std::swap(b[i + 1], b[i + 2]);
        }
    } else {
        (void)p;
        (void)nbytes;
    }
}

void group_defaults(PRJform_mesh& m, int imp) {
    m.ngroup[imp] = 0;
    std::memset(m.group_name[imp], 0, sizeof m.group_name[imp]);
    std::memset(m.nodearr[imp], 0, sizeof m.nodearr[imp]);
    std::memset(m.shellarr[imp], 0, sizeof m.shellarr[imp]);
    std::memset(m.baseaxis[imp], 0, sizeof m.baseaxis[imp]);
    std::memset(m.centre[imp], 0, sizeof m.centre[imp]);
    std::memset(m.disppos[imp], 0, sizeof m.disppos[imp]);
    std::memset(m.localvec[imp], 0, sizeof m.localvec[imp]);
    std::memset(m.centre_org[imp], 0, sizeof m.centre_org[imp]);
    std::memset(m.localvec_org[imp], 0, sizeof m.localvec_org[imp]);
    for (int g = 0; g < KZ_MESH_NGROUP; ++g) {
        m.dispsiz[imp][g] = 1.0f;
        for (int k = 0; k < 3; ++k) {
            // Puts 1 on the diagonal of each group's 3 x 3 matrix: group 2 sets elements 18, 22
            // and 26. The rest stays zero from the memset.
            m.localvec[imp][9 * g + 4 * k] = 1.0f;
            m.localvec_org[imp][9 * g + 4 * k] = 1.0f;
        }
    }
}

bool read_group_block(kz::BinReader& r, PRJform_mesh& m, int imp) {
    int32_t n = 0;
    if (!r.i32(n) || n < 0 || n > KZ_MESH_NGROUP) return false;  // callers index 20-slot arrays
    m.ngroup[imp] = n;
    // All slots are stored whatever n is, which gives the block its constant length.
    for (int g = 0; g < KZ_MESH_NGROUP; ++g) {
        if (!r.text(m.group_name[imp][g], KZ_MESH_NAMELEN - 1)) return false;
        m.group_name[imp][g][KZ_MESH_NAMELEN - 1] = '\0';
    }
    return r.i32s(m.nodearr[imp], KZ_MESH_NGROUP) && r.i32s(m.shellarr[imp], KZ_MESH_NGROUP) &&
           r.f32s(m.baseaxis[imp], KZ_MESH_NGROUP * 6) && r.f32s(m.centre[imp], KZ_MESH_NGROUP * 3) &&
           r.f32s(m.disppos[imp], KZ_MESH_NGROUP * 3) && r.f32s(m.dispsiz[imp], KZ_MESH_NGROUP) &&
           r.f32s(m.localvec[imp], KZ_MESH_NGROUP * 9) && r.f32s(m.centre_org[imp], KZ_MESH_NGROUP * 3) &&
           r.f32s(m.localvec_org[imp], KZ_MESH_NGROUP * 9);
}

void write_group_block(kz::BinWriter& w, const PRJform_mesh& m, int imp) {
    // Same order and lengths as read_group_block; unused slots are written too.
    w.i32(m.ngroup[imp]);
    for (int g = 0; g < KZ_MESH_NGROUP; ++g) w.bytes(m.group_name[imp][g], KZ_MESH_NAMELEN - 1);
    w.i32s(m.nodearr[imp], KZ_MESH_NGROUP);
    w.i32s(m.shellarr[imp], KZ_MESH_NGROUP);
    w.f32s(m.baseaxis[imp], KZ_MESH_NGROUP * 6);
    w.f32s(m.centre[imp], KZ_MESH_NGROUP * 3);
    w.f32s(m.disppos[imp], KZ_MESH_NGROUP * 3);
    w.f32s(m.dispsiz[imp], KZ_MESH_NGROUP);
    w.f32s(m.localvec[imp], KZ_MESH_NGROUP * 9);
    w.f32s(m.centre_org[imp], KZ_MESH_NGROUP * 3);
    w.f32s(m.localvec_org[imp], KZ_MESH_NGROUP * 9);
}

// The node and triangle arrays of one part, read or skipped.
bool read_part_arrays(kz::BinReader& r, PRJform_mesh& m, int part, int skips) {
    // A part flagged as present must have at least one node and one triangle. KZforms_write_mesh
    // applies the same rule.
    if (m.nnodes[part] < 1 || m.nshell[part] < 1) return false;
    // A row is 12 bytes in both arrays: three floats for a node, three ints for a triangle.
    return alloc_and_read_or_skip(reinterpret_cast<void**>(&m.coords[part]), 12, m.nnodes[part], r, skips) == 1 &&
           alloc_and_read_or_skip(reinterpret_cast<void**>(&m.shlist[part]), 12, m.nshell[part], r, skips) == 1;
}

bool skip_part_arrays(kz::BinReader& r, int32_t nnodes, int32_t nshell) {
    // Added in 64 bits, since two large int32 counts could overflow. 1000 nodes and 2000 triangles
    // give 3000 rows, or 36000 bytes.
    const int64_t n = static_cast<int64_t>(nnodes) + nshell;
    return r.fits(n, 12) && r.skip(static_cast<uint64_t>(n) * 12);
}

}  // namespace

int32_t KZforms_translate_mesh_ver(const char* magic) {
    if (!magic) return 0;
    static const struct {
        const char* m;
        int32_t v;
    } table[] = {{"MES8.0", 80}, {"MES7.0", 70}, {"MES6.2", 62}, {"MES6.0", 60},
                 {"MES5.2", 52}, {"MES5.0", 50}, {"MES3.4", 34}};
    for (const auto& e : table)
        if (std::strncmp(magic, e.m, 6) == 0) return e.v;
    return 0;
}

int alloc_and_read_or_skip(void** p_ptr, int32_t size, int32_t count, kz::BinReader& r, int skips) {
    if (!p_ptr || size < 1 || count < 0) return -1;
    *p_ptr = nullptr;
    // Tested before the product is formed, so that a damaged count leads neither to a skip nor to
    // an allocation beyond the file.
    if (!r.fits(count, static_cast<uint64_t>(size))) return -1;
    const uint64_t nbytes = static_cast<uint64_t>(size) * static_cast<uint64_t>(count);
    if (skips) return r.skip(nbytes) ? 1 : -1;
    // A count of zero succeeds with a null pointer, as does a skip, so null alone does not mean
    // failure.
    if (nbytes == 0) return 1;
    if (do_K_ALLOC(p_ptr, size, count) != K_SUCCESS) return -1;
    if (!r.bytes(*p_ptr, nbytes)) return -1;  // the caller frees what was allocated
    words_to_host(*p_ptr, nbytes);
    return 1;
}

int KZforms_read_mesh_point(kz::BinReader& r, PRJform_mesh* mesh, int skips) {
    mesh->npoints = 0;
    mesh->points = nullptr;
    // Older files have no point block. Nothing is read and the result is success with npoints 0.
    if (mesh->version < 80) return 1;
    int32_t n = 0;
    if (!r.i32(n) || n < 0) return -1;
    mesh->npoints = n;
    if (n == 0) return 1;
    return alloc_and_read_or_skip(reinterpret_cast<void**>(&mesh->points), 12, n, r, skips);
}

int read_mesh_skip_roi(PRJform_mesh* mesh, kz::BinReader& r, int part) {
    if (part < 0 || part >= KZ_MESH_NROI) return -1;
    // The counts must already be in mesh and the reader must stand at the first coordinate.
    // Afterwards it stands before the ROI name, which is not skipped.
    return skip_part_arrays(r, mesh->nnodes[part], mesh->nshell[part]) ? 1 : -1;
}

int read_mesh_skip_imp(PRJform_mesh* mesh, kz::BinReader& r, int part) {
    if (part < KZ_MESH_NROI || part >= KZ_MESH_NPART) return -1;
    // As for an ROI part, but the reader ends up before the group block.
    return skip_part_arrays(r, mesh->nnodes[part], mesh->nshell[part]) ? 1 : -1;
}

int KZforms_read_mesh_full_or_skip(const char* path, PRJform_mesh* mesh, int skips) {
    if (!path || !mesh) return -1;
    // Drops any pointers still held, so a loaded mesh has to be freed first. It also makes the
    // arrays null, which KZforms_free_mesh needs after a failed read.
    std::memset(mesh, 0, sizeof *mesh);
    PRJform_mesh& m = *mesh;
    // Done before the file is opened, so the groups of absent parts, or of a file that does not
    // open, have unit scale and unit matrices.
    for (int i = 0; i < KZ_MESH_NIMP; ++i) group_defaults(m, i);
    kz::BinReader r;
    if (!r.open(path)) return 0;
    if (!r.bytes(m.magic, 8)) return -1;
    m.version = KZforms_translate_mesh_ver(m.magic);
    // The version is tested first because the layout read from here on is that of versions 70 and
    // 80.
    if (m.version < 70 || !r.i32s(m.partflag, KZ_MESH_NPART)) return -1;
    for (int part = 0; part < KZ_MESH_NROI; ++part) {
        if (!m.partflag[part]) continue;
        if (!r.i32(m.mstype[part]) || !r.f64(m.capa_org[part]) || !r.i32(m.nnodes[part]) || !r.i32(m.nshell[part]) ||
            !read_part_arrays(r, m, part, skips) || !r.text(m.roi_name[part], KZ_MESH_NAMELEN - 1))
            return -1;
    }
    for (int part = KZ_MESH_NROI; part < KZ_MESH_NPART; ++part) {
        if (!m.partflag[part]) continue;
        // Group arrays are indexed from 0 for the first imported part, hence the subtraction of
        // KZ_MESH_NROI.
        if (!r.i32(m.nnodes[part]) || !r.i32(m.nshell[part]) || !read_part_arrays(r, m, part, skips) ||
            !read_group_block(r, m, part - KZ_MESH_NROI))
            return -1;
    }
    // The axes lie behind the last part, so even a head-only read has to pass every part's arrays.
    if (!kz::read_bone_axes(r, m.axis_calc, m.axis)) return -1;
    return KZforms_read_mesh_point(r, mesh, skips) == 1 ? 1 : -1;
}

int KZforms_read_mesh(const char* path, PRJform_mesh* mesh) { return KZforms_read_mesh_full_or_skip(path, mesh, 0); }

int KZforms_read_mesh_head(const char* path, PRJform_mesh* mesh) {
    return KZforms_read_mesh_full_or_skip(path, mesh, 1);
}

// Status 0 means the file is not a version 8.0 mesh, a part is damaged or part 0 is absent; 1
// means the parts can be walked; 2 means that an axis flag is set as well.
void KZforms_read_mesh_check(const char* path, int32_t* status) {
    if (!status) return;
    *status = 0;
    kz::BinReader r;
    if (!path || !r.open(path)) return;
    char magic[8];
    int32_t flag[KZ_MESH_NPART];
    if (!r.bytes(magic, 8) || std::memcmp(magic, "MES8.0", 6) != 0 || !r.i32s(flag, KZ_MESH_NPART)) return;
    int32_t roi0_nodes = 0, roi0_shells = 0;
    for (int part = 0; part < KZ_MESH_NPART; ++part) {
        if (!flag[part]) continue;
        int32_t mstype = 0, nn = 0, ns = 0;
        double capa = 0;
        // ROI parts carry an int and a double, 12 bytes, before their counts; imported parts start
        // with the counts.
        if (part < KZ_MESH_NROI && (!r.i32(mstype) || !r.f64(capa))) return;
        if (!r.i32(nn) || !r.i32(ns) || nn < 1 || ns < 1 || !skip_part_arrays(r, nn, ns)) return;
        // What follows the arrays also depends on the kind: a name for an ROI part, the group
        // block for an imported one.
        if (part < KZ_MESH_NROI ? !r.skip(KZ_MESH_NAMELEN - 1) : !r.skip(k_group_block)) return;
        if (part == 0) {
            roi0_nodes = nn;
            roi0_shells = ns;
        }
    }
    if (roi0_nodes < 1 || roi0_shells < 1) return;
    *status = 1;
    int32_t calc[KZ_NAXIS];
    // Status is already 1 here, so a file that ends before the axis flags still reports 1.
    if (!r.i32s(calc, KZ_NAXIS)) return;
    for (int32_t c : calc)
        if (c != 0) *status = 2;
}

int KZforms_write_mesh_point(kz::BinWriter& w, const PRJform_mesh* mesh) {
    // A head-only read sets npoints but leaves points null, so such a mesh is refused if it has
    // points.
    if (!mesh || (mesh->npoints > 0 && !mesh->points)) return -1;
    w.i32(mesh->npoints);
    if (mesh->npoints > 0) w.f32s(mesh->points, 3 * static_cast<std::size_t>(mesh->npoints));
    return w.ok() ? 1 : -1;
}

int KZforms_write_mesh(const char* path, const PRJform_mesh* mesh) {
    if (!path || !mesh) return -1;
    const PRJform_mesh& m = *mesh;
    // A present part without nodes, triangles or arrays, or an imported part with more groups
    // than its slots, would give a file no reader accepts: refused before anything is written.
    for (int part = 0; part < KZ_MESH_NPART; ++part) {
        if (!m.partflag[part]) continue;
        // The test for null arrays also refuses a mesh loaded by KZforms_read_mesh_head that has
        // any part present.
        if (m.nnodes[part] < 1 || m.nshell[part] < 1 || !m.coords[part] || !m.shlist[part]) return -1;
        if (part >= KZ_MESH_NROI) {
            const int32_t g = m.ngroup[part - KZ_MESH_NROI];
            if (g < 0 || g > KZ_MESH_NGROUP) return -1;
        }
    }
    if (m.npoints > 0 && !m.points) return -1;
    kz::AtomicFile f(path);
    // 0 is reserved for a file that cannot be opened, as in the reader; refusals and write errors
    // give -1.
    if (!f.is_open()) return 0;
    kz::BinWriter w(f.handle());
    w.bytes(m.magic, 8);
    w.i32s(m.partflag, KZ_MESH_NPART);
    for (int part = 0; part < KZ_MESH_NPART; ++part) {
        if (!m.partflag[part]) continue;
        if (part < KZ_MESH_NROI) {
            w.i32(m.mstype[part]);
            w.f64(m.capa_org[part]);
        }
        w.i32(m.nnodes[part]);
        w.i32(m.nshell[part]);
        // The cast makes the product a size_t: 3 x 800000000 would not fit in an int32.
        w.f32s(m.coords[part], 3 * static_cast<std::size_t>(m.nnodes[part]));
        w.i32s(m.shlist[part], 3 * static_cast<std::size_t>(m.nshell[part]));
        if (part < KZ_MESH_NROI) {
            w.bytes(m.roi_name[part], KZ_MESH_NAMELEN - 1);
        } else {
            write_group_block(w, m, part - KZ_MESH_NROI);
        }
    }
    kz::write_bone_axes(w, m.axis_calc, m.axis);
    // Earlier write errors surface here, and commit is not reached if there was one.
    if (KZforms_write_mesh_point(w, mesh) != 1 || !w.ok()) return -1;
    return f.commit() ? 1 : -1;
}

void KZforms_free_mesh(PRJform_mesh* mesh) {
    if (!mesh) return;
    // Presence flags are not consulted, since absent parts have null arrays. Counts and flags are
    // left as they were.
    for (int part = 0; part < KZ_MESH_NPART; ++part) {
        Kfree(&mesh->coords[part]);
        Kfree(&mesh->shlist[part]);
    }
    Kfree(&mesh->points);
}

// Surface parts read into kit mesh fields, and STL and DXF exports of a field's triangle or quadrilateral
// cell set.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "filter/KZfilter_text.h"
#include "ixforms/KZixforms_text.h"
#include "KZixport.h"
#include "arr.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "ixport_internal.h"

namespace {

// Goes into the binary STL header as well as the text formats. It does not begin with "solid", so
// KZixport_check_stl cannot take a binary export for text by its first bytes.
constexpr const char* kTitle = "VOXARA exporting";

// Writes the merged surface into the field through a display-geometry builder.
int surface_to_field(int m, int n, const float* points, const int* tris, const float* colour, OMobj_id field) {
    // The builder gets three data values per point for a colour and none without one, matching the
    // colour pointer handed over with the points.
    KgeomBuilder* b = KZgeom_create(colour ? 3 : 0);
    if (!b) return -1;
    // The steps run in this order and stop at the first that does not return 1. The field is
    // touched only after the builder holds both points and triangles.
    int rc = KZgeom_add_points_uniform(b, points, colour, m) == 1 && KZgeom_add_trilists(b, tris, n) == 1 &&
                     KZgeom_init_output(field) == 1 && KZgeom_set_output(field, b) == 1
                 ? 1
                 : -1;
    KZgeom_free(b);
    return rc;
}

using Reader = int (*)(const char*, int*, int*, float**, int**);

// Owns the reader's malloc arrays and releases them on success and failure alike. They start as
// null, so freeing is harmless when the reader handed nothing out.
int read_into_field(Reader reader, const char* path, const float* colour, OMobj_id field) {
    int m = 0, n = 0;
    float* points = nullptr;
    int* tris = nullptr;
    int rc = reader(path, &m, &n, &points, &tris);
    if (rc == 1) rc = surface_to_field(m, n, points, tris, colour, field);
    std::free(points);
    std::free(tris);
    return rc;
}

// The mesh of a field as the writers take it: coordinates and the triangles (a quadrilateral as two) in
// output order. 1, 0 nothing to write, -1 refused.
struct Export {
    std::vector<float> corners;  // 9 per triangle
};

// Fills out with nine floats per triangle, in cell order. The writers pass any result other than 1
// straight to their caller before they open a file.
int gather(OMobj_id field, bool reverse, Export& out) {
    xp_long nnodes = 0;
    int nspace = 0;
    if (FLDget_nnodes_n(field, &nnodes) != 1 || nnodes < 1) return 0;
    if (FLDget_nspace(field, &nspace) != 1 || nspace != 3) return 0;
    float* coord = nullptr;
    xp_long csize = 0;
    if (FLDget_coord_n(field, &coord, &csize, OM_GET_ARRAY_RD) != 1 || !coord) return -1;
    // Gives the kit arrays back on every return path, including the early ones. rel_conn starts
    // empty and takes its array only once the connectivity has been fetched.
    struct Release {
        void* p = nullptr;
        ~Release() {
            if (p) ARRfree_f(p, __FILE__, __LINE__);
        }
    } rel_coord{coord}, rel_conn;
    int nsets = 0;
    if (FLDget_ncell_sets(field, &nsets) != 1 || nsets != 1) return -1;
    OMobj_id cs;
    xp_long ncells = 0;
    if (FLDget_cell_set(field, 0, &cs) != 1 || FLDget_ncells_n(cs, &ncells) != 1) return -1;
    if (ncells < 1) return 0;
    int ndim = 0, npc = 0;
    if (FLDget_cell_ndim(cs, &ndim) != 1 || FLDget_cell_set_nnodes(cs, &npc) != 1) return -1;
    if (ndim != 2 || (npc != 3 && npc != 4)) return -1;
    xp_long* conn = nullptr;
    xp_long len = 0;
    if (FLDget_node_connect_w(cs, &conn, &len, OM_GET_ARRAY_RD) != 1 || !conn) return -1;
    rel_conn.p = conn;
    // The array lengths are compared with what the counts promise, since the loops below index by
    // ncells, npc and nnodes alone.
    if (len < ncells * npc || csize < nnodes * 3) return -1;
    // All node numbers are checked before a corner is copied, so the add step can read coord
    // without tests.
    for (xp_long i = 0; i < ncells * npc; ++i)
        if (conn[i] < 0 || conn[i] >= nnodes) return -1;
    auto add = [&](xp_long a, xp_long b, xp_long c) {
        for (xp_long v : {a, b, c}) out.corners.insert(out.corners.end(), coord + 3 * v, coord + 3 * v + 3);
    };
    try {
        // A cell of npc nodes gives npc - 2 triangles. For 100 quadrilaterals that is 100 * 2 * 9
        // = 1800 floats.
        out.corners.reserve(static_cast<std::size_t>(ncells * (npc - 2) * 9));
        for (xp_long k = 0; k < ncells; ++k) {
            const xp_long* c = conn + k * npc;
            if (npc == 3) {
                reverse ? add(c[0], c[2], c[1]) : add(c[0], c[1], c[2]);
            } else if (!reverse) {
                add(c[0], c[1], c[2]);
                add(c[0], c[2], c[3]);
            } else {
                // Both windings cut the quadrilateral along the diagonal from node 0 to node 2, so
                // reversing flips the facing without changing the surface, even when the four
                // nodes are not in one plane.
                add(c[0], c[2], c[1]);
                add(c[0], c[3], c[2]);
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 1;
}

std::string sci3(const float* v) {
    return kz::mesher_sci(v[0], 8) + " " + kz::mesher_sci(v[1], 8) + " " + kz::mesher_sci(v[2], 8);
}

// Writes n bytes in reverse order; n may be at most 8, the size of the buffer. A value held as 01
// 00 00 00 goes out as 00 00 00 01.
void put_swapped(kz::BinWriter& w, const void* p, std::size_t n) {
    unsigned char b[8];
    std::memcpy(b, p, n);
    for (std::size_t i = 0; i < n / 2; ++i) std::swap(b[i], b[n - 1 - i]);
    w.bytes(b, n);
}

}  // namespace

int KZixport_read_stl_ascii(const char* path, const float* colour, OMobj_id field) {
    return read_into_field(kz::ixport::read_ascii, path, colour, field);
}

int KZixport_read_stl_binary(const char* path, const float* colour, OMobj_id field) {
    return read_into_field(kz::ixport::read_binary, path, colour, field);
}

// Unlike the single readers, this folds 0 into -1, so a caller cannot tell a file that did not
// open from one that could not be read.
int KZixport_read_stls(const char* path, const float* colour, OMobj_id field) {
    return read_into_field(KZixport_read_stls_param, path, colour, field) == 1 ? 1 : -1;
}

// The whole text is built in memory before the path is used, so a refused field leaves the disk
// untouched.
int KZixport_write_stl_ascii(const char* path, OMobj_id field, int reverse) {
    if (kz::ixport::short_path(path)) return -1;
    Export e;
    const int rc = gather(field, reverse != 0, e);
    if (rc != 1) return rc;
    std::string t = std::string("solid ") + kTitle + "\n";
    float normal[3];
    for (std::size_t k = 0; k < e.corners.size() / 9; ++k) {
        const float* c = e.corners.data() + 9 * k;
        // Normals are computed from the corners in output order, so they turn round together with
        // the winding when reverse is set.
        kz::ixport::facet_normal(c, c + 3, c + 6, normal);
        t += "  facet normal " + sci3(normal) + "\n    outer loop\n";
        for (int v = 0; v < 3; ++v) t += "      vertex " + sci3(c + 3 * v) + "\n";
        t += "    endloop\n  endfacet\n";
    }
    t += std::string("endsolid ") + kTitle + "\n";
    return kz::write_text_file(path, t);
}

int KZixport_write_stl_binary(const char* path, OMobj_id field, int swap, int reverse) {
    if (kz::ixport::short_path(path)) return -1;
    Export e;
    const int rc = gather(field, reverse != 0, e);
    if (rc != 1) return rc;
    const std::size_t ntri = e.corners.size() / 9;
    // The count is stored as a signed 32-bit number, so a larger mesh cannot be described by the
    // format.
    if (ntri > static_cast<std::size_t>(INT32_MAX)) return -1;
    kz::AtomicFile f(path);
    if (!f.is_open()) return 0;
    kz::BinWriter w(f.handle());
    // The title occupies the 80-byte header, and the count follows at byte 80, where
    // KZixport_check_stl looks for it.
    w.text(kTitle, 80);
    const int32_t count = static_cast<int32_t>(ntri);
    if (!swap) {
        w.i32(count);
        for (std::size_t k = 0; k < ntri; ++k) {
            const float* c = e.corners.data() + 9 * k;
            kz::ixport::write_facet(w, c, c + 3, c + 6);
        }
    } else {
        // This branch repeats the facet layout of write_facet value by value, because each 4-byte
        // number has to be reversed on its own. The attribute is zero and reads the same in either
        // order.
        put_swapped(w, &count, 4);
        for (std::size_t k = 0; k < ntri; ++k) {
            const float* c = e.corners.data() + 9 * k;
            float normal[3];
            kz::ixport::facet_normal(c, c + 3, c + 6, normal);
            for (float v : normal) put_swapped(w, &v, 4);
            for (int i = 0; i < 9; ++i) put_swapped(w, c + i, 4);
            w.u16(0);
        }
    }
    // Write errors are tested once, after the last facet; the file is committed only when all
    // writes went through.
    if (!w.ok()) return -1;
    return f.commit() ? 1 : -1;
}

int KZixport_write_dxf(const char* path, OMobj_id field) {
    if (kz::ixport::short_path(path)) return -1;
    Export e;
    const int rc = gather(field, false, e);
    if (rc != 1) return rc;
    std::string t = std::string("999\n") + kTitle + "\n";
    t += "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n";
    // Defines layer 0 with colour 7 and a continuous line type. Each 3DFACE below names this layer
    // in its group 8.
    t += "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\n0\n 70\n0\n 62\n7\n"
         "  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n";
    t += "  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n";
    t += "  0\nSECTION\n  2\nENTITIES\n";
    for (std::size_t k = 0; k < e.corners.size() / 9; ++k) {
        const float* c = e.corners.data() + 9 * k;
        t += "  0\n3DFACE\n  8\n0\n";
        for (int corner = 0; corner < 4; ++corner) {
            const float* p = c + 3 * (corner < 3 ? corner : 2);  // the fourth corner repeats the third
            for (int a = 0; a < 3; ++a) {
                // Builds the DXF group code: the tens digit is the axis and the units digit the
                // corner. Corner 0 gets 10, 20, 30 for x, y, z, and corner 2 gets 12, 22, 32.
                const char code[] = {' ', static_cast<char>('1' + a), static_cast<char>('0' + corner), '\n', '\0'};
                t.append(code).append(kz::format_fixed6(p[a])).append(1, '\n');
            }
        }
    }
    t += "  0\nENDSEC\n  0\nEOF";
    return kz::write_text_file(path, t);
}

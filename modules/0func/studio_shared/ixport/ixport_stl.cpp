// STL and imported-part files read into merged point and triangle arrays, the imported-part writer and the
// corner merge.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_sort.h"
#include "ixforms/KZixforms_text.h"
#include "KZixport.h"
#include "err.h"
#include "ixport_internal.h"

namespace {

// Run before arguments are checked, so each pointer is tested by itself. On a later failure the
// caller finds zeros and nulls and may free the arrays without a test.
void clear_outputs(int* m, int* n, float** points, int** tris) {
    if (m) *m = 0;
    if (n) *n = 0;
    if (points) *points = nullptr;
    if (tris) *tris = nullptr;
}

// Merges the corners of ntri triangles (9 float32 each) and hands the arrays out. 1 or -1.
int hand_out(const std::vector<float>& corners, int* m, int* n, float** points, int** tris) {
    const std::size_t ntri = corners.size() / 9;
    // Corners are counted in an int, so at most 715,827,882 triangles fit. A file without facets
    // ends here as a failure.
    if (ntri == 0 || ntri * 3 > static_cast<std::size_t>(INT32_MAX)) return -1;
    int mm = 0;
    float* pts = nullptr;
    int* idx = nullptr;
    if (KZixport_merge_points(static_cast<int>(ntri * 3), corners.data(), &mm, &pts, &idx) != 1 || mm < 1) {
        std::free(pts);
        std::free(idx);
        return -1;
    }
    *m = mm;
    *n = static_cast<int>(ntri);
    *points = pts;
    *tris = idx;
    // The merge gives one group index per corner in input order, so entries 3k to 3k + 2 are
    // already triangle k and the index array serves as the triangle list.
    return 1;
}

// Returns at most the first two words, enough to tell "endsolid" from "end solid". The result is
// empty for a blank line, so callers check that before they use the first word.
std::vector<std::string> two_words(const std::string& line) {
    std::vector<std::string> w;
    std::size_t p = 0;
    while (w.size() < 2) {
        const std::size_t b = line.find_first_not_of(" \t\r\v\f", p);
        if (b == std::string::npos) break;
        const std::size_t e = line.find_first_of(" \t\r\v\f", b);
        w.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
        p = e == std::string::npos ? line.size() : e;
    }
    return w;
}

bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A "vertex x y z" line.
bool vertex_line(const std::string& line, float* v) {
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    // Compares only the first six characters, then steps over the word and needs three readable
    // numbers after it.
    if (std::strncmp(p, "vertex", 6) != 0) return false;
    kz::skip_word(p);
    for (int i = 0; i < 3; ++i) {
        double d = 0;
        if (!kz::parse_real(p, d)) return false;
        v[i] = static_cast<float>(d);
    }
    return true;
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t\r\v\f") == std::string::npos; }

// Reads the text facets into corners. 1 read (possibly no facet), 0 cannot open, -1 malformed. The reading ends
// at the first solid's end unless every_solid is set: then a "solid" line after it (blank lines between) begins
// the next solid, and anything else after it is malformed.
int read_ascii_corners(const char* path, std::vector<float>& corners, bool every_solid = false) {
    std::FILE* fp = FILEfopen(path, "rt");
    if (!fp) return 0;
    // Closes the file on each of the many returns below.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{fp};
    std::string line;
    // An empty file counts as read with no facet; the public readers turn that into -1 because
    // they refuse an empty result.
    if (!kz::read_line(fp, line)) return 1;  // the "solid" line
    try {
        while (kz::read_line(fp, line)) {
            const auto w = two_words(line);
            // A blank line where a facet or the solid's end should stand is malformed. Blank lines
            // are passed over only after a solid's end.
            if (w.empty()) return -1;
            if (starts(w[0], "endsolid") || (w.size() == 2 && w[0] == "end" && w[1] == "solid")) {
                if (!every_solid) return 1;
                bool more = false;
                while (kz::read_line(fp, line))
                    if (!blank(line)) {
                        // The line is known not to be blank, and blank() uses the same white space
                        // as two_words, so there is a first word to look at.
                        if (!starts(two_words(line)[0], "solid")) return -1;
                        more = true;
                        break;
                    }
                if (!more) return 1;
                // The new "solid" line is used up here just as the first one was before the loop,
                // so the next line read must be a facet or an end.
                continue;
            }
            if (!starts(w[0], "facet")) return -1;
            // The contents of this line are not checked. If the file ends inside a facet, reading
            // stops with success: the unfinished facet is dropped and the complete ones are kept.
            if (!kz::read_line(fp, line)) return 1;  // "outer loop"
            float tri[9];
            for (int k = 0; k < 3; ++k) {
                if (!kz::read_line(fp, line)) return 1;
                if (!vertex_line(line, tri + 3 * k)) return -1;
            }
            if (!kz::read_line(fp, line) || !kz::read_line(fp, line)) return 1;  // "endloop", "endfacet"
            // Added only after all seven lines of the facet were read, so the vector length stays
            // a multiple of nine.
            corners.insert(corners.end(), tri, tri + 9);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 1;
}

// Reads the facets of a binary STL body after the 80-byte header: the count must be positive and the
// facets must be in the file. 1, or -1.
int read_binary_facets(kz::BinReader& r, std::vector<float>& corners) {
    int32_t count = 0;
    // The count is held against the file before the vector is sized by it, so a wrong count is
    // refused without a huge allocation. Each facet takes 50 bytes.
    if (!r.i32(count) || count <= 0 || !r.fits(count, 50)) return -1;
    try {
        corners.resize(static_cast<std::size_t>(count) * 9);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    float* c = corners.data();
    for (int32_t k = 0; k < count; ++k, c += 9) {
        // Passes over the stored normal (12 bytes), keeps the nine corner floats (36) and passes
        // over the attribute (2). The stored normals are not used.
        if (!r.skip(12) || !r.f32s(c, 9) || !r.skip(2)) return -1;
    }
    return 1;
}

int read_binary_corners(const char* path, std::vector<float>& corners) {
    kz::BinReader r;
    if (!r.open(path)) return 0;
    if (!r.skip(80)) return -1;
    return read_binary_facets(r, corners);
}

}  // namespace

namespace kz::ixport {

bool short_path(const char* path) { return !path || std::strlen(path) < 2; }

// Copies the corners into one block of nine floats for the normal routine; 12 is the size in bytes
// of three floats. The fixed fallback means that a degenerate triangle still gets a definite
// normal.
void facet_normal(const float* a, const float* b, const float* c, float* normal) {
    float tri[9];
    std::memcpy(tri, a, 12);
    std::memcpy(tri + 3, b, 12);
    std::memcpy(tri + 6, c, 12);
    if (KZcalc_measure_unit_norm(tri, normal) != 1) {
        normal[0] = normal[1] = 0.0f;
        normal[2] = 1.0f;
    }
}

// Writes 12 + 36 + 2 = 50 bytes, the facet size that read_binary_facets and KZixport_check_stl
// count on. The imported-part writer uses it too, so a change here alters both formats.
void write_facet(BinWriter& w, const float* a, const float* b, const float* c) {
    float normal[3];
    facet_normal(a, b, c, normal);
    w.f32s(normal, 3);
    w.f32s(a, 3);
    w.f32s(b, 3);
    w.f32s(c, 3);
    w.u16(0);
}

int read_ascii(const char* path, int* m, int* n, float** points, int** tris) {
    clear_outputs(m, n, points, tris);
    if (!path || !m || !n || !points || !tris) return -1;
    std::vector<float> corners;
    const int rc = read_ascii_corners(path, corners);
    if (rc != 1) return rc;
    return hand_out(corners, m, n, points, tris);
}

int read_binary(const char* path, int* m, int* n, float** points, int** tris) {
    clear_outputs(m, n, points, tris);
    if (!path || !m || !n || !points || !tris) return -1;
    std::vector<float> corners;
    const int rc = read_binary_corners(path, corners);
    if (rc != 1) return rc;
    return hand_out(corners, m, n, points, tris);
}

}  // namespace kz::ixport

// Tells the kinds apart mainly by comparing the file size with the size that the triangle count
// implies; the facets themselves are not read.
int KZixport_check_stl(const char* path) {
    if (!path) return -1;
    std::FILE* fp = FILEfopen(path, "rb");
    if (!fp) return -1;
    struct stat st {};
    if (fstat(fileno(fp), &st) != 0) {
        std::fclose(fp);
        return -3;
    }
    const int64_t size = st.st_size;
    unsigned char head[84];
    const std::size_t got = std::fread(head, 1, sizeof head, fp);
    std::fclose(fp);
    if (got < 5) return -2;
    const bool text_like = std::memcmp(head, "solid", 5) == 0;
    const bool import_like = got >= 3 && std::memcmp(head, "IMP", 3) == 0;
    // The count occupies bytes 80 to 83, so the size tests need a full 84-byte head. A shorter
    // file can still pass as text.
    if (got == 84) {
        const uint32_t u = uint32_t{head[80]} | uint32_t{head[81]} << 8 | uint32_t{head[82]} << 16 |
                           uint32_t{head[83]} << 24;
        // The same four bytes read in the opposite order. Bytes 0, 0, 0, 12 give 201326592 in u
        // and 12 in sw, so a file of 84 + 50 * 12 = 684 bytes is kind 3.
        const uint32_t sw = (u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24);
        const int64_t c = static_cast<int32_t>(u), s = static_cast<int32_t>(sw);
        // Tested before the "solid" prefix, because the free text in a binary header may begin
        // with that word too. The arithmetic is in 64 bits, so 50 * c cannot overflow.
        if (size == 84 + 50 * c) return 1;
        // After the facets come 96 bytes for the first seven placement groups (24 floats) or 144
        // for all nine (36 floats).
        if (import_like && (size == 84 + 50 * c + 96 || size == 84 + 50 * c + 144)) return 2;
        if (size == 84 + 50 * s) return 3;
    }
    return text_like ? 0 : -2;
}

// Kind 2 goes to the binary reader because an imported-part file has the same header, count and
// facets; its placement groups are left unread. Kind 3 is not handled here and gives -1.
int KZixport_read_stls_param(const char* path, int* m, int* n, float** points, int** tris) {
    clear_outputs(m, n, points, tris);
    if (kz::ixport::short_path(path)) return -1;
    const int kind = KZixport_check_stl(path);
    int rc = -1;
    if (kind == 0)
        rc = kz::ixport::read_ascii(path, m, n, points, tris);
    else if (kind == 1 || kind == 2)
        rc = kz::ixport::read_binary(path, m, n, points, tris);
    return rc == 1 ? 1 : -1;
}

int KZixport_read_stl_corners(const char* path, int* n, float** corners) {
    if (n) *n = 0;
    if (corners) *corners = nullptr;
    if (kz::ixport::short_path(path) || !n || !corners) return -1;
    const int kind = KZixport_check_stl(path);
    // Only a file that cannot be opened gives 0. The other negative kinds leave rc at -1.
    if (kind == -1) return 0;
    std::vector<float> c;
    int rc = -1;
    if (kind == 0)
        rc = read_ascii_corners(path, c, true);
    else if (kind == 1 || kind == 2)
        rc = read_binary_corners(path, c);
    if (rc != 1) return rc;
    if (c.empty() || c.size() / 9 > static_cast<std::size_t>(INT32_MAX)) return -1;
    // The corners are copied out of the vector into a malloc block, because the caller releases
    // them with free.
    float* out = static_cast<float*>(std::malloc(sizeof(float) * c.size()));
    if (!out) return -1;
    std::memcpy(out, c.data(), sizeof(float) * c.size());
    *n = static_cast<int>(c.size() / 9);
    *corners = out;
    return 1;
}

int KZixport_read_stl_ascii_param(const char* path, int* m, int* n, float** points, int** tris) {
    return kz::ixport::read_ascii(path, m, n, points, tris);
}

int KZixport_read_stl_binary_param(const char* path, int* m, int* n, float** points, int** tris) {
    return kz::ixport::read_binary(path, m, n, points, tris);
}

int KZixport_read_imp_param(const char* path, int* m, int* n, float** points, int** tris, float* axis_coord,
                            float* cent_point, float* cent_base, float* disp_point, float* disp_base,
                            float* basesize, float* local_vec, float* cent_base_org, float* local_vec_org) {
    clear_outputs(m, n, points, tris);
    float* groups[9] = {axis_coord, cent_point, cent_base, disp_point, disp_base,
                        basesize,   local_vec,  cent_base_org, local_vec_org};
    // All nine group pointers are required and checked first, since the defaults below are written
    // through them.
    for (float* g : groups)
        if (!g) return -1;
    // Defaults go in before the file is opened, so the caller has a usable placement after a
    // failed read: an axis box from 0 to 1, unit size and unit local axes.
    static const float axis_def[6] = {0, 0, 0, 1, 1, 1};
    static const float local_def[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(axis_coord, axis_def, sizeof axis_def);
    *cent_point = 0.0f;
    std::memset(cent_base, 0, 12);
    *disp_point = 0.0f;
    std::memset(disp_base, 0, 12);
    *basesize = 1.0f;
    std::memcpy(local_vec, local_def, sizeof local_def);
    std::memset(cent_base_org, 0, 12);
    std::memcpy(local_vec_org, local_def, sizeof local_def);
    if (!path || !m || !n || !points || !tris) return -1;

    kz::BinReader r;
    if (!r.open(path)) return 0;
    char head[80];
    if (!r.text(head, 80) || std::memcmp(head, "IMP5.2", 6) != 0) return -1;
    std::vector<float> corners;
    if (read_binary_facets(r, corners) != 1) return -1;
    // Groups 1 to 7 must all be there; 8 and 9 fall back to 3 and 7.
    static const int sizes[9] = {6, 1, 3, 1, 3, 1, 9, 3, 9};
    float vals[36];
    // The first seven groups hold 6 + 1 + 3 + 1 + 3 + 1 + 9 = 24 floats.
    if (!r.f32s(vals, 24)) return -1;
    const bool has8 = r.f32s(vals + 24, 3);
    // Group 9 is tried only when group 8 was read, as it follows group 8 in the file.
    const bool has9 = has8 && r.f32s(vals + 27, 9);
    // Done before the groups are copied, so a surface that cannot be merged leaves the placement
    // at its defaults.
    if (hand_out(corners, m, n, points, tris) != 1) return -1;
    const float* v = vals;
    for (int g = 0; g < 7; ++g) {
        std::memcpy(groups[g], v, sizeof(float) * sizes[g]);
        v += sizes[g];
    }
    // Has to follow the loop, because the fallback copies the cent_base and local_vec values just
    // read. Group 8 starts at float 24 and group 9 at float 27.
    std::memcpy(cent_base_org, has8 ? vals + 24 : cent_base, 12);
    std::memcpy(local_vec_org, has9 ? vals + 27 : local_vec, 36);
    return 1;
}

int KZixport_write_imp_param(const char* path, int m, int n, const float* points, const int* tris,
                             const float* axis_coord, const float* cent_point, const float* cent_base,
                             const float* disp_point, const float* disp_base, const float* basesize,
                             const float* local_vec, const float* cent_base_org, const float* local_vec_org) {
    if (kz::ixport::short_path(path)) return -1;
    if (m <= 0 || n <= 0) return 0;
    const float* groups[9] = {axis_coord, cent_point, cent_base, disp_point, disp_base,
                              basesize,   local_vec,  cent_base_org, local_vec_org};
    static const int sizes[9] = {6, 1, 3, 1, 3, 1, 9, 3, 9};
    if (!points || !tris) return -1;
    for (const float* g : groups)
        if (!g) return -1;
    // Indexes are checked before the file is created, so a bad triangle is refused without
    // writing. The 64-bit counter keeps n * 3 from overflowing.
    for (int64_t i = 0; i < int64_t{n} * 3; ++i)
        if (tris[i] < 0 || tris[i] >= m) return -1;
    kz::AtomicFile f(path);
    if (!f.is_open()) return 0;
    kz::BinWriter w(f.handle());
    w.text("IMP5.2", 80);
    w.i32(n);
    for (int k = 0; k < n; ++k) {
        const int* t = tris + 3 * static_cast<int64_t>(k);
        kz::ixport::write_facet(w, points + 3 * int64_t{t[0]}, points + 3 * int64_t{t[1]},
                                points + 3 * int64_t{t[2]});
    }
    // Always writes all nine groups, 144 bytes. With two triangles the file has 84 + 100 + 144 =
    // 328 bytes, a size KZixport_check_stl accepts as kind 2.
    for (int g = 0; g < 9; ++g) w.f32s(groups[g], static_cast<std::size_t>(sizes[g]));
    if (!w.ok()) return -1;
    return f.commit() ? 1 : -1;
}

int KZixport_merge_points(int c, const float* corners, int* m, float** points, int** indexes) {
    if (m) *m = 0;
    if (points) *points = nullptr;
    if (indexes) *indexes = nullptr;
    if (!m || !points || !indexes || c < 1 || !corners) return -1;
    std::vector<float> sorted;
    std::vector<int> order, group_of_sorted;
    try {
        sorted.assign(corners, corners + 3 * static_cast<std::size_t>(c));
        order.resize(static_cast<std::size_t>(c));
        group_of_sorted.resize(static_cast<std::size_t>(c));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Starts as the input positions and is rearranged along with the corners, so order[i] tells
    // where sorted corner i came from.
    for (int i = 0; i < c; ++i) order[i] = i;
    const int axes[3] = {2, 1, 0};
    if (KZcalc_qsortf3(sorted.data(), order.data(), c, axes) != 1) return -1;
    // Groups of sorted neighbours within 0.001 of the group's first corner.
    int groups = 0;
    // Distances are taken from the group's first corner, not the previous one, so a chain of close
    // corners cannot stretch a group. For x = 0, 0.0006 and 0.0012 on one line, the second joins
    // the first but the third begins a new group.
    const float* first = sorted.data();
    for (int i = 0; i < c; ++i) {
        const float* p = sorted.data() + 3 * static_cast<std::size_t>(i);
        if (i > 0) {
            const float dx = p[0] - first[0], dy = p[1] - first[1], dz = p[2] - first[2];
            // Compares squared lengths: 1e-6 is 0.001 squared. The test is negated so that a NaN
            // distance, which fails every comparison, starts a new group.
            if (!(dx * dx + dy * dy + dz * dz < 1e-6f)) {
                first = p;
                ++groups;
            }
        }
        group_of_sorted[i] = groups;
    }
    // Until here groups is the index of the last group; adding one makes it the number of points
    // to allocate.
    ++groups;
    float* pts = static_cast<float*>(std::malloc(sizeof(float) * 3 * static_cast<std::size_t>(groups)));
    int* idx = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(c)));
    if (!pts || !idx) {
        std::free(pts);
        std::free(idx);
        return -1;
    }
    for (int i = 0; i < c; ++i) {
        const int g = group_of_sorted[i];
        // Copies a point only where the group number changes, which is at the first corner of each
        // group.
        if (i == 0 || g != group_of_sorted[i - 1]) std::memcpy(pts + 3 * static_cast<std::size_t>(g), &sorted[3 * static_cast<std::size_t>(i)], 12);
        // Goes back through order, so the indexes follow the input corners although the groups
        // were found in sorted order.
        idx[order[i]] = g;
    }
    *m = groups;
    *points = pts;
    *indexes = idx;
    return 1;
}

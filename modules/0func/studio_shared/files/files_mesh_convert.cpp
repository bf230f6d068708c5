// Upgrade in place of a surface-mesh file of an older layout (or the text card deck of the oldest projects) to
// "MES8.0": the old file is read whole into a record that holds the fixed values of what the old layout lacks,
// checked, written beside the file under its name with ".tt" appended and renamed over it in one step.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "futil/KZbinio.h"
#include "KZfiles.h"
#include "forms/KZforms_mesh.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"

namespace {

// How one old binary layout stores its parts and axes.
enum class RoiPart { Unnamed, Short };     // (mstype, capa, ...) or (capa, ...)
enum class ImpPart { Unnamed, Bare };      // with the sub-part tables, or a dropped float64 in front
enum class Axes { Full, OneSegment, None };

struct Layout {
    const char* magic;
    int nflags;  // 14 slots, or 5 ROI slots and 5 import slots
    RoiPart roi;
    ImpPart imp;
    Axes axes;
    bool need_counts;  // parts without nodes or triangles are refused while reading
};

const Layout k_v62 = {"MES6.2", 14, RoiPart::Unnamed, ImpPart::Unnamed, Axes::Full, false};
const Layout k_v60 = {"MES6.0", 14, RoiPart::Short, ImpPart::Unnamed, Axes::OneSegment, false};
const Layout k_v52 = {"MES5.2", 5, RoiPart::Short, ImpPart::Unnamed, Axes::OneSegment, false};
const Layout k_v50 = {"MES5.0", 5, RoiPart::Short, ImpPart::Bare, Axes::None, true};

// The upgrade's own copy of a record: its node, triangle and point arrays are released with it unless it is
// handed over.
struct Record {
    std::unique_ptr<PRJform_mesh> m = std::make_unique<PRJform_mesh>();
    ~Record() {
        if (m) KZforms_free_mesh(m.get());
    }
};

// A reader's working copy of the record given, without arrays of its own yet.
void start_copy(const PRJform_mesh& record, Record& copy) {
    *copy.m = record;
    for (int s = 0; s < KZ_MESH_NPART; ++s) copy.m->coords[s] = nullptr, copy.m->shlist[s] = nullptr;
    copy.m->points = nullptr;
}

// A successful read: the copy becomes the record, its arrays with it.
int hand_over(Record& copy, PRJform_mesh* record) {
    *record = *copy.m;
    copy.m.reset();
    return 1;
}

// Counts from the file checked against the bytes left, then both arrays allocated and read.
bool read_arrays(kz::BinReader& r, PRJform_mesh& m, int s) {
    const int32_t nn = m.nnodes[s], ns = m.nshell[s];
    if (nn < 0 || ns < 0 || !r.fits(static_cast<int64_t>(nn) + ns, 12)) return false;
    if (nn > 0 && (do_K_ALLOC(&m.coords[s], 12, nn) != K_SUCCESS || !r.f32s(m.coords[s], 3 * size_t(nn))))
        return false;
    if (ns > 0 && (do_K_ALLOC(&m.shlist[s], 12, ns) != K_SUCCESS || !r.i32s(m.shlist[s], 3 * size_t(ns))))
        return false;
    return true;
}

bool counts_ok(const Layout& l, const PRJform_mesh& m, int s) {
    return m.nnodes[s] >= 0 && m.nshell[s] >= 0 && (!l.need_counts || (m.nnodes[s] >= 1 && m.nshell[s] >= 1));
}

bool read_roi(kz::BinReader& r, const Layout& l, PRJform_mesh& m, int s) {
    if (l.roi == RoiPart::Unnamed && !r.i32(m.mstype[s])) return false;
    if (!r.f64(m.capa_org[s]) || !r.i32(m.nnodes[s]) || !r.i32(m.nshell[s]) || !counts_ok(l, m, s)) return false;
    return read_arrays(r, m, s);
}

bool read_imp(kz::BinReader& r, const Layout& l, PRJform_mesh& m, int s) {
    const int k = s - KZ_MESH_NROI;
    double dropped = 0.0;
    if (l.imp == ImpPart::Bare && !r.f64(dropped)) return false;
    if (!r.i32(m.nnodes[s]) || !r.i32(m.nshell[s]) || !counts_ok(l, m, s) || !read_arrays(r, m, s)) return false;
    if (l.imp == ImpPart::Bare) return true;
    // the sub-part count indexes 20 slots in every later reader
    if (!r.i32(m.ngroup[k]) || m.ngroup[k] < 0 || m.ngroup[k] > KZ_MESH_NGROUP) return false;
    return r.i32s(m.nodearr[k], KZ_MESH_NGROUP) && r.i32s(m.shellarr[k], KZ_MESH_NGROUP) &&
           r.f32s(m.baseaxis[k], KZ_MESH_NGROUP * 6) && r.f32s(m.centre[k], KZ_MESH_NGROUP * 3) &&
           r.f32s(m.disppos[k], KZ_MESH_NGROUP * 3) && r.f32s(m.dispsiz[k], KZ_MESH_NGROUP) &&
           r.f32s(m.localvec[k], KZ_MESH_NGROUP * 9);
}

bool read_axes(kz::BinReader& r, const Layout& l, PRJform_mesh& m) {
    if (l.axes == Axes::None) return true;
    if (l.axes == Axes::Full) return kz::read_bone_axes(r, m.axis_calc, m.axis);
    if (!r.i32s(m.axis_calc, KZ_NAXIS)) return false;
    for (KaxisPart& a : m.axis)
        if (!r.f64s(a.point, 6) || !r.f64s(a.vector, 3) || !r.f64(a.alpha[0]) || !r.f64(a.beta[0])) return false;
    return true;
}

// An import part of "MES5.0" becomes one sub-part placed on the bounding box of its nodes.
void complete_bare_part(PRJform_mesh& m, int s) {
    const int k = s - KZ_MESH_NROI;
    const float* p = m.coords[s];
    float lo[3] = {p[0], p[1], p[2]}, hi[3] = {p[0], p[1], p[2]};
    for (int i = 1; i < m.nnodes[s]; ++i)
        for (int q = 0; q < 3; ++q) {
            lo[q] = std::min(lo[q], p[3 * i + q]);
            hi[q] = std::max(hi[q], p[3 * i + q]);
        }
    const float sx = lo[0] + hi[0], sy = lo[1] + hi[1];
    const float cx = static_cast<float>(static_cast<double>(sx) / 2.0);
    const float cy = static_cast<float>(static_cast<double>(sy) / 2.0);
    m.partflag[s] = 1;
    m.ngroup[k] = 1;
    const float base[6] = {cx, cy, lo[2], cx, cy, hi[2]};
    std::memcpy(m.baseaxis[k], base, sizeof base);
    const float centre[3] = {cx, cy, lo[2]}, disp[3] = {cx, cy, hi[2]};
    std::memcpy(m.centre[k], centre, sizeof centre);
    std::memcpy(m.disppos[k], disp, sizeof disp);
    float size = hi[0] - lo[0];
    if (hi[1] - lo[1] > size) size = hi[1] - lo[1];
    if (hi[2] - lo[2] > size) size = hi[2] - lo[2];
    m.dispsiz[k][0] = size;
}

// The shared procedure of the binary readers of "MES6.2" to "MES5.0".
int read_layout(const char* path, PRJform_mesh* record, const Layout& l) {
    if (!path || !record) return -1;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    Record copy;
    start_copy(*record, copy);
    PRJform_mesh& m = *copy.m;
    int32_t flags[KZ_MESH_NPART] = {};
    if (!r.bytes(m.magic, 8)) return -1;
    if (l.nflags == KZ_MESH_NPART) {
        if (!r.i32s(flags, KZ_MESH_NPART)) return -1;
    } else if (!r.i32s(flags, 5) || !r.i32s(flags + KZ_MESH_NROI, 5)) {
        return -1;
    }
    std::memcpy(m.partflag, flags, sizeof flags);
    for (int s = 0; s < KZ_MESH_NROI; ++s)
        if (m.partflag[s] && !read_roi(r, l, m, s)) return -1;
    for (int s = KZ_MESH_NROI; s < KZ_MESH_NPART; ++s)
        if (m.partflag[s] && !read_imp(r, l, m, s)) return -1;
    if (!read_axes(r, l, m) || !r.ok() || std::strncmp(m.magic, l.magic, 6) != 0) return -1;
    if (l.imp == ImpPart::Bare)
        for (int s = KZ_MESH_NROI; s < KZ_MESH_NPART; ++s)
            if (m.partflag[s]) complete_bare_part(m, s);
    return hand_over(copy, record);
}

// Every part in use has nodes, triangles and arrays, every corner names one of its nodes.
bool parts_ok(const PRJform_mesh& m) {
    for (int s = 0; s < KZ_MESH_NPART; ++s) {
        if (!m.partflag[s]) continue;
        if (m.nnodes[s] < 1 || m.nshell[s] < 1 || !m.coords[s] || !m.shlist[s]) return false;
        for (int64_t c = 0; c < 3ll * m.nshell[s]; ++c)
            if (m.shlist[s][c] < 0 || m.shlist[s][c] >= m.nnodes[s]) return false;
        if (s >= KZ_MESH_NROI) {
            const int32_t g = m.ngroup[s - KZ_MESH_NROI];
            if (g < 0 || g > KZ_MESH_NGROUP) return false;
        }
    }
    return true;
}

// The ".mesh" path of a project name and its temporary form; false when either does not fit a path buffer.
bool mesh_paths(const char* name, std::string* path, std::string* temp) {
    char buf[KZ_PATH_LEN] = {};
    if (KZfutil_get_filname(name, ".mesh", buf) != 1) return false;
    *path = buf;
    *temp = *path + ".tt";
    return temp->size() < KZ_PATH_LEN;
}

}  // namespace

void KZfiles_convert_mesh_initial(PRJform_mesh* m) {
    std::memset(m, 0, sizeof *m);
    for (int k = 0; k < KZ_MESH_NIMP; ++k)
        for (int g = 0; g < KZ_MESH_NGROUP; ++g) {
            m->dispsiz[k][g] = 1.0f;
            for (int q = 0; q < 3; ++q) {
                m->localvec[k][9 * g + 4 * q] = 1.0f;
                m->localvec_org[k][9 * g + 4 * q] = 1.0f;
            }
        }
    for (KaxisPart& a : m->axis) {
        a.axistype = 1;
        for (int seg = 0; seg < 5; ++seg) {
            a.point[6 * seg + 5] = 1.0;
            a.vector[3 * seg + 2] = 1.0;
        }
    }
}

int KZfiles_read_mesh_v62(const char* path, PRJform_mesh* record) { return read_layout(path, record, k_v62); }
int KZfiles_read_mesh_v60(const char* path, PRJform_mesh* record) { return read_layout(path, record, k_v60); }
int KZfiles_read_mesh_v52(const char* path, PRJform_mesh* record) { return read_layout(path, record, k_v52); }
int KZfiles_read_mesh_v50(const char* path, PRJform_mesh* record) { return read_layout(path, record, k_v50); }

int KZfiles_read_mesh_v34(const char* path, PRJform_mesh* record) {
    if (!path || !record) return -1;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    Record copy;
    start_copy(*record, copy);
    PRJform_mesh& m = *copy.m;
    int32_t dropped = 0;
    if (!r.bytes(m.magic, 8) || !r.f64(m.capa_org[0]) || !r.i32(m.nnodes[0]) || !r.i32(dropped) ||
        !r.i32(m.nshell[0]) || std::strncmp(m.magic, "MES3.4", 6) != 0 || m.nnodes[0] < 1 || m.nshell[0] < 1 ||
        !read_arrays(r, m, 0))
        return -1;
    m.partflag[0] = 1;
    return hand_over(copy, record);
}

int KZfiles_do_convert_mesh(const char* name, KZmesh_reader read_mesh) {
    std::string path, temp;
    if (!read_mesh || !mesh_paths(name, &path, &temp)) return -1;
    Record rec;
    PRJform_mesh& m = *rec.m;
    KZfiles_convert_mesh_initial(&m);
    if (do_K_CHECK((*read_mesh)(path.c_str(), &m) != K_SUCCESS, "(*read_mesh)(fname, &meshdat) != K_SUCCESS",
                   __FILE__, __LINE__, "KZfiles_do_convert_mesh"))
        return -1;
    if (!parts_ok(m)) return -1;
    // an axis of type 4 keeps its third segment's old start; its second segment shrinks to the midpoint of
    // the first
    for (KaxisPart& a : m.axis) {
        if (a.axistype != 4) continue;
        for (int q = 0; q < 3; ++q) {
            a.point[18 + q] = a.point[12 + q];
            a.point[15 + q] = (a.point[6 + q] + a.point[9 + q]) / 2;
            a.point[12 + q] = a.point[15 + q];
        }
    }
    std::memcpy(m.magic, "MES8.0", 6);
    if (KZforms_write_mesh(temp.c_str(), &m) != K_SUCCESS) return -1;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return -1;
    }
    return 1;
}

int KZfiles_convert_mesh_v70(const char* name) { return KZfiles_do_convert_mesh(name, KZforms_read_mesh); }
int KZfiles_convert_mesh_v62(const char* name) { return KZfiles_do_convert_mesh(name, KZfiles_read_mesh_v62); }
int KZfiles_convert_mesh_v60(const char* name) { return KZfiles_do_convert_mesh(name, KZfiles_read_mesh_v60); }
int KZfiles_convert_mesh_v52(const char* name) { return KZfiles_do_convert_mesh(name, KZfiles_read_mesh_v52); }
int KZfiles_convert_mesh_v50(const char* name) { return KZfiles_do_convert_mesh(name, KZfiles_read_mesh_v50); }
int KZfiles_convert_mesh_v34(const char* name) { return KZfiles_do_convert_mesh(name, KZfiles_read_mesh_v34); }
int KZfiles_convert_mesh_deck(const char* name) { return KZfiles_do_convert_mesh(name, KZfiles_read_mesh_deck); }

int KZfiles_convert_mesh(const char* name) {
    std::string path, temp;
    if (!mesh_paths(name, &path, &temp)) return -1;
    char magic[8] = {};
    {
        kz::BinReader r;
        if (!r.open(path)) return 0;
        if (!r.bytes(magic, 8)) return -1;
    }
    static const struct {
        int32_t version;
        int (*upgrade)(const char*);
    } table[] = {{70, KZfiles_convert_mesh_v70}, {62, KZfiles_convert_mesh_v62}, {60, KZfiles_convert_mesh_v60},
                 {52, KZfiles_convert_mesh_v52}, {50, KZfiles_convert_mesh_v50}, {34, KZfiles_convert_mesh_v34}};
    const int32_t version = KZforms_translate_mesh_ver(magic);
    if (version == 80) return 1;
    int (*upgrade)(const char*) = KZfiles_convert_mesh_deck;
    for (const auto& e : table)
        if (e.version == version) upgrade = e.upgrade;
    const int res = upgrade(name);
    if (version == 70)
        do_K_CHECK(res != K_SUCCESS, "KZfiles_convert_mesh_v70(file) != K_SUCCESS", __FILE__, __LINE__,
                   "KZfiles_convert_mesh");
    return res == 1 ? 1 : -1;
}

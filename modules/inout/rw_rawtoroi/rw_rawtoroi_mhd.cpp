// The file steps of the module class KZrw_rawtoroi: the AI segmentation's label volume (a MetaImage pair) read
// onto the ROI grid and sorted into numbered result classes, and a copy of the pair that was read saved under
// another name. The result comes from an outside program, so its header and data are checked against the ROI
// grid before anything of the module changes.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "arr.h"
#include "bindings/modules.h"
#include "err.h"
#include "fld.h"
#include "inout/common/roiform_first.h"
#include "threads/threads.h"

namespace {

constexpr const char* kModule = "rw_rawtoroi";

int fail(const char* text) {
    ERRverror(kModule, 96, " %s : Error!! %s", kModule, text);
    return -1;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

bool to_int(const std::string& s, long long& v) {
    const char* e = s.data() + s.size();
    auto r = std::from_chars(s.data(), e, v);
    return r.ec == std::errc() && r.ptr == e;
}

// A header line without its line end (LF or CR LF); false at the end of the file.
bool next_line(std::FILE* fp, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(fp)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// What the reader takes from a result header.
struct LabelHeader {
    bool type_ok = true;
    bool has_dims = false;
    bool bad_value = false;
    long long dim[3] = {0, 0, 0};
    long long bone_type = 0;
    long long offset[3] = {0, 0, 0};
};

// The values of a "key = v1 v2 ..." line into out; false when the line does not have that form.
bool values(const std::vector<std::string>& w, int n, long long* out) {
    if (static_cast<int>(w.size()) < 2 + n || w[1] != "=") return false;
    for (int i = 0; i < n; ++i)
        if (!to_int(w[2 + i], out[i])) return false;
    return true;
}

bool starts(const std::string& line, const char* key) { return line.compare(0, std::strlen(key), key) == 0; }

LabelHeader parse_header(std::FILE* fp) {
    LabelHeader h;
    std::string line;
    while (next_line(fp, line)) {
        const std::vector<std::string> w = words(line);
        if (starts(line, "ElementType")) {
            if (w.size() < 3 || w[1] != "=" || w[2] != "MET_SHORT") h.type_ok = false;
        } else if (starts(line, "DimSize")) {
            h.has_dims = values(w, 3, h.dim);
            if (!h.has_dims) h.bad_value = true;
        } else if (starts(line, "BoneType")) {
            if (!values(w, 1, &h.bone_type)) h.bad_value = true;
        } else if (starts(line, "Offset")) {
            if (!values(w, 3, h.offset)) h.bad_value = true;
        }
    }
    return h;
}

// The label box read onto the class list of the ROI grid, the grid's planes split over the threads, each reading
// the box's slices of its planes. BoneType 0 and 1 take labels 1 and 2 as classes 1 and 2 at once; BoneType 2
// stores the labels themselves and numbers them afterwards by their distance from the first label met in the
// file (ties to the lower label), so the classes run 1..count without gaps and no two labels share one. Every
// element of the list is written once on this pass; the result does not depend on the number of threads.
class LabelPlacer {
public:
    LabelPlacer(const int64_t grid[3], const long long lo[3], const long long dim[3], long long bone_type)
        : bone_type_(bone_type) {
        for (int a = 0; a < 3; ++a) grid_[a] = grid[a], lo_[a] = lo[a], dim_[a] = dim[a];
    }

    // Fills list from the data file of descriptor fd (the box's slices from offset 0); false on a short read.
    bool place(int fd, int* list) {
        const int64_t plane = grid_[0] * grid_[1];
        const int parts = kz::parts_for(grid_[2], std::max<int64_t>(1, kVoxelsPerPart / plane));
        std::vector<Seen> seen(static_cast<size_t>(parts));
        kz::run_parts(parts, grid_[2], [&](int64_t z0, int64_t z1, int p) { seen[p] = place_planes(fd, list, z0, z1); });
        present_.assign(bone_type_ == 2 ? 65536 : 0, 0);
        for (const Seen& s : seen) {  // in file order
            if (!s.ok) return false;
            has1_ |= s.has1;
            has2_ |= s.has2;
            if (first_ < 0) first_ = s.first;
            for (size_t l = 0; l < s.present.size(); ++l) present_[l] |= s.present[l];
        }
        if (!present_.empty()) present_[0] = 0;
        return true;
    }

    // Numbers the labels of BoneType 2 (in place over the box); the count of result classes ("bone_num").
    int finish(int* list) {
        if (bone_type_ == 0 || bone_type_ == 1) return has2_ ? 2 : has1_ ? 1 : 0;
        if (bone_type_ != 2 || first_ < 0) return 0;
        std::vector<int> distinct;
        for (int l = 1; l < 65536; ++l)
            if (present_[l]) distinct.push_back(l);
        const int b = first_;
        std::stable_sort(distinct.begin(), distinct.end(),
                         [b](int x, int y) { return std::abs(b - x) < std::abs(b - y); });
        std::vector<int> lut(65536, 0);
        bool identity = true;
        for (size_t r = 0; r < distinct.size(); ++r) {
            lut[distinct[r]] = static_cast<int>(r) + 1;
            identity = identity && distinct[r] == static_cast<int>(r) + 1;
        }
        if (!identity) {
            const int64_t box_plane = dim_[0] * dim_[1];
            kz::run_parts(kz::parts_for(dim_[2], std::max<int64_t>(1, kVoxelsPerPart / box_plane)), dim_[2],
                          [&](int64_t k0, int64_t k1, int) {
                              for (int64_t z = lo_[2] + k0; z < lo_[2] + k1; ++z)
                                  for (int64_t y = lo_[1]; y < lo_[1] + dim_[1]; ++y) {
                                      int* row = list + lo_[0] + grid_[0] * (y + grid_[1] * z);
                                      for (int64_t x = 0; x < dim_[0]; ++x) row[x] = lut[row[x]];
                                  }
                          });
        }
        return static_cast<int>(distinct.size());
    }

private:
    // Voxels of the grid one thread takes at least.
    static constexpr int64_t kVoxelsPerPart = int64_t(1) << 18;

    // What the labels of a run of planes hold.
    struct Seen {
        bool ok = true;
        bool has1 = false, has2 = false;
        int first = -1;                      // the first non-zero label (BoneType 2)
        std::vector<unsigned char> present;  // labels met (BoneType 2)
    };

    // Grid planes z0 to z1 - 1 of the list.
    Seen place_planes(int fd, int* list, int64_t z0, int64_t z1) const {
        const int64_t nx = grid_[0], ny = grid_[1], plane = nx * ny;
        const int64_t box_plane = dim_[0] * dim_[1];
        Seen seen;
        if (bone_type_ == 2) seen.present.assign(65536, 0);
        std::vector<uint16_t> slab;
        for (int64_t z = z0; z < z1; ++z) {
            int* pl = list + plane * z;
            if (z < lo_[2] || z >= lo_[2] + dim_[2]) {
                std::fill(pl, pl + plane, 0);
                continue;
            }
            if (slab.empty()) slab.resize(static_cast<size_t>(box_plane));
            if (!read_at(fd, slab.data(), static_cast<size_t>(box_plane) * 2,
                         static_cast<off_t>((z - lo_[2]) * box_plane * 2))) {
                seen.ok = false;
                return seen;
            }
            if (std::endian::native == std::endian::big)
                for (uint16_t& v : slab) v = static_cast<uint16_t>((v >> 8) | (v << 8));
            const uint16_t* s = slab.data();
            for (int64_t y = 0; y < ny; ++y) {
                int* row = pl + nx * y;
                if (y < lo_[1] || y >= lo_[1] + dim_[1]) {
                    std::fill(row, row + nx, 0);
                    continue;
                }
                std::fill(row, row + lo_[0], 0);
                std::fill(row + lo_[0] + dim_[0], row + nx, 0);
                put_row(row + lo_[0], s, seen);
                s += dim_[0];
            }
        }
        return seen;
    }

    // bytes at offset of fd into out; false on an error or the end of the file before them.
    static bool read_at(int fd, void* out, size_t bytes, off_t offset) {
        char* p = static_cast<char*>(out);
        while (bytes > 0) {
            const ssize_t r = ::pread(fd, p, bytes, offset);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            p += r, bytes -= static_cast<size_t>(r), offset += r;
        }
        return true;
    }

    void put_row(int* out, const uint16_t* s, Seen& seen) const {
        const int64_t n = dim_[0];
        if (bone_type_ == 0 || bone_type_ == 1) {
            bool has1 = false, has2 = false;
            for (int64_t x = 0; x < n; ++x) {
                const int v = s[x];
                out[x] = v == 1 || v == 2 ? v : 0;
                has1 |= v == 1;
                has2 |= v == 2;
            }
            seen.has1 |= has1;
            seen.has2 |= has2;
        } else if (bone_type_ == 2) {
            unsigned char* present = seen.present.data();
            for (int64_t x = 0; x < n; ++x) {
                const int v = s[x];
                out[x] = v;
                present[v] = 1;
            }
            if (seen.first < 0)
                for (int64_t x = 0; x < n; ++x)
                    if (s[x] != 0) {
                        seen.first = s[x];
                        break;
                    }
        } else {
            std::fill(out, out + n, 0);
        }
    }

    int64_t grid_[3];
    long long lo_[3], dim_[3];
    long long bone_type_;
    std::vector<unsigned char> present_;
    int first_ = -1;
    bool has1_ = false, has2_ = false;
};

}  // namespace

int KZrw_rawtoroi::KZrw_rawtoroi_read_mhd() {
    bone_num = 0;
    const std::string head = in_mhdname.c_str();
    std::FILE* hp = head.empty() ? nullptr : std::fopen(head.c_str(), "rb");
    if (!hp) return fail("file read error!");
    const LabelHeader h = parse_header(hp);
    std::fclose(hp);
    if (!h.type_ok) return fail("raw file type error");
    if (!h.has_dims || h.bad_value) return fail("file read error!");

    // The ROI grid and the first indices of its CT range.
    const OMobj_id roi = roi_in.obj_id();
    xp_long* d = nullptr;
    int nd = 0;
    int64_t grid[3] = {0, 0, 0};
    if (FLDget_dims_n(roi, &d, &nd) != 1 || !d) return fail("file read error!");
    if (nd == 3)
        for (int a = 0; a < 3; ++a) grid[a] = d[a];
    ARRfree(d);
    if (nd != 3 || grid[0] < 1 || grid[1] < 1 || grid[2] < 1 || grid[0] * grid[1] * grid[2] > INT32_MAX)
        return fail("file read error!");
    long long first[3];
    kz::inout::roi_first_indices(roiform_in, first);
    // The label box on the ROI grid must lie inside it; the offset is any integer the file holds, so its
    // distance from the grid's first index is taken without overflow.
    long long lo[3];
    for (int a = 0; a < 3; ++a) {
        if (h.dim[a] < 1 || h.dim[a] > grid[a]) return fail("file read error!");
        if (__builtin_sub_overflow(h.offset[a], first[a], &lo[a]) || lo[a] < 0 || lo[a] > grid[a] - h.dim[a])
            return fail("file read error!");
    }
    char rawbuf[KZ_PATH_LEN] = "";
    if (KZfutil_get_filname(head.c_str(), ".raw", rawbuf) != 1) return fail("file read error!");
    const std::string raw = rawbuf;
    if (kz::file_size64(raw) != h.dim[0] * h.dim[1] * h.dim[2] * 2) return fail("file read error!");
    std::FILE* rp = std::fopen(raw.c_str(), "rb");
    if (!rp) return fail("file read error!");

    int rtype = 0;
    char* roidata = nullptr;
    xp_long rsize = 0;
    const int64_t mul = grid[0] * grid[1] * grid[2];
    if (FLDget_node_data_n(roi, 0, &rtype, &roidata, &rsize, OM_GET_ARRAY_RD) != 1 || !roidata)
        return fail("file read error!");
    if (rtype != DTYPE_BYTE || rsize < mul) {
        ARRfree(roidata);
        std::fclose(rp);
        return fail("file read error!");
    }

    int dv[3] = {static_cast<int>(grid[0]), static_cast<int>(grid[1]), static_cast<int>(grid[2])};
    dims_val.set_array(OM_TYPE_INT, dv, 3, OM_SET_ARRAY_COPY);
    dims_mul = static_cast<int>(mul);
    read_mhdname = head;
    read_rawname = raw;
    list_arr.set_array_size(mul);
    orglist_arr.set_array_size(mul);
    int* list = static_cast<int*>(list_arr.ret_typed_array_ptr(OM_GET_ARRAY_WR, OM_TYPE_INT));
    auto* org = static_cast<unsigned char*>(orglist_arr.ret_typed_array_ptr(OM_GET_ARRAY_WR, OM_TYPE_BYTE));
    if (!list || !org) {
        if (list) ARRfree(list);
        if (org) ARRfree(org);
        ARRfree(roidata);
        std::fclose(rp);
        return fail("file read error!");
    }
    LabelPlacer placer(grid, lo, h.dim, h.bone_type);
    const bool placed = placer.place(fileno(rp), list);
    std::fclose(rp);
    const int classes = placed ? placer.finish(list) : 0;
    kz::run_parts(kz::parts_for(mul, int64_t(1) << 20), mul, [&](int64_t begin, int64_t end, int) {
        if (!placed) std::fill(list + begin, list + end, 0);
        std::memcpy(org + begin, roidata + begin, static_cast<size_t>(end - begin));
    });
    ARRfree(list);
    ARRfree(org);
    ARRfree(roidata);

    if (!placed) return fail("file read error!");
    if (classes == 0) return fail("Only zero values in .raw file!");
    bone_num = classes;
    end = 1;
    return 1;
}

int KZrw_rawtoroi::KZrw_rawtoroi_write_mhd() {
    const std::string in_head = read_mhdname.c_str(), in_raw = read_rawname.c_str();
    const std::string out_head = out_mhdname.c_str();
    std::FILE* hp = in_head.empty() ? nullptr : std::fopen(in_head.c_str(), "rb");
    if (!hp) return fail("file read error!");
    char out_raw[KZ_PATH_LEN] = "", raw_name[KZ_PATH_LEN] = "";
    kz::AtomicFile head, data;
    if (out_head.empty() || KZfutil_get_filname(out_head.c_str(), ".raw", out_raw) != 1 ||
        KZfutil_get_name_file(out_raw, raw_name) != 1 || !head.open(out_head)) {
        std::fclose(hp);
        return fail("file open error!");
    }
    std::string text, line;
    while (next_line(hp, line)) {
        if (starts(line, "ElementDataFile")) {
            const std::vector<std::string> w = words(line);
            line = (w.size() > 0 ? w[0] : "") + " " + (w.size() > 1 ? w[1] : "") + " " + raw_name;
        }
        text += line + "\r\n";
    }
    const bool read_ok = !std::ferror(hp);
    std::fclose(hp);
    if (!read_ok) return fail("file read error!");
    if (std::fwrite(text.data(), 1, text.size(), head.handle()) != text.size()) return fail("file open error!");

    std::FILE* rp = in_raw.empty() ? nullptr : std::fopen(in_raw.c_str(), "rb");
    if (!rp) return fail("file read error!");
    if (!data.open(out_raw)) {
        std::fclose(rp);
        return fail("file open error!");
    }
    std::vector<char> buf(1 << 20);
    bool ok = true;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), rp)) > 0)
        if (std::fwrite(buf.data(), 1, n, data.handle()) != n) {
            ok = false;
            break;
        }
    const bool rerr = std::ferror(rp) != 0;
    std::fclose(rp);
    if (rerr) return fail("file read error!");
    if (!ok || !data.commit() || !head.commit()) return fail("file open error!");
    return 1;
}

/*
 * Reads a tetrahedral mesh from a FIDAP neutral file into parts, and derives the boundary
 * triangles of such a mesh. The reader goes through the file once, front to back, so the counts,
 * the nodes and the element groups must come in that order. Tetrahedral groups are split into
 * parts as they are read, and the parts are renumbered by size at the end. The second function
 * takes solids with part numbers, finds the faces that bound a part, then sorts the nodes and
 * renumbers both lists to match. Results are blocks released with std::free, and the counts are
 * set only on success.
 */
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "calc/KZcalc_sort.h"
#include "KZfilter.h"
#include "KZfilter_faces.h"
#include "KZfilter_ixforms.h"

namespace kz {
namespace {

// Reads a text file line by line in large blocks; every line is cut at 511 characters.
class FidapLines {
public:
    explicit FidapLines(std::FILE* fp) : fp_(fp) {}
    bool next(std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            if (pos_ == len_) {
                len_ = std::fread(buf_, 1, sizeof(buf_), fp_);
                pos_ = 0;
                // False only when no byte was taken for this line, so a last line without a
                // newline is still delivered.
                if (len_ == 0) return any;
            }
            any = true;
            const char* start = buf_ + pos_;
            const void* nl = std::memchr(start, '\n', len_ - pos_);
            const std::size_t n = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : len_ - pos_;
            // What exceeds the limit is dropped, but pos_ still moves past it, so the next call
            // starts at the next line and not inside this one.
            if (line.size() < kMaxLine) line.append(start, std::min(n, kMaxLine - line.size()));
            pos_ += n;
            if (nl) {
                ++pos_;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
        }
    }

private:
    static constexpr std::size_t kMaxLine = 511;
    // Borrowed: the caller closes it, after the last call of next().
    std::FILE* fp_;
    char buf_[1 << 16];
    std::size_t pos_ = 0, len_ = 0;
};

// A cursor over one line that reads whitespace-separated numbers in the "C" notation.
struct Scan {
    // Points into the caller's string, which must stay unchanged while the cursor is in use.
    const char* p;
    const char* end;
    explicit Scan(const std::string& s, std::size_t from = 0)
        : p(s.data() + std::min(from, s.size())), end(s.data() + s.size()) {}
    void blanks() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    }
    template <class T>
    bool number(T& v) {
        blanks();
        // std::from_chars accepts a minus sign but no leading plus.
        if (p < end && *p == '+') ++p;
        const auto r = std::from_chars(p, end, v);
        // No digits and a value out of range both fail. Reading stops at the first character that
        // does not fit: "12.5" read as an integer gives 12 and leaves ".5".
        if (r.ec != std::errc()) return false;
        p = r.ptr;
        return true;
    }
    bool integer(long& v) { return number(v); }
    bool real(double& v) { return number(v); }
};

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Integer read at a character position of a line; false when the line is shorter or holds none.
bool int_at(const std::string& line, std::size_t pos, long& v) {
    if (pos >= line.size()) return false;
    Scan sc(line, pos);
    return sc.integer(v);
}

bool find_line(FidapLines& in, std::string& line, const char* prefix) {
    while (in.next(line))
        if (starts_with(line, prefix)) return true;
    return false;
}

}  // namespace
}  // namespace kz

int KZixforms_read_fidap_param(const char* path, int* nnodes, int* nsolid, int* ncluster, float** coords,
                               int** solist, int** clusterof) {
    *nnodes = *nsolid = *ncluster = 0;
    *coords = nullptr;
    *solist = *clusterof = nullptr;
    if (!path) return 0;
    std::FILE* fp = std::fopen(path, "rb");
    if (!fp) return 0;
    // Closes the file on every return below.
    struct Closer {
        std::FILE* fp;
        ~Closer() { std::fclose(fp); }
    } closer{fp};
    const std::int64_t fsize = kz::file_size64(path);
    if (fsize < 0) return 0;

    kz::FidapLines in(fp);
    std::string line;
    if (!in.next(line) || !kz::starts_with(line, "** FIDAP")) return -1;
    // Lines two to five are passed over; the sixth holds the counts.
    for (int i = 0; i < 4; ++i)
        if (!in.next(line)) return -1;
    if (!in.next(line)) return -1;
    long nn = 0, ne = 0, ng = 0, dim = 0;
    {
        kz::Scan sc(line);
        if (!sc.integer(nn) || !sc.integer(ne) || !sc.integer(ng) || !sc.integer(dim)) return -1;
    }
    // Every node line takes at least 7 bytes and every element line 9: counts beyond the file are refused.
    if (nn < 1 || ne < 1 || ng < 1 || dim != 3) return -1;
    // Keeps a false count from causing a huge allocation: a file of 700 bytes may declare at most
    // 101 nodes.
    if (nn > fsize / 7 + 1 || ne > fsize / 9 + 1 || ng > fsize / 6 + 1) return -1;

    std::vector<float> xyz;
    std::vector<int> solids, parts, work;
    try {
        xyz.assign(static_cast<std::size_t>(nn) * 3, 0.0f);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (!kz::find_line(in, line, "NODAL COORDINATES")) return -1;
    for (long i = 0; i < nn; ++i) {
        if (!in.next(line)) return -1;
        kz::Scan sc(line);
        long num = 0;
        double x, y, z;
        if (!sc.integer(num) || !sc.real(x) || !sc.real(y) || !sc.real(z)) return -1;
        // The number on the line, not its position, decides where the node is stored. Lines may
        // come in any order, a repeated number overwrites, and a number that never appears stays
        // at (0, 0, 0).
        if (num < 1 || num > nn) return -1;
        xyz[3 * (num - 1)] = static_cast<float>(x);
        xyz[3 * (num - 1) + 1] = static_cast<float>(y);
        xyz[3 * (num - 1) + 2] = static_cast<float>(z);
    }
    if (!kz::find_line(in, line, "ELEMENT GROUPS")) return -1;
    long declared = 0;  // elements of all groups so far
    int nparts = 0;
    for (long g = 0; g < ng; ++g) {
        if (!kz::find_line(in, line, "GROUP:")) return -1;
        long count = 0, per = 0, geom = 0;
        // The three values are found by byte offset in the line, with blanks skipped from there,
        // so a shifted column changes what is read.
        if (!kz::int_at(line, 25, count) || !kz::int_at(line, 45, per) || !kz::int_at(line, 76, geom)) return -1;
        // Tested against what is left of ne, so the groups together cannot exceed the declared
        // total; fewer elements are accepted.
        if (count < 0 || count > ne - declared) return -1;
        declared += count;
        if (!in.next(line)) return -1;
        const bool tet = geom == 5 && per == 4;
        try {
            work.clear();
            if (tet) work.reserve(static_cast<std::size_t>(count) * 4);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        for (long e = 0; e < count; ++e) {
            if (!in.next(line)) return -1;
            // Elements of other groups are still consumed line by line, so that the next search
            // starts behind them.
            if (!tet) continue;
            kz::Scan sc(line);
            long id, n[4];
            if (!sc.integer(id) || !sc.integer(n[0]) || !sc.integer(n[1]) || !sc.integer(n[2]) || !sc.integer(n[3]))
                return -1;
            for (long v : n)
                if (v < 1 || v > nn) return -1;
            // (a, b, c, d) is kept as (d, c, a, b)
            work.push_back(static_cast<int>(n[3] - 1));
            work.push_back(static_cast<int>(n[2] - 1));
            work.push_back(static_cast<int>(n[0] - 1));
            work.push_back(static_cast<int>(n[1] - 1));
        }
        if (!tet || count == 0) continue;
        int nc = 0;
        int *clist = nullptr, *cof = nullptr;
        if (KZfilter_reconstruct_cluster(static_cast<int>(count), work.data(), &nc, &clist, &cof) != 1) return -1;
        try {
            // clist is the group reordered by part, and cof runs parallel to clist, not to work;
            // the two must be appended together.
            solids.insert(solids.end(), clist, clist + 4 * count);
            // Parts count from 0 within a group. If earlier groups gave 2 parts, part 0 of this
            // one becomes 2; groups are never joined, even where they share faces.
            for (long e = 0; e < count; ++e) parts.push_back(cof[e] + nparts);
        } catch (const std::bad_alloc&) {
            std::free(clist);
            std::free(cof);
            return -1;
        }
        std::free(clist);
        std::free(cof);
        nparts += nc;
    }
    if (parts.empty()) return -1;

    // Parts by size: 0 the largest; equal sizes keep their order.
    std::vector<long> size(static_cast<std::size_t>(nparts), 0);
    for (int p : parts) ++size[p];
    std::vector<int> order(static_cast<std::size_t>(nparts)), renum(static_cast<std::size_t>(nparts));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return size[a] > size[b]; });
    // Inverts the order. Sizes 5, 2, 9 give order 2, 0, 1 and renum 1, 2, 0, so old part 2 becomes
    // part 0. The solids themselves stay where they are.
    for (int k = 0; k < nparts; ++k) renum[order[k]] = k;
    for (int& p : parts) p = renum[p];

    if (!kz::to_block(xyz, coords) || !kz::to_block(solids, solist) || !kz::to_block(parts, clusterof)) {
        std::free(*coords);
        std::free(*solist);
        std::free(*clusterof);
        *coords = nullptr;
        *solist = *clusterof = nullptr;
        return -1;
    }
    *nnodes = static_cast<int>(nn);
    *nsolid = static_cast<int>(parts.size());
    *ncluster = nparts;
    return 1;
}

int KZixforms_reconstruct_fidap(int nnodes, int nsolid, const int* solist, const int* clusterof, float* coords,
                                int* nshell, int* npairs, int** newsolist, int** shlist, int** shpairs,
                                int** pairlist) {
    *nshell = *npairs = 0;
    *newsolist = *shlist = *shpairs = *pairlist = nullptr;
    if (nnodes < 1 || nsolid < 1 || !solist || !clusterof || !coords) return -1;
    // The node numbers index newnum below, so they are checked before any work.
    for (long i = 0; i < 4L * nsolid; ++i)
        if (solist[i] < 0 || solist[i] >= nnodes) return -1;
    std::vector<int> tris, pairs, oldnum, newnum, sol;
    if (!kz::boundary_faces(nsolid, solist, clusterof, tris, pairs)) return -1;
    if (pairs.empty()) return -1;

    KfilterHash hash;
    KZfilter_hash_init(&hash);
    // Each pair is a key of two ints; the table reduces them to the distinct ones.
    for (std::size_t t = 0; t < pairs.size() / 2; ++t)
        if (KZfilter_hash_add_key(&pairs[2 * t], 2, &hash) < 0) {
            KZfilter_hash_free(&hash);
            return -1;
        }
    int np = 0;
    int* plist = nullptr;
    const int rc = KZfilter_hash_count_key(&hash, &np, &plist);
    KZfilter_hash_free(&hash);
    if (rc != 1) return -1;

    try {
        oldnum.resize(static_cast<std::size_t>(nnodes));
        newnum.resize(static_cast<std::size_t>(nnodes));
        sol.resize(4 * static_cast<std::size_t>(nsolid));
    } catch (const std::bad_alloc&) {
        std::free(plist);
        return -1;
    }
    std::iota(oldnum.begin(), oldnum.end(), 0);
    const int zyx[3] = {2, 1, 0};
    // Sorts coords in place and carries oldnum along: oldnum[k] is then the former number of the
    // node now at k. The caller's solist no longer fits coords after this.
    if (KZcalc_qsortf3(coords, oldnum.data(), nnodes, zyx) != 1) {
        std::free(plist);
        return -1;
    }
    // The inverse table, old to new: oldnum 2, 0, 1 gives newnum 1, 2, 0.
    for (int k = 0; k < nnodes; ++k) newnum[oldnum[k]] = k;
    for (std::size_t i = 0; i < sol.size(); ++i) sol[i] = newnum[solist[i]];
    // pairs holds part numbers, not nodes, and needs no translation.
    for (int& v : tris) v = newnum[v];

    if (!kz::to_block(sol, newsolist) || !kz::to_block(tris, shlist) || !kz::to_block(pairs, shpairs)) {
        std::free(*newsolist);
        std::free(*shlist);
        std::free(*shpairs);
        std::free(plist);
        *newsolist = *shlist = *shpairs = nullptr;
        return -1;
    }
    *nshell = static_cast<int>(pairs.size() / 2);
    *npairs = np;
    *pairlist = plist;
    return 1;
}

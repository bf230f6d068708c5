// The walk through a geometry file that every reader of its analysis part shares: header, the arrays before
// the rotation, the special-material items, the analysis header, its bulk arrays and its groups. Every count
// is checked against the bytes that remain before the reader moves.
#include <cstring>

#include "files_internal.h"

namespace kz::files {

// Reads the magic and seven integers. The fields of b are stored before the sign test, so after a
// false return they may be negative and must not be used. The value of reconst is passed on
// untested; geom_to_after limits it to 0 or 1.
bool geom_read_header(BinReader& r, GeomBefore* b) {
    int32_t c[7];
    if (!read_magic(r, "GEO130", 6) || !r.i32s(c, 7)) return false;
    b->reconst = c[0];
    b->nnodes = c[1], b->nsolid = c[2], b->nshell = c[3], b->nkind = c[4], b->nshkey = c[5], b->nspeckey = c[6];
    for (int k = 1; k < 7; ++k)
        if (c[k] < 0) return false;
    return true;
}

bool geom_skip_before_arrays(BinReader& r, const GeomBefore& b, double* centre, double* matrix) {
    // Bytes per entry: 4 a kind, 12 a node (three floats), 20 a solid (four nodes and a kind), 20
    // a shell (three nodes and a pair), 12 a shell key. One kind, 4 nodes, 1 solid, 4 shells and 1
    // key give 4+48+20+80+12 = 164. The sum is unsigned, so it relies on counts already tested as
    // non-negative.
    const uint64_t n = 4ull * b.nkind + 12ull * b.nnodes + 20ull * b.nsolid + 20ull * b.nshell + 12ull * b.nshkey;
    if (!r.skip(n)) return false;
    double c[3], m[16];
    return r.f64s(centre ? centre : c, 3) && r.f64s(matrix ? matrix : m, 16);
}

int spec_width(int type, int list) {
    // Integers per list entry, row by type and column by list. Type 3 has no lists, and an unknown
    // type or list gives 0.
    static const int w[5][2] = {{1, 0}, {1, 3}, {3, 3}, {0, 0}, {2, 1}};
    return type >= 0 && type < 5 && (list == 0 || list == 1) ? w[type][list] : 0;
}

bool geom_skip_spec_items(BinReader& r, const GeomBefore& b) {
    // An item with empty lists still takes five integers, 20 bytes, which bounds the loop before
    // it starts.
    if (!r.fits(b.nspeckey, 20)) return false;
    for (int32_t k = 0; k < b.nspeckey; ++k) {
        int32_t h[5];  // bprop[2], type, counts[2]
        if (!r.i32s(h, 5) || h[2] < 0 || h[2] > 4 || h[3] < 0 || h[4] < 0) return false;
        // A type 1 item with counts 5 and 2 has 5*1 + 2*3 = 11 integers, so 44 bytes are skipped.
        if (!r.skip(4ull * (uint64_t(h[3]) * spec_width(h[2], 0) + uint64_t(h[4]) * spec_width(h[2], 1)))) return false;
    }
    return true;
}

bool geom_to_after(BinReader& r, GeomBefore* b, double* centre, double* matrix) {
    // The order matters: each step sizes its move by counts that the header read has tested. A
    // file with reconst 0 also passes, although no analysis header is promised there.
    return geom_read_header(r, b) && (b->reconst == 0 || b->reconst == 1) &&
           geom_skip_before_arrays(r, *b, centre, matrix) && geom_skip_spec_items(r, *b);
}

bool geom_read_after(BinReader& r, GeomAfter* a) {
    int32_t h[13];
    if (!r.i32s(h, 13)) return false;
    // The 13 integers are four mesh counts, three for gaps, three for contacts, two for trusses
    // and the property count, the order in which the writers put them.
    a->nnodes = h[0], a->nsolid = h[1], a->nrubb = h[2], a->nshell = h[3];
    std::memcpy(a->ngaps, h + 4, sizeof a->ngaps);
    std::memcpy(a->ntouchs, h + 7, sizeof a->ntouchs);
    std::memcpy(a->ntruss, h + 10, sizeof a->ntruss);
    a->nprop = h[12];
    for (auto& t : a->tables)
        if (!r.i32s(t, 10)) return false;
    for (int k = 0; k < 13; ++k)
        if (h[k] < 0) return false;
    return true;
}

bool geom_skip_after_arrays(BinReader& r, const GeomAfter& a) {
    // Three coordinate sets take 36 bytes a node, four nodes and a property 20 a solid, three
    // nodes and a property 16 a shell.
    return r.skip(36ull * a.nnodes + 20ull * a.nsolid + (a.nshell > 0 ? 16ull * a.nshell : 0));
}

bool geom_skip_groups(BinReader& r, const GeomAfter& a) {
    // Running sums in 64 bits, so adding many 32-bit counts cannot wrap before they are compared
    // with the header's totals.
    int64_t nd = 0, sh = 0;
    if (!r.fits(a.ngaps[2], 8)) return false;
    for (int32_t k = 0; k < a.ngaps[2]; ++k) {
        int32_t c[2];
        if (!r.i32s(c, 2) || c[0] < 0 || c[1] < 0) return false;
        nd += c[0], sh += c[1];
        // A gap node takes 28 bytes (two integers, three floats, two floats) and a gap shell 24
        // (six integers). Counts 3 and 2 skip 84 + 48 = 132.
        if (nd > a.ngaps[0] || sh > a.ngaps[1] || !r.skip(28ull * c[0] + 24ull * c[1])) return false;
    }
    int64_t tri = 0;
    if (!r.fits(a.ntouchs[1], 8)) return false;
    for (int32_t k = 0; k < a.ntouchs[1]; ++k) {
        int32_t c[2];
        if (!r.i32s(c, 2) || c[0] < 0 || c[1] < 0) return false;
        tri += int64_t{c[0]} + c[1];
        if (tri > a.ntouchs[0] || !r.skip(12ull * (uint64_t(c[0]) + uint64_t(c[1])))) return false;
    }
    // The sp_limit pairs lie between the contact groups and the truss groups, so they are passed
    // here and not at the end.
    if (!r.skip(8ull * a.ntouchs[2])) return false;
    int64_t mem = 0;
    if (!r.fits(a.ntruss[1], 4)) return false;
    for (int32_t k = 0; k < a.ntruss[1]; ++k) {
        int32_t n = 0;
        if (!r.i32(n) || n < 0) return false;
        mem += n;
        if (mem > a.ntruss[0] || !r.skip(8ull * n)) return false;
    }
    return true;
}

// Tables 0, 2 and 4 hold the solid counts. If they add up to 1 with that 1 in the first slot, but
// the model has, say, 5000 solids, the slot becomes 5000.
void geom_repair_single_group(GeomAfter* a) {
    int64_t sum = 0;
    for (int t : {0, 2, 4})
        for (int32_t v : a->tables[t]) sum += v;
    if (a->tables[0][0] == 1 && sum == 1 && a->nsolid != 1) a->tables[0][0] = a->nsolid;
}

int32_t geom_count_used(const int32_t table[10]) {
    int32_t n = 0;
    for (int k = 0; k < 10; ++k) n += table[k] > 0 ? 1 : 0;
    return n;
}

// The groups, the sp_limit pairs and the bulk arrays that follow the analysis header must fit in what remains
// of the file before any count reaches the group (which sizes its arrays by them).
bool geom_after_fits(const BinReader& r, const GeomAfter& a) {
    // Each term is at most 36 times a 32-bit count, so the 64-bit sum cannot overflow. The reader
    // must stand right after the analysis header for the comparison to hold.
    const uint64_t need = 36ull * a.nnodes + 20ull * a.nsolid + (a.nshell > 0 ? 16ull * a.nshell : 0) +
                          8ull * a.ngaps[2] + 28ull * a.ngaps[0] + 24ull * a.ngaps[1] + 8ull * a.ntouchs[1] +
                          12ull * a.ntouchs[0] + 8ull * a.ntouchs[2] + 4ull * a.ntruss[1] + 8ull * a.ntruss[0];
    return need <= r.remaining();
}

// Header, before part and analysis header, with the counts that the readers of the model test.
bool geom_open_after(BinReader& r, GeomBefore* b, GeomAfter* a, bool test_after) {
    // A file with reconst 0 has to be turned away before geom_read_after, which would take
    // whatever follows for a header. The repair comes last, once the counts are accepted.
    if (!geom_to_after(r, b) || b->reconst == 0) return false;
    if (b->nnodes < 1 || b->nsolid < 1 || b->nkind < 1 || b->nshkey < 1) return false;
    if (!geom_read_after(r, a)) return false;
    if (test_after && (a->nnodes < 1 || a->nprop < 1 || a->nsolid < 1)) return false;
    if (!geom_after_fits(r, *a)) return false;
    geom_repair_single_group(a);
    return true;
}

// Fills slots 4 to 15 and leaves 0 to 3 as they were, so info needs room for at least 16 values.
void geom_fill_info(const GeomAfter& a, int32_t* info) {
    info[4] = a.nprop;
    info[5] = geom_count_used(a.tables[0]);
    info[6] = geom_count_used(a.tables[2]);
    info[7] = geom_count_used(a.tables[4]);
    info[8] = a.nnodes;
    info[9] = a.nshell;
    info[10] = a.nsolid;
    info[11] = a.nrubb;
    info[12] = a.ngaps[0];
    info[13] = a.ngaps[1];
    info[14] = a.ntouchs[0];
    info[15] = a.ntruss[0];
}

}  // namespace kz::files

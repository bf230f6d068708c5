// Writer of the binary analysis input: how every project field is coded in "EXEC.BINP".
#include <cmath>
#include <cstring>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#include "calcprop/KZcalcprop.h"
#include "KZforms_exbin.h"

namespace kz {
namespace {

// Material number of a material mask: g when the mask is exactly the bit of group g (1-9) of
// the bone, other-material or (solids only) rubber field; else 0.
int32_t material_number(int32_t mask, bool solid) {
    // The test runs on unsigned bits, so a negative mask is handled like any other pattern; the
    // power-of-two check below also rejects masks with several groups set.
    const uint32_t m = static_cast<uint32_t>(mask);
    if (m == 0 || (m & (m - 1)) != 0) return 0;
    int bit = 0;
    while (!(m & (1u << bit))) ++bit;
    // Each field takes ten bits. Mask 0x2000 is bit 13, so field 1 and group 3 give 3; bit 23 also
    // gives 3 for a solid but 0 for a shell. Bits 10 and 20 have group 0 and give 0.
    const int g = bit % 10, field = bit / 10;
    if (g == 0 || field > 2 || (field == 2 && !solid)) return 0;
    return g;
}

// Looks at the whole first field, bits 0 to 9, and accepts several bits. Mask 0x6 therefore has
// bone flag 1 although its material number is 0.
int32_t bone_flag(int32_t mask) { return (mask & 0x3FF) ? 1 : 0; }

// A null array is accepted only when the count is zero or less. With a positive count the writer
// is marked as failed, which the block functions report through their final w.ok().
void write_f32s(BinWriter& w, const float* a, int64_t n) {
    if (n <= 0) return;
    if (a)
        w.f32s(a, static_cast<size_t>(n));
    else
        w.fail();
}

void write_i32s(BinWriter& w, const int32_t* a, int64_t n) {
    if (n <= 0) return;
    if (a)
        w.i32s(a, static_cast<size_t>(n));
    else
        w.fail();
}

// Writes the counts first and then the arrays they size. Optional arrays are left out when their
// count is zero, with no other marker in the file, so the counts and the order of the arrays must
// stay in step with the reader.
bool geom_block(BinWriter& w, const PRJform_geom* g, const PRJform_prop* p) {
    if (!g || !p || g->nnodes < 1 || g->nsolid < 0 || g->nshell < 0) return false;
    w.i32(g->nnodes);
    w.i32(g->nsolid);
    w.i32(g->nrubb);
    w.i32(g->nshell);
    w.i32(g->ngaps[0]);
    w.i32(g->ngaps[1]);
    w.i32(g->ntruss[0]);
    write_f32s(w, g->coords, 3ll * g->nnodes);
    // Sizing the buffers relies on the check for negative counts above; a negative count cast to
    // size_t would ask for a huge allocation.
    std::vector<int32_t> num(static_cast<size_t>(g->nsolid)), bone(static_cast<size_t>(g->nsolid));
    if (g->nsolid > 0 && !g->soprop) return false;
    for (int32_t i = 0; i < g->nsolid; ++i) {
        num[i] = material_number(g->soprop[i], true);
        bone[i] = bone_flag(g->soprop[i]);
    }
    write_i32s(w, num.data(), g->nsolid);
    write_i32s(w, bone.data(), g->nsolid);
    write_i32s(w, g->solist, 4ll * g->nsolid);
    if (g->nshell >= 1) {
        if (!g->shprop) return false;
        // The two solid buffers are used again here, resized to the shell count; their solid
        // contents are already written.
        num.assign(static_cast<size_t>(g->nshell), 0);
        bone.assign(static_cast<size_t>(g->nshell), 0);
        for (int32_t i = 0; i < g->nshell; ++i) {
            num[i] = material_number(g->shprop[i], false);
            bone[i] = bone_flag(g->shprop[i]);
        }
        write_i32s(w, num.data(), g->nshell);
        write_i32s(w, bone.data(), g->nshell);
        write_i32s(w, g->shlist, 3ll * g->nshell);
        // This seventh value travels with the geometry, while prop_block writes only shdat 0 to 5.
        write_f32s(w, p->shdat[6], g->nshell);
    }
    if (g->ngaps[0] >= 1) {
        write_i32s(w, g->gandlist, 2ll * g->ngaps[0]);
        // Only the fixed gap length is written here; gadat 1 and 2 follow in prop_block, sized by
        // p->ngap. counts_agree makes that count equal to ngaps[0].
        write_f32s(w, p->gadat[0], g->ngaps[0]);
        write_f32s(w, g->ganorm, 3ll * g->ngaps[0]);
    }
    if (g->ngaps[1] >= 1) {
        write_i32s(w, g->gashlist, 6ll * g->ngaps[1]);
        write_f32s(w, p->gashdat[0], g->ngaps[1]);
        write_f32s(w, p->gashdat[1], g->ngaps[1]);
    }
    // The limit keeps the index inside the per-group arrays trussnum and trusslist.
    const int32_t ngroups = g->ntruss[1] < KZ_GEOM_MAXTRUSS ? g->ntruss[1] : KZ_GEOM_MAXTRUSS;
    // One group number per member, counted from 1: trussnum 2 and 3 give 1 1 2 2 2. The node pairs
    // below follow in the same group order, so entry k of both lists is the same member.
    for (int32_t t = 0; t < ngroups; ++t)
        for (int32_t k = 0; k < g->trussnum[t]; ++k) w.i32(t + 1);
    for (int32_t t = 0; t < ngroups; ++t) write_i32s(w, g->trusslist[t], 2ll * g->trussnum[t]);
    return w.ok();
}

// Writes the settings in a fixed order and size: switched-off options are filled with substitute
// values instead of being left out, so later fields keep their position. A repeat run differs only
// in the loop count and in out_after_break.
bool set_block(BinWriter& w, const PRJform_set* s, int32_t iloop, bool repeat) {
    w.i32(s->solver1);
    w.i32s(s->solver2, 3);
    w.i32(repeat ? iloop : s->solvloop);
    w.f64(s->thres_range);
    w.i32(s->analstep);
    w.i32(s->elemnum);
    w.i32(s->interval_type);
    w.i32(s->outputstep);
    w.f64(s->outputtime);
    w.i32(s->asciiout);
    w.i32(s->printout);
    w.i32(s->solv_kind);
    // The GPU setting counts only for solver kind 2; other kinds get -1 in its place.
    w.i32(s->solv_kind == 2 ? s->solv_gpu : -1);
    w.i32(s->solv_corenum);
    // The two solver types keep separate preprocessing choices in the settings, but the file has a
    // single field for them.
    w.i32(s->solver_type == 0 ? s->preprocess : s->preprocess2);
    w.i32(s->solv_mem);
    w.f64(s->break_strain);
    w.i32(s->allowinvert);
    w.f32(static_cast<float>(s->coeff_dec));
    w.f32(static_cast<float>(s->solalpha));
    w.f32(static_cast<float>(s->arc_length));
    w.i32(s->arc_step);
    w.i32(s->brkloop);
    w.i32(s->tochloop);
    w.i32(s->substep);
    w.i32(s->loop_method);
    if (s->lim_break) {
        w.i32s(s->lim_bshell, 3);
        w.i32s(s->lim_bsolid, 3);
    } else {
        // 24 bytes stand for the six 32-bit limits of the other branch.
        w.zeros(24);
    }
    // The after-break setting is passed on in a repeat run, or in a first run whose solver type
    // and solver mode match one of these two pairs; otherwise 0 is written.
    const bool after = repeat || (s->solver_type == 1 && s->solver2[1] == 1) || (s->solver_type == 0 && s->solver1 == 2);
    w.i32(after ? s->out_after_break : 0);
    if (s->out_item) {
        w.i32s(s->out_nditem, 4);
        w.i32s(s->out_clitem, 9);
    } else {
        // Without an item selection all 13 flags, 4 for nodes and elements and 9 for the second
        // list, are set to 1.
        for (int k = 0; k < 13; ++k) w.i32(1);
    }
    w.i32(s->out_restart);
    w.i32(s->use_restart);
    return w.ok();
}

// Writes the property arrays with the counts of the property record. The geometry is needed only
// for the member count of each truss group.
bool prop_block(BinWriter& w, const PRJform_prop* p, const PRJform_geom* g) {
    const int64_t ns = p->nsolid, nsh = p->nshell;
    for (auto a : p->sodat) write_f32s(w, a, ns);
    write_i32s(w, p->soyieldfunc, ns);
    for (auto a : p->sooptparam) write_f32s(w, a, ns);
    if (nsh >= 1) {
        for (int k = 0; k < 6; ++k) write_f32s(w, p->shdat[k], nsh);
        write_i32s(w, p->shyieldfunc, nsh);
        for (auto a : p->shoptparam) write_f32s(w, a, nsh);
    }
    if (p->ngap >= 1) {
        write_f32s(w, p->gadat[1], 3ll * p->ngap);
        write_f32s(w, p->gadat[2], p->ngap);
    }
    w.i32(p->ntrussgrp);
    if (p->ntrussgrp > 0 && !p->trusses) return false;
    for (int32_t t = 0; t < p->ntrussgrp; ++t) {
        const PRJform_prop_truss& tr = p->trusses[t];
        // A table without rows or with a negative length is written as length 0, so its group
        // still has an entry.
        const int32_t len = tr.table.rows ? (tr.table.len > 0 ? tr.table.len : 0) : 0;
        // the tension per member; a group without members (or beyond the model's groups) takes
        // the undivided value
        const int32_t members = (t < KZ_GEOM_MAXTRUSS && t < g->ntruss[1]) ? g->trussnum[t] : 0;
        w.i32(len);
        for (int32_t k = 0; k < len; ++k) {
            w.f64(tr.table.rows[k].strain);
            // The table's tension is scaled by mag and belongs to the whole group. Tension 100
            // with mag 2 and 4 members is written as 50.
            const double tension = tr.table.rows[k].tension * tr.mag;
            w.f64(members > 0 ? tension / members : tension);
        }
    }
    return w.ok();
}

// One load entry of the load block, described before anything is written so that the count
// and the entries always agree.
struct LoadEntry {
    // The same index selects the force record and its condition case, so both arrays must be kept
    // in the same order.
    int32_t load;  // index of the load record
    int32_t kind;
    int32_t part;  // type 0/2: direction; type 1: 0 force part, 1 moment part
};

// The stored time tables are multiplied by this value when written, so it sets the scale of both
// the interval times and the load times.
double endtime_of(const PRJform_set* s, const PRJform_cond* c) {
    return (s->solver_type == 1 && s->solver2[2] == 1) ? c->dend_time : c->send_time;
}

// Turns each load into zero or more entries and checks the pointers and sub-load numbers that
// load_entry later uses without checks of its own. Returning false may leave a partly filled plan,
// which must not be written.
bool plan_loads(const PRJform_forc* f, const PRJform_cond* c, std::vector<LoadEntry>& out) {
    for (int32_t i = 0; i < f->nforce; ++i) {
        const PRJform_force& r = f->force[i];
        // A load without nodes is skipped before its condition case is looked at, so it may lack
        // one.
        if (r.nnodes < 1) continue;
        if (!r.para_val || !r.nlists) return false;
        // every load with nodes needs its condition case, with time entries that name a sub-load
        if (i >= c->ncase || !c->cases) return false;
        const PRJform_cond_case& cs = c->cases[i];
        // A case with no time entries is accepted and may then have null tables.
        if (cs.ntimes < 0 || (cs.ntimes > 0 && (!cs.time_loadno || !cs.time_table || !cs.base_magnify ||
                                                !cs.rot_magnify || !cs.disp_magnify || !cs.pres_magnify)))
            return false;
        // 0 selects the load's own direction and 1 to 10 a sub-load. Number 10 reads subunit 27 to
        // 29 in load_entry, so a larger number would index beyond the accepted range.
        for (int32_t j = 0; j < cs.ntimes; ++j)
            if (cs.time_loadno[j] < 0 || cs.time_loadno[j] > 10) return false;
        switch (r.type) {
            // A type 0 load becomes one per-node value entry when flags[2] is 1. Otherwise it is
            // split into three entries, because the direction may change with time and each
            // component then needs its own time curve.
            case 0:
                if (r.flags[2] == 1)
                    out.push_back({i, 3, 0});
                else
                    for (int d = 0; d < 3; ++d) out.push_back({i, 0, d});
                break;
            case 1: {
                double s = 0.0;
                // Absolute values are summed so that opposite nodal values, such as 5 and -5, do
                // not cancel and drop the entry.
                for (int32_t k = 0; k < r.nnodes; ++k) s += std::fabs(r.para_val[k]);
                if (s > 1e-10) out.push_back({i, 0, 0});
                // Force and moment have separate magnification curves, so they become separate
                // entries. A type 1 load can give none, one or both.
                if (std::fabs(r.rotate[0]) + std::fabs(r.rotate[1]) + std::fabs(r.rotate[2]) > 1e-10)
                    out.push_back({i, 0, 1});
                break;
            }
            case 2:
                // Flag 0 marks a prescribed direction. forc_blocks uses the same test to write
                // constraint code 2, so the two must change together.
                for (int d = 0; d < 3; ++d)
                    if (r.flags[d] == 0) out.push_back({i, 1, d});
                break;
            case 3:
                out.push_back({i, 2, 0});
                break;
            default:
                break;  // other types carry no entry
        }
    }
    return true;
}

// Writes one planned entry: times, one factor per time, the nodes, then the nodal values. Where
// the direction varies with time it is part of the factor; for type 1 it is part of the nodal
// columns instead.
void load_entry(BinWriter& w, const LoadEntry& e, const PRJform_force& r, const PRJform_cond_case& cs, double endtime) {
    const int32_t n = r.nnodes, nt = cs.ntimes;
    auto comp = [&](int32_t j, int d) {
        // Sub-loads are numbered from 1 with three components each: sub-load 2, direction 1 reads
        // subunit[4].
        return cs.time_loadno[j] != 0 ? r.subunit[3 * (cs.time_loadno[j] - 1) + d] : r.units[d];
    };
    w.i32(e.kind);
    w.i32(nt);
    // Table times are fractions of the end time: 0.5 with an end time of 0.2 is written as 0.1.
    for (int32_t j = 0; j < nt; ++j) w.f64(cs.time_table[j] * endtime);
    for (int32_t j = 0; j < nt; ++j) {
        double v = 0.0;
        if (r.type == 0 && e.kind == 0)
            v = cs.base_magnify[j] * comp(j, e.part);
        else if (r.type == 0 || (r.type == 1 && e.part == 0))
            v = cs.base_magnify[j];
        else if (r.type == 1)
            v = cs.rot_magnify[j];
        else if (r.type == 2)
            v = cs.disp_magnify[j] * comp(j, e.part);
        else
            v = cs.pres_magnify[j];
        w.f64(v);
    }
    w.i32(n);
    if (e.kind == 3) w.i32s(r.nodenum, 2);
    w.i32s(r.nlists, static_cast<size_t>(n));
    if (e.kind == 2) {
        // This kind has one value for the whole surface, so the entry ends here without per-node
        // columns.
        w.f32(static_cast<float>(r.sums[0]));
        return;
    }
    if (e.kind == 3) {
        // The total is shared equally among the nodes: a sum of 12 over 4 nodes gives 3 for each.
        const float each = static_cast<float>(r.sums[0]) / static_cast<float>(n);
        for (int32_t k = 0; k < n; ++k) w.f32(each);
        return;
    }
    // Kinds 0 and 1 carry all six columns, one whole column after another, with zeros where the
    // entry has no component. For a type 1 force with units (0, 0, -1) and nodal value 5, column 2
    // gets -5.
    for (int col = 0; col < 6; ++col) {
        for (int32_t k = 0; k < n; ++k) {
            float v = 0.0f;
            if (r.type == 1 && e.part == 0 && col < 3)
                v = static_cast<float>(r.units[col] * r.para_val[k]);
            else if (r.type == 1 && e.part == 1 && col >= 3)
                v = static_cast<float>(r.rotate[col - 3]);
            else if (r.type != 1 && col == e.part)
                v = static_cast<float>(r.para_val[k]);
            w.f32(v);
        }
    }
}

// Surfaces are equal only with the same faces in the same order. Two empty surfaces are equal, and
// memcmp is not called for them.
bool equal_surface(const int32_t* a, int32_t na, const int32_t* b, int32_t nb) {
    return na == nb && (na == 0 || std::memcmp(a, b, sizeof(int32_t) * 3 * static_cast<size_t>(na)) == 0);
}

// Writes each distinct contact surface once under a number, then the groups as pairs of these
// numbers. Without contact pairs the block is just the flag 0.
bool contact_block(BinWriter& w, const PRJform_geom* g, const PRJform_prop* p) {
    const int32_t contact = g->ntouchs[0] > 0 ? 1 : 0;
    w.i32(contact);
    if (!contact) return w.ok();
    const int32_t ng = g->ntouchs[1];
    // The friction and similar per-group values in touchdat are written with the geometry's group
    // count, so the property record must have the same number of groups.
    if (!g->ntouch || !g->touchmlist || p->ntouchgrp != ng || (ng > 0 && (!p->touchdat[0] || !p->touchdat[1])))
        return false;
    w.i32(g->ntouchs[2]);
    if (g->ntouchs[2] > 0) write_i32s(w, g->touchpairs, 2ll * g->ntouchs[2]);
    // surfaces: A(g) the slave faces, B(g) the master faces of group g
    struct Surf {
        const int32_t* faces;
        int32_t n;
        int32_t id;
    };
    std::vector<Surf> a(static_cast<size_t>(ng)), b(static_cast<size_t>(ng));
    // Counts faces, not integers; the master faces of a group come before its slave faces. With
    // ntouch 2, 3, 1, 4 the surfaces start at faces 0, 2, 5 and 6.
    int64_t at = 0;
    for (int32_t k = 0; k < ng; ++k) {
        const int32_t m = g->ntouch[2 * k], s = g->ntouch[2 * k + 1];
        b[k] = {g->touchmlist + 3 * at, m, 0};
        a[k] = {g->touchmlist + 3 * (at + m), s, 0};
        at += static_cast<int64_t>(m) + s;
    }
    int32_t n = 0;
    for (int32_t k = 0; k < ng; ++k) {
        for (int side = 0; side < 2; ++side) {
            Surf& me = side == 0 ? a[k] : b[k];
            // Only earlier groups are searched, and the search stops at the first match. The same
            // side is compared before the opposite one; the two sides of one group are not
            // compared with each other.
            for (int32_t q = 0; q < k && me.id == 0; ++q) {
                const Surf& first = side == 0 ? a[q] : b[q];
                const Surf& second = side == 0 ? b[q] : a[q];
                if (equal_surface(me.faces, me.n, first.faces, first.n))
                    me.id = first.id;
                else if (equal_surface(me.faces, me.n, second.faces, second.n))
                    me.id = second.id;
            }
            // Numbers start at 1 and rise in visiting order, slave before master in each group.
            // The writing loop below depends on this order.
            if (me.id == 0) me.id = ++n;
        }
    }
    w.i32(n);
    int32_t written = 0;
    for (int32_t k = 0; k < ng; ++k) {
        for (const Surf* s : {&a[k], &b[k]}) {
            // A number not above the count written so far belongs to a surface already in the
            // file. With numbers 1, 2 for the first group and 1, 3 for the second, the second 1 is
            // skipped and 3 is written.
            if (s->id <= written) continue;
            w.i32(s->id);
            w.i32(s->n);
            write_i32s(w, s->faces, 3ll * s->n);
            ++written;
        }
    }
    w.i32(ng);
    for (int32_t k = 0; k < ng; ++k) {
        w.i32(a[k].id);
        w.i32(b[k].id);
    }
    write_f32s(w, p->touchdat[0], ng);
    write_f32s(w, p->touchdat[1], ng);
    return w.ok();
}

// Writes time intervals, loads, constraints, velocities and contact, in that order. Each list is
// preceded by its count, so every counting loop must use the same skip conditions as the loop that
// writes the entries.
bool forc_blocks(BinWriter& w, const PRJform_set* s, const PRJform_geom* g, const PRJform_prop* p,
                 const PRJform_forc* f, const PRJform_cond* c) {
    // The interval limit matches the fixed-size times and divide arrays of the PRJform_exbin
    // record.
    if (c->kukan < 0 || c->kukan > KZ_COND_MAXKUKAN || f->nforce < 0 || f->nlimit < 0 || f->nveloc < 0 ||
        c->ncase < 0 || (f->nforce > 0 && !f->force) || (f->nlimit > 0 && !f->limit) || (f->nveloc > 0 && !f->veloc))
        return false;
    std::vector<LoadEntry> plan;
    // Planning comes before the first write, so an unusable load is found before this block has
    // put anything in the file.
    if (!plan_loads(f, c, plan)) return false;
    const double endtime = endtime_of(s, c);
    w.f64(endtime);
    w.i32(c->kukan);
    for (int32_t k = 0; k < c->kukan; ++k) w.f64(c->times[k] * endtime);
    w.i32s(c->divide, static_cast<size_t>(c->kukan));
    w.i32(static_cast<int32_t>(plan.size()));
    for (const LoadEntry& e : plan) load_entry(w, e, f->force[e.load], c->cases[e.load], endtime);
    // constraints, then the prescribed displacements as constraints
    int32_t nconst = 0;
    for (int32_t i = 0; i < f->nlimit; ++i) {
        if (f->limit[i].nnodes >= 1) {
            if (!f->limit[i].nlists) return false;
            ++nconst;
        }
    }
    // The node lists of these loads were already checked in plan_loads.
    for (int32_t i = 0; i < f->nforce; ++i)
        if (f->force[i].type == 2 && f->force[i].nnodes >= 1) ++nconst;
    w.i32(nconst);
    for (int32_t i = 0; i < f->nlimit; ++i) {
        const PRJform_limit& l = f->limit[i];
        if (l.nnodes < 1) continue;
        w.i32(l.nnodes);
        w.i32s(l.nlists, static_cast<size_t>(l.nnodes));
        const int32_t codes[6] = {l.lx_val, l.ly_val, l.lz_val, l.lx_rot, l.ly_rot, l.lz_rot};
        w.i32s(codes, 6);
    }
    for (int32_t i = 0; i < f->nforce; ++i) {
        const PRJform_force& r = f->force[i];
        if (r.type != 2 || r.nnodes < 1) continue;
        w.i32(r.nnodes);
        w.i32s(r.nlists, static_cast<size_t>(r.nnodes));
        // Prescribed directions get code 2 and the others 0; the 12 zero bytes are the three
        // rotation codes.
        for (int d = 0; d < 3; ++d) w.i32(r.flags[d] == 0 ? 2 : 0);
        w.zeros(12);
    }
    int32_t nvel = 0;
    for (int32_t i = 0; i < f->nveloc; ++i) {
        const PRJform_veloc& v = f->veloc[i];
        // An entry without solids is left out even if it lists shells.
        if (v.nsolid < 1) continue;
        if (!v.solidno || v.nshell < 0 || (v.nshell > 0 && !v.shellno)) return false;
        ++nvel;
    }
    w.i32(nvel);
    int32_t seq = 0;
    for (int32_t i = 0; i < f->nveloc; ++i) {
        const PRJform_veloc& v = f->veloc[i];
        if (v.nsolid < 1) continue;
        // Numbers only the entries that are written, so skipped ones leave no gap.
        w.i32(++seq);
        w.i32(v.nsolid);
        w.i32(v.nshell);
        for (int d = 0; d < 3; ++d) w.f32(static_cast<float>(v.units[d] * v.magvalue));
        w.i32s(v.solidno, static_cast<size_t>(v.nsolid));
        if (v.nshell >= 1) w.i32s(v.shellno, static_cast<size_t>(v.nshell));
    }
    return contact_block(w, g, p);
}

// Property arrays that the minimum-density rule may change, copied so that the caller's record
// stays as it was.
struct PropCopy {
    // Starts as a shallow copy: the first six solid and shell arrays are redirected to the vectors
    // below, and all other pointers still lead to the caller's data. It must not be passed to
    // KZforms_free_prop, and a copy of this struct would point into the vectors of the first one.
    PRJform_prop prop;
    std::vector<float> so[6], sh[6];
    explicit PropCopy(const PRJform_prop& p) : prop(p) {
        for (int k = 0; k < 6; ++k) {
            if (p.sodat[k]) {
                so[k].assign(p.sodat[k], p.sodat[k] + p.nsolid);
                prop.sodat[k] = so[k].data();
            }
            if (p.nshell > 0 && p.shdat[k]) {
                sh[k].assign(p.shdat[k], p.shdat[k] + p.nshell);
                prop.shdat[k] = sh[k].data();
            }
        }
    }
};

// The geometry block reads property arrays with geometry counts, and the property block uses its
// own counts, so both records must describe the same model. At least one solid is required.
bool counts_agree(const PRJform_geom* g, const PRJform_prop* p) {
    return g->nsolid == p->nsolid && g->nshell == p->nshell && g->ngaps[0] == p->ngap && g->ngaps[1] == p->ngapsh &&
           p->nsolid >= 1 && p->ntrussgrp >= 0;
}

}  // namespace
}  // namespace kz

// The block functions append at the current position of fp, so they must be called in the order
// header, geometry, settings, properties, loads.
int KZforms_write_exbinproj_header(std::FILE* fp, const PRJform_set* set) {
    if (!fp || !set) return -1;
    kz::BinWriter w(fp);
    kz::write_magic(w, "EXE130");
    w.i32(set->solver_type);
    return w.ok() ? K_SUCCESS : -1;
}

int KZforms_write_exbinproj_geom(std::FILE* fp, const PRJform_geom* geom, const PRJform_prop* prop) {
    if (!fp) return -1;
    kz::BinWriter w(fp);
    return kz::geom_block(w, geom, prop) ? K_SUCCESS : -1;
}

int KZforms_write_exbinproj_set(std::FILE* fp, const PRJform_set* set) {
    if (!fp || !set) return -1;
    kz::BinWriter w(fp);
    return kz::set_block(w, set, 0, false) ? K_SUCCESS : -1;
}

// Writes the repeat-run form for whatever iloop is given, including 0; choosing between the two
// forms is left to write_project.
int KZforms_write_exbinproj_set_iloop(std::FILE* fp, const PRJform_set* set, int32_t iloop) {
    if (!fp || !set) return -1;
    kz::BinWriter w(fp);
    return kz::set_block(w, set, iloop, true) ? K_SUCCESS : -1;
}

int KZforms_write_exbinproj_prop(std::FILE* fp, const PRJform_prop* prop, const PRJform_geom* geom) {
    if (!fp || !prop || !geom) return -1;
    kz::BinWriter w(fp);
    return kz::prop_block(w, prop, geom) ? K_SUCCESS : -1;
}

int KZforms_write_exbinproj_forc(std::FILE* fp, const PRJform_set* set, const PRJform_geom* geom,
                                 const PRJform_prop* prop, const PRJform_forc* forc, const PRJform_cond* cond) {
    if (!fp || !set || !geom || !prop || !forc || !cond) return -1;
    kz::BinWriter w(fp);
    return kz::forc_blocks(w, set, geom, prop, forc, cond) ? K_SUCCESS : -1;
}

namespace kz {
namespace {

// Every block of the binary analysis input into fp.
bool write_project(std::FILE* fp, const char* base, const PRJform_set* set, const PRJform_geom* geom,
                   const PRJform_prop* prop, const PRJform_forc* forc, const PRJform_cond* cond, int32_t iloop) {
    if (!base || !set || !geom || !prop || !forc || !cond) return false;
    if (!counts_agree(geom, prop)) return false;
    if (KZforms_write_exbinproj_header(fp, set) != K_SUCCESS || KZforms_write_exbinproj_geom(fp, geom, prop) != K_SUCCESS)
        return false;
    // An iloop of 0 or less gives the first-run settings.
    const int rs = iloop >= 1 ? KZforms_write_exbinproj_set_iloop(fp, set, iloop) : KZforms_write_exbinproj_set(fp, set);
    if (rs != K_SUCCESS) return false;
    // The geometry block above took its values from the caller's record. From here on the copy is
    // used, because KZcalcprop_mindensity works in place.
    PropCopy copy(*prop);
    if (KZcalcprop_mindensity(base, &copy.prop) != K_SUCCESS) return false;
    return KZforms_write_exbinproj_prop(fp, &copy.prop, geom) == K_SUCCESS &&
           KZforms_write_exbinproj_forc(fp, set, geom, &copy.prop, forc, cond) == K_SUCCESS;
}

}  // namespace
}  // namespace kz

int KZforms_write_exbinproj(const char* path, const char* base, const PRJform_set* set, const PRJform_geom* geom,
                            const PRJform_prop* prop, const PRJform_forc* forc, const PRJform_cond* cond,
                            int32_t iloop) {
    if (!path || !base || !set || !geom || !prop || !forc || !cond) return -1;
    // Checked before the output is opened, so mismatched records end the call without touching the
    // path.
    if (!kz::counts_agree(geom, prop)) return -1;
    kz::AtomicFile f;
    if (!f.open(path)) return -1;
    // On failure the function returns without commit, so a partly written file is not put forward
    // as the result.
    if (!kz::write_project(f.handle(), base, set, geom, prop, forc, cond, iloop)) return -1;
    return f.commit() ? K_SUCCESS : -1;
}

int KZforms_fill_exbinproj(const char* base, const PRJform_set* set, const PRJform_geom* geom,
                           const PRJform_prop* prop, const PRJform_forc* forc, const PRJform_cond* cond,
                           int32_t iloop, PRJform_exbin* exbin) {
    if (!exbin) return -1;
    // Done before anything can fail, so the record is in its initial state on the early returns.
    KZforms_init_exbin(exbin);
    // an anonymous scratch file in memory, gone when closed: a full disk is no reason for the fill to fail
    // (the temporary folder's file system where the system has no memory files)
    std::FILE* fp = nullptr;
    const int fd = memfd_create("exbin", MFD_CLOEXEC);
    // After a successful fdopen the stream owns the descriptor and fclose closes it; if fdopen
    // fails, it has to be closed here before falling back to tmpfile.
    if (fd >= 0 && !(fp = fdopen(fd, "w+b"))) close(fd);
    if (!fp) fp = std::tmpfile();
    if (!fp) return -1;
    int rc = -1;
    // Null arguments and mismatched counts are rejected in write_project. The flush brings out
    // late write errors, and the seek is needed before the same stream can be read from the start.
    if (kz::write_project(fp, base, set, geom, prop, forc, cond, iloop) && std::fflush(fp) == 0 &&
        std::fseek(fp, 0, SEEK_SET) == 0)
        rc = KZforms_read_exbin_stream(fp, exbin);
    std::fclose(fp);
    if (rc != K_SUCCESS) return -1;
    // Reading set here needs no null check, because write_project has already succeeded with it.
    exbin->allowinvert = set->allowinvert;
    return K_SUCCESS;
}

int KZforms_rewrite_exbinproj_retry(const char* base, int32_t iloop, const char* outpath) {
    PRJform_set set;
    PRJform_geom geom;
    PRJform_prop prop;
    PRJform_forc forc;
    PRJform_cond cond;
    // A failed read leaves nothing allocated, so returning without the free calls is correct here.
    if (KZforms_read_exbinproj(base, &set, &geom, &prop, &forc, &cond) != K_SUCCESS) return -1;
    // The result is kept until the records are freed, so that they are released whether or not the
    // write succeeded.
    const int rc = KZforms_write_exbinproj(outpath, base, &set, &geom, &prop, &forc, &cond, iloop);
    KZforms_free_geom(&geom);
    KZforms_free_prop(&prop);
    KZforms_free_forc(&forc);
    KZforms_free_cond(&cond);
    return rc;
}

int KZforms_rewrite_exbinproj(const char* base, const char* outpath) {
    return KZforms_rewrite_exbinproj_retry(base, 0, outpath);
}

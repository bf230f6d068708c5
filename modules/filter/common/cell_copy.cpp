#include "filter/common/cell_copy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "arr.h"
#include "calc/KZcalc_unit.h"
#include "fld.h"
#include "fields/KZfields.h"
#include "filter/common/result_items.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "threads/threads.h"
#include "util.h"
#include "utilmap/KZutilmap.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::cellcopy {

namespace {

bool ok(int status) { return status == OM_STAT_SUCCESS; }

// The array keys of kept (its source's connectivity list of set `set`, element keys and coordinates, its output's
// only cell set's list and coordinates) and the source's node and cell counts, as they are now. False when one is
// missing or being written.
bool key_now(bool shell, OMobj_id in, OMobj_id geom, int set, OMobj_id out, KeptCopy& k) {
    int nsets = 0, osets = 0;
    OMobj_id ics = OMnull_obj, ocs = OMnull_obj;
    if (!ok(FLDget_nnodes_n(in, &k.nnodes)) || !ok(FLDget_ncell_sets(in, &nsets)) || set < 0 || set >= nsets ||
        !ok(FLDget_cell_set(in, set, &ics)) || !ok(FLDget_ncells_n(ics, &k.ncells)) ||
        !ok(FLDget_ncell_sets(out, &osets)) || osets != 1 || !ok(FLDget_cell_set(out, 0, &ocs)))
        return false;
    const OMobj_id keys = OMfind_subobj(geom, OMstr_to_name(shell ? "shprop" : "soprop"), OM_OBJ_RD);
    return !OMis_null_obj(keys) && kz::kit::array_key(keys, k.keys) && kz::kit::fld_node_connect_key(ics, k.conn) &&
           kz::kit::fld_coord_key(in, k.coord) && kz::kit::fld_node_connect_key(ocs, k.out_conn) &&
           kz::kit::fld_coord_key(out, k.out_coord);
}

int copy_impl(const char* module, bool shell, OMobj_id in, OMobj_id geom, int word, int set, OMobj_id out,
              int* nnodes, int* nselect, std::vector<unsigned char>* cell_mask, std::vector<unsigned char>* node_mask,
              kz::util::NodeBlocks* blocks, KeptCopy* fill);

}  // namespace

void release_array(void* p) {
    if (p) ARRfree(p);
}

int clear(OMobj_id out) {
    FLDset_nnodes(out, 0);
    FLDset_nspace(out, 3);
    FLDset_node_data_ncomp(out, 0);
    FLDset_ncell_sets(out, 0);
    return 1;
}

int copy(const char* module, bool shell, OMobj_id in, OMobj_id geom, int word, int set, OMobj_id out, int* nnodes,
         int* nselect, std::vector<unsigned char>* cell_mask, std::vector<unsigned char>* node_mask,
         kz::util::NodeBlocks* blocks) {
    return copy_impl(module, shell, in, geom, word, set, out, nnodes, nselect, cell_mask, node_mask, blocks, nullptr);
}

int copy_kept(const char* module, bool shell, OMobj_id in, OMobj_id geom, int word, int set, OMobj_id out,
              int* nnodes, int* nselect, KeptCopy& kept) {
    const int bits = word & (shell ? kShellGroups : kSolidGroups);
    KeptCopy now;
    if (kept.valid && kept.shell == shell && kept.set == set && kept.bits == bits &&
        key_now(shell, in, geom, set, out, now) && now.conn == kept.conn && now.keys == kept.keys &&
        now.out_conn == kept.out_conn && now.nnodes == kept.nnodes && now.ncells == kept.ncells) {
        // what the key does not cover: the geometry's node count (which copy checks) and the set's names (which
        // the output's set takes)
        int m_nnodes = 0, m_nsolid = 0, m_nrubb = 0, m_nshell = 0, m_nprop = 0;
        int ngaps[3] = {}, ntouchs[3] = {};
        bool fits = KZvacs_get_geom_after_param(geom, &m_nnodes, &m_nsolid, &m_nrubb, &m_nshell, ngaps, ntouchs,
                                                &m_nprop) == K_SUCCESS &&
                    m_nnodes == kept.nnodes;
        OMobj_id ics = OMnull_obj, ocs = OMnull_obj;
        char names[4][121] = {};
        fits = fits && ok(FLDget_cell_set(in, set, &ics)) && ok(FLDget_cell_set(out, 0, &ocs)) &&
               ok(FLDget_cell_set_name(ics, names[0], sizeof names[0])) &&
               ok(FLDget_cell_set_name(ocs, names[1], sizeof names[1])) && std::strcmp(names[0], names[1]) == 0;
        if (fits) {
            // a set without a user name leaves the output's as a new set has it
            if (!ok(FLDget_cell_set_user_name(ics, names[2], sizeof names[2]))) names[2][0] = '\0';
            if (!ok(FLDget_cell_set_user_name(ocs, names[3], sizeof names[3]))) names[3][0] = '\0';
            fits = std::strcmp(names[2], names[3]) == 0;
        }
        // the coordinates shared afresh when either side's changed; the cells stay
        if (fits && !(now.coord == kept.coord && now.out_coord == kept.out_coord)) {
            OMobj_id ocs = OMnull_obj;
            fits = KZfields_copy_coords(in, out) == 1 && ok(FLDget_cell_set(out, 0, &ocs)) &&
                   kz::kit::fld_node_connect_key(ocs, now.out_conn) && now.out_conn == kept.out_conn &&
                   kz::kit::fld_coord_key(in, kept.coord) && kz::kit::fld_coord_key(out, kept.out_coord);
        }
        if (fits) {
            *nnodes = static_cast<int>(kept.nnodes);
            *nselect = static_cast<int>(kept.nselect);
            return 1;
        }
    }
    kept.drop();
    clear(out);
    const int r = copy_impl(module, shell, in, geom, word, set, out, nnodes, nselect, &kept.cell_mask, nullptr,
                            &kept.blocks, &kept);
    if (r != 1) kept.drop();
    return r;
}

namespace {

int copy_impl(const char* module, bool shell, OMobj_id in, OMobj_id geom, int word, int set, OMobj_id out,
              int* nnodes, int* nselect, std::vector<unsigned char>* cell_mask, std::vector<unsigned char>* node_mask,
              kz::util::NodeBlocks* blocks, KeptCopy* fill) {
    if (blocks) blocks->ncells = -1;
    *nnodes = 0;
    *nselect = 0;
    cell_mask->clear();
    if (node_mask) node_mask->clear();
    auto fail = [&](const char* text) {
        KZmodule_error(module, text);
        cell_mask->clear();
        if (node_mask) node_mask->clear();
        return -1;
    };

    xp_long nn = 0;
    if (!ok(FLDget_nnodes_n(in, &nn)) || nn < 1) return 0;
    int nsets = 0;
    if (!ok(FLDget_ncell_sets(in, &nsets))) return fail("FLDget_ncell_sets");
    if (set < 0 || set >= nsets) return fail("unknown ncell_sets No.");
    if (KZfields_copy_coords(in, out) != 1) return fail("KZfields_copy_coords");

    int m_nnodes = 0, m_nsolid = 0, m_nrubb = 0, m_nshell = 0, m_nprop = 0;
    int ngaps[3] = {}, ntouchs[3] = {};
    if (KZvacs_get_geom_after_param(geom, &m_nnodes, &m_nsolid, &m_nrubb, &m_nshell, ngaps, ntouchs, &m_nprop) !=
        K_SUCCESS)
        return fail("KZvacs_get_geom_after_param");
    if (nn != m_nnodes) return fail("un'match nnodes.");

    OMobj_id ics = OMnull_obj;
    if (!ok(FLDget_cell_set(in, set, &ics))) return fail("FLDget_cell_set");
    xp_long ncells = 0;
    if (!ok(FLDget_ncells_n(ics, &ncells))) return fail("FLDget_ncells");
    const int npc = shell ? 3 : 4;
    // what was made, keyed into `fill` (which holds cell_mask and blocks): left invalid when a key cannot be read
    auto keep = [&](xp_long nsel) {
        if (!fill) return;
        fill->shell = shell;
        fill->set = set;
        fill->bits = word & (shell ? kShellGroups : kSolidGroups);
        fill->nselect = nsel;
        fill->valid = key_now(shell, in, geom, set, out, *fill) && fill->nnodes == nn && fill->ncells == ncells;
    };

    // The element keys: at least one per cell of the set, else the read fails as a whole.
    const char* key_name = shell ? "shprop" : "soprop";
    const char* key_text = shell ? "KZvacs_getp_geom_after_shprop" : "KZvacs_getp_geom_after_soprop";
    KitArray<int> keys;
    if ((shell ? KZvacs_getp_geom_after_shprop(geom, &keys.p) : KZvacs_getp_geom_after_soprop(geom, &keys.p)) !=
            K_SUCCESS ||
        !keys.p)
        return fail(key_text);
    if (kz::vacs::item_size(geom, key_name) < ncells) return fail(key_text);

    // The connectivity as the set keeps it, read in place: 32-bit node numbers (a loaded model's) are widened only
    // as they are copied; a list of any other type is fetched widened.
    KitArray<void> iconn;
    int ctype = 0;
    bool in_place = ncells > 0;  // iconn is the set's own list, not a widened copy
    if (ncells > 0) {
        OMobj_id ilist = OMfind_subobj(ics, OMstr_to_name("node_connect_list"), OM_OBJ_RD);
        if (OMis_null_obj(ilist) || OMget_array_sz_n(ilist, &ctype, &iconn.p, &iconn.n, OM_GET_ARRAY_RD) != 1 ||
            (ctype != DTYPE_INT && ctype != DTYPE_LONG)) {
            iconn.reset();
            ctype = DTYPE_LONG;
            in_place = false;
            xp_long* wide = nullptr;
            const int r = FLDget_node_connect_w(ics, &wide, &iconn.n, OM_GET_ARRAY_RD);
            iconn.p = wide;
            if (!ok(r)) return fail("FLDget_node_connect_w");
        }
        if (!iconn.p || iconn.n < ncells * npc) return fail("FLDget_node_connect_w");
    }

    try {
        cell_mask->resize(static_cast<size_t>(ncells));
        if (node_mask) node_mask->assign(static_cast<size_t>(nn), 0);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    unsigned char* cm = cell_mask->data();
    // Mark and count the keyed cells before anything is sized by them, in parts of the cells: at[p] is where part
    // p's cells start in the copy, which then reads the byte a cell of the mask instead of its key.
    const int bits = word & (shell ? kShellGroups : kSolidGroups);
    const int parts = kz::parts_for(ncells, xp_long(1) << 16);
    std::vector<xp_long> at(static_cast<size_t>(parts) + 1, 0);
    kz::run_parts(parts, ncells, [&](int64_t begin, int64_t end, int p) {
        xp_long n = 0;
        for (int64_t i = begin; i < end; ++i) {
            const unsigned char kept = (keys.p[i] & bits) != 0;
            cm[i] = kept;
            n += kept;
        }
        at[static_cast<size_t>(p) + 1] = n;
    });
    for (int p = 0; p < parts; ++p) at[static_cast<size_t>(p) + 1] += at[static_cast<size_t>(p)];
    const xp_long nsel = at[static_cast<size_t>(parts)];
    if (nsel < 1) return fail("set ncells is < 1.");
    *nselect = static_cast<int>(nsel);

    char type_name[121] = {}, user_name[121] = {};
    if (!ok(FLDget_cell_set_name(ics, type_name, sizeof type_name))) return fail("FLDget_cell_set_name");
    if (!ok(FLDset_ncell_sets(out, 1))) return fail("FLDset_ncell_sets");
    OMobj_id ocs = OMnull_obj;
    if (!ok(FLDget_cell_set(out, 0, &ocs))) return fail("FLDget_cell_set");
    if (!ok(FLDset_cell_set(ocs, type_name))) return fail("FLDset_cell_set");
    if (ok(FLDget_cell_set_user_name(ics, user_name, sizeof user_name)) && user_name[0])
        FLDset_cell_set_user_name(ocs, user_name);
    // the connectivity is written into a block of its own, handed over at its final size: the cell set takes it
    // as it is, instead of a cleared block of that size that would only be overwritten
    kz::kit::ResizeHold hold;
    if (!ok(FLDset_ncells(ocs, nsel))) return fail("FLDset_ncells");
    const xp_long olen = nsel * npc;
    auto mark_nodes = [&](const auto* c) {
        unsigned char* nm = node_mask->data();
        for (xp_long k = 0; k < olen; ++k)
            if (c[k] >= 0 && c[k] < nn) nm[c[k]] = 1;
    };
    // every cell kept: the output holds the set's own list (either copies it before it changes), with its range
    xp_long lo = 0, hi = -1;
    if (nsel == ncells && in_place && iconn.n == olen && ok(FLDget_node_connect_range(ics, &lo, &hi)) &&
        kz::kit::fld_share_node_connect(ocs, ics) == 1) {
        if (node_mask) {
            if (ctype == DTYPE_INT) mark_nodes(static_cast<const int*>(iconn.p));
            else mark_nodes(static_cast<const xp_long*>(iconn.p));
        }
        *nnodes = static_cast<int>(nn);
        keep(nsel);
        return 1;
    }
    // the keyed cells copied by the parts, each finding the range of the node numbers it copies: the output's
    // range is known without another pass over its connectivity
    std::vector<xp_long> part_lo(static_cast<size_t>(parts), std::numeric_limits<xp_long>::max()),
        part_hi(static_cast<size_t>(parts), std::numeric_limits<xp_long>::min());
    bool noted = false;  // the copy's cells noted into `blocks` as they are written
    kz::util::NodeBlocks empty_blocks;
    auto copy_cells = [&](const auto* in, auto* out) {
        kz::run_parts(parts, ncells, [&](int64_t begin, int64_t end, int p) {
            auto* o = out + at[static_cast<size_t>(p)] * npc;
            using Out = std::remove_pointer_t<decltype(o)>;
            xp_long lo = part_lo[static_cast<size_t>(p)], hi = part_hi[static_cast<size_t>(p)];
            auto take = [&](const auto* c, int64_t count) {
                for (int64_t k = 0; k < count; ++k) {
                    const xp_long id = c[k];
                    o[k] = static_cast<Out>(id);
                    lo = std::min(lo, id);
                    hi = std::max(hi, id);
                }
                o += count;
            };
            // a cell of NPC nodes (known when compiled: its copy and range in a few vector steps), noted for the
            // node average as it is written when `noted`
            auto keyed = [&](auto known, auto noting) {
                constexpr int NPC = decltype(known)::value;
                constexpr bool kNote = decltype(noting)::value;
                kz::util::NodeBlockNotes<Out, NPC> notes(kNote ? *blocks : empty_blocks, p, NPC);
                int64_t oc = at[static_cast<size_t>(p)];  // the output's number of the next cell
                for (int64_t i = begin; i < end; ++i) {
                    // the lists a few lines ahead asked for now: the loop waits on their loads otherwise
                    __builtin_prefetch(in + (i + 64) * NPC);
                    if (!cm[i]) continue;
                    const auto* c = in + i * NPC;
                    for (int k = 0; k < NPC; ++k) {
                        const xp_long id = c[k];
                        o[k] = static_cast<Out>(id);
                        lo = std::min(lo, id);
                        hi = std::max(hi, id);
                    }
                    if constexpr (kNote) notes.cell(oc++, o);
                    o += NPC;
                }
                if constexpr (kNote) notes.finish();
            };
            using Yes = std::true_type;
            using No = std::false_type;
            if (nsel == ncells) {
                take(in + begin * npc, (end - begin) * npc);
            } else if (npc == 4) {
                if (noted) keyed(std::integral_constant<int, 4>{}, Yes{});
                else keyed(std::integral_constant<int, 4>{}, No{});
            } else {
                if (noted) keyed(std::integral_constant<int, 3>{}, Yes{});
                else keyed(std::integral_constant<int, 3>{}, No{});
            }
            part_lo[static_cast<size_t>(p)] = lo;
            part_hi[static_cast<size_t>(p)] = hi;
        });
    };
    // the copy in 32 bits where its node numbers fit (a loaded model's always do): half the bytes to write, and to
    // read again for the average; a number beyond them (in a set of more nodes) has it made again in 64 bits
    std::unique_ptr<void, void (*)(void*)> oconn(nullptr, &std::free);
    auto copy_as = [&](bool n32) {
        oconn.reset(kz::kit::large_malloc(static_cast<size_t>(olen) * (n32 ? sizeof(int) : sizeof(xp_long))));
        if (!oconn) return false;
        // (an average on one thread reads no notes)
        noted = blocks && nsel != ncells && kz::util::cell_to_node_parts(nsel) > 1 &&
                kz::util::start_node_blocks(*blocks, nn, parts, 1);
        std::fill(part_lo.begin(), part_lo.end(), std::numeric_limits<xp_long>::max());
        std::fill(part_hi.begin(), part_hi.end(), std::numeric_limits<xp_long>::min());
        auto into = [&](const auto* in) {
            if (n32) copy_cells(in, static_cast<int*>(oconn.get()));
            else copy_cells(in, static_cast<xp_long*>(oconn.get()));
        };
        if (ctype == DTYPE_INT) into(static_cast<const int*>(iconn.p));
        else into(static_cast<const xp_long*>(iconn.p));
        lo = *std::min_element(part_lo.begin(), part_lo.end());
        hi = *std::max_element(part_hi.begin(), part_hi.end());
        return true;
    };
    bool narrow = true;
    if (!copy_as(narrow)) return fail("memory allocation failure!");
    if (lo < std::numeric_limits<int>::min() || hi > std::numeric_limits<int>::max()) {
        narrow = false;
        if (!copy_as(narrow)) return fail("memory allocation failure!");
    }
    if (node_mask) {
        if (narrow) mark_nodes(static_cast<const int*>(oconn.get()));
        else mark_nodes(static_cast<const xp_long*>(oconn.get()));
    }
    OMobj_id olist = OMfind_subobj(ocs, OMstr_to_name("node_connect_list"), OM_OBJ_RW);
    const int stored = narrow ? OMset_array(olist, DTYPE_INT, oconn.release(), olen, OM_SET_ARRAY_FREE)
                              : FLDset_node_connect_w(ocs, static_cast<xp_long*>(oconn.release()), olen,
                                                      OM_SET_ARRAY_FREE);
    if (!ok(stored)) return fail("FLDget_node_connect_w");
    FLDnote_node_connect_range(ocs, lo, hi);
    if (noted) blocks->ncells = nsel;
    *nnodes = static_cast<int>(nn);
    keep(nsel);
    return 1;
}

}  // namespace

int read_node_list(const char* module, OMobj_id in, int n, int nn, std::vector<float>& vec, char* label,
                   int label_size) {
    auto fail = [&](const char* text) {
        KZmodule_error(module, text);
        return -1;
    };
    try {
        vec.assign(static_cast<size_t>(nn) * 3, 0.0f);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    label[0] = '\0';
    char name[32];
    std::snprintf(name, sizeof name, "L%01d_data", n);
    OMobj_id list = OMfind_subobj(in, OMstr_to_name(name), OM_OBJ_RD);
    xp_long ln = 0;
    if (OMis_null_obj(list) || !ok(FLDget_nnodes_n(list, &ln))) return fail("FLDget_nnodes");
    if (ln < 1) return 1;
    int ncomp = 0, type = 0, veclen = 0;
    if (!ok(FLDget_node_data_ncomp(list, &ncomp))) return fail("FLDget_node_data_ncomp");
    if (ncomp != 2) return fail("ncomp is not 2.");
    if (!ok(FLDget_node_data_type(list, 0, &type))) return fail("FLDget_node_data_type");
    if (type != DTYPE_INT) return fail("data(node_index) type is not INT.");
    if (!ok(FLDget_node_data_veclen(list, 0, &veclen))) return fail("FLDget_node_data_veclen");
    if (veclen != 1) return fail("veclen is not 1.");
    KitArray<int> index;
    if (!ok(FLDget_node_data_n(list, 0, &type, index.bytes(), &index.n, OM_GET_ARRAY_RD)) || !index.p ||
        index.n < ln)
        return fail("FLDget_node_data");
    if (!ok(FLDget_node_data_label(list, 1, label, label_size))) label[0] = '\0';
    if (!ok(FLDget_node_data_type(list, 1, &type))) return fail("FLDget_node_data_type");
    if (type != DTYPE_FLOAT) return fail("data type is not FLOAT.");
    if (!ok(FLDget_node_data_veclen(list, 1, &veclen))) return fail("FLDget_node_data_veclen");
    if (veclen != 3) return 0;
    KitArray<float> v;
    if (!ok(FLDget_node_data_n(list, 1, &type, v.bytes(), &v.n, OM_GET_ARRAY_RD)) || !v.p || v.n < ln * 3)
        return fail("FLDget_node_data");
    for (xp_long i = 0; i < ln; ++i) {
        const int node = index.p[i];
        if (node < 0 || node >= nn) continue;
        std::copy(v.p + 3 * i, v.p + 3 * i + 3, vec.begin() + 3 * static_cast<size_t>(node));
    }
    return 1;
}

bool read_flags(OMobj_id parent, const char* name, int max, std::vector<int>& flags) {
    flags.clear();
    OMobj_id item = OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RD);
    const int64_t n = kz::vacs::item_size(parent, name);
    if (OMis_null_obj(item) || n < 0) return false;
    flags.resize(static_cast<size_t>(std::min<int64_t>(n, max)));
    if (flags.empty()) return true;
    return kz::vacs::copy_array(item, OM_TYPE_INT, flags.data(), static_cast<int64_t>(flags.size()), false) ==
           K_SUCCESS;
}

const char* node_scalar(OMobj_id out, const char* label, KitArray<float>& values) {
    values.reset();
    if (!ok(FLDset_node_data_ncomp(out, 1))) return "FLDset_node_data_ncomp";
    if (!ok(FLDset_node_data_type(out, 0, DTYPE_FLOAT))) return "FLDset_node_data_type";
    if (!ok(FLDset_node_data_comp(out, 0, 1, label, ""))) return "FLDset_node_data_comp";
    int type = DTYPE_FLOAT;
    if (!ok(FLDget_node_data_n(out, 0, &type, values.bytes(), &values.n, OM_GET_ARRAY_WR)) || !values.p)
        return "FLDget_node_data";
    std::fill(values.p, values.p + values.n, 0.0f);
    if (!ok(FLDset_node_null_flag(out, 0, 0))) return "FLDset_node_null_flag";
    return nullptr;
}

const char* average_cells(OMobj_id out, const float* cell_values, int order, float lo, float hi, float* node_values,
                          xp_long nnodes, const kz::util::NodeBlocks* blocks) {
    void* mesh = nullptr;
    if (!ok(FLDget_mesh_info(out, &mesh)) || !mesh) return "FLDget_mesh_info";
    const int r = blocks && blocks->ncells >= 0
                      ? (kz::kit::cell_to_node_noted(mesh, 0, DTYPE_FLOAT, cell_values, 1, node_values, blocks) == 1
                             ? 1
                             : -1)
                      : KZutilmap_cell_to_node(mesh, 0, DTYPE_FLOAT, cell_values, order, node_values, nullptr,
                                               nullptr);
    FLDfree_mesh_info(mesh);
    if (r != 1) return "KZutilmap_cell_to_node";
    kz::run_parts(kz::parts_for(nnodes, xp_long(1) << 15), nnodes, [=](int64_t begin, int64_t end, int) {
        for (int64_t i = begin; i < end; ++i) {
            float v = node_values[i];
            if (v < lo) v = lo;
            if (v > hi) v = hi;
            node_values[i] = v;
        }
    });
    return nullptr;
}

bool published_label(OMobj_id out, bool cells, char* label, int label_size) {
    label[0] = '\0';
    if (!cells) return ok(FLDget_node_data_label(out, 0, label, label_size));
    OMobj_id cs = OMnull_obj;
    return ok(FLDget_cell_set(out, 0, &cs)) && ok(FLDget_cell_data_label(cs, 0, label, label_size));
}

bool name_published(OMobj_id out, bool cells, const char* name, const std::string& units) {
    if (!cells) return ok(FLDset_node_data_label(out, 0, name)) && ok(FLDset_node_data_units(out, 0, units.c_str()));
    OMobj_id cs = OMnull_obj;
    return ok(FLDget_cell_set(out, 0, &cs)) && ok(FLDset_cell_data_label(cs, 0, name)) &&
           ok(FLDset_cell_data_units(cs, 0, units.c_str()));
}

int result_version(OMobj_id result) {
    int nsets = 0;
    if (!ok(FLDget_ncell_sets(result, &nsets))) return 1;
    for (int s = 0; s < nsets; ++s) {
        OMobj_id cs = OMnull_obj;
        int ncomp = 0;
        if (!ok(FLDget_cell_set(result, s, &cs)) || !ok(FLDget_cell_data_ncomp(cs, &ncomp))) continue;
        for (int c = 0; c < ncomp; ++c) {
            char label[31] = {};
            if (ok(FLDget_cell_data_label(cs, c, label, sizeof label)) && std::strcmp(label, "cosine") == 0) return 2;
        }
    }
    return 1;
}

bool name_result_item(OMobj_id out, bool shell, bool cells, int node, int comp, int elem, bool magnitude,
                      bool converted, int unit_pres, int unit_load, int version) {
    char label[31] = {};  // 30 characters and the terminator, as the kit's labels
    if (!published_label(out, cells, label, sizeof label)) return true;  // nothing published
    namespace ri = kz::result_items;
    int kind = ri::kUnitNone;
    const char* item =
        ri::fringe_item_name(shell, node, comp, elem, label, KZlang_check_lang() == 1, &kind, version);
    if (!item) return true;
    std::string name = item;
    if (node != 0 && !magnitude && elem >= 0 && elem < 3) name += std::string(" ") + "XYZ"[elem];
    std::string units;
    if (kind == ri::kUnitStress) units = ri::component_units(KUNIT_PRESSURE, converted ? unit_pres : 0);
    if (kind == ri::kUnitForce) units = ri::component_units(KUNIT_LOAD, converted ? unit_load : 0);
    if (node == 1) units = kLengthUnits;  // the node-data item: the displacement
    return name_published(out, cells, name.c_str(), units);
}

}  // namespace kz::cellcopy

// graph_extract2's used elements (the solids or shells of the chosen groups) and one value per element from the
// project's property file or from one stored step of its result files, with the change of units. Every count a
// file brings is checked against the model before anything is indexed from it.
#include "mapper/gextra2/gextra2.h"

#include <cstring>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_unit.h"
#include "fld.h"
#include "forms/KZforms.h"
#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "forms/KZforms_prop.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

int kz::gextra2::fail(const char* text) {
    KZmodule_error("graph_extract2", text);
    return -1;
}

void kz::gextra2::release(void* p) {
    if (p) ARRfree(p);
}

namespace {

using kz::gextra2::fail;
using kz::gextra2::release;

int used(int kind, OMobj_id in, OMobj_id geom, int fact, int index, int* count, int* nused, unsigned char** flags,
         int** conn) {
    *count = *nused = 0;
    *flags = nullptr;
    *conn = nullptr;
    xp_long nn = 0;
    if (FLDget_nnodes_n(in, &nn) != 1 || nn < 1) return 0;
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail("FLDget_ncell_sets");
    if (index < 0 || index >= nsets) return fail("unknown ncell_sets No.");
    int nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, nprop = 0, ngaps[3], ntouchs[3];
    if (KZvacs_get_geom_after_param(geom, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop) != 1)
        return fail("KZvacs_get_geom_after_param");
    if (nnodes != nn) return fail("un'match nnodes.");
    int bs[10], bsh[10], os[10], osh[10], rs[10];
    if (KZvacs_get_geom_after_items(geom, bs, bsh, os, osh, rs) != 1) return fail("KZvacs_get_geom_after_items");
    long sum = 0;
    for (int k = 0; k < 10; ++k) {
        if (fact & (1 << k)) sum += kind == 0 ? bs[k] : bsh[k];
        if (fact & (1 << (10 + k))) sum += kind == 0 ? os[k] : osh[k];
        if (kind == 0 && (fact & (1 << (20 + k)))) sum += rs[k];
    }
    if (sum < 1) return fail("set ncells is < 1.");
    const int n = kind == 0 ? nsolid : nshell;
    int* props = nullptr;
    if ((kind == 0 ? KZvacs_getp_geom_after_soprop(geom, &props) : KZvacs_getp_geom_after_shprop(geom, &props)) != 1 ||
        (!props && n > 0)) {
        release(props);
        return fail(kind == 0 ? "KZvacs_getp_geom_after_soprop" : "KZvacs_getp_geom_after_shprop");
    }
    unsigned char* f = nullptr;
    if (n > 0 && do_K_ALLOC(&f, 1, n) != 1) {
        release(props);
        return fail("memory allocation failure!");
    }
    // the flags by the groups' bits: the count of used elements is what the elements carry
    int u = 0;
    for (int e = 0; e < n; ++e) u += f[e] = (props[e] & fact) != 0;
    release(props);
    auto failed = [&](const char* text) {
        Kfree(&f);
        return fail(text);
    };
    OMobj_id cs;
    if (FLDget_cell_set(in, index, &cs) != 1) return failed("FLDget_cell_set");
    xp_long ncells = 0;
    if (FLDget_ncells_n(cs, &ncells) != 1 || ncells < 1) return failed("FLDget_ncells");
    if (ncells != n) return failed("un'match ncells.");
    const int npc = kind == 0 ? 4 : 3;
    int* c = nullptr;
    xp_long size = 0;
    if (FLDget_node_connect_n(cs, &c, &size, OM_GET_ARRAY_RD) != 1 || !c || size < static_cast<xp_long>(npc) * n) {
        release(c);
        return failed("FLDget_node_connect");
    }
    // every node number within the nodes: the kit keeps the range of a connectivity of exactly these cells
    xp_long lo = 0, hi = 0;
    bool within = size == static_cast<xp_long>(npc) * n && FLDget_node_connect_range(cs, &lo, &hi) == 1;
    if (within) {
        within = lo >= 0 && hi < nn;
    } else {
        within = true;
        for (xp_long i = 0; within && i < static_cast<xp_long>(npc) * n; ++i) within = c[i] >= 0 && c[i] < nn;
    }
    if (!within) {
        release(c);
        return failed("FLDget_node_connect");
    }
    *count = n;
    *nused = u;
    *flags = f;
    *conn = c;
    return 1;
}

// The list of (element, value) of the flagged elements, in element order.
int value_list(const float* values, int n, const unsigned char* flags, int nused, KZgraphValue** list) {
    *list = nullptr;
    if (nused > 0 && do_K_ALLOC(list, sizeof(KZgraphValue), nused) != 1) return fail("memory allocation failure!");
    int k = 0;
    for (int e = 0; e < n && k < nused; ++e)
        if (flags[e]) (*list)[k++] = {e, values[e]};
    return 1;
}

}  // namespace

int KZfunc_graph_extract2_used_solid(OMobj_id in, OMobj_id geom, int fact, int index, int* count, int* nused,
                                     unsigned char** flags, int** conn) {
    return used(0, in, geom, fact, index, count, nused, flags, conn);
}

int KZfunc_graph_extract2_used_shell(OMobj_id in, OMobj_id geom, int fact, int index, int* count, int* nused,
                                     unsigned char** flags, int** conn) {
    return used(1, in, geom, fact, index, count, nused, flags, conn);
}

int KZfunc_graph_extract2_prop_values(int kind, const char* base, int item, int count, const unsigned char* flags,
                                      int nused, KZgraphValue** list) {
    *list = nullptr;
    char path[KZ_PATH_LEN];
    if (!base || KZfutil_get_filname(base, PROP_NM, path) != 1) return fail("KZfutil_get_filname(PROP)");
    PRJform_prop prop{};
    if (KZforms_read_prop(path, &prop) != 1) {
        KZforms_free_prop(&prop);
        return fail(KZmodule_file_fault("KZforms_read_prop", path).c_str());
    }
    const int n = kind == 0 ? prop.nsolid : prop.nshell;
    const float* values = kind == 0 ? prop.sodat[item] : prop.shdat[item];
    int r = 1;
    if (n != count || (n > 0 && !values))
        r = fail("un'match nsolid");
    else
        r = value_list(values, n, flags, nused, list);
    KZforms_free_prop(&prop);
    return r;
}

int KZfunc_graph_extract2_result_values(int kind, const char* base, int item, int layer, int step, const int* conn,
                                        int count, const unsigned char* flags, int nused, KZgraphValue** list) {
    *list = nullptr;
    const int k = kind == 0 ? 4 : 3, limit = kind == 0 ? 13 : 11;
    char dsp[KZ_PATH_LEN], str[KZ_PATH_LEN];
    if (!base || KZfutil_get_filname(base, ".Bdsp", dsp) != 1) return fail("KZfutil_get_filname(BDSP)");
    if (KZfutil_get_filname(base, ".Bstr", str) != 1) return fail("KZfutil_get_filname(BSTR)");
    std::vector<float> values;
    try {
        values.assign(static_cast<size_t>(count), 0.0f);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    if (item < limit) {
        PRJform_bstr rec{};
        if (KZforms_read_step_bstr(str, step - 1, &rec, nullptr) != 1) {
            KZforms_free_bstr(&rec);
            return fail(KZmodule_file_fault("KZforms_read_step_bstr", str).c_str());
        }
        if ((kind == 0 ? rec.nsolid : rec.nshell) != count) {
            KZforms_free_bstr(&rec);
            return fail("un'match nsolid");
        }
        for (int e = 0; e < count; ++e) {
            float& v = values[e];
            if (kind == 0) {
                const float* s = rec.so_w0 + 3 * e;
                const float* t = rec.so_w1 + 3 * e;
                switch (item) {
                case 0: case 1: case 2: v = s[item]; break;
                case 3: case 4: case 5: v = t[item - 3]; break;
                case 6: v = rec.so_w2[e]; break;
                case 7: v = (s[0] - s[2]) / 2.0f; break;
                case 8: v = t[0] - t[2]; break;
                case 9: v = rec.so_w3[e]; break;
                case 10: v = rec.so_w4[e]; break;
                case 11: v = rec.so_ssr1[e]; break;
                default: v = rec.so_ssr2[e]; break;
                }
            } else {
                const float* s = rec.sh_w0 + 6 * e + 2 * layer;
                const float* t = rec.sh_w1 + 6 * e + 2 * layer;
                const int a = 3 * e + layer;
                switch (item) {
                case 0: case 1: v = s[item]; break;
                case 2: case 3: v = t[item - 2]; break;
                case 4: v = rec.sh_w2[a]; break;
                case 5: v = (s[0] - s[1]) / 2.0f; break;
                case 6: v = t[0] - t[1]; break;
                case 7: v = rec.sh_w3[a]; break;
                case 8: v = rec.sh_w4[a]; break;
                case 9: v = rec.sh_ssr1[a]; break;
                default: v = rec.sh_ssr2[a]; break;
                }
            }
        }
        KZforms_free_bstr(&rec);
    } else {
        const int j = item - limit, vec = j / 4, q = j % 4;
        PRJform_bdsp rec{};
        if (KZforms_read_step_bdsp(dsp, step - 1, &rec) != 1) {
            KZforms_free_bdsp(&rec);
            return fail(KZmodule_file_fault("KZforms_read_step_bdsp", dsp).c_str());
        }
        const int nn = rec.nnodes;
        std::vector<float> made;
        const float* vectors = rec.disp;
        bool ok = true;
        if (vec == 0 && !rec.disp) {  // a step without displacement entries: every node at rest
            made.assign(3 * static_cast<size_t>(nn > 0 ? nn : 0), 0.0f);
            vectors = made.data();
        }
        if (vec > 0) {
            const int l = (vec < 4 ? vec : 4) - 1;
            made.assign(3 * static_cast<size_t>(nn > 0 ? nn : 0), 0.0f);
            for (int i = 0; ok && i < rec.nl[l]; ++i) {
                const int node = rec.lindex[l][i];
                ok = node >= 0 && node < nn;
                if (ok) std::memcpy(&made[3 * static_cast<size_t>(node)], rec.lvalue[l] + 3 * i, 3 * sizeof(float));
            }
            vectors = made.data();
        }
        for (int i = 0; ok && i < k * count; ++i) ok = conn[i] >= 0 && conn[i] < nn;
        if (!ok) {
            KZforms_free_bdsp(&rec);
            return fail("un'match nnodes");
        }
        for (int e = 0; e < count; ++e) {
            float sum = 0;
            for (int m = 0; m < k; ++m) {
                const float* p = vectors + 3 * static_cast<size_t>(conn[k * e + m]);
                float x = 0;
                if (q == 0)
                    KZcalc_measure_vector_leng(p, &x);
                else
                    x = p[q - 1];
                sum += x;
            }
            values[e] = static_cast<float>(static_cast<double>(sum) / (kind == 0 ? 4.0 : 3.0));
        }
        KZforms_free_bdsp(&rec);
    }
    return value_list(values.data(), count, flags, nused, list);
}

int KZfunc_graph_extract2_units(int to_user, int table, int index, const int* units, float* values, int count) {
    // units: pressure, load, density
    auto change = [&](void (*fn)(int, int, float*, int), int code) {
        if (to_user)
            fn(count, 0, values, code);
        else
            fn(count, code, values, 0);
    };
    switch (table) {
    case 0:
        if (index == 0 || index == 2 || index == 3) change(KZcalc_unit_pressure_chgarray, units[0]);
        if (index == 5) change(KZcalc_unit_density_chgarray, units[2]);
        break;
    case 1:
        if (index >= 1 && index <= 4) change(KZcalc_unit_load_chgarray, units[1]);
        break;
    case 2:
        if (index <= 2 || index == 6 || index == 7 || index == 10) change(KZcalc_unit_pressure_chgarray, units[0]);
        break;
    case 3:
        if (index <= 1 || index == 4 || index == 5 || index == 8) change(KZcalc_unit_pressure_chgarray, units[0]);
        break;
    default:
        break;
    }
    return 1;
}

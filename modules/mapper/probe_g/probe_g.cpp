// Module probe_geom: the numbers, positions, sizes, corners and centres of picked nodes or elements of the model
// mesh as an information text, a highlight of the picked items, the status of the CSV file and, on request, the
// CSV file itself (one row per group or one per picked item, 16 columns).
#include <string>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "geom/KZgeom.h"
#include "mapper/common/probe_common.h"
#include "mapper/common/probe_pick.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"

// Gathers the picked nodes or elements of a mesh and presents them as text, as a highlight and as
// CSV rows. KZprobe_geom_update dispatches one event per run: a change of the input resets the
// display, a change of the picks renders them, and the remaining events go to the file steps. Both
// rendering and file writing fill a GeomData through KZfunc_probe_geom_get, which owns the
// gathered arrays until it leaves scope. Selections are passed around as pick positions, that is,
// indices into the gathered arrays and not node or element numbers. The text averages the whole
// selection, while the file rows use the same mean and size code per group or per item.
int KZfunc_probe_geom_get(OMobj_id in, OMobj_id model_in, int* kind, int* count, int* ngroup, int** numbs,
                          int** group, int** lists, int* nnodes, float** coords, float* measure);
int KZfunc_probe_geom_out_file(OMobj_id in, OMobj_id model_in, const char* path);
// Takes the same arguments as the function above but writes one row per picked item instead of one
// per group.
int KZfunc_probe_geom_out_file2(OMobj_id in, OMobj_id model_in, const char* path);

namespace {

const char* const kModule = "probe_geom";

const char* L(const char* en, const char* ja) { return KZlang_text(en, ja); }

// The gathered selection with its measure, released on leaving.
struct GeomData : kz::probe::Pick {
    float measure = 0;
    GeomData() = default;
    // The destructor releases the gathered arrays, so two objects must not hold the same pointers.
    GeomData(const GeomData&) = delete;
    GeomData& operator=(const GeomData&) = delete;
    ~GeomData() { kz::probe::release_pick(this); }
    // To be called once per object, since the pointers are overwritten without a release. After a
    // result other than 1 they hold the defaults of an empty Pick, which the destructor then
    // handles.
    int gather(OMobj_id in, OMobj_id model_in) {
        return KZfunc_probe_geom_get(in, model_in, &kind, &count, &ngroup, &numbs, &group, &lists, &nnodes, &coords,
                                     &measure);
    }
    // Shells are triangles and solids tetrahedra. The value is also the stride of lists, so it has
    // a meaning for element kinds alone.
    int corners() const { return kind == 1 ? 3 : 4; }
    // Mean position of members (pick positions): of the nodes, or of the elements' centres; single precision.
    void mean(const std::vector<int>& members, float c[3]) const {
        // Members may be empty: the result is then the origin, because the final division is
        // skipped.
        c[0] = c[1] = c[2] = 0;
        for (int m : members) {
            float e[3] = {0, 0, 0};
            if (kind == 0) {
                // For nodes, numbs translates the pick position into an index of the mesh's
                // coordinates.
                for (int j = 0; j < 3; ++j) e[j] = coords[3 * static_cast<size_t>(numbs[m]) + j];
            } else {
                // For elements, lists is addressed by pick position and not by element number:
                // with shells, position 2 has its corners at entries 6, 7 and 8. These entries are
                // node indices into coords.
                const int* n = lists + corners() * static_cast<size_t>(m);
                for (int k = 0; k < corners(); ++k)
                    for (int j = 0; j < 3; ++j) e[j] += coords[3 * static_cast<size_t>(n[k]) + j];
                for (float& x : e) x /= static_cast<float>(corners());
            }
            // Each element adds its centre once whatever its size, so the result is not a centre
            // of mass: a large and a small element pull equally.
            for (int j = 0; j < 3; ++j) c[j] += e[j];
        }
        if (!members.empty())
            for (int j = 0; j < 3; ++j) c[j] /= static_cast<float>(members.size());
    }
    float size(const std::vector<int>& members) const {
        // Summed in double precision and rounded once at the end, so many small elements do not
        // lose digits along the way.
        double s = 0;
        for (int m : members) s += kz::probe::elem_size(kind, lists, coords, m);
        return static_cast<float>(s);
    }
};

std::vector<std::string> lines(const GeomData& d) {
    // Must come first: the lines below read numbs[0], which needs at least one pick.
    if (d.kind == -1) return {kz::probe::no_output_text()};
    std::vector<int> all(static_cast<size_t>(d.count));
    // The text covers the whole selection, so the members are simply the positions 0 to count - 1.
    for (int i = 0; i < d.count; ++i) all[i] = i;
    const bool one = d.count == 1;
    float c[3];
    d.mean(all, c);
    std::vector<std::string> out;
    const std::string groups = KZmodule_format("%s : %d", L("Number of Groups", "グループ数"), d.ngroup);
    if (d.kind == 0) {
        out.push_back(one ? L("## Node Information ##", "### 節点情報 ###") : L("## Node Information(Average) ##", "### 節点情報(平均値) ###"));
        out.push_back(groups);
        // Numbers are stored from 0 and shown from 1, so a stored 0 reads as node 1.
        out.push_back(one ? KZmodule_format("%s : %d", L("Node NO.", "節点番号"), d.numbs[0] + 1)
                          : KZmodule_format("%s : %d", L("Number of Nodes", "総節点数"), d.count));
        out.push_back(KZmodule_format("%s : (%.3f , %.3f , %.3f)", L("Coordinate", "節点座標"), c[0], c[1], c[2]));
        return out;
    }
    out.push_back(one ? L("## Element Information ##", "### セル情報 ###") : L("## Element Information(Ave.) ##", "### セル情報(平均値) ###"));
    // d.measure is the total over all picked elements, even though the heading speaks of an
    // average.
    for (std::string& l : kz::probe::element_lines(d.kind, d.ngroup, d.count, d.numbs[0], d.lists, d.measure))
        out.push_back(std::move(l));
    out.push_back(KZmodule_format("%s : (%.3f , %.3f , %.3f)", L("Coordinate of Center", "重心座標"), c[0], c[1], c[2]));
    return out;
}

// The row of members: a single item's row when one, else the group row; sizes are the members' own.
kz::probe::CsvRow row(const GeomData& d, const std::vector<int>& members, bool one) {
    kz::probe::CsvRow r(16);
    float c[3];
    d.mean(members, c);
    // Nodes have no area or volume, so 0 is passed and elem_size is not called for them.
    kz::probe::geometry_columns(r, d.kind, d.numbs, d.lists, members, one, c, d.kind == 0 ? 0.0f : d.size(members));
    return r;
}

// Shared by both CSV functions; per_item chooses the rows. Returns 1 when the file is written or
// there is nothing to do, and -1 on failure.
int write_file(OMobj_id in, OMobj_id model_in, bool per_item, const char* path) {
    const int go = kz::probe::csv_precheck(kModule, "KZfunc_probe_geom_inf_file", path);
    // A precheck result of 0 ends the call as a success without writing; any other result but 1 is
    // a failure.
    if (go != 1) return go == 0 ? 1 : -1;
    GeomData d;
    // The gathering's result 0, which it does not report itself, also counts as a failure here and
    // is reported.
    if (d.gather(in, model_in) != 1) {
        KZmodule_error(kModule, "KZfunc_probe_geom_get");
        return -1;
    }
    // With nothing picked no file is created or changed, yet the call succeeds.
    if (d.kind == -1) return 1;
    // The group numbers are used below as unchecked vector indices, so they must be proved in
    // range first. Rows per item do not use them as indices and skip the check.
    if (!per_item && !kz::probe::groups_in_range(kModule, d.group, d.count, d.ngroup)) return -1;
    kz::probe::CsvFile csv;
    csv.raw(kz::probe::geometry_header(true));
    if (per_item) {
        for (int i = 0; i < d.count; ++i) csv.line(row(d, {i}, true).cells());
    } else {
        // Sorts the pick positions into one list per group, keeping the pick order within it. Five
        // picks in two groups give two rows here and five rows in the branch above.
        std::vector<std::vector<int>> groups(static_cast<size_t>(d.ngroup));
        for (int i = 0; i < d.count; ++i) groups[static_cast<size_t>(d.group[i])].push_back(i);
        // A group with one member is written in the single-item form. A group without members
        // still gets a row, with a zero centre and size passed in.
        for (const auto& g : groups) csv.line(row(d, g, g.size() == 1).cells());
    }
    return csv.write(kModule, path) == 1 ? 1 : -1;
}

}  // namespace

int KZfunc_probe_geom_init(OMobj_id out_info, OMobj_id out) {
    return kz::probe::put_no_output(kModule, out_info, out);
}

// The picked items (kind -1 nothing, 0 nodes, 1 shells, 2 solids) and the mesh's nodes; measure: the total area
// or volume of the picked elements. 1, 0 (no nodes or nspace, nothing reported) or -1 after a report; on 0 and -1
// nothing stays held.
int KZfunc_probe_geom_get(OMobj_id in, OMobj_id model_in, int* kind, int* count, int* ngroup, int** numbs,
                          int** group, int** lists, int* nnodes, float** coords, float* measure) {
    kz::probe::Pick p;
    const int r = kz::probe::gather_pick(kModule, in, model_in, &p);
    *measure = 0;
    if (r != 1) {
        // Whatever was gathered before the failure is released, and p is then reset so that the
        // assignments below hand out defaults instead of pointers to released arrays.
        kz::probe::release_pick(&p);
        p = kz::probe::Pick();
    } else if (p.kind > 0) {
        // The list functions add up in double precision; the total is rounded to single precision
        // once.
        double total = 0;
        if (p.kind == 1)
            KZcalc_measure_tri_sizefd_list(p.count, p.lists, p.coords, &total);
        else
            KZcalc_measure_tetra_sizefd_list(p.count, p.lists, p.coords, &total);
        *measure = static_cast<float>(total);
    }
    *kind = p.kind, *count = p.count, *ngroup = p.ngroup, *nnodes = p.nnodes;
    *numbs = p.numbs, *group = p.group, *lists = p.lists, *coords = p.coords;
    return r;
}

int KZfunc_probe_geom_out_strings(OMobj_id in, OMobj_id model_in, OMobj_id out_info, OMobj_id out) {
    GeomData d;
    if (d.gather(in, model_in) != 1) {
        KZmodule_error(kModule, "KZfunc_probe_geom_get");
        return -1;
    }
    // The text is written before the highlight, so a failing highlight leaves the new text in
    // place.
    if (kz::probe::put_lines(kModule, out_info, lines(d)) != 1) return -1;
    if (d.kind == -1) return 1;  // the display stays as it was
    return kz::probe::put_highlight(kModule, out, d.kind, d.coords, d.nnodes, d.numbs, d.lists, d.count);
}

int KZfunc_probe_geom_inf_file(const char* path, int* state, int* lines, int mode) {
    return kz::probe::file_check(path, state, lines, mode != 0);
}

int KZfunc_probe_geom_out_file(OMobj_id in, OMobj_id model_in, const char* path) {
    return write_file(in, model_in, false, path);
}

int KZfunc_probe_geom_out_file2(OMobj_id in, OMobj_id model_in, const char* path) {
    return write_file(in, model_in, true, path);
}

// The tests run in a fixed order and each handled event returns, so when the input and the picks
// change together just the reset runs. A parameter that cannot be read ends the run with 0 before
// anything is written.
int KZprobe_geom_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, kModule);
    OMobj_id in = p.sub("in"), model_in = p.sub("model_in"), out_info = p.sub("out_info"), out = p.sub("out");
    int divide = 0, filecheck = 0, overwrite = 0;
    if (!p.get("divide", divide)) return 0;
    const std::string filename = kz::probe::read_filename(obj);
    if (!p.get("filecheck", filecheck) || !p.get("overwrite", overwrite)) return 0;
    // A new input makes the old picks meaningless, so text and highlight go back to the state
    // without output.
    if (p.changed("in", seq_num)) return KZfunc_probe_geom_init(out_info, out) == 1 ? 1 : p.fail("KZfunc_probe_geom_init");
    if (p.changed("model_in", seq_num))
        return KZfunc_probe_geom_out_strings(in, model_in, out_info, out) == 1 ? 1 : p.fail("KZfunc_probe_geom_out_strings");
    const kz::probe::FileSteps steps{"KZfunc_probe_geom_inf_file", "KZfunc_probe_geom_out_file",
                                     "KZfunc_probe_geom_out_file2"};
    return kz::probe::file_events(p, seq_num, filecheck, overwrite, divide, filename, steps, [&](const char* path) {
        // A nonzero divide selects one row per item, zero one row per group.
        return divide != 0 ? KZfunc_probe_geom_out_file2(in, model_in, path) : KZfunc_probe_geom_out_file(in, model_in, path);
    });
}

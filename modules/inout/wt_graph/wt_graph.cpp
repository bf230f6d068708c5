// Module write_graph: the curves of the graph-data group saved as a CSV file beside "filename" (extension
// ".csv"): a title line, a header line (x label, then "<ylabel>_NN" per curve), and one line per point with the
// first curve's x value and every curve's y value ("%.6g", "C" notation). Lines end with CR LF; nothing is quoted.
#include <cstdio>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "err.h"
#include "inout/common/inout_text.h"
#include "misc/KZmodule.h"
#include "om.h"
#include "vacs/KZvacs.h"

namespace {

// The module's parameters on one of its objects; reports name the module on the error channel too.
KZmodule_params params(OMobj_id group) { return KZmodule_params(group, "write_graph", true); }

void report(const char* text) { params(OMnull_obj).fail(text); }

// The point arrays of the curves, released on every path.
struct Curves {
    std::vector<int> npnt;
    std::vector<float*> x, y;
    ~Curves() {
        for (float* p : x) KZvacs_free_array(p);
        for (float* p : y) KZvacs_free_array(p);
    }
};

}  // namespace

int KZfunc_write_graph(OMobj_id in, const char* filename) {
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".csv", path) != 1) {
        report("KZfutil_get_filname(CSV_FILE)");
        return -1;
    }
    int ndata = 0;
    char title[64] = "", xlabel[64] = "", ylabel[64] = "";
    if (KZvacs_get_gdraw_main(in, &ndata, title, xlabel, ylabel) != 1) {
        report("KZvacs_get_gdraw_main");
        return -1;
    }
    if (ndata < 1) {
        report("graph data isnot none.");
        return -1;
    }
    // every curve of the group is written, however many there are
    Curves c;
    for (int i = 0; i < ndata; ++i) {
        int n = 0;
        if (KZvacs_get_gdraw_data_npnt(in, i, &n) != 1) {
            report("KZvacs_get_gdraw_data_npnt");
            return -1;
        }
        c.npnt.push_back(n);
        c.x.push_back(nullptr);
        c.y.push_back(nullptr);
        int no = 0;
        if (n >= 1 && KZvacs_getp_gdraw_data_points(in, i, &no, &c.x.back(), &c.y.back()) != 1) {
            report("KZvacs_getp_gdraw_data_points");
            return -1;
        }
    }
    for (int i = 1; i < ndata; ++i) {
        if (c.npnt[i] != c.npnt[0]) {
            report("graph points isnot match.");
            return -1;
        }
    }
    std::string text = std::string(title) + "\r\n" + xlabel;
    for (int i = 1; i <= ndata; ++i) {
        char col[16];
        std::snprintf(col, sizeof col, "_%02d", i);
        text += std::string(",") + ylabel + col;
    }
    text += "\r\n";
    for (int j = 0; j < c.npnt[0]; ++j) {
        text += kz::inout::format_g6(static_cast<double>(c.x[0][j]));
        for (int i = 0; i < ndata; ++i) text += "," + kz::inout::format_g6(static_cast<double>(c.y[i][j]));
        text += "\r\n";
    }
    kz::AtomicFile f(path);
    if (!f.is_open() || std::fwrite(text.data(), 1, text.size(), f.handle()) != text.size() || !f.commit()) {
        report("file open error.(graph)");
        return -1;
    }
    return 1;
}

int KZwrite_graph_update(OMobj_id obj, unsigned, int seq_num) {
    OMobj_id in = OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    std::string filename;
    if (!kz::inout::get_name_str(obj, "filename", filename, 512)) {
        return params(obj).fail_get("filename");
    }
    OMobj_id go_id = OMfind_subobj(obj, OMstr_to_name("go_write"), OM_OBJ_RD);
    int go = 0;
    if (OMget_int_val(go_id, &go) != OM_STAT_SUCCESS) {
        return params(obj).fail_get("go_write");
    }
    if (!OMchanged(go_id, seq_num) || go == 0) return 1;
    if (KZfunc_write_graph(in, filename.c_str()) != 1) {
        report("KZfunc_write_graph");
        return 0;
    }
    return 1;
}

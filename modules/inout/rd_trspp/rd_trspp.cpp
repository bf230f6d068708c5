// Module read_truss_prop: the truss property database. Reads the database (a group file naming groups of
// properties, and one property file per property) into "base_db", copies the project's truss settings that have
// a tension table into "proj_db", fills the project's empty truss settings with the first property of the first
// base group, and keeps the group list, the property names of the selected group and a reference to that group.
//
// Both files are text, read in pieces of at most 1023 characters; lines beginning with '#' and empty lines are
// skipped anywhere (a line of blanks is not).
// Group file:    DATABASE-GROUP <groups>
//                then per group: GROUP-NAME <name>, GROUP-PROPERTIES <n>, and n pairs of whole lines: the
//                property's name and its property file's name (a plain name in the group file's folder).
// Property file: TENSION-VALUE <rows>, then one "strain tension" line per row (tension in N, held in kgf);
//                "END" or the end of the file ends it.
#include "rd_trspp.h"

#include <cstdlib>
#include <cstring>

#include "calc/KZcalc_unit.h"
#include "ixforms/KZixforms_text.h"
#include "misc/KZmisc.h"
#include "err.h"
#include "inout/common/inout_text.h"
#include "vacs/KZvacs.h"

// Reports a failed condition under the text given (where the code's own expression reads differently).
#define K_CHECK_TEXT(cond, text) do_K_CHECK(!!(cond), text, __FILE__, __LINE__, __func__)

namespace {

constexpr int kLineSize = 1024;       // lines are read in pieces of at most 1023 characters
constexpr size_t kGroupNameMax = 255;  // characters of a group name
constexpr size_t kPathMax = 511;       // bytes of a property file's path
constexpr int kUnitN = 1, kUnitKgf = 0;

bool begins(const char* line, const char* keyword) { return std::strncmp(line, keyword, std::strlen(keyword)) == 0; }

// The count after the keyword of a keyword line ("%*s %d"); false when there is none.
bool keyword_count(const char* line, int* count) {
    const char* p = line;
    kz::skip_word(p);
    int32_t v = 0;
    if (!kz::parse_int32(p, v)) return false;
    *count = v;
    return true;
}

OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RW); }

// Group object i of a database object ("truss_group[i]").
OMobj_id db_group(OMobj_id db, int i) {
    const std::string path = "truss_group[" + std::to_string(i) + "]";
    return OMfind_str_subobj(db, path.c_str(), OM_OBJ_RW);
}

// The text of the property file name as a path in the group file's folder; false when the name is not a plain
// name there (absolute, with a folder part or "..") or the path would be too long.
bool property_path(const char* filename, const std::string& name, std::string* path) {
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos || name[0] == '~')
        return false;
    const char* slash = nullptr;
    for (const char* p = filename; *p; ++p)
        if (*p == '\\' || *p == '/') slash = p;
    std::string dir = slash ? std::string(filename, slash + 1) : std::string();
    *path = dir + name;
    return path->size() <= kPathMax;
}

std::string name_of(const PRJform_prop_truss& t) {
    if (!t.name.chars || t.name.len <= 0) return {};
    return std::string(t.name.chars, strnlen(t.name.chars, static_cast<size_t>(t.name.len)));
}

void set_name(PRJform_prop_truss* t, const std::string& name) {
    Kfree(&t->name.chars);
    t->name.len = 0;
    if (do_K_ALLOC(&t->name.chars, 1, static_cast<int32_t>(name.size() + 1)) != K_SUCCESS) return;
    std::memcpy(t->name.chars, name.data(), name.size());
    t->name.len = static_cast<int32_t>(name.size() + 1);
}

// The group chosen by "selected_group": 1 with the group, 0 when none is selected (no groups, or an index below
// 0), -1 when the chosen group is missing.
int selected_group_obj(OMobj_id elem, OMobj_id* group) {
    *group = OMnull_obj;
    int selected = 0, nbase = 0, nproj = 0;
    OMobj_id base_db = sub(elem, "base_db"), proj_db = sub(elem, "proj_db");
    if (OMget_name_int_val(elem, OMstr_to_name("selected_group"), &selected) != OM_STAT_SUCCESS) return -1;
    if (OMget_name_int_val(base_db, OMstr_to_name("truss_ngrp"), &nbase) != OM_STAT_SUCCESS) return -1;
    if (OMget_name_int_val(proj_db, OMstr_to_name("truss_ngrp"), &nproj) != OM_STAT_SUCCESS) return -1;
    if (selected < 0 || nbase + nproj < 1) return 0;
    *group = selected < nbase ? db_group(base_db, selected) : db_group(proj_db, 0);
    return OMis_null_obj(*group) ? -1 : 1;
}

}  // namespace

// ---------------- the files ----------------

char* get_data_line(char* buf, int size, std::FILE* fp) {
    while (kz::inout::read_piece(fp, buf, size))
        if (buf[0] != '#' && buf[0] != '\n' && buf[0] != '\0') return buf;
    return nullptr;
}

int read_line_string(std::FILE* fp, std::string* line) {
    char buf[kLineSize];
    if (!get_data_line(buf, kLineSize, fp)) return -1;
    line->assign(buf);
    // a line longer than one piece continues in the next pieces
    while (line->empty() || line->back() != '\n') {
        if (!kz::inout::read_piece(fp, buf, kLineSize)) return -1;  // no line end
        line->append(buf);
    }
    line->pop_back();
    return 1;
}

int read_tension_table(const char* line, PRJform_tension_table* table, std::FILE* fp) {
    int rows = 0;
    if (!keyword_count(line, &rows) || rows < 0) return -1;
    // every row takes a line of two bytes at least: a count the rest of the file cannot hold is refused
    const long here = std::ftell(fp);
    std::fseek(fp, 0, SEEK_END);
    const long end = std::ftell(fp);
    std::fseek(fp, here, SEEK_SET);
    if (here < 0 || end < here || static_cast<long long>(rows) * 2 > end - here) return -1;

    Kfree(&table->rows);
    table->len = 0;
    if (do_K_ALLOC(&table->rows, static_cast<int32_t>(sizeof(PRJform_tension_table::Row)), rows) != K_SUCCESS)
        return -1;
    table->len = rows;
    char buf[kLineSize];
    for (int r = 0; r < rows; ++r) {
        if (!get_data_line(buf, kLineSize, fp)) return -1;
        const char* p = buf;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (!*p) return -1;  // a row line of blanks
        double strain = 0, tension = 0;
        if (kz::parse_real(p, strain)) kz::parse_real(p, tension);
        table->rows[r].strain = strain;
        table->rows[r].tension = KZcalc_unit_load(kUnitN, &tension, kUnitKgf);
    }
    return 1;
}

int read_truss_prop_file(PRJform_prop_truss* truss, const char* path) {
    std::FILE* fp = path ? FILEfopen(path, "r") : nullptr;
    if (!fp) return -1;
    char buf[kLineSize];
    int rc = 1;
    while (get_data_line(buf, kLineSize, fp)) {
        if (begins(buf, "TENSION-VALUE")) {
            if (read_tension_table(buf, &truss->table, fp) != 1) {
                rc = -1;
                break;
            }
        } else if (begins(buf, "END")) {
            break;
        } else {
            rc = -1;
            break;
        }
    }
    std::fclose(fp);
    return rc;
}

int read_prop_group_file(int* truss_ngrp, std::vector<int>* truss_nprop, std::vector<std::string>* gnames,
                         std::vector<std::string>* pnames, std::vector<std::string>* fnames, const char* filename) {
    *truss_ngrp = 0;
    std::FILE* fp = filename ? FILEfopen(filename, "r") : nullptr;
    if (!fp) return -1;
    char buf[kLineSize];
    int ngroups = 0;
    if (!get_data_line(buf, kLineSize, fp) || !begins(buf, "DATABASE-GROUP") || !keyword_count(buf, &ngroups) ||
        ngroups < 1) {
        std::fclose(fp);
        return -1;
    }
    int rc = 1;
    for (int g = 0; g < ngroups && rc == 1; ++g) {
        std::string gname;
        int nprop = 0;
        if (!get_data_line(buf, kLineSize, fp)) {
            rc = -1;
            break;
        }
        if (begins(buf, "GROUP-NAME")) {
            const char* p = buf;
            kz::skip_word(p);
            gname = kz::inout::first_token(p);
            kz::inout::cut_at_char(gname, kGroupNameMax);
        }
        if (!get_data_line(buf, kLineSize, fp)) {
            rc = -1;
            break;
        }
        if (begins(buf, "GROUP-PROPERTIES") && (!keyword_count(buf, &nprop) || nprop < 0)) {
            rc = -1;
            break;
        }
        truss_nprop->push_back(nprop);
        gnames->push_back(gname);
        *truss_ngrp = g + 1;
        for (int k = 0; k < nprop; ++k) {
            std::string pname, fname;
            if (read_line_string(fp, &pname) != 1 || read_line_string(fp, &fname) != 1) {
                rc = -1;
                break;
            }
            pnames->push_back(pname);
            fnames->push_back(fname);
        }
    }
    std::fclose(fp);
    return rc;
}

int read_truss_prop(const char* filename, int* ngroups, PRJform_truss_dbgroup** groups) {
    *ngroups = 0;
    *groups = nullptr;
    int truss_ngrp = 0;
    std::vector<int> truss_nprop;
    std::vector<std::string> gnames, pnames, fnames;
    if (K_CHECK(read_prop_group_file(&truss_ngrp, &truss_nprop, &gnames, &pnames, &fnames, filename) != K_SUCCESS))
        return -1;
    PRJform_truss_dbgroup* group = nullptr;
    if (do_K_ALLOC(&group, static_cast<int32_t>(sizeof(PRJform_truss_dbgroup)), truss_ngrp) != K_SUCCESS) return -1;
    size_t k = 0;  // property of the whole file
    for (int i = 0; i < truss_ngrp; ++i) {
        group[i].ntruss = truss_nprop[i];
        set_string(&group[i].name, gnames[i].c_str());
        if (K_CHECK_TEXT(init_prop_trusses(truss_nprop[i], &group[i].trusses) != K_SUCCESS,
                         "init_prop_trusses(truss_nprop[i], &group[i].props) != K_SUCCESS")) {
            group[i].ntruss = 0;
            free_group_trusses(truss_ngrp, &group);
            return -1;
        }
        for (int j = 0; j < truss_nprop[i]; ++j, ++k) {
            std::string fpath;
            const bool plain = property_path(filename, fnames[k], &fpath);
            PRJform_prop_truss* t = group[i].trusses + j;
            if (K_CHECK_TEXT(!plain || read_truss_prop_file(t, fpath.c_str()) != K_SUCCESS,
                             "read_truss_prop_file(group[i].props+j, fpath) != K_SUCCESS")) {
                free_group_trusses(truss_ngrp, &group);
                return -1;
            }
            t->id = j;
            set_name(t, pnames[k]);
            t->mag = 1.0;
        }
    }
    *ngroups = truss_ngrp;
    *groups = group;
    return K_SUCCESS;
}

// ---------------- the database objects ----------------

int add_truss_prop(OMobj_id group_id, const PRJform_prop_truss* truss) {
    OMobj_id trusses = sub(group_id, "trusses");
    int n = 0;
    if (OMis_null_obj(trusses) || OMget_array_size(trusses, &n) != OM_STAT_SUCCESS) return -1;
    if (OMset_array_size(trusses, n + 1) != OM_STAT_SUCCESS) return -1;
    return KZvacs_set_prop_truss_param(group_id, n, truss) == K_SUCCESS ? K_SUCCESS : -1;
}

int update_base_db(OMobj_id elem) {
    std::string filename;
    kz::inout::get_name_str(elem, "filename", filename, 512);
    int ngroups = 0;
    PRJform_truss_dbgroup* groups = nullptr;
    if (read_truss_prop(filename.c_str(), &ngroups, &groups) != K_SUCCESS) return -1;
    OMobj_id base_db = sub(elem, "base_db");
    int rc = K_SUCCESS;
    if (OMis_null_obj(base_db) || OMset_name_int_val(base_db, OMstr_to_name("truss_ngrp"), ngroups) != OM_STAT_SUCCESS)
        rc = -1;
    for (int i = 0; rc == K_SUCCESS && i < ngroups; ++i) {
        OMobj_id g = db_group(base_db, i);
        const char* name = groups[i].name.str ? groups[i].name.str : "";
        if (OMis_null_obj(g) || OMset_name_str_val(g, OMstr_to_name("name"), name) != OM_STAT_SUCCESS ||
            OMset_name_int_val(g, OMstr_to_name("nprop"), 0) != OM_STAT_SUCCESS) {
            rc = -1;
            break;
        }
        for (int j = 0; rc == K_SUCCESS && j < groups[i].ntruss; ++j)
            if (add_truss_prop(g, groups[i].trusses + j) != K_SUCCESS) rc = -1;
    }
    free_group_trusses(ngroups, &groups);
    return rc;
}

int update_proj_db(OMobj_id elem) {
    OMobj_id prop_id = sub(elem, "prop"), proj_db = sub(elem, "proj_db");
    if (K_CHECK(OMis_null_obj(prop_id) || OMis_null_obj(proj_db))) return -1;
    if (K_CHECK(OMset_name_int_val(proj_db, OMstr_to_name("truss_ngrp"), 0) != OM_STAT_SUCCESS)) return -1;
    // a property group that is not connected holds no truss settings
    OMobj_id trusses = sub(prop_id, "trusses");
    int nentry = 0;
    if (OMis_null_obj(trusses) || OMget_array_size(trusses, &nentry) != OM_STAT_SUCCESS || nentry < 1) return K_SUCCESS;
    int truss_ngrp = 0;
    if (K_CHECK(OMget_name_int_val(prop_id, OMstr_to_name("truss_ngrp"), &truss_ngrp) != OM_STAT_SUCCESS)) return -1;

    PRJform_prop_truss prop_truss;
    init_prop_truss(&prop_truss);
    OMobj_id proj_db_group_id = OMnull_obj;
    int kept = 0, rc = K_SUCCESS;
    for (int i = 0; i < nentry && rc == K_SUCCESS; ++i) {
        if (K_CHECK(KZvacs_get_prop_truss_param(prop_id, i, &prop_truss) != K_SUCCESS)) {
            rc = -1;
            break;
        }
        if (prop_truss.table.len < 1) continue;
        if (kept == 0) {
            if (K_CHECK(OMset_name_int_val(proj_db, OMstr_to_name("truss_ngrp"), 1) != OM_STAT_SUCCESS)) {
                rc = -1;
                break;
            }
            proj_db_group_id = db_group(proj_db, 0);
            if (K_CHECK(OMis_null_obj(proj_db_group_id)) ||
                K_CHECK(OMset_name_int_val(proj_db_group_id, OMstr_to_name("nprop"), 0) != OM_STAT_SUCCESS)) {
                rc = -1;
                break;
            }
        }
        prop_truss.id = kept++;
        if (K_CHECK(add_truss_prop(proj_db_group_id, &prop_truss) != K_SUCCESS)) rc = -1;
    }
    free_prop_truss(&prop_truss);
    return rc;
}

int update_proj_db_if_needed(OMobj_id elem, int) { return update_proj_db(elem); }

int update_empty_prop(OMobj_id elem) {
    OMobj_id prop_id = sub(elem, "prop");
    OMobj_id trusses = OMis_null_obj(prop_id) ? OMnull_obj : sub(prop_id, "trusses");
    int nentry = 0;
    if (OMis_null_obj(trusses) || OMget_array_size(trusses, &nentry) != OM_STAT_SUCCESS) return K_SUCCESS;
    OMobj_id first = db_group(sub(elem, "base_db"), 0);

    PRJform_prop_truss setting, base;
    init_prop_truss(&setting);
    init_prop_truss(&base);
    bool have_base = false;
    int rc = K_SUCCESS;
    for (int i = 0; i < nentry && rc == K_SUCCESS; ++i) {
        if (KZvacs_get_prop_truss_param(prop_id, i, &setting) != K_SUCCESS) {
            rc = -1;
            break;
        }
        if (setting.table.len > 0 || !name_of(setting).empty()) continue;
        if (!have_base) {
            // nothing to fill from while the first base group holds no property
            int nbase = 0;
            if (OMis_null_obj(first) ||
                OMget_array_size(sub(first, "trusses"), &nbase) != OM_STAT_SUCCESS || nbase < 1)
                break;
            if (KZvacs_get_prop_truss_param(first, 0, &base) != K_SUCCESS) {
                rc = -1;
                break;
            }
            have_base = true;
        }
        if (KZvacs_set_prop_truss_param(prop_id, i, &base) != K_SUCCESS) rc = -1;
    }
    free_prop_truss(&setting);
    free_prop_truss(&base);
    return rc;
}

int update_group_names(OMobj_id elem) {
    OMobj_id base_db = sub(elem, "base_db"), proj_db = sub(elem, "proj_db");
    int nbase = 0, nproj = 0, selected = 0;
    if (OMget_name_int_val(base_db, OMstr_to_name("truss_ngrp"), &nbase) != OM_STAT_SUCCESS ||
        OMget_name_int_val(proj_db, OMstr_to_name("truss_ngrp"), &nproj) != OM_STAT_SUCCESS)
        return -1;
    const int ngroup = nbase + nproj;
    if (OMset_name_int_val(elem, OMstr_to_name("ngroup"), ngroup) != OM_STAT_SUCCESS) return -1;
    if (OMget_name_int_val(elem, OMstr_to_name("selected_group"), &selected) != OM_STAT_SUCCESS) return -1;
    // a selection past the list moves to its last entry; one left below the list while it was empty moves to
    // its first entry once it has one
    const int corrected = selected >= ngroup ? ngroup - 1 : (selected < 0 && ngroup > 0 ? 0 : selected);
    if (corrected != selected) {
        // the module's own correction of the selection does not call it again
        OMpush_ctx(elem, 0, 0, 0);
        const int ok = OMset_name_int_val(elem, OMstr_to_name("selected_group"), corrected);
        OMpop_ctx(elem);
        if (ok != OM_STAT_SUCCESS) return -1;
    }
    OMobj_id names = sub(elem, "group_names");
    if (OMis_null_obj(names)) return -1;
    for (int i = 0; i < nbase; ++i) {
        std::string name;
        kz::inout::get_name_str(db_group(base_db, i), "name", name, 256);
        if (OMset_str_array_val(names, i, name.c_str()) != OM_STAT_SUCCESS) return -1;
    }
    if (nproj > 0 &&
        OMset_str_array_val(names, nbase, KZlang_text("Settings in Project", "プロジェクト内設定")) != OM_STAT_SUCCESS)
        return -1;
    return K_SUCCESS;
}

int update_tension_names(OMobj_id elem) {
    OMobj_id group = OMnull_obj;
    const int chosen = selected_group_obj(elem, &group);
    if (chosen < 0) return -1;
    OMobj_id tension_names = sub(elem, "tension_names");
    if (K_CHECK(OMis_null_obj(tension_names))) return -1;
    int n = 0;
    OMobj_id trusses = OMnull_obj;
    if (chosen == 1) {
        trusses = sub(group, "trusses");
        if (K_CHECK(OMis_null_obj(trusses))) return -1;
        if (K_CHECK(OMget_array_size(trusses, &n) != OM_STAT_SUCCESS)) return -1;
    }
    if (K_CHECK(OMset_array_size(tension_names, n) != OM_STAT_SUCCESS)) return -1;
    for (int i = 0; i < n; ++i) {
        OMobj_id e = OMnull_obj;
        if (OMget_array_val(trusses, i, &e, OM_OBJ_RD) != OM_STAT_SUCCESS) return -1;
        char* text = nullptr;
        OMget_name_str_val(sub(e, "tension"), OMstr_to_name("name"), &text, 0);
        const int set = OMset_str_array_val(tension_names, i, text ? text : "");
        std::free(text);
        if (set != OM_STAT_SUCCESS) return -1;
    }
    return K_SUCCESS;
}

int update_reference_db(OMobj_id elem) {
    OMobj_id selected_db = sub(elem, "selected_db");
    if (K_CHECK(OMis_null_obj(selected_db))) return -1;
    int ngroup = 0, selected_group = 0, truss_ngrp = 0;
    if (K_CHECK(OMget_name_int_val(elem, OMstr_to_name("ngroup"), &ngroup) != OM_STAT_SUCCESS)) return -1;
    if (K_CHECK(OMget_name_int_val(elem, OMstr_to_name("selected_group"), &selected_group) != OM_STAT_SUCCESS))
        return -1;
    OMobj_id base_db = sub(elem, "base_db");
    if (K_CHECK(OMis_null_obj(base_db))) return -1;
    if (K_CHECK(OMget_name_int_val(base_db, OMstr_to_name("truss_ngrp"), &truss_ngrp) != OM_STAT_SUCCESS)) return -1;
    OMobj_id proj_db = sub(elem, "proj_db");
    if (K_CHECK(OMis_null_obj(proj_db))) return -1;
    if (ngroup <= 0 || selected_group < 0) {
        if (K_CHECK(OMset_obj_ref(selected_db, OMnull_obj, 0) != OM_STAT_SUCCESS)) return -1;
        return K_SUCCESS;
    }
    OMobj_id group = selected_group < truss_ngrp ? db_group(base_db, selected_group) : db_group(proj_db, 0);
    if (K_CHECK(OMis_null_obj(group))) return -1;
    if (K_CHECK(OMset_obj_ref(selected_db, group, 0) != OM_STAT_SUCCESS)) return -1;
    return K_SUCCESS;
}

// ---------------- the update ----------------

int KZread_truss_prop_update(OMobj_id elem, unsigned, int seq_num) {
    int init = 0;
    if (K_CHECK(OMget_name_int_val(elem, OMstr_to_name("initialize"), &init) != OM_STAT_SUCCESS)) return 0;
    OMobj_id reread_db = sub(elem, "reread_db"), trusses = sub(elem, "trusses"), prjorg = sub(elem, "prjorg"),
             selected = sub(elem, "selected_group");

    bool base = init == 0, project = false, fill = false, group_names = false, tension_names = false;
    if (OMchanged(trusses, seq_num)) {
        fill = group_names = tension_names = true;
        project = OMchanged(prjorg, seq_num) != 0;
    } else if (OMchanged(reread_db, seq_num)) {
        base = group_names = tension_names = true;
    } else if (OMchanged(selected, seq_num)) {
        tension_names = true;
    }

    if (base) {
        // without a group file name there is nothing to read yet; it is read once a name arrives
        std::string filename;
        if (kz::inout::get_name_str(elem, "filename", filename, 512) && !filename.empty()) {
            if (K_CHECK(update_base_db(elem) != K_SUCCESS)) return 0;
            if (OMset_name_int_val(elem, OMstr_to_name("initialize"), 1) != OM_STAT_SUCCESS) return 0;
            group_names = tension_names = true;  // the lists follow the database just read
        }
    }
    if (project && K_CHECK(update_proj_db_if_needed(elem, seq_num) != K_SUCCESS)) return 0;
    if (fill && K_CHECK(update_empty_prop(elem) != K_SUCCESS)) return 0;
    if (group_names && K_CHECK(update_group_names(elem) != K_SUCCESS)) return 0;
    if (tension_names && K_CHECK(update_tension_names(elem) != K_SUCCESS)) return 0;
    const bool any = base || project || fill || group_names || tension_names;
    if (any && K_CHECK(update_reference_db(elem) != K_SUCCESS)) return 0;
    return 1;
}

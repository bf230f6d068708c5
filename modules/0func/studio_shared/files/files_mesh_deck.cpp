// The text card deck that the oldest projects hold under the name ".mesh", read as one ROI part: the card
// routines over the fixed-column record I/O on unit 30, and the reader that fills a surface-mesh record.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "KZfiles.h"
#include "forms/KZforms_mesh.h"
#include "misc/KZmisc.h"
#include "recio/recio.h"

namespace {

namespace rio = kz::pf::recio;

constexpr int k_unit = 30;
constexpr size_t k_reclen = 100;

// The next record, blank-padded to 100 characters; false at the end of the file or on a read error.
bool next_record(std::string* rec) { return rio::unit_read_record(k_unit, rec, k_reclen) == rio::kOk; }

bool is_card(const std::string& rec, const char* key) { return rec.compare(0, 5, key) == 0; }

// Reads n values of one card by its format; false when a value cannot be read.
bool card_values(const std::string& rec, const char* fmt, size_t n, std::vector<rio::InValue>* v) {
    return rio::parse_record(fmt, rec, n, v) == rio::kOk && v->size() >= n;
}

bool to_int(const rio::InValue& v, int* out) {
    if (v.kind != rio::InValue::Int || v.i < INT32_MIN || v.i > INT32_MAX) return false;
    *out = static_cast<int>(v.i);
    return true;
}

// Fails a routine: the unit is closed, the flag set.
void fail(int* flag) {
    rio::unit_close(k_unit);
    *flag = 1;
}

// Reads records until the card with this key and reads its values; the end of the file fails.
bool search_card(const char* key, const char* fmt, size_t n, std::vector<rio::InValue>* v) {
    std::string rec;
    while (next_record(&rec))
        if (is_card(rec, key)) return card_values(rec, fmt, n, v);
    return false;
}

}  // namespace

void KZdeck_open_read(const char* path, const int* length, int* flag) {
    *flag = 0;
    if (!path || !length || rio::unit_open(k_unit, path, *length, rio::OpenMode::Old) != rio::kOk) fail(flag);
}

void KZdeck_close_read(int* flag) {
    rio::unit_close(k_unit);
    *flag = 0;
}

void KZdeck_read_title(char* title, int* flag) {
    std::vector<rio::InValue> v;
    *flag = 0;
    if (!search_card("TITLE", "(5X,A75)", 1, &v)) return fail(flag);
    std::memset(title, 0, 76);
    std::memcpy(title, v[0].s.data(), std::min<size_t>(v[0].s.size(), 75));
}

void KZdeck_read_capa(float* value, int* flag) {
    std::vector<rio::InValue> v;
    *flag = 0;
    if (!search_card("CAPA ", "(5X,1PE15.8)", 1, &v)) return fail(flag);
    *value = static_cast<float>(v[0].r);
}

void KZdeck_read_cntnd(int* count, int* flag) {
    std::vector<rio::InValue> v;
    *flag = 0;
    if (!search_card("CNTND", "(10X,I10)", 1, &v) || !to_int(v[0], count)) return fail(flag);
}

// Consecutive NODE cards, three coordinates each. Any other record ends the cards (and is consumed); cards
// that end before count nodes are stored fail, so no node is left undefined.
void KZdeck_read_nodes(const int* count, float* coords, int* flag) {
    *flag = 0;
    std::string rec;
    std::vector<rio::InValue> v;
    for (int i = 0; i < *count;) {
        if (!next_record(&rec) || !is_card(rec, "NODE ") || !card_values(rec, "(5X,I7,1P,3E15.8)", 4, &v))
            return fail(flag);
        for (int q = 0; q < 3; ++q) coords[3 * i + q] = static_cast<float>(v[1 + q].r);
        ++i;
    }
}

void KZdeck_read_cntel(int* nsolid, int* nshell, int* flag) {
    std::vector<rio::InValue> v;
    *flag = 0;
    if (!search_card("CNTEL", "(5X,2I10)", 2, &v) || !to_int(v[0], nsolid) || !to_int(v[1], nshell))
        return fail(flag);
}

// Consecutive SOLID and SHELL cards, with comment lines ("*" in column 1) among them. A SHELL card lists its
// corners first, third, second: the triangle is stored as (first, second, third), counted from 0. A solid is
// stored only when solids were asked for (an array and a count above 0), else the card is skipped. Cards that
// end before the counts are reached fail; a node number outside the int range fails.
void KZdeck_read_elements(const int* nsolid, const int* nshell, int* solids, int* shells, int* flag) {
    *flag = 0;
    const int want_solid = solids ? *nsolid : 0;
    const int want_shell = shells ? *nshell : 0;
    int i = 0, j = 0;
    std::string rec;
    std::vector<rio::InValue> v;
    while (j < want_shell || i < want_solid) {
        if (!next_record(&rec)) return fail(flag);
        if (rec[0] == '*') continue;
        int no[5];
        if (is_card(rec, "SOLID")) {
            if (!card_values(rec, "(5X,5I7)", 5, &v)) return fail(flag);
            for (int q = 0; q < 5; ++q)
                if (!to_int(v[q], &no[q])) return fail(flag);
            if (i < want_solid) {
                for (int q = 0; q < 4; ++q) solids[4 * i + q] = no[1 + q] - 1;
                ++i;
            }
        } else if (is_card(rec, "SHELL") && want_shell > 0) {
            if (!card_values(rec, "(5X,4I7)", 4, &v)) return fail(flag);
            for (int q = 0; q < 4; ++q)
                if (!to_int(v[q], &no[q])) return fail(flag);
            shells[3 * j + 0] = no[1] - 1;
            shells[3 * j + 1] = no[3] - 1;
            shells[3 * j + 2] = no[2] - 1;
            ++j;
        } else {
            return fail(flag);  // the cards ended early
        }
    }
}

// One ROI part in slot 0 from a card deck. Counts below 1, or beyond what the file's size can hold, fail
// before anything is allocated; corners are checked against the node count by the upgrade that writes them.
int KZfiles_read_mesh_deck(const char* path, PRJform_mesh* record) {
    if (!path || !record) return -1;
    const int length = static_cast<int>(std::strlen(path));
    int flag = 0;
    KZdeck_open_read(path, &length, &flag);
    if (flag) return 0;
    const int64_t fsize = kz::file_size64(path);
    auto copy = std::make_unique<PRJform_mesh>(*record);
    copy->coords[0] = nullptr;
    copy->shlist[0] = nullptr;
    auto release = [&] {
        Kfree(&copy->coords[0]);
        Kfree(&copy->shlist[0]);
        KZdeck_close_read(&flag);
        return -1;
    };
    char title[80] = {};
    float capa = 0.0f;
    int nnodes = 0, nsolid = 0, nshell = 0;
    KZdeck_read_title(title, &flag);
    if (!flag) KZdeck_read_capa(&capa, &flag);
    if (!flag) KZdeck_read_cntnd(&nnodes, &flag);
    if (flag || nnodes < 1 || nnodes > fsize) return release();
    if (do_K_ALLOC(&copy->coords[0], 12, nnodes) != K_SUCCESS) return release();
    KZdeck_read_nodes(&nnodes, copy->coords[0], &flag);
    if (!flag) KZdeck_read_cntel(&nsolid, &nshell, &flag);
    if (flag || nshell < 1 || nshell > fsize) return release();
    if (do_K_ALLOC(&copy->shlist[0], 12, nshell) != K_SUCCESS) return release();
    const int no_solids = 0;
    KZdeck_read_elements(&no_solids, &nshell, nullptr, copy->shlist[0], &flag);
    if (flag) return release();
    KZdeck_close_read(&flag);
    copy->partflag[0] = 1;
    copy->nnodes[0] = nnodes;
    copy->nshell[0] = nshell;
    copy->capa_org[0] = capa;
    *record = *copy;
    return 1;
}

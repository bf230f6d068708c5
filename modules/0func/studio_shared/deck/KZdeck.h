// The solver's text card deck "EXEC.INP": one routine per card kind (or head card with its rows), written in
// fixed columns through the numbered record units (unit 32 the deck being written, unit 31 an older deck read
// for its analysis cards).
//
// Every argument is passed by address, scalars included; int is int32_t, real float, double double. Node and
// element numbers are held 0-based and written as index + 1 where a card says so. The last argument is the
// out-flag: 0 on entry, 1 after a failure. A failed transfer closes unit 32 and ends the routine; a value that
// does not fit its field is written as asterisks, like the Fortran runtime does, and also sets the flag (the
// deck text is the same, the writer learns that it is unusable). No routine reports a message of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- units ----
void KZdeck_open_new(const char* name, const int32_t* name_length, int32_t* flag);
void KZdeck_open_append(const char* name, const int32_t* name_length, int32_t* flag);
void KZdeck_close(int32_t* flag);

// ---- model cards ----
void KZdeck_write_title_v1(int32_t* flag);
void KZdeck_write_title_v2(int32_t* flag);
void KZdeck_write_nodes(const int32_t* node_count, const float* coords, int32_t* flag);
void KZdeck_write_cntel_v1(const int32_t* solids, const int32_t* shells, const int32_t* gaps, int32_t* flag);
void KZdeck_write_cntel_v2(const int32_t* solids, const int32_t* shells, const int32_t* gaps, const int32_t* rubbers,
                           const int32_t* trusses, int32_t* flag);
void KZdeck_write_solids(const int32_t* element_count, const int32_t* rubber_flags, const int32_t* tetrahedra,
                         int32_t* flag);
void KZdeck_write_shells(const int32_t* shell_count, const int32_t* triangles, const float* thickness, int32_t* flag);
void KZdeck_write_gaps(const int32_t* first_number, const int32_t* count, const int32_t* pairs, const float* reals,
                       const float* vectors, int32_t* flag);
void KZdeck_write_gaps2(const int32_t* count, const int32_t* elements, int32_t* flag);
void KZdeck_write_trusses(const int32_t* first_number, const int32_t* count, const int32_t* pairs, int32_t* flag);

// ---- control and material cards ----
void KZdeck_write_control_v1(const int32_t* use_restart, const int32_t* solvloop, const int32_t* solver1_plus1,
                             const float* thres_range, const float* coeff_dec, const int32_t* asciiout,
                             const int32_t* solv_kind, const int32_t* printout, const int32_t* preprocess,
                             const float* solv_mem, const float* break_strain, const float* solalpha,
                             const float* arc_length, const int32_t* arc_step, const int32_t* brkloop,
                             const int32_t* tochloop, const int32_t* substep, const int32_t* lim_bsolid,
                             const int32_t* lim_bshell, const int32_t* gpu, const int32_t* solv_corenum, int32_t* flag);
void KZdeck_write_control_v2(const int32_t* use_restart, const int32_t* solver2, const int32_t* solvloop,
                             const float* thres_range, const float* coeff_dec, const int32_t* asciiout,
                             const int32_t* solv_kind, const int32_t* preprocess2, const float* solv_mem,
                             const float* solalpha, const float* arc_length, const int32_t* arc_step,
                             const int32_t* brkloop, const int32_t* tochloop, const int32_t* substep,
                             const int32_t* loop_method, const int32_t* lim_bsolid, const int32_t* lim_bshell,
                             const int32_t* gpu, const int32_t* solv_corenum, int32_t* flag);
void KZdeck_write_prplt(const int32_t* out_after_break, const int32_t* interval_type, const int32_t* outputstep,
                        const double* outputtime, const int32_t* switches, const int32_t* out_restart, int32_t* flag);
void KZdeck_write_cntlp(const int32_t* analstep, const int32_t* elemnum, int32_t* flag);
void KZdeck_write_cntpr(const int32_t* code1, const int32_t* code2, const float* v, int32_t* flag);
// PROPT cards, one per element i with the i-th element of every array and the running number i.
void KZdeck_write_propt_solid_v1(const int32_t* count, const int32_t* c1, const int32_t* c2, const float* r1,
                                 const float* r2, const float* r3, const float* r4, const float* r5, const float* r6,
                                 const int32_t* c3, const float* r7, const float* r8, const float* r9, int32_t* flag);
void KZdeck_write_propt_shell_v1(const int32_t* count, const int32_t* c1, const int32_t* c2, const float* r1,
                                 const float* r2, const float* r3, const float* r4, const float* r5, const float* r6,
                                 const int32_t* c3, const float* r7, const float* r8, const float* r9, int32_t* flag);
void KZdeck_write_propt_solid_v2(const int32_t* count, const int32_t* c1, const int32_t* c2, const int32_t* c3,
                                 const float* r1, const float* r2, const float* r3, const float* r4, const float* r5,
                                 const float* r6, const int32_t* c4, const float* r7, const float* r8, const float* r9,
                                 int32_t* flag);
void KZdeck_write_propt_shell_v2(const int32_t* count, const int32_t* c1, const int32_t* c2, const int32_t* c3,
                                 const float* r1, const float* r2, const float* r3, const float* r4, const float* r5,
                                 const float* r6, const int32_t* c4, const float* r7, const float* r8, const float* r9,
                                 int32_t* flag);
void KZdeck_write_propt_solid_alt(const int32_t* count, const int32_t* c1, const int32_t* c2, const int32_t* c3,
                                  const float* r1, const float* r2, const float* r3, const float* r4, const float* r5,
                                  const float* r6, const int32_t* c4, const float* r7, const float* r8, const float* r9,
                                  int32_t* flag);
void KZdeck_write_propt_gap(const int32_t* count, const float* vectors, const float* values, int32_t* flag);
void KZdeck_write_propt_rubber(const int32_t* count, const int32_t* c1, const int32_t* c2, const float* r1,
                               const float* r2, const float* r3, const float* r4, const float* r5, const float* r6,
                               int32_t* flag);
void KZdeck_write_propt_truss(const int32_t* count, const int32_t* groups, int32_t* flag);
void KZdeck_write_trstb(const int32_t* group, const int32_t* rows, const double* pairs, int32_t* flag);

// ---- load, time, link, velocity and contact cards ----
// KUKAN cards for the time points 2 to count, three pairs a card. Below 2 points nothing is written; above 13
// nothing is written and the flag is set (the cards have no form for more than twelve intervals).
void KZdeck_write_kukan(const int32_t* count, const float* times, const int32_t* divisions, int32_t* flag);
void KZdeck_write_ngld(const int32_t* groups, int32_t* flag);
void KZdeck_write_nload(const int32_t* group, const int32_t* rows, const int32_t* loads, int32_t* flag);
void KZdeck_write_tblld(const int32_t* rows, const float* times, const float* factors, int32_t* flag);
void KZdeck_write_load(int32_t* flag);
void KZdeck_write_force(const int32_t* node, const float* force, const float* rotation, int32_t* flag);
void KZdeck_write_dirfc(const int32_t* node, const int32_t* direction, const float* value, int32_t* flag);
void KZdeck_write_disp(const int32_t* node, const float* displacement, int32_t* flag);
void KZdeck_write_press(const int32_t* face, const float* value, int32_t* flag);
void KZdeck_write_nglk(const int32_t* groups, int32_t* flag);
void KZdeck_write_plnk(const int32_t* group, const int32_t* count, const int32_t* nodes, const int32_t* code,
                       int32_t* flag);
void KZdeck_write_vel(const int32_t* group, const float* velocity, int32_t* flag);
void KZdeck_write_splnk(const int32_t* count, const int32_t* pairs, int32_t* flag);
void KZdeck_write_nbody(const int32_t* bodies, int32_t* flag);
void KZdeck_write_body(const int32_t* body, const int32_t* count, const int32_t* triangles, int32_t* flag);
void KZdeck_write_cbody(const int32_t* body1, const int32_t* body2, int32_t* flag);
void KZdeck_write_cbody2(const int32_t* body1, const int32_t* body2, const float* value1, const float* value2,
                         int32_t* flag);
void KZdeck_write_end(int32_t* flag);

// ---- repeat run: the control card rewritten ----
// Columns of the control card (CNTRL, version-1 layout): the rewrite reads and writes it whole.
#define KZ_DECK_CNTRL_LEN 110
// Reads the twelve fields of the control card in line_in (KZ_DECK_CNTRL_LEN characters, blank-padded) and
// writes the card into line_out (KZ_DECK_CNTRL_LEN characters) with "CNTRL INIT" (mode 0) or "CNTRL REST" (any
// other mode) and count in columns 11-13 in place of the first field; every other field as it was. A field that
// cannot be read leaves line_out as it was; a field that cannot be read or written (a count too wide for its
// three columns) sets the flag.
void KZdeck_rewrite_cntrl(const char* line_in, char* line_out, const int32_t* mode, const int32_t* count,
                          int32_t* flag);

// ---- analysis cards of older decks, on unit 31 ----
// Each reader goes on from where the previous one stopped; a missing card, the end of the file or a field that
// cannot be read sets the flag and closes unit 31.
void KZdeck_open_read2(const char* name, const int32_t* name_length, int32_t* flag);
void KZdeck_close_read2(int32_t* flag);
// The next TITLE card's columns 6-80 into text (80 characters, left-aligned, blank-padded).
void KZdeck_read_title2(char* text, int32_t* flag);
// The next CNTPR card: the code of column 10; card reals 1 to 6 into v[1], v[0], v[3], v[4], v[5], v[2].
void KZdeck_read_cntpr(int32_t* code, float* v, int32_t* flag);
// PROPT cards until solid_count solid (kind 2) and shell_count shell (any other kind) records of six reals are
// filled; card reals 1 to 6 go to positions 1, 0, 5, 2, 3, 4. A card of a kind whose records are all filled
// is passed over.
void KZdeck_read_propt(const int32_t* solid_count, const int32_t* shell_count, float* solids, float* shells,
                       int32_t* flag);
void KZdeck_read_nglk(int32_t* groups, int32_t* flag);
void KZdeck_read_nplnk(int32_t* group, int32_t* count, int32_t* flag);
// Exactly count PLNK cards, in a row.
void KZdeck_read_plnk(const int32_t* count, int32_t* nodes, int32_t* codes, int32_t* flag);
void KZdeck_read_ngld(int32_t* groups, int32_t* flag);
void KZdeck_read_nload(int32_t* first, int32_t* second, int32_t* flag);
// Consecutive KUKAN cards (the record after them is consumed). count: on entry the pairs times and divisions
// have room for, on return the pairs read; a deck with more pairs than that room sets the flag.
void KZdeck_read_kukan(int32_t* count, float* times, int32_t* divisions, int32_t* flag);
// For each of groups load groups a JLOD card (into heads) and intervals + 1 FORCE cards, of which the second,
// third and fourth reals go to values, three per card.
void KZdeck_read_force(const int32_t* intervals, const int32_t* groups, int32_t* heads, float* values,
                       int32_t* flag);

// ---- a whole deck of the current layout read back ----

// One load group: its time table and its load cards, in card order.
struct KdeckLoadGroup {
    int32_t group = 0;
    int32_t line = 0;                        // of its NLOAD card
    std::vector<float> times, factors;       // TBLLD rows
    std::vector<int32_t> force_nodes;        // FORCE: node index; 6 values each (force x, y, z, rotation x, y, z)
    std::vector<float> force_values;
    std::vector<int32_t> disp_nodes;         // DISP: node index; 3 values each
    std::vector<float> disp_values;
    int32_t ndirfc = 0, npress = 0;          // DIRFC and PRESS cards (counted, not kept)
    int32_t dirfc_line = 0, press_line = 0;  // of the first of each
};

// One link or constraint group (NPLNK and its PLNK cards).
struct KdeckLinkGroup {
    int32_t group = 0;
    int32_t line = 0;
    std::vector<int32_t> nodes, codes;  // node index; six-digit freedom code
};

// A card kind that was read but that the reader keeps no values of: how many, and the first line.
struct KdeckCardCount {
    std::string key;
    int32_t count = 0;
    int32_t first_line = 0;
};

// Everything a solver needs of "EXEC.INP". Node and element numbers are 0-based indices; each element kind in
// card order; the PROPT reals as they stand on the card (nine per solid or shell: Poisson's ratio, Young's
// modulus, density, critical stress, yield stress, relaxation, then the three optional parameters).
struct KdeckModel {
    int32_t version = 0;
    std::vector<float> coords;                      // 3 per node
    std::vector<int32_t> solids, rubbers;           // 4 per SOLID / RUBB card
    std::vector<int32_t> shells;                    // 3 per SHELL card, in the card's order
    std::vector<float> shell_thickness;
    std::vector<int32_t> trusses;                   // 2 per TRUSS card
    std::vector<int32_t> solid_line, shell_line;    // line of each SOLID / SHELL card
    int32_t ngaps = 0;
    std::vector<float> solid_props, shell_props;    // 9 per PROPT card of kind 2 or 6 / kind 1
    std::vector<int32_t> solid_prop_line;           // line of each solid PROPT card
    std::vector<int32_t> truss_groups;              // PROPT kind 5: the bar's truss group
    std::vector<std::vector<double>> truss_tables;  // TRSTB: 2 per row (strain, tension), by group - 1
    int32_t solid_kind = 2;                         // PROPT kind of the solids: 2, or 6 (alternative law)
    int32_t break_limits = 0;                       // CNTR3: any limit value not 0
    std::vector<float> kukan_times;                 // KUKAN: end time and divisions of each interval
    std::vector<int32_t> kukan_divisions;
    std::vector<KdeckLoadGroup> loads;
    std::vector<KdeckLinkGroup> links;
    std::vector<int32_t> tie_pairs;                 // SPLNK: 2 per pair (second node, first node of the card)
    std::vector<KdeckCardCount> counted;            // cards kept only as counts (GAP, RUBB, VEL, BODY, ...)
    int32_t nlines = 0;
};

// Reads a deck of either version written by the card routines above. 1 on success; -1 with why naming the line
// and the card when a card cannot be read, a field does not parse, a count disagrees with the cards that follow,
// a node number lies outside the node table, or the deck ends before its END card; 0 when the file cannot be
// opened.
int KZdeck_read_deck(const char* path, KdeckModel* model, std::string* why);

// A part of a model that what is held at its nodes leaves free to move: every element-connected part (its solids,
// its shells with a thickness, its truss bars and tied node pairs joined) needs held degrees of freedom that stop
// its six rigid-body motions (three translations, three rotations). The solver refuses a model with such a part;
// a model's maker checks its constraints by the same rule before the deck is written.
struct KdeckLoosePart {
    int64_t nodes = 0;           // the part's nodes
    std::vector<int32_t> first;  // the first 20 of them (1-based)
    bool unheld = false;         // nothing of it is held
    int free_motions = 0;        // how many of its rigid-body motions are free
    unsigned free_axes = 0;      // those of them along or about an axis: bit d for d as in held below
};
// The first part of the model that held (per node, 0-based: bit d for a held degree of freedom d, 0 to 2 the
// translations along x, y and z, 3 to 5 the rotations; nodes beyond its end hold nothing) leaves free to move,
// into *loose; false when every part is held.
bool KZdeck_loose_part(const KdeckModel& m, const std::vector<unsigned char>& held, KdeckLoosePart* loose);

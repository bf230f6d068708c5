// Control and material cards: CNTRL, CNTR2, CNTR3, PRPLT, PRPL2, CNTLP, CNTPR, the PROPT variants and TRSTB.
#include <string>
#include <vector>

#include "KZdeck.h"
#include "deck_internal.h"

using kz::deck::card;
using kz::deck::iv;
using kz::deck::rv;

namespace {

// CNTR3: the shell triple before the solid triple, then the GPU choice and the core count.
bool cntr3(const int32_t* lim_bsolid, const int32_t* lim_bshell, const int32_t* gpu, const int32_t* corenum,
           int32_t* flag) {
    // Each triple needs three elements. The fields are five wide from column 11: shell 11-25,
    // solid 26-40, then the GPU choice and the core count. DeckReader::card reads the first six as
    // the break limits, so the two must change together.
    return card("('CNTR3',5X,8I5)",
                {iv(lim_bshell[0]), iv(lim_bshell[1]), iv(lim_bshell[2]), iv(lim_bsolid[0]), iv(lim_bsolid[1]),
                 iv(lim_bsolid[2]), iv(*gpu), iv(*corenum)},
                flag);
}

// The PROPT cards of the solid and shell variants: the one-digit codes (version 1: c1, blank, c2, c3; version 2:
// c1 to c4), the kind in column 10, the running number and nine reals in the order r2, r1, r6, r3, r4, r5, r7,
// r8, r9.
struct ProptArrays {
    // Only the first ncodes entries are read, which is why the version 1 callers may pass a null
    // fourth one. Each array that is read needs count elements.
    const int32_t* codes[4];
    const float* r[9];
};

// The format and ncodes must agree: a card takes ncodes + 11 values, so kProptV1 with 14 fields
// goes with 3 codes and kProptV2 with 15 fields goes with 4. A count of zero or less writes
// nothing and leaves the flag at 0.
void propt(const char* fmt, int ncodes, int kind, int32_t count, const ProptArrays& a, int32_t* flag) {
    *flag = 0;
    std::vector<kz::deck::Value> values;
    for (int32_t i = 0; i < count; ++i) {
        values.clear();
        for (int k = 0; k < ncodes; ++k) values.push_back(iv(a.codes[k][i]));
        values.push_back(iv(kind));
        // The number starts again at 1 in each call, so solids and shells are numbered apart from
        // one another.
        values.push_back(iv(int64_t{i} + 1));
        // These are indices into a.r, where entry 0 is r1: the first real on the card, in columns
        // 21-30, is r2, the next r1, the third r6. KZdeck_read_propt puts the first six back with
        // the same index list.
        for (int k : {1, 0, 5, 2, 3, 4, 6, 7, 8}) values.push_back(rv(a.r[k][i]));
        if (!card(fmt, values, flag)) return;
    }
}

// 1P puts one digit before the decimal point of the reals after it: 1234.0 prints as 1.234E+03.
// The 1X keeps the kind in column 10, where version 2 has it too.
constexpr const char* kProptV1 = "('PROPT',I1,1X,3I1,I10,1P,9E10.3)";
constexpr const char* kProptV2 = "('PROPT',5I1,I10,1P,9E10.3)";

}  // namespace

void KZdeck_write_control_v1(const int32_t* use_restart, const int32_t* solvloop, const int32_t* solver1_plus1,
                             const float* thres_range, const float* coeff_dec, const int32_t* asciiout,
                             const int32_t* solv_kind, const int32_t* printout, const int32_t* preprocess,
                             const float* solv_mem, const float* break_strain, const float* solalpha,
                             const float* arc_length, const int32_t* arc_step, const int32_t* brkloop,
                             const int32_t* tochloop, const int32_t* substep, const int32_t* lim_bsolid,
                             const int32_t* lim_bshell, const int32_t* gpu, const int32_t* solv_corenum, int32_t* flag) {
    *flag = 0;
    // Both formats take the same twelve values in the same columns and differ only in the word in
    // columns 7-10, so one value list serves both.
    const char* cntrl = *use_restart != 0 ? kz::deck::kCntrlRestV1 : kz::deck::kCntrlInitV1;
    // The one threshold fills two neighbouring fields, columns 16-25 and 26-35. When card returns
    // false the unit is already closed, so no further card may follow.
    if (!card(cntrl,
              {iv(*solvloop), iv(*solver1_plus1), rv(*thres_range), rv(*thres_range), rv(*coeff_dec), iv(*asciiout),
               iv(*solv_kind), iv(*printout), iv(*preprocess), rv(*solv_mem), rv(*break_strain), rv(*solalpha)},
              flag))
        return;
    if (!card("('CNTR2',F10.3,I5,2I3,I4)",
              {rv(*arc_length), iv(*arc_step), iv(*brkloop), iv(*tochloop), iv(*substep)}, flag))
        return;
    // The result can be dropped because this is the last card; a failure still shows in the flag.
    cntr3(lim_bsolid, lim_bshell, gpu, solv_corenum, flag);
}

void KZdeck_write_control_v2(const int32_t* use_restart, const int32_t* solver2, const int32_t* solvloop,
                             const float* thres_range, const float* coeff_dec, const int32_t* asciiout,
                             const int32_t* solv_kind, const int32_t* preprocess2, const float* solv_mem,
                             const float* solalpha, const float* arc_length, const int32_t* arc_step,
                             const int32_t* brkloop, const int32_t* tochloop, const int32_t* substep,
                             const int32_t* loop_method, const int32_t* lim_bsolid, const int32_t* lim_bshell,
                             const int32_t* gpu, const int32_t* solv_corenum, int32_t* flag) {
    *flag = 0;
    // From column 11 on, the fields lie where version 1 has them, but three are fixed: 0 in
    // columns 14-15, 0 in column 80, and 3000 in columns 91-100, where version 1 prints
    // break_strain. The restart value is printed as it stands in column 6, so it has to be a
    // single digit.
    if (!card("('CNTRL',4I1,1X,I3,I2,3E10.3,I10,I8,15X,'1',2I1,F9.0,F10.0,F10.3)",
              {iv(*use_restart), iv(solver2[0]), iv(solver2[1]), iv(solver2[2]), iv(*solvloop), iv(0),
               rv(*thres_range), rv(*thres_range), rv(*coeff_dec), iv(*asciiout), iv(*solv_kind), iv(0),
               iv(*preprocess2), rv(*solv_mem), rv(3000.0), rv(*solalpha)},
              flag))
        return;
    // The columns up to 30 are those of version 1; loop_method is added in 31-33.
    if (!card("('CNTR2',F10.3,I5,2I3,I4,I3)",
              {rv(*arc_length), iv(*arc_step), iv(*brkloop), iv(*tochloop), iv(*substep), iv(*loop_method)}, flag))
        return;
    cntr3(lim_bsolid, lim_bshell, gpu, solv_corenum, flag);
}

void KZdeck_write_prplt(const int32_t* out_after_break, const int32_t* interval_type, const int32_t* outputstep,
                        const double* outputtime, const int32_t* switches, const int32_t* out_restart, int32_t* flag) {
    *flag = 0;
    if (!card("('PRPLT',5X,2I1,3X,I5,E15.8)",
              {iv(*out_after_break), iv(*interval_type), iv(*outputstep), rv(*outputtime)}, flag))
        return;
    const int32_t* s = switches;
    // Reads thirteen switches, one column each from 11 to 23. A value outside 0 to 9 has no room:
    // it prints as an asterisk and sets the flag, while the card stays written.
    card("('PRPL2',5X,13I1,7X,I3)",
         {iv(s[0]), iv(s[1]), iv(s[2]), iv(s[3]), iv(s[4]), iv(s[5]), iv(s[6]), iv(s[7]), iv(s[8]), iv(s[9]),
          iv(s[10]), iv(s[11]), iv(s[12]), iv(*out_restart)},
         flag);
}

void KZdeck_write_cntlp(const int32_t* analstep, const int32_t* elemnum, int32_t* flag) {
    *flag = 0;
    card("('CNTLP',5X,2I5)", {iv(*analstep), iv(*elemnum)}, flag);
}

void KZdeck_write_cntpr(const int32_t* code1, const int32_t* code2, const float* v, int32_t* flag) {
    *flag = 0;
    // The card order is v[1], v[0], v[5], v[2], v[3], v[4]. KZdeck_read_cntpr reads an older
    // layout with another order, so its index list does not fit this card.
    card("('CNTPR',3X,2I1,1P,6E10.3)",
         {iv(*code1), iv(*code2), rv(v[1]), rv(v[0]), rv(v[5]), rv(v[2]), rv(v[3]), rv(v[4])}, flag);
}

void KZdeck_write_propt_solid_v1(const int32_t* count, const int32_t* c1, const int32_t* c2, const float* r1,
                                 const float* r2, const float* r3, const float* r4, const float* r5, const float* r6,
                                 const int32_t* c3, const float* r7, const float* r8, const float* r9, int32_t* flag) {
    // Kind 2 in column 10 marks a solid. Both PROPT readers sort the records by that digit.
    propt(kProptV1, 3, 2, *count, {{c1, c2, c3, nullptr}, {r1, r2, r3, r4, r5, r6, r7, r8, r9}}, flag);
}

void KZdeck_write_propt_shell_v1(const int32_t* count, const int32_t* c1, const int32_t* c2, const float* r1,
                                 const float* r2, const float* r3, const float* r4, const float* r5, const float* r6,
                                 const int32_t* c3, const float* r7, const float* r8, const float* r9, int32_t* flag) {
    propt(kProptV1, 3, 1, *count, {{c1, c2, c3, nullptr}, {r1, r2, r3, r4, r5, r6, r7, r8, r9}}, flag);
}

void KZdeck_write_propt_solid_v2(const int32_t* count, const int32_t* c1, const int32_t* c2, const int32_t* c3,
                                 const float* r1, const float* r2, const float* r3, const float* r4, const float* r5,
                                 const float* r6, const int32_t* c4, const float* r7, const float* r8, const float* r9,
                                 int32_t* flag) {
    // c4 comes after r6 in the parameter list but is printed with the other codes, in column 9.
    propt(kProptV2, 4, 2, *count, {{c1, c2, c3, c4}, {r1, r2, r3, r4, r5, r6, r7, r8, r9}}, flag);
}

void KZdeck_write_propt_shell_v2(const int32_t* count, const int32_t* c1, const int32_t* c2, const int32_t* c3,
                                 const float* r1, const float* r2, const float* r3, const float* r4, const float* r5,
                                 const float* r6, const int32_t* c4, const float* r7, const float* r8, const float* r9,
                                 int32_t* flag) {
    propt(kProptV2, 4, 1, *count, {{c1, c2, c3, c4}, {r1, r2, r3, r4, r5, r6, r7, r8, r9}}, flag);
}

void KZdeck_write_propt_solid_alt(const int32_t* count, const int32_t* c1, const int32_t* c2, const int32_t* c3,
                                  const float* r1, const float* r2, const float* r3, const float* r4, const float* r5,
                                  const float* r6, const int32_t* c4, const float* r7, const float* r8, const float* r9,
                                  int32_t* flag) {
    // Kind 6 has the layout of kind 2. On reading back, its values join those of the solids and
    // solid_kind holds the difference.
    propt(kProptV2, 4, 6, *count, {{c1, c2, c3, c4}, {r1, r2, r3, r4, r5, r6, r7, r8, r9}}, flag);
}

void KZdeck_write_propt_gap(const int32_t* count, const float* vectors, const float* values, int32_t* flag) {
    *flag = 0;
    for (int32_t i = 0; i < *count; ++i) {
        // There are three floats per gap. The index is widened first because 3 * i would overflow
        // 32 bits from i = 715827883 on.
        const float* v = vectors + 3 * static_cast<int64_t>(i);
        if (!card("('PROPT',2X,'0',1X,I1,I10,1P,4E10.3)",
                  {iv(3), iv(int64_t{i} + 1), rv(v[0]), rv(v[1]), rv(v[2]), rv(values[i])}, flag))
            return;
    }
}

void KZdeck_write_propt_rubber(const int32_t* count, const int32_t* c1, const int32_t* c2, const float* r1,
                               const float* r2, const float* r3, const float* r4, const float* r5, const float* r6,
                               int32_t* flag) {
    *flag = 0;
    for (int32_t i = 0; i < *count; ++i) {
        // r4 is printed before r3, and columns 61-80 stay blank before r5 and r6. The literal 0
        // and the blank after it keep kind 4 in column 10.
        if (!card("('PROPT',2I1,'0',1X,I1,I10,1P,4E10.3,20X,2E10.3)",
                  {iv(c1[i]), iv(c2[i]), iv(4), iv(int64_t{i} + 1), rv(r1[i]), rv(r2[i]), rv(r4[i]), rv(r3[i]),
                   rv(r5[i]), rv(r6[i])},
                  flag))
            return;
    }
}

void KZdeck_write_propt_truss(const int32_t* count, const int32_t* groups, int32_t* flag) {
    *flag = 0;
    // Kind 5. The group has columns 6-9, so 9999 is the largest that fits. DeckReader::finish
    // wants a TRSTB table for each group used here.
    for (int32_t i = 0; i < *count; ++i)
        if (!card("('PROPT',I4,I1,I10)", {iv(groups[i]), iv(5), iv(int64_t{i} + 1)}, flag)) return;
}

void KZdeck_write_trstb(const int32_t* group, const int32_t* rows, const double* pairs, int32_t* flag) {
    *flag = 0;
    // The rows below carry no keyword, so this row count is what tells the reader where the table
    // ends. The reader also wants the groups to run 1, 2, ... in the order written.
    if (!card("(A5,2I5)", {kz::deck::Value(std::string("TRSTB")), iv(*group), iv(*rows)}, flag)) return;
    for (int32_t k = 0; k < *rows; ++k) {
        const double* p = pairs + 2 * static_cast<int64_t>(k);
        if (!card("(1P,2E15.8)", {rv(p[0]), rv(p[1])}, flag)) return;
    }
}

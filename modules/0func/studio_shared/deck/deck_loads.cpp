// Load section: time intervals, load groups with their tables and load cards, link groups, velocities, contact
// bodies and the END card.
#include <vector>

#include "KZdeck.h"
#include "deck_internal.h"

using kz::deck::card;
using kz::deck::iv;
using kz::deck::ix;
using kz::deck::rv;
using kz::deck::Value;

namespace {

// The KUKAN layouts by the number of pairs on the card: the trailing blanks are written out, so the cards are 71,
// 76 and 81 columns long.
constexpr const char* kKukan[4] = {nullptr, "('KUKAN',E15.7,I10,40X,' ')", "('KUKAN',2(E15.7,I10),20X,' ')",
                                   "('KUKAN',3(E15.7,I10),' ')"};
// Four cards of three intervals, plus the entry at index 0, which is not printed.
constexpr int32_t kKukanMaxPoints = 13;

}  // namespace

void KZdeck_write_kukan(const int32_t* count, const float* times, const int32_t* divisions, int32_t* flag) {
    *flag = 0;
    const int32_t n = *count;
    if (n > kKukanMaxPoints) {
        *flag = 1;  // no card form for more than twelve intervals: the deck would lose them
        return;
    }
    std::vector<Value> values;
    // Starts at 1 because entry 0 is not printed. With a count of 6 the first card takes entries
    // 1-3 and the second entries 4-5. A count of 1 or less writes no card and leaves the flag at
    // 0.
    for (int32_t first = 1; first < n; first += 3) {
        const int32_t pairs = n - first < 3 ? n - first : 3;
        values.clear();
        for (int32_t k = first; k < first + pairs; ++k) {
            values.push_back(rv(times[k]));
            values.push_back(iv(divisions[k]));
        }
        if (!card(kKukan[pairs], values, flag)) return;
    }
}

void KZdeck_write_ngld(const int32_t* groups, int32_t* flag) {
    *flag = 0;
    card("('NGLD ',I5)", {iv(*groups)}, flag);
}

void KZdeck_write_nload(const int32_t* group, const int32_t* rows, const int32_t* loads, int32_t* flag) {
    *flag = 0;
    // Both counts bind what follows: that many TBLLD cards and that many load cards must come
    // before the next NLOAD or END, or DeckReader::close_load refuses the deck.
    card("('NLOAD',2I5,I10)", {iv(*group), iv(*rows), iv(*loads)}, flag);
}

void KZdeck_write_tblld(const int32_t* rows, const float* times, const float* factors, int32_t* flag) {
    *flag = 0;
    for (int32_t k = 0; k < *rows; ++k)
        if (!card("('TBLLD',2E15.7)", {rv(times[k]), rv(factors[k])}, flag)) return;
}

void KZdeck_write_load(int32_t* flag) {
    *flag = 0;
    card("('LOAD ',2I5)", {iv(1), iv(1)}, flag);
}

void KZdeck_write_force(const int32_t* node, const float* force, const float* rotation, int32_t* flag) {
    *flag = 0;
    // The node comes in 0-based and is printed plus one, as on the other load cards.
    card("('FORCE',I10,6E15.8)",
         {ix(*node), rv(force[0]), rv(force[1]), rv(force[2]), rv(rotation[0]), rv(rotation[1]), rv(rotation[2])},
         flag);
}

void KZdeck_write_dirfc(const int32_t* node, const int32_t* direction, const float* value, int32_t* flag) {
    *flag = 0;
    // Only the node is shifted by one; both direction codes print as they stand.
    card("('DIRFC',3I10,E15.8)", {ix(*node), iv(direction[0]), iv(direction[1]), rv(*value)}, flag);
}

void KZdeck_write_disp(const int32_t* node, const float* displacement, int32_t* flag) {
    *flag = 0;
    // The card has six reals like FORCE. The last three are fixed at zero, and the reader takes
    // only the first three.
    card("('DISP ',I10,6E15.8)",
         {ix(*node), rv(displacement[0]), rv(displacement[1]), rv(displacement[2]), rv(0.0), rv(0.0), rv(0.0)}, flag);
}

void KZdeck_write_press(const int32_t* face, const float* value, int32_t* flag) {
    *flag = 0;
    card("('PRESS',3I10,E15.8)", {ix(face[0]), ix(face[1]), ix(face[2]), rv(*value)}, flag);
}

void KZdeck_write_nglk(const int32_t* groups, int32_t* flag) {
    *flag = 0;
    card("('NGLK ',I5)", {iv(*groups)}, flag);
}

void KZdeck_write_plnk(const int32_t* group, const int32_t* count, const int32_t* nodes, const int32_t* code,
                       int32_t* flag) {
    *flag = 0;
    if (!card("('NPLNK',I5,I7)", {iv(*group), iv(*count)}, flag)) return;
    // I6.6 keeps leading zeros, so a code of 111 prints as 000111 and each digit keeps its column.
    // The one code goes on every node of the group.
    for (int32_t i = 0; i < *count; ++i)
        if (!card("('PLNK ',I10,I6.6)", {ix(nodes[i]), iv(*code)}, flag)) return;
}

void KZdeck_write_vel(const int32_t* group, const float* velocity, int32_t* flag) {
    *flag = 0;
    card("('VEL  ',I5,3E15.8)", {iv(*group), rv(velocity[0]), rv(velocity[1]), rv(velocity[2])}, flag);
}

void KZdeck_write_splnk(const int32_t* count, const int32_t* pairs, int32_t* flag) {
    *flag = 0;
    for (int32_t i = 0; i < *count; ++i) {
        const int32_t* p = pairs + 2 * static_cast<int64_t>(i);
        // The pair is turned round: a stored (4, 9) prints as 10, 5. DeckReader keeps the card
        // order, so a pair read back is reversed against this array.
        if (!card("('SPLNK',2I10,I6.6)", {ix(p[1]), ix(p[0]), iv(111000)}, flag)) return;
    }
}

void KZdeck_write_nbody(const int32_t* bodies, int32_t* flag) {
    *flag = 0;
    card("('NBODY',I5)", {iv(*bodies)}, flag);
}

void KZdeck_write_body(const int32_t* body, const int32_t* count, const int32_t* triangles, int32_t* flag) {
    *flag = 0;
    if (!card("('BODY ',I5,I10)", {iv(*body), iv(*count)}, flag)) return;
    for (int32_t i = 0; i < *count; ++i) {
        const int32_t* t = triangles + 3 * static_cast<int64_t>(i);
        // The second and third corners change places, as on the SHELL card: a stored (0, 1, 2)
        // prints as 1, 3, 2.
        if (!card("('CSURF',3I10)", {ix(t[0]), ix(t[2]), ix(t[1])}, flag)) return;
    }
}

void KZdeck_write_cbody(const int32_t* body1, const int32_t* body2, int32_t* flag) {
    *flag = 0;
    card("('CBODY',2I5)", {iv(*body1), iv(*body2)}, flag);
}

void KZdeck_write_cbody2(const int32_t* body1, const int32_t* body2, const float* value1, const float* value2,
                         int32_t* flag) {
    *flag = 0;
    // The keyword and the body columns are those of KZdeck_write_cbody; the two reals are added in
    // columns 16-35.
    card("('CBODY',2I5,2E10.3)", {iv(*body1), iv(*body2), rv(*value1), rv(*value2)}, flag);
}

void KZdeck_write_end(int32_t* flag) {
    *flag = 0;
    // This has to be the last card: the reader accepts only blank lines after it.
    card("('END  ')", {}, flag);
}

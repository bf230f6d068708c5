// Model cards: title, nodes, element counts and one card per element.
#include "KZdeck.h"
#include "deck_internal.h"

using kz::deck::card;
using kz::deck::iv;
using kz::deck::ix;
using kz::deck::rv;

void KZdeck_write_title_v1(int32_t* flag) {
    *flag = 0;
    // KZdeck_read_deck picks the version from the first twelve characters, TITLE VXv1.0, and wants
    // them on the first line of the deck.
    card("('TITLE VXv1.0 for VOXARA V11.0')", {}, flag);
}

void KZdeck_write_title_v2(int32_t* flag) {
    *flag = 0;
    card("('TITLE VXv2.0 for VOXARA V11.0')", {}, flag);
}

void KZdeck_write_nodes(const int32_t* node_count, const float* coords, int32_t* flag) {
    *flag = 0;
    // The count has to come before the nodes and elements, because the reader checks each node
    // number against it as the cards pass.
    if (!card("('CNTND',5X,I10)", {iv(*node_count)}, flag)) return;
    for (int32_t i = 1; i <= *node_count; ++i) {
        const float* c = coords + 3 * static_cast<int64_t>(i - 1);
        if (!card("('NODE ',I10,1P,3E15.8)", {iv(i), rv(c[0]), rv(c[1]), rv(c[2])}, flag)) return;
    }
}

void KZdeck_write_cntel_v1(const int32_t* solids, const int32_t* shells, const int32_t* gaps, int32_t* flag) {
    *flag = 0;
    // There is no rubber field in version 1: the reader expects the solid count to include the
    // RUBB cards.
    card("('CNTEL',3I10)", {iv(*solids), iv(*shells), iv(*gaps)}, flag);
}

void KZdeck_write_cntel_v2(const int32_t* solids, const int32_t* shells, const int32_t* gaps, const int32_t* rubbers,
                           const int32_t* trusses, int32_t* flag) {
    *flag = 0;
    card("('CNTEL',5I10)", {iv(*solids), iv(*shells), iv(*gaps), iv(*rubbers), iv(*trusses)}, flag);
}

void KZdeck_write_solids(const int32_t* element_count, const int32_t* rubber_flags, const int32_t* tetrahedra,
                         int32_t* flag) {
    *flag = 0;
    // SOLID and RUBB cards are numbered apart: flags 0, 1, 0 give SOLID 1, RUBB 1, SOLID 2. Only
    // the chosen branch below is evaluated, so only its counter moves on.
    int32_t solid = 1, rubber = 1;
    for (int32_t i = 0; i < *element_count; ++i) {
        const int32_t* t = tetrahedra + 4 * static_cast<int64_t>(i);
        const bool ok = rubber_flags[i] == 0
                            ? card("('SOLID',5I10,'    4')", {iv(solid++), ix(t[0]), ix(t[1]), ix(t[2]),
                                                              ix(t[3])},
                                   flag)
                            : card("('RUBB ',5I10)",
                                   {iv(rubber++), ix(t[0]), ix(t[1]), ix(t[2]), ix(t[3])}, flag);
        if (!ok) return;
    }
}

void KZdeck_write_shells(const int32_t* shell_count, const int32_t* triangles, const float* thickness, int32_t* flag) {
    *flag = 0;
    // The reader stores the corners in card order, so a shell read back keeps the turned
    // orientation and not that of this array.
    for (int32_t i = 0; i < *shell_count; ++i) {
        const int32_t* t = triangles + 3 * static_cast<int64_t>(i);
        // first, third, second: the card's orientation is the reverse of the stored one
        if (!card("('SHELL',4I10,I5,E10.3)",
                  {iv(i + 1), ix(t[0]), ix(t[2]), ix(t[1]), iv(3), rv(thickness[i])}, flag))
            return;
    }
}

void KZdeck_write_gaps(const int32_t* first_number, const int32_t* count, const int32_t* pairs, const float* reals,
                       const float* vectors, int32_t* flag) {
    *flag = 0;
    // Numbers start one after first_number: with 120 the first gap gets 121. The sum is made in 64
    // bits so that it cannot overflow.
    for (int32_t i = 0; i < *count; ++i) {
        const int32_t* p = pairs + 2 * static_cast<int64_t>(i);
        const float* v = vectors + 3 * static_cast<int64_t>(i);
        if (!card("('GAP  ',3I10,1P,4E15.8)",
                  {iv(int64_t{*first_number} + i + 1), ix(p[0]), ix(p[1]), rv(reals[i]), rv(v[0]), rv(v[1]), rv(v[2])},
                  flag))
            return;
    }
}

void KZdeck_write_gaps2(const int32_t* count, const int32_t* elements, int32_t* flag) {
    *flag = 0;
    for (int32_t i = 0; i < *count; ++i) {
        const int32_t* e = elements + 6 * static_cast<int64_t>(i);
        // This form prints no separate element number: all six fields are 0-based indices printed
        // plus one.
        if (!card("('GAP  ',6I10)",
                  {ix(e[0]), ix(e[1]), ix(e[2]), ix(e[3]), ix(e[4]), ix(e[5])}, flag))
            return;
    }
}

void KZdeck_write_trusses(const int32_t* first_number, const int32_t* count, const int32_t* pairs, int32_t* flag) {
    *flag = 0;
    for (int32_t i = 0; i < *count; ++i) {
        const int32_t* p = pairs + 2 * static_cast<int64_t>(i);
        // Numbered like the gaps, from first_number + 1. The reader skips this number and keeps
        // the two nodes.
        if (!card("('TRUSS',3I10)", {iv(int64_t{*first_number} + i + 1), ix(p[0]), ix(p[1])}, flag)) return;
    }
}

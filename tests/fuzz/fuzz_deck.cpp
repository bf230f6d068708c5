// Card readers: of older decks (unit 31), every analysis card reader in the order of a deck, each count the deck
// gives bounded by the room handed over; and the reader of a whole current deck (the solver's). Seeds: decks
// written by the deck's card routines and the analysis cards of an older deck.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "deck/KZdeck.h"
#include "fuzz_common.h"

namespace {

// Seeds are two decks built from the card routines and one older deck written as plain text. An
// input is first read card by card in a fixed order, where counts taken from the deck are clamped
// to fixed arrays before they size a later read. The card reader is then closed and the same path
// goes to the whole-deck reader. kRoom is the number of entries in the arrays for nodes, codes,
// times and load heads.
constexpr int32_t kRoom = 64;

void write_card_deck(const std::string& path) {
    int32_t f = 0;
    // The card routines take their arguments by address, counts included, which is why plain
    // constants such as one and two are named variables here.
    const int32_t n = static_cast<int32_t>(path.size()), one = 1, two = 2;
    KZdeck_open_new(path.c_str(), &n, &f);
    if (f != 0) return;
    const float r[3] = {1, 2, 3};
    const int32_t codes[3] = {1, 2, 3};
    const float times[3] = {0, 1, 2};
    const int32_t divs[3] = {0, 10, 20};
    KZdeck_write_title_v1(&f);
    KZdeck_write_propt_solid_v1(&one, codes, codes, r, r, r, r, r, r, codes, r, r, r, &f);
    KZdeck_write_propt_shell_v1(&one, codes, codes, r, r, r, r, r, r, codes, r, r, r, &f);
    KZdeck_write_kukan(&two, times, divs, &f);
    KZdeck_write_end(&f);
    KZdeck_close(&f);
}

// A whole current deck: two tetrahedra and a shell, their materials, a load group with its time table, a
// prescribed displacement, a constraint group and a tied pair.
void write_whole_deck(const std::string& path) {
    int32_t f = 0;
    const int32_t n = static_cast<int32_t>(path.size()), zero = 0, one = 1, two = 2, five = 5, three = 3;
    KZdeck_open_new(path.c_str(), &n, &f);
    if (f != 0) return;
    const float coords[15] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    // Indices count from 0 over the five nodes above. The tetrahedra 0 1 2 3 and 1 2 3 4 share the
    // face 1 2 3, and the shell 0 1 2 lies on a face of the first.
    const int32_t tets[8] = {0, 1, 2, 3, 1, 2, 3, 4}, flags[2] = {0, 0}, tri[3] = {0, 1, 2}, codes[2] = {0, 0};
    const float thick[1] = {0.5f}, r[2] = {1000, 1200}, nu[2] = {0.3f, 0.3f};
    const float times[3] = {0, 1, 2}, factors[2] = {0, 1}, force[3] = {0, 0, 1}, rot[3] = {0, 0, 0};
    const int32_t divs[3] = {0, 5, 5}, fixed[3] = {0, 1, 2}, code = 111000, pair[2] = {3, 4};
    KZdeck_write_title_v2(&f);
    KZdeck_write_nodes(&five, coords, &f);
    // The counts given here, two solids and one shell, match the element cards written next;
    // change them together.
    KZdeck_write_cntel_v2(&two, &one, &zero, &zero, &zero, &f);
    KZdeck_write_solids(&two, flags, tets, &f);
    KZdeck_write_shells(&one, tri, thick, &f);
    KZdeck_write_propt_solid_v2(&two, codes, codes, codes, r, nu, r, r, r, r, codes, r, r, r, &f);
    KZdeck_write_propt_shell_v2(&one, codes, codes, codes, r, nu, r, r, r, r, codes, r, r, r, &f);
    KZdeck_write_kukan(&three, times, divs, &f);
    KZdeck_write_ngld(&one, &f);
    KZdeck_write_nload(&one, &two, &two, &f);
    KZdeck_write_tblld(&two, times, factors, &f);
    // &tets[3] only supplies the address of the value 3, and &tets[7] below that of the value 4.
    // Changing the tetrahedra therefore changes these two cards as well.
    KZdeck_write_force(&tets[3], force, rot, &f);
    KZdeck_write_disp(&tets[7], force, &f);
    KZdeck_write_nglk(&one, &f);
    KZdeck_write_plnk(&one, &three, fixed, &code, &f);
    KZdeck_write_splnk(&one, pair, &f);
    KZdeck_write_end(&f);
    KZdeck_close(&f);
}

}  // namespace

void kz_fuzz::write_seeds(const std::string& dir) {
    write_card_deck(in(dir, "cards.INP"));
    write_whole_deck(in(dir, "whole.INP"));
    std::ofstream f(in(dir, "older.INP"));
    f << "TITLE an older deck\n"
      << "CNTPR    1 0.100E+01 0.200E+01 0.300E+01 0.400E+01 0.500E+01 0.600E+01\n"
      << "PROPT    2 0.100E+01 0.200E+01 0.300E+01 0.400E+01 0.500E+01 0.600E+01\n"
      << "NGLK     2\nNPLNK    1      2\nPLNK       4   111000\nPLNK      17   002000\n"
      << "NGLD     1\nNLOAD    1      3\n"
      << "KUKAN 0.500E+00        10 0.100E+01        20\nKUKAN 0.150E+01        30\n"
      << "JLOD       7\n";
    // The three cards carry 1 2 3, then 2 3 4, then 3 4 5 as their second to fourth numbers.
    for (int k = 0; k < 3; ++k)
        f << "FORCE 0.900E+01 0." << k + 1 << "00E+01 0." << k + 2 << "00E+01 0." << k + 3
          << "00E+01 0.900E+01 0.900E+01 0.900E+01\n";
    f << "END  \n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = kz_fuzz::as_file(data, size, ".INP");
    const int32_t len = static_cast<int32_t>(path.size());
    int32_t flag = 0;
    KZdeck_open_read2(path.c_str(), &len, &flag);
    // A deck that cannot be opened ends the input here, so the whole-deck reader is not tried
    // either.
    if (flag != 0) return 0;
    char text[81] = {};
    // Everything starts at zero because the flag is not looked at between cards: after a card that
    // fails, the next calls still get defined values.
    int32_t code = 0, a = 0, b = 0;
    float v[6] = {}, solids[6 * 2] = {}, shells[6 * 2] = {}, times[kRoom] = {}, values[3 * kRoom] = {};
    int32_t nodes[kRoom] = {}, codes[kRoom] = {}, divs[kRoom] = {}, heads[kRoom] = {};
    const int32_t ns = 2, nsh = 2;
    KZdeck_read_title2(text, &flag);
    KZdeck_read_cntpr(&code, v, &flag);
    KZdeck_read_propt(&ns, &nsh, solids, shells, &flag);
    KZdeck_read_nglk(&a, &flag);
    KZdeck_read_nplnk(&a, &b, &flag);
    // b is about to be used as the number of entries in nodes and codes, which hold 64 each: a
    // deck giving 1000 is cut to 64, and a negative count becomes 0.
    b = std::clamp(b, 0, kRoom);
    KZdeck_read_plnk(&b, nodes, codes, &flag);
    KZdeck_read_ngld(&a, &flag);
    KZdeck_read_nload(&a, &b, &flag);
    // Goes in as the room in times and divs and is used afterwards as the number of intervals.
    int32_t count = kRoom;
    KZdeck_read_kukan(&count, times, divs, &flag);
    // a is shared by several readers above, so groups takes whatever the last of them left in it.
    const int32_t intervals = std::clamp(count, 0, 8), groups = std::clamp(a, 0, 4);
    int32_t need = groups * (intervals + 1) * 3;
    // Each group needs three values for every interval and one more: one group and three intervals
    // give 1 * 4 * 3 = 12. At the clamps' upper limits it is 4 * 9 * 3 = 108, within the 192 of
    // values; raising a clamp must keep to that limit.
    if (need <= 3 * kRoom) KZdeck_read_force(&intervals, &groups, heads, values, &flag);
    KZdeck_close_read2(&flag);
    KdeckModel model;
    std::string why;
    KZdeck_read_deck(path.c_str(), &model, &why);
    return 0;
}

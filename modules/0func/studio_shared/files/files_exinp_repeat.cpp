// The deck of a repeat run: the saved deck copied line by line with its control card rewritten.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "futil/KZbinio.h"
#include "deck/KZdeck.h"
#include "KZfiles.h"

int KZfiles_rewrite_exinp(const char* source, const char* target, int32_t count) {
    if (!source || !target) return -1;
    std::ifstream in(source, std::ios::binary);
    if (!in) return -1;
    kz::AtomicFile out;
    if (!out.open(target, true)) return -1;
    std::FILE* fp = out.handle();
    std::string line;
    while (std::getline(in, line)) {
        // a line of fewer than two characters, its line end counted, is dropped
        if (line.size() + (in.eof() ? 0 : 1) < 2) continue;
        const bool init = line.compare(0, 10, "CNTRL INIT") == 0, rest = line.compare(0, 10, "CNTRL REST") == 0;
        if (init || rest) {
            // the whole card, so that every field after the loop count stays as the first run wrote it
            std::string card = line;
            card.resize(KZ_DECK_CNTRL_LEN, ' ');
            std::string rewritten(KZ_DECK_CNTRL_LEN, ' ');
            const int32_t mode = init ? 0 : 1;
            int32_t flag = 0;
            KZdeck_rewrite_cntrl(card.data(), rewritten.data(), &mode, &count, &flag);
            if (flag != 0) return -1;
            line = rewritten;
        }
        if (std::fwrite(line.data(), 1, line.size(), fp) != line.size() || std::fputc('\n', fp) == EOF) return -1;
    }
    if (in.bad()) return -1;
    return out.commit() ? K_SUCCESS : -1;
}

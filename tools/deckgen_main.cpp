// The deck converter of the batch runner (installed as deckgen.exe): "EXEC.BINP" read with the project's reader
// and written as the solver deck by the project's own card routines, the same ones studio's deck writer uses.
//
//   deckgen.exe <binary analysis input> <deck>
//
// Exit codes: 0 the deck written; 1 wrong arguments; 2 the input cannot be opened; 3 the input is not a binary
// analysis input, or is cut short or damaged; 4 the cards cannot carry the input or the deck cannot be written; 5
// the deck cannot be written because its disk is full (the system's ENOSPC or EDQUOT, whatever the message's
// language: the caller tells a full disk by this code). Every failure leaves no deck under the deck's name (an
// older one is removed, so that no solver run starts on it); the deck is written under a temporary name and
// renamed when complete.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "cmdline/cmdline.h"
#include "cmdline/installation_env.h"
#include "files/KZfiles.h"
#include "forms/KZforms_exbin.h"
#include "misc/KZcount.h"

namespace {

constexpr const char* kMe = "deckgen.exe";

// A failure's words in the program's language (XP_LANG): en when it is "C", else ja.
std::string in_lang(const std::string& en, const std::string& ja) {
    return kz::pf::in_language({en.c_str(), ja.c_str()});
}

int failed(int code, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", kMe, what.c_str());
    return code;
}

// Whether the file begins with the analysis input's magic (the reader's -1 does not tell a foreign file from a
// damaged one).
bool has_magic(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char magic[6] = {};
    const bool ok = std::fread(magic, 1, sizeof magic, f) == sizeof magic && std::memcmp(magic, "EXE130", 6) == 0;
    std::fclose(f);
    return ok;
}

// The analysis input's record, released when done.
struct Input {
    PRJform_exbin x{};
    ~Input() { KZforms_free_exbin(&x); }
};

const kz::pf::ProgramHelp kHelp = {
    kMe,
    {"deckgen.exe <binary analysis input, EXEC.BINP> <deck to write, EXEC.INP>",
     "deckgen.exe <バイナリ解析入力 EXEC.BINP> <書き出すデッキ EXEC.INP>"},
    {"The batch runner's deck converter: reads the binary analysis input and writes the solver deck with the\n"
     "project's own card routines (under a temporary name, renamed when complete).\n"
     "Exit code: 0 the deck written; 1 wrong arguments; 2 the input cannot be opened; 3 the input is not a binary\n"
     "analysis input, or is cut short or damaged; 4 the cards cannot carry the input or the deck cannot be\n"
     "written; 5 the deck cannot be written because its disk is full. Every failure leaves no deck under the\n"
     "deck's name.\n",
     "バッチランナーのデッキ変換: バイナリ解析入力を読み、プロジェクト自身のカード出力でソルバーの入力デッキを\n"
     "書きます (一時名で書き、完成してから名前を変えます)。\n"
     "終了コード: 0 デッキを書いた、1 引数の誤り、2 入力を開けない、3 入力がバイナリ解析入力でない、または\n"
     "途中で切れているか壊れている、4 カードで入力を表せない、またはデッキを書けない、5 ディスクがいっぱいで\n"
     "デッキを書けない。失敗したときはデッキの名前のファイルを残しません。\n"}};

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    if (const int rc = kz::pf::command_line(argc, argv, kHelp); rc >= 0) return rc;
    if (argc != 3 || !*argv[1] || !*argv[2]) {
        kz::pf::print_usage(kHelp, std::cerr);
        return 1;
    }
    const char* const in = argv[1];
    const char* const out = argv[2];
    auto no_deck = [&](int code, const std::string& why) {
        std::remove(out);
        return failed(code, std::string(out) + in_lang(" not written: ", " を書きませんでした: ") + why);
    };
    Input input;
    const int rc = KZforms_read_exbin(in, &input.x);
    const std::string name = in;
    if (rc == 0) {
        const std::string why = std::strerror(errno);
        return no_deck(2, in_lang("cannot open " + name + ": ", name + " を開けません: ") + why);
    }
    if (rc != 1) {
        if (!has_magic(in))
            return no_deck(3, name + in_lang(" is not a binary analysis input (no EXE130 header)",
                                             " はバイナリ解析入力ではありません (EXE130 のヘッダーがありません)"));
        return no_deck(3, name + in_lang(" is cut short or damaged (its counts do not fit the file)",
                                         " は途中で切れているか壊れています (個数がファイルに合いません)"));
    }
    const PRJform_exbin& x = input.x;
    if (x.nrubb > x.nsolid)
        return no_deck(3, name + in_lang(" is damaged (more rubber solids than solids)",
                                         " は壊れています (ゴムのソリッドがソリッドより多くあります)"));
    const KZfiles_deck_binp extras(x);
    std::string reason;
    int error = 0;
    if (KZfiles_write_exinp_exbin(x, extras.extra, out, &reason, &error) != 1)
        return no_deck(error == ENOSPC || error == EDQUOT ? 5 : 4, reason);
    std::printf("%s: %s written (deck version %d): %s, %s, %s, %s, %s\n", kMe, out, x.solver_type + 1,
                counted(x.nnodes, "node", "nodes").c_str(), counted(x.nsolid, "solid", "solids").c_str(),
                counted(x.nshell, "shell", "shells").c_str(), counted(x.nload, "load entry", "load entries").c_str(),
                counted(x.nconst, "constraint group", "constraint groups").c_str());
    return 0;
}

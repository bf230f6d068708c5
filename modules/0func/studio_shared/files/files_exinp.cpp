// The solver deck "EXEC.INP", written from a binary analysis input record ("EXEC.BINP"): the model into a new
// deck, then the control and material cards, then the load cards, each step closing the deck again. A project's
// deck is written from the record its files give (the same record the analysis input file carries); the deck
// converter writes the same cards from the record it reads from the file. The deck is written under a temporary
// name and renamed only when every card routine succeeded; after a failure no deck is left, so that no solver run
// starts on an older or partial one.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "forms/KZforms_exbin.h"
#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "deck/KZdeck.h"
#include "deck/deck_internal.h"
#include "KZfiles.h"
#include "om.h"

namespace {

constexpr const char* kDeckName = "EXEC.INP";

// "EXEC.INP" in the project's folder.
std::string deck_path(const char* project) {
    char folder[KZ_PATH_LEN];
    if (KZfutil_get_dirname(project, folder) != 1 || std::string(folder) == project) return kDeckName;
    return std::string(folder) + "/" + kDeckName;
}

// The PROPT fields that no rule gives a source for, filled by our choice (the README says so too):
//   column 9 (c3 of version 1, c4 of version 2)   the element's yield-function code
//   r7, r8, r9                                     its optional parameters 0, 1 and 2, in "EXEC.BINP" order
//   column 7 of version 2 (c2)                     0
struct ProptChoice {
    int optparam_for_r7[3];
    int32_t v2_column7;
};
constexpr ProptChoice kChosen = {{0, 1, 2}, 0};

// The per-element values of the PROPT cards of one element kind, in card order.
struct ElementProps {
    std::vector<int32_t> c1, low, yield, column7;
    std::vector<float> r[9];
    int32_t count() const { return static_cast<int32_t>(c1.size()); }

    void add_solid(const PRJform_exbin& x, int32_t e) {
        add(x.so_matno[e], x.so_isbone[e], x.soyieldfunc[e], x.sodat, x.sooptparam, e);
    }
    void add_shell(const PRJform_exbin& x, int32_t e) {
        add(x.sh_matno[e], x.sh_isbone[e], x.shyieldfunc[e], x.shdat, x.shoptparam, e);
    }

private:
    void add(int32_t matno, int32_t isbone, int32_t yieldfunc, float* const (&dat)[6], float* const (&opt)[5],
             int32_t e) {
        c1.push_back(matno);
        low.push_back(isbone);
        yield.push_back(yieldfunc);
        column7.push_back(kChosen.v2_column7);
        for (int k = 0; k < 6; ++k) r[k].push_back(dat[k][e]);
        for (int k = 0; k < 3; ++k) r[6 + k].push_back(opt[kChosen.optparam_for_r7[k]][e]);
    }
};

// The deck under its temporary name, and the count of card routines that failed.
class Deck {
public:
    explicit Deck(std::string path) : path_(std::move(path)) {}
    bool open(bool append) {
        int32_t flag = 0;
        const int32_t n = static_cast<int32_t>(path_.size());
        errno = 0;
        if (append)
            KZdeck_open_append(path_.c_str(), &n, &flag);
        else
            KZdeck_open_new(path_.c_str(), &n, &flag);
        open_ = flag == 0;
        failed_ = 0;
        if (!open_) note();
        return open_;
    }
    // The flag a card routine left.
    void operator+=(int32_t flag) {
        if (flag != 0 && failed_++ == 0) note();
    }
    // Closes the deck; true when every routine of the step succeeded and what they wrote reached the system.
    // KZdeck_close ignores the result of the close, so the unit is closed here first: a write of the step that
    // failed (even one no routine saw) or a failure the system reports only at the close fails the step.
    bool close() {
        errno = 0;
        if (kz::pf::recio::unit_close(kz::deck::kDeckUnit) != kz::pf::recio::kOk && open_ && failed_++ == 0) {
            if (errno == 0) errno = EIO;  // an earlier write's reason is gone with it
            note();
        }
        int32_t flag = 0;
        KZdeck_close(&flag);
        kz::io_point();
        return open_ && failed_ == 0;
    }
    // The system's reason of the first failure (0 when a card's value did not fit, not the file).
    int error() const { return error_; }

private:
    void note() {
        if (error_ == 0) error_ = errno;
    }
    std::string path_;
    bool open_ = false;
    int32_t failed_ = 0;
    int error_ = 0;
};

struct Project {
    PRJform_set set{};
    PRJform_geom geom{};
    PRJform_prop prop{};
    PRJform_forc forc{};
    PRJform_cond cond{};
    PRJform_exbin x{};
    bool read = false, filled = false;
    ~Project() {
        if (filled) KZforms_free_exbin(&x);
        if (read) {
            KZforms_free_geom(&geom);
            KZforms_free_prop(&prop);
            KZforms_free_forc(&forc);
            KZforms_free_cond(&cond);
        }
    }
};

// The record and what the deck needs beside it.
struct Source {
    const PRJform_exbin& x;
    const KZfiles_deck_extra& extra;
    bool rubber(int32_t e) const { return extra.rubber && extra.rubber[e] != 0; }
};

// A project that some card cannot carry: the reason, or null when the deck can be written.
const char* no_card_for(const PRJform_exbin& x, int version) {
    for (int32_t i = 0; i < x.nload; ++i)
        if (x.load[i].kind == 2)
            return KZlang_text("no deck card for pressure loads.", "圧力荷重を表すデッキのカードがありません。");
    if (x.nvelocity > 0)
        return KZlang_text("no deck card for initial velocities.", "初速度を表すデッキのカードがありません。");
    if (version == 1) {
        for (int32_t i = 0; i < x.nload; ++i)
            if (x.load[i].kind == 3)
                return KZlang_text("no version-1 card for two-node loads.",
                                   "2 節点荷重を表すバージョン 1 のカードがありません。");
        if (x.ngapshells > 0)
            return KZlang_text("no version-1 card for gap shells.",
                               "ギャップシェルを表すバージョン 1 のカードがありません。");
        if (x.ntrussmem > 0)
            return KZlang_text("no version-1 card for trusses.", "トラスを表すバージョン 1 のカードがありません。");
    } else if (x.ngapnodes > 0) {
        return KZlang_text("no version-2 card for gap nodes.",
                           "ギャップ節点を表すバージョン 2 のカードがありません。");
    }
    for (int32_t i = 0; i < x.nconst; ++i)
        for (int32_t c : x.constr[i].codes)
            if (c < 0 || c > 9)
                return KZlang_text("a constraint code is not one digit.", "拘束コードが 1 桁ではありません。");
    return nullptr;
}

void model_step(Deck& deck, const Source& p, int version) {
    const PRJform_exbin& x = p.x;
    std::vector<int32_t> rubber(static_cast<size_t>(x.nsolid), 0);
    int32_t nrubber = 0;
    if (version == 2)
        for (int32_t e = 0; e < x.nsolid; ++e) nrubber += rubber[e] = p.rubber(e) ? 1 : 0;
    int32_t flag = 0;
    if (version == 1)
        KZdeck_write_title_v1(&flag);
    else
        KZdeck_write_title_v2(&flag);
    deck += flag;
    KZdeck_write_nodes(&x.nnodes, x.coords, &flag);
    deck += flag;
    if (version == 1) {
        KZdeck_write_cntel_v1(&x.nsolid, &x.nshell, &x.ngapnodes, &flag);
    } else {
        const int32_t solids = x.nsolid - nrubber;
        KZdeck_write_cntel_v2(&solids, &x.nshell, &x.ngapshells, &nrubber, &x.ntrussmem, &flag);
    }
    deck += flag;
    KZdeck_write_solids(&x.nsolid, rubber.data(), x.solist, &flag);
    deck += flag;
    if (x.nshell > 0) {
        KZdeck_write_shells(&x.nshell, x.shlist, x.shdat6, &flag);
        deck += flag;
    }
    // Gap numbers run on from group to group, so the entries of all groups are written in one sequence.
    if (version == 1 && x.ngapnodes > 0) {
        const int32_t first = 0;
        KZdeck_write_gaps(&first, &x.ngapnodes, x.gandlist, x.gadat0, x.ganorm, &flag);
        deck += flag;
    }
    if (version == 2 && x.ngapshells > 0) {
        KZdeck_write_gaps2(&x.ngapshells, x.gashlist, &flag);
        deck += flag;
    }
    if (version == 2) {
        // one call per truss group, the numbers running on across the groups
        for (int32_t at = 0; at < x.ntrussmem;) {
            int32_t n = 1;
            while (at + n < x.ntrussmem && x.truss_group[at + n] == x.truss_group[at]) ++n;
            KZdeck_write_trusses(&at, &n, x.trusslist + 2 * static_cast<int64_t>(at), &flag);
            deck += flag;
            at += n;
        }
    }
}

void control_cards(Deck& deck, const Source& p, int version) {
    const PRJform_exbin& x = p.x;
    const float thres = static_cast<float>(x.thres_range), mem = static_cast<float>(x.solv_mem);
    int32_t flag = 0;
    if (version == 1) {
        const int32_t solver1 = x.solver1 + 1;
        const float brk = static_cast<float>(x.break_strain);
        KZdeck_write_control_v1(&x.use_restart, &x.solvloop, &solver1, &thres, &x.coeff_dec, &x.asciiout,
                                &x.solv_kind, &x.printout, &x.preprocess, &mem, &brk, &x.solalpha, &x.arc_length,
                                &x.arc_step, &x.brkloop, &x.tochloop, &x.substep, x.lim_bsolid, x.lim_bshell,
                                &x.solv_gpu, &x.solv_corenum, &flag);
    } else {
        const int32_t loop_method = x.loop_method == 1 ? 3 : x.loop_method;
        KZdeck_write_control_v2(&x.use_restart, x.solver2, &x.solvloop, &thres, &x.coeff_dec, &x.asciiout,
                                &x.solv_kind, &x.preprocess, &mem, &x.solalpha, &x.arc_length, &x.arc_step,
                                &x.brkloop, &x.tochloop, &x.substep, &loop_method, x.lim_bsolid, x.lim_bshell,
                                &x.solv_gpu, &x.solv_corenum, &flag);
    }
    deck += flag;
    const int32_t out_after_break = p.extra.out_after_break;
    int32_t switches[13];
    for (int k = 0; k < 4; ++k) switches[k] = x.out_nditem[k];
    for (int k = 0; k < 9; ++k) switches[4 + k] = x.out_clitem[k];
    KZdeck_write_prplt(&out_after_break, &x.interval_type, &x.outputstep, &x.outputtime, switches, &x.out_restart,
                       &flag);
    deck += flag;
    KZdeck_write_cntlp(&x.analstep, &x.elemnum, &flag);
    deck += flag;
    const int32_t code1 = 0, code2 = 2;
    const float zeros[6] = {};
    KZdeck_write_cntpr(&code1, &code2, zeros, &flag);
    deck += flag;
}

void material_step(Deck& deck, const Source& p, int version) {
    const PRJform_exbin& x = p.x;
    control_cards(deck, p, version);
    ElementProps solid, rubber, shell;
    for (int32_t e = 0; e < x.nsolid; ++e) {
        if (version == 2 && p.rubber(e))
            rubber.add_solid(x, e);
        else
            solid.add_solid(x, e);
    }
    for (int32_t e = 0; e < x.nshell; ++e) shell.add_shell(x, e);
    int32_t flag = 0;
    auto write = [&](auto routine, const ElementProps& a) {
        const int32_t n = a.count();
        routine(&n, a.c1.data(), a.low.data(), a.r[0].data(), a.r[1].data(), a.r[2].data(), a.r[3].data(),
                a.r[4].data(), a.r[5].data(), a.yield.data(), a.r[6].data(), a.r[7].data(), a.r[8].data(), &flag);
        deck += flag;
    };
    auto write_v2 = [&](auto routine, const ElementProps& a) {
        const int32_t n = a.count();
        routine(&n, a.c1.data(), a.column7.data(), a.low.data(), a.r[0].data(), a.r[1].data(), a.r[2].data(),
                a.r[3].data(), a.r[4].data(), a.r[5].data(), a.yield.data(), a.r[6].data(), a.r[7].data(),
                a.r[8].data(), &flag);
        deck += flag;
    };
    if (version == 1) {
        write(KZdeck_write_propt_solid_v1, solid);
        if (x.nshell > 0) write(KZdeck_write_propt_shell_v1, shell);
        if (x.ngapnodes > 0) {
            KZdeck_write_propt_gap(&x.ngapnodes, x.gadat1, x.gadat2, &flag);
            deck += flag;
        }
        return;
    }
    write_v2(x.allowinvert >= 1 ? KZdeck_write_propt_solid_alt : KZdeck_write_propt_solid_v2, solid);
    if (x.nshell > 0) write_v2(KZdeck_write_propt_shell_v2, shell);
    if (rubber.count() > 0) {
        // the rubber card's r1 to r6 are the solid card's r3, r4, r1, r6, r7 and r8
        const int32_t n = rubber.count();
        const auto& r = rubber.r;
        KZdeck_write_propt_rubber(&n, rubber.c1.data(), rubber.column7.data(), r[2].data(), r[3].data(),
                                  r[0].data(), r[5].data(), r[6].data(), r[7].data(), &flag);
        deck += flag;
    }
    if (x.ntrussmem > 0) {
        KZdeck_write_propt_truss(&x.ntrussmem, x.truss_group, &flag);
        deck += flag;
        for (int32_t t = 0; t < x.ntrussgrp; ++t) {
            const int32_t group = t + 1;
            KZdeck_write_trstb(&group, &x.truss_nrows[t], x.truss_rows[t], &flag);
            deck += flag;
        }
    }
}

void load_step(Deck& deck, const Source& p, int version) {
    const PRJform_exbin& x = p.x;
    int32_t flag = 0;
    std::vector<float> times(x.times, x.times + x.kukan);
    KZdeck_write_kukan(&x.kukan, times.data(), x.divide, &flag);
    deck += flag;
    KZdeck_write_ngld(&x.nload, &flag);
    deck += flag;
    for (int32_t i = 0; i < x.nload; ++i) {
        const PRJform_exbin_force& e = x.load[i];
        const int32_t group = i + 1;
        KZdeck_write_nload(&group, &e.ntimes, &e.nnodes, &flag);
        deck += flag;
        std::vector<float> t(e.time_table, e.time_table + e.ntimes), v(e.values, e.values + e.ntimes);
        KZdeck_write_tblld(&e.ntimes, t.data(), v.data(), &flag);
        deck += flag;
        for (int32_t k = 0; k < e.nnodes; ++k) {
            const float col[6] = {e.cols[0][k], e.cols[1][k], e.cols[2][k], e.cols[3][k], e.cols[4][k], e.cols[5][k]};
            if (e.kind == 0)
                KZdeck_write_force(&e.nlists[k], col, col + 3, &flag);
            else if (e.kind == 1)
                KZdeck_write_disp(&e.nlists[k], col, &flag);
            else
                KZdeck_write_dirfc(&e.nlists[k], e.nodenum, col, &flag);
            deck += flag;
        }
    }
    KZdeck_write_nglk(&x.nconst, &flag);
    deck += flag;
    for (int32_t i = 0; i < x.nconst; ++i) {
        const PRJform_exbin_const& c = x.constr[i];
        const int32_t group = i + 1;
        int32_t code = 0;
        for (int32_t d : c.codes) code = 10 * code + d;
        KZdeck_write_plnk(&group, &c.nnodes, c.nlists, &code, &flag);
        deck += flag;
    }
    if (p.extra.ntie > 0 && p.extra.ties) {
        KZdeck_write_splnk(&p.extra.ntie, p.extra.ties, &flag);
        deck += flag;
    }
    if (x.contact) {
        KZdeck_write_nbody(&x.nbody, &flag);
        deck += flag;
        for (int32_t b = 0; b < x.nbody; ++b) {
            KZdeck_write_body(&x.body_id[b], &x.body_nfaces[b], x.body_faces[b], &flag);
            deck += flag;
        }
        for (int32_t g = 0; g < x.ntouchgrp; ++g) {
            if (version == 1)
                KZdeck_write_cbody(&x.body_pair[2 * g], &x.body_pair[2 * g + 1], &flag);
            else
                KZdeck_write_cbody2(&x.body_pair[2 * g], &x.body_pair[2 * g + 1], &x.touchdat[0][g],
                                    &x.touchdat[1][g], &flag);
            deck += flag;
        }
    }
    KZdeck_write_end(&flag);
    deck += flag;
}

// The project read and its analysis input filled (through a scratch file of the temporary folder). On a failure,
// why: the project could not be read, or the scratch file could not be written (no space, ...).
bool gather(const char* path, Project& p, std::string& why) {
    OMpush_status_range(0, 10);
    p.read = KZforms_read_exbinproj(path, &p.set, &p.geom, &p.prop, &p.forc, &p.cond) == K_SUCCESS;
    errno = 0;
    p.filled = p.read && KZforms_fill_exbinproj(path, &p.set, &p.geom, &p.prop, &p.forc, &p.cond, 0, &p.x) == K_SUCCESS;
    const int error = errno;
    OMpop_status_range();
    const char* const unread = KZlang_text("cannot read the project.", "プロジェクトを読めません。");
    if (!p.read) why = unread;
    else if (!p.filled && kz::write_error(error))
        why = KZlang_text("the analysis input cannot be written in the temporary folder: ",
                          "一時フォルダに解析入力を書き込めません: ") + kz::file_error_text(error);
    else if (!p.filled)
        why = unread;
    return p.filled;
}

// The output-after-break switch as the deck carries it: the stored value only when the solver settings ask for
// output after break (version 1: solver1 is 2; version 2: solver2[1] is not 0).
int32_t after_break(int version, int32_t solver1, const int32_t* solver2, int32_t value) {
    const bool after = version == 1 ? solver1 == 2 : solver2[1] != 0;
    return after ? value : 0;
}

int deck_version(int32_t solver_type) { return solver_type == 0 ? 1 : solver_type == 1 ? 2 : 0; }

int write_deck(const Source& p, const std::string& target, std::string* reason, int* error = nullptr) {
    if (error) *error = 0;
    // the system's code of a failed write goes with its text, for callers that must not read the words
    auto fail = [&](const char* why, int code = 0) {
        if (reason) *reason = why;
        if (error) *error = code;
        return -1;
    };
    const int version = deck_version(p.x.solver_type);
    if (version == 0)
        return fail(KZlang_text("the solver type has no deck version.",
                                "ソルバーの種類に合うデッキのバージョンがありません。"));
    if (const char* why = no_card_for(p.x, version)) return fail(why);
    std::string tmp;
    if (!kz::make_temp_beside(target, kz::kTempTag, tmp)) {
        const int made = errno;
        const std::string why = KZlang_text("cannot create the deck. ", "デッキを作れません。");
        return fail((why + kz::file_failure_text({target, made})).c_str(), made);
    }
    Deck deck(tmp);
    struct Step {
        void (*write)(Deck&, const Source&, int);
        bool append;
        const char* failure;     // in English
        const char* failure_ja;  // in Japanese
    };
    static const Step steps[3] = {
        {model_step, false, "the model cards cannot be written.", "モデルのカードを書き込めません。"},
        {material_step, true, "the control and material cards cannot be written.",
         "制御と材料のカードを書き込めません。"},
        {load_step, true, "the load cards cannot be written.", "荷重のカードを書き込めません。"}};
    for (const Step& s : steps) {
        const bool opened = deck.open(s.append);
        if (opened) s.write(deck, p, version);
        if (!deck.close()) {
            std::remove(tmp.c_str());
            const std::string failure = KZlang_text(s.failure, s.failure_ja);
            if (deck.error() == 0) return fail(failure.c_str());
            return fail((failure + KZlang_text(" ", "") + kz::file_failure_text({target, deck.error()})).c_str(),
                        deck.error());
        }
    }
    const bool placed = std::rename(tmp.c_str(), target.c_str()) == 0;
    const int renamed = errno;
    kz::io_point();
    if (!placed) {
        std::remove(tmp.c_str());
        return fail((KZlang_text("cannot replace EXEC.INP. ", "EXEC.INP を置き換えられません。") +
                     kz::file_failure_text({target, renamed})).c_str(),
                    renamed);
    }
    return K_SUCCESS;
}

int write_project_deck(const char* path, std::string* reason) {
    Project p;
    std::string why;
    if (!gather(path, p, why)) {
        if (reason) *reason = why;
        return -1;
    }
    const PRJform_set& s = p.set;
    KZfiles_deck_extra extra;
    extra.rubber = deck_version(s.solver_type) == 2 ? p.prop.rubbflag : nullptr;
    extra.ntie = p.geom.ntouchs[2];
    extra.ties = p.geom.touchpairs;
    extra.out_after_break = after_break(deck_version(s.solver_type), s.solver1, s.solver2, s.out_after_break);
    return write_deck(Source{p.x, extra}, deck_path(path), reason);
}

}  // namespace

int KZfiles_write_exinp(const char* path, std::string* reason) {
    if (reason) reason->clear();
    if (!path || !*path) {
        if (reason) *reason = KZlang_text("no project.", "プロジェクトがありません。");
        return -1;
    }
    const int rc = write_project_deck(path, reason);
    if (rc != K_SUCCESS) {
        // no older deck either: the solver run must not start on it
        std::remove(deck_path(path).c_str());
    }
    return rc;
}

KZfiles_deck_binp::KZfiles_deck_binp(const PRJform_exbin& x) {
    const int version = deck_version(x.solver_type);
    // the rubber solids stand last in the model's solid list
    if (version == 2 && x.nrubb > 0 && x.nrubb <= x.nsolid) {
        rubber.assign(static_cast<size_t>(x.nsolid), 0);
        std::fill(rubber.end() - x.nrubb, rubber.end(), uint8_t{1});
        extra.rubber = rubber.data();
    }
    extra.ntie = x.contact ? x.ntouchpairs : 0;
    extra.ties = x.contact ? x.touchpairs : nullptr;
    extra.out_after_break = after_break(version, x.solver1, x.solver2, x.out_after_break);
}

int KZfiles_write_exinp_exbin(const PRJform_exbin& x, const KZfiles_deck_extra& extra, const char* target,
                              std::string* reason, int* error) {
    if (reason) reason->clear();
    if (error) *error = 0;
    if (!target || !*target) {
        if (reason) *reason = KZlang_text("no deck name.", "デッキの名前がありません。");
        return -1;
    }
    return write_deck(Source{x, extra}, target, reason, error);
}

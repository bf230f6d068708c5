// Dispatch of the head item and the launch of the outside mesher or solver.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "filter/KZfilter_ixforms.h"
#include "forms/KZforms_mesh.h"
#include "forms/KZforms_after.h"
#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"
#include "ixforms/KZixforms_mesher.h"
#include "ZfilesData.h"
#include "runpanel.h"
#include "shscript/shscript.h"

using namespace kz::forms;

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

std::string no_slash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Releases a surface-mesh record on every way out.
struct MeshHolder {
    PRJform_mesh mesh;
    bool read = false;
    MeshHolder() { std::memset(static_cast<void*>(&mesh), 0, sizeof mesh); }
    ~MeshHolder() {
        if (read) KZforms_free_mesh(&mesh);
    }
    bool load(const std::string& path) {
        read = true;  // a failed read leaves nothing allocated; freeing null pointers is harmless
        return KZforms_read_mesh(path.c_str(), &mesh) == 1;
    }
};

}  // namespace

std::string TMainForm::item_project_file(const char* ext) const {
    std::string out;
    if (item_paths.empty() || !kz::filname(item_paths[0], ext, out)) return {};
    return out;
}

int TMainForm::item_meshertype() {
    if (item_data.empty() || !item_data[0]->GetSetdat()) return 0;
    return item_data[0]->GetSetdat()->meshertype;
}

bool TMainForm::run_process(int repeat_flag, int repeat_count) {
    if (item_count < 1) return false;
    CZfilesData* data = item_data[0];
    if (!data->IsReadData()) {
        std::string path = item_paths[0].substr(0, 511);
        data->ReadData(path.c_str());
    }
    const std::string& kind = item_kinds[0];
    // an analysis needs every record; a mesh run needs at least the settings
    if ((kind == "type_3" && !data->IsReadData()) || (kind != "type_3" && !data->HasSettings()))
        return start_failed("プロジェクトファイルの読み込みに失敗しました", data->UnreadFile());
    int mt = data->GetSetdat()->meshertype;
    if (kind == "type_1" && mt == 3) {
        if (!create_process_mesher1()) return start_failed("メッシュ生成実行に失敗しました");
    } else if (kind == "type_1") {
        if (!create_mesher_inputfile()) return start_failed("メッシャー入力ファイル(1)生成に失敗しました");
        if (!create_stlfile()) return start_failed("メッシャー入力ファイル(2)生成に失敗しました");
        if (!create_process_mesher2()) return start_failed("メッシュ生成実行に失敗しました");
    } else {
        if (!create_exbinfile(repeat_count)) return start_failed("ソルバー入力ファイル(1)生成に失敗しました", input_failure);
        if (!create_exinpfile()) return start_failed("ソルバー入力ファイル(2)生成に失敗しました", input_failure);
        if (!create_process_solv(repeat_flag)) return start_failed("ソルバー実行に失敗しました");
    }
    running = true;
    SyncTimer.set_enabled(true);
    return true;
}

bool TMainForm::start_failed(const char* key, const std::string& file) {
    // the result log names the project that did not start (and the file of it that failed), so
    // that a batch stopped by it says which one it was
    log_line(item_paths[0] + " : " + text(key), file.empty() ? std::string() : "(" + file + ")");
    show_message(file.empty() ? text(key) : text(key) + "\n" + file);
    return false;
}

void TMainForm::InteruptBtnClick() {
    stop_request = true;
    CurrLogStr.font_color = 0xFF0000;  // red: the forms layer's colours are 0xRRGGBB
    CurrLogStr.caption = text("状態 : 実行プログラム強制終了中");
}

void TMainForm::log_unstartable(const std::string& why) {
    // the program's path and the system's reason ("<path>: No such file or directory")
    LogStr.lines.push_back(text("起動できなかったプログラム : ") + why);
}

bool TMainForm::start_watched(const std::vector<std::string>& argv, int start_value, const char* running_key) {
    if (child_process) {
        child_process->stop(loop_->clock());
        child_process.reset();
    }
    auto proc = std::make_unique<kz::pf::Process>();
    std::string err;
    if (!proc->start(argv, work_dir, true, &err)) {
        const bool pipe = err.rfind("pipe:", 0) == 0;
        info_box(pipe ? "パイプ生成に失敗しました" : "プロセス生成に失敗しました");
        if (!pipe) log_unstartable(err);
        return false;
    }
    child_process = std::move(proc);
    child_pid = child_process->pid();
    carry_.clear();
    LogProcess.set_position(start_value);
    char line[64];
    std::snprintf(line, sizeof line, "NO.%d ", done_count + 1);
    LogStr.lines.push_back(line + item_paths[0]);
    CurrLogStr.font_color = 0;
    CurrLogStr.caption = text(running_key);
    return true;
}

bool TMainForm::create_process_mesher1() {
    if (item_count < 1) return false;
    std::string mesh = item_project_file(".mesh"), geom = item_project_file(".geom");
    if (mesh.empty() || geom.empty()) return false;
    char size[64];
    std::snprintf(size, sizeof size, "%6.3f", static_cast<double>(static_cast<float>(item_data[0]->GetSetdat()->sh_size[1])));
    // the command line's blanks only separated the words: the program sees the number alone
    std::string size_text = size;
    size_text.erase(0, size_text.find_first_not_of(' '));
    return start_watched({cellforge_path, mesh, geom, info_dir, size_text}, 0, "状態 : メッシュ生成プログラム処理中");
}

bool TMainForm::create_mesher_inputfile() {
    if (item_count < 1) return false;
    MeshHolder mh;
    if (!mh.load(item_project_file(".mesh"))) return false;
    int parts[14], nparts = 0;
    for (int i = 0; i < 14; ++i)
        if (mh.mesh.partflag[i] != 0) parts[nparts++] = i;
    const PRJform_set* s = item_data[0]->GetSetdat();
    int rc = 1;
    if (s->meshertype == 1) {
        double size[3] = {s->so_base, s->so_max, s->so_min};
        rc = KZixforms_write_icem_med(replay_path.c_str(), base_name.c_str(), icem_dir.c_str(), base_name.c_str(),
                                      icem_version, nparts, parts, s->so_auto == 2 ? 1 : 0, size, s->so_edge, s->so_mag,
                                      s->so_maxsiz, s->so_maxon, 0, "", s->so_corenum, s->so_criterion,
                                      mh.mesh.npoints, mh.mesh.points);
    } else if (s->meshertype == 2) {
        rc = KZixforms_write_ftetwild_input(no_slash(exe_dir).c_str(), no_slash(work_dir).c_str(), s->ftw_parts,
                                            s->ftw_global_idealsize, s->ftw_global_tolerance, s->ftw_simplify,
                                            s->ftw_idealsize, s->ftw_tolerance, s->ftw_stop_energy, s->ftw_max_iter,
                                            s->so_corenum, s->ftw_winding_flg, nparts, parts);
    }
    return rc == 1;
}

bool TMainForm::create_stlfile() {
    if (item_count < 1) return false;
    MeshHolder mh;
    if (!mh.load(item_project_file(".mesh"))) return false;
    std::string base = work_dir + base_name;
    for (int i = 0; i < 14; ++i) {
        if (mh.mesh.partflag[i] == 0 || mh.mesh.nnodes[i] <= 0 || mh.mesh.nshell[i] <= 0) continue;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%02d.stl", i);
        std::string name;
        if (!kz::filname(base, suffix, name)) continue;
        if (KZixforms_write_stl_binary(name.c_str(), mh.mesh.nshell[i], mh.mesh.coords[i], mh.mesh.shlist[i]) != 1)
            return false;
    }
    return true;
}

bool TMainForm::create_process_mesher2() {
    int mt = item_meshertype();
    std::vector<std::string> argv;
    if (mt == 1) {
        argv = {icem_batch_path, "-script", replay_path};
    } else if (mt == 2) {
        argv = kz::pf::sh_argv(ftet_bat_path);
        argv.push_back("-script");
        argv.push_back(replay_path);
    } else {
        info_box("プロセス生成に失敗しました");
        return false;
    }
    return start_watched(argv, 10, "状態 : メッシュ生成プログラム処理中");
}

std::string TMainForm::write_failure(const std::string& path, int error) {
    return path + ": " + (error == ENOSPC ? text("ディスクの空き容量がありません") : std::string(std::strerror(error)));
}

bool TMainForm::create_exbinfile(int n) {
    input_failure.clear();
    if (item_count < 1) return false;
    std::string out = exec_binp_path.substr(0, 511), proj = item_paths[0].substr(0, 511);
    for (int attempt = 0; attempt < 3; ++attempt) {
        errno = 0;
        kz::clear_write_refusal();
        if (item_data[0]->WriteInputData(out.c_str(), proj.c_str(), n) == 1) return true;
        // a disk that refused a file (full, read-only, ...) is named with the file: the input, or the project's
        // settings, in which the input's writing records what it found
        const kz::WriteRefusal refused = kz::write_refusal();
        const int error = refused.file.empty() ? errno : refused.error;
        input_failure = kz::write_error(error) ? write_failure(refused.file.empty() ? out : refused.file, error) : std::string();
        if (attempt < 2) loop_->clock().sleep_ms(1000);
    }
    return false;
}

int TMainForm::deck_solver(const std::string& inp_path) {
    std::ifstream f(inp_path, std::ios::binary);
    char first[13] = {};
    f.read(first, 12);  // only the title's first 12 characters decide, however long the line
    if (f.gcount() != 12) return 0;
    if (std::memcmp(first, "TITLE VXv1.0", 12) == 0) return 1;
    if (std::memcmp(first, "TITLE VXv2.0", 12) == 0) return 2;
    return 0;
}

bool TMainForm::create_exinpfile() {
    input_failure.clear();
    struct stat input {};
    if (stat(exec_binp_path.c_str(), &input) != 0) return false;
    kz::pf::Process deck;
    std::string err;
    if (!deck.start({deckgen_path, "EXEC.BINP", "EXEC.INP"}, work_dir, false, &err)) {
        info_box("プロセス生成に失敗しました");
        log_unstartable(err);
        return false;
    }
    deck.wait(loop_->clock(), -1, 500);
    if (!deck.succeeded()) {
        // the converter says why on its own error output only, and a full disk by its exit code (the failed
        // write's own ENOSPC or EDQUOT: the partial deck it removed may have left room again). One that does not
        // tell: a work folder with less room left than the deck of the input takes could not hold it (the deck's
        // text cards take up to about four times the input's binary records, and a deck of a small model some
        // cards more)
        constexpr int kConverterDiskFull = 5;
        struct statvfs disk {};
        const unsigned long long deck_size = 4ull * static_cast<unsigned long long>(input.st_size) + (64u << 10);
        if (deck.exit_code() == kConverterDiskFull ||
            (statvfs(work_dir.c_str(), &disk) == 0 &&
             static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < deck_size))
            input_failure = write_failure(exec_inp_path, ENOSPC);
    }
    unlink(exec_binp_path.c_str());
    if (!deck.succeeded()) return false;
    if (!exists(exec_inp_path) || exists(exec_binp_path)) return false;
    const int solver = deck_solver(exec_inp_path);
    if (solver == 1)
        solver_path = fea_core_path;
    else if (solver == 2)
        solver_path = fea_core2_path;
    else
        return false;  // never run a deck with the solver of the item before
    if (item_data[0]->GetSetdat()->use_restart == 0) return true;
    std::string rst = item_project_file(".rst");
    if (rst.empty() || !exists(rst)) return false;
    if (KZfutil_copy_file(rst.c_str(), exec_rst1_path.c_str()) != 1) return false;
    int version = 0;
    if (KZforms_version_rst(rst.c_str(), &version) != 1) return false;
    if (version == 2) {
        std::string sol = item_project_file(".sol"), shl = item_project_file(".shl");
        if (KZfutil_copy_file(sol.c_str(), exec_sol_path.c_str()) != 1) return false;
        if (KZfutil_copy_file(shl.c_str(), exec_shl_path.c_str()) != 1) return false;
    }
    return true;
}

bool TMainForm::create_process_solv(int repeat) {
    return start_watched({solver_path}, 0,
                         repeat == 1 ? "状態 : 解析プログラム処理中(破壊進行初期で計算不能のため再実行)"
                                     : "状態 : 解析プログラム処理中");
}

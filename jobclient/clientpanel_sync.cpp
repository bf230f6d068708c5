// The 5-second synchronisation: the progress of the running analysis (NOWSCHE), the schedule and
// the stock, and the results of this client's first analysed project (GETSTK), fetched only into
// a project this installation handed over, through temporary files renamed over the project's
// files once the whole exchange succeeded.
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "futil/KZbinio.h"
#include "forms/KZforms_after.h"
#include "clientpanel.h"
#include "net/batch_protocol.h"

using namespace kz::forms;

namespace jobclient {

namespace {

// Submitted projects remembered at the most.
constexpr size_t kMaxSent = 1000;

// The files of a GETSTK reply, in their order on the wire.
struct ResultFile {
    int min_kind;  // received when the result kind is at least this
    const char* ext;
    const char* fail_key;
    bool may_be_empty;
};

const ResultFile kResultFiles[] = {
    {1, ".Bdsp", "情報受信に失敗しました(BDSP)", false},
    {1, ".Bstr", "情報受信に失敗しました(BSTR)", false},
    {2, ".rst", "情報受信に失敗しました(RST)", false},
    {3, ".sol", "情報受信に失敗しました(SOL)", false},
    {3, ".shl", "情報受信に失敗しました(SHL)", false},
    {INT32_MIN, ".log", "情報受信に失敗しました(LOG)", true},
};

// Free bytes for an unprivileged writer on the file system of a folder; -1 when unknown.
long long free_bytes(const std::string& dir) {
    struct statvfs v;
    if (statvfs(dir.c_str(), &v) != 0) return -1;
    return static_cast<long long>(v.f_bavail) * static_cast<long long>(v.f_frsize);
}

bool has_dotdot(const std::string& p) {
    size_t b = 0;
    while (b <= p.size()) {
        size_t e = p.find_first_of("/\\", b);
        if (e == std::string::npos) e = p.size();
        if (p.compare(b, e - b, "..") == 0 && e - b == 2) return true;
        b = e + 1;
    }
    return false;
}

bool has_control(const std::string& p) {
    for (unsigned char c : p)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

std::vector<std::string> TMainForm::read_sent() const {
    std::vector<std::string> out;
    std::vector<unsigned char> raw;
    if (!kz::read_file_bytes(sent_path, raw)) return out;
    std::string all(raw.begin(), raw.end());
    std::istringstream in(all);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

void TMainForm::note_sent(const std::string& sys_path) {
    if (sys_path.empty() || has_control(sys_path)) return;
    std::vector<std::string> list = read_sent();
    list.erase(std::remove(list.begin(), list.end(), sys_path), list.end());
    list.push_back(sys_path);
    if (list.size() > kMaxSent) list.erase(list.begin(), list.end() - static_cast<long>(kMaxSent));
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(sent_path).parent_path(), ec);
    kz::AtomicFile f(sent_path, true);
    if (!f.is_open()) return;
    std::string t;
    for (const auto& p : list) t += p + "\n";
    if (std::fwrite(t.data(), 1, t.size(), f.handle()) != t.size()) {
        f.abandon();
        return;
    }
    f.commit();
}

bool TMainForm::may_receive_into(const std::string& p) const {
    if (p.empty() || p.size() > kMaxPath || p[0] != '/' || has_control(p) || has_dotdot(p)) return false;
    if (p.size() < 4 || p.compare(p.size() - 4, 4, ".sys") != 0) return false;
    if (!kz::is_regular_file(p)) return false;
    for (const auto& s : read_sent())
        if (s == p) return true;
    return false;
}

bool TMainForm::command_send_nowsche() {
    if (!connected) return false;
    command_clear();
    if (!text_send(kz::batch::wire::kNowSche)) return false;
    char msg[kRecvPiece + 1];
    // far more progress lines than a server sends: a broken stream
    for (int count = 0; count < 100000; ++count) {
        if (recv_line(msg) < 1) return false;
        if (std::memcmp(msg, kz::batch::wire::kListEnd, kz::batch::wire::kListEndSize) == 0) return true;
        char tag[kRecvPiece + 1] = {}, word[kRecvPiece + 1] = {};
        int a = 0, b = 0;
        const int got = std::sscanf(msg, "%4096s %4096s %d %d", tag, word, &a, &b);
        if (got < 3 || std::strncmp(tag, kz::batch::wire::kProgressTag, kz::batch::wire::kProgressTagSize) != 0) continue;
        if (std::strncmp(word, "end", 3) == 0) {
            LogProcess.set_position(100);
            char status[128];
            status_comment(a, got == 4 ? b : 0, sizeof status, status);
            CurrLogStr.caption = text("状態") + " : " + status;
        } else if (std::strncmp(word, "proc", 4) == 0) {
            CurrLogStr.caption = text("状態 : 解析処理中");
            LogProcess.set_position(a);
        } else {
            CurrLogStr.caption = text("状態 : 解析処理中");
        }
    }
    return false;
}

bool TMainForm::command_send_getstk(int entry, const char* path, int kind) {
    if (!connected || !path) return false;
    const std::string project = path;
    const std::string dir = std::filesystem::path(project).parent_path().string();
    command_clear();
    char cmd[64];
    std::snprintf(cmd, sizeof cmd, "%s  %d", kz::batch::wire::kGetStk, entry);
    if (!text_send(cmd)) return false;

    struct Received {
        std::string target, tmp;
    };
    std::vector<Received> done;
    auto discard = [&done] {
        for (const auto& r : done) std::remove(r.tmp.c_str());
    };
    char piece[kRecvPiece];
    for (const auto& rf : kResultFiles) {
        if (kind < rf.min_kind) continue;
        Received r;
        if (!kz::filname(project, rf.ext, r.target) || !kz::make_temp_beside(r.target, kz::kTempTag, r.tmp)) {
            discard();
            return false;
        }
        done.push_back(r);
        std::FILE* fp = std::fopen(r.tmp.c_str(), "wb");
        if (!fp) {
            discard();
            return false;
        }
        bool ok = true, first = true;
        for (;;) {
            int end = 0;
            const int n = command_recv(kRecvPiece, piece, &end);
            if (n < 0 || (n == 0 && !rf.may_be_empty)) {
                ok = false;
                break;
            }
            if (first && end == 0) {
                extend_exchange(recv_expected);
                // the whole body must fit before anything is written
                const long long room = free_bytes(dir);
                if (room >= 0 && recv_expected > room) {
                    ok = false;
                    break;
                }
            }
            first = false;
            if (n > 0 && std::fwrite(piece, 1, static_cast<size_t>(n), fp) != static_cast<size_t>(n)) {
                ok = false;
                break;
            }
            if (end == 1) break;
        }
        // a fetched file is on disk before it takes a project file's name
        if (ok && kz::sync_writes()) ok = std::fflush(fp) == 0 && kz::sync_fd(fileno(fp));
        if (std::fclose(fp) != 0) ok = false;
        if (!ok) {
            discard();
            getstk_fail_key_ = rf.fail_key;
            return false;
        }
    }
    // the whole exchange arrived: the new files replace the project's
    for (const auto& r : done) {
        if (std::rename(r.tmp.c_str(), r.target.c_str()) != 0) {
            discard();
            return false;
        }
    }
    if (!done.empty() && kz::sync_writes()) kz::sync_parent_dir(done.front().target);
    return true;
}

void TMainForm::SyncTimerTimer() {
    if (busy_ || !connected) return;
    Busy guard(*this);
    lamp(true);
    SyncTimer.set_enabled(false);
    if (!command_send_nowsche()) {
        drop_connection();
        info_box("コマンド送信に失敗しました(command_send_nowsche)");
        return;
    }
    if (!query_lists()) return;
    // the first own entry that names a project handed over from here
    const auto& lines = SolvAfterStr.lines;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].compare(0, 3, "No.") != 0) continue;
        char host[kMaxHost + 1] = {};
        int entry = 0, code = 0, kind = 0;
        if (std::sscanf(lines[i].c_str(), "%*s %*s %*s %127s %d %d %d", host, &entry, &code, &kind) != 4) continue;
        if (own_address != host) continue;
        if (i + 2 >= lines.size()) break;  // no status line: nothing to act on
        const std::string path_line = lines[i + 1];
        if (!may_receive_into(path_line)) {
            if (std::find(skipped_.begin(), skipped_.end(), entry) == skipped_.end()) {
                skipped_.push_back(entry);
                LogStr.lines.push_back(text("スキップ : このクライアントが送信したプロジェクトではありません : ") +
                                       path_line);
            }
            continue;
        }
        const bool changes = code > -9000 && kind >= 1;
        if (!changes && code >= 0) break;  // analysed without results to fetch
        getstk_fail_key_ = nullptr;
        if (!command_send_getstk(entry, path_line.c_str(), kind)) {
            // the rest of the exchange may still be on the wire
            const char* key = getstk_fail_key_;
            drop_connection();
            if (key) info_box(key);
            return;
        }
        if (changes && KZforms_rewrite_batch_sync_solver(path_line.c_str()) != 1) break;
        char status[512];
        status_comment(code, kind, sizeof status, status);
        LogStr.lines.push_back(text("■プロジェクト名■") + " " + path_line);
        LogStr.lines.push_back(std::string(status) + " " +
                               text(changes ? "[プロジェクト変更されました]" : "[プロジェクト変更無し]"));
        LogStr.lines.push_back("");
        DrawList();
        break;
    }
    lamp(false);
    SyncTimer.set_enabled(true);
}

}  // namespace jobclient

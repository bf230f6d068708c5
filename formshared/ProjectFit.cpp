/*
 * Decides from a project's file flags and settings whether it can run as a batch, and words the
 * reasons when it cannot. An exact flag pattern gives the batch kind; otherwise the differences
 * from the nearer pattern are listed. The settings check is separate, and both report whether a
 * batch copy would help, which batch_copy_way_out turns into a command line. All wording passes
 * through Localize, so batch_fit_texts must register the pairs before English can appear.
 */
#include "ProjectFit.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "forms/KZforms.h"
#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"

namespace {

// The position in a pattern is the file kind, in the order of the extension table in
// batch_misfit_of; the three lists must keep the same order.
const int kMeshPattern[13] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1};
// The 2 at index 6 asks for a .geom that has been rebuilt for analysis; a 1 there means meshed
// only.
const int kAnalysisPattern[13] = {1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 0, 0, 1};

// The first text of a pair must equal the literal at its point of use character for character, or
// the lookup falls back to the Japanese key.
const char* const kPairs[][2] = {
    {"読めないファイル : ", "cannot read : "},
    {"プロジェクトには既に解析結果があります", "the project already has results"},
    {"モデルはメッシュ生成済みですが解析用に再構成されていません (.geom)",
     "its model is meshed but not yet rebuilt for analysis (.geom)"},
    {"必要なファイルがありません : ", "it lacks : "},
    {"メッシュ生成にも解析にも使わないファイルがあります : ", "it has what neither a mesh nor an analysis run starts from : "},
    {"システムファイル", "system file"},
    {"設定", "settings"},
    {"患者情報", "patient information"},
    {"CT ボリューム", "CT volume"},
    {"表面メッシュ", "surface mesh"},
    {"解析モデル", "analysis model"},
    {"材料特性", "material properties"},
    {"荷重", "loads"},
    {"解析ステップ", "analysis steps"},
    {"変位結果", "displacement results"},
    {"応力結果", "stress results"},
    {"ファントム", "phantom"},
    {"バッチ処理の指定がありません", "it is not marked for batch processing"},
    {"batch_project で結果のないバッチ用のコピーを作れます : ",
     "batch_project makes a copy without the results, marked for batch processing: "},
    {" はフォルダです。プロジェクトの .sys ファイルを指定してください", " is a folder: name a project's .sys file"},
};

}  // namespace

std::string batch_kind_of(const PRJform_sys& sys) {
    if (std::equal(kMeshPattern, kMeshPattern + 13, sys.flags)) return "type_1";
    if (std::equal(kAnalysisPattern, kAnalysisPattern + 13, sys.flags)) return "type_3";
    return {};
}

std::string batch_misfit_of(const PRJform_sys& sys, const Localize& texts, bool mesh_runs, bool* copy_fits) {
    static const char* const kExt[13] = {".sys", ".set", ".pai", ".ctm", ".roi", ".mesh", ".geom",
                                         ".prop", ".forc", ".cond", ".Bdsp", ".Bstr", ".phan"};
    static const char* const kKind[13] = {"システムファイル", "設定", "患者情報", "CT ボリューム", "ROI",
                                          "表面メッシュ", "解析モデル", "材料特性", "荷重", "解析ステップ",
                                          "変位結果", "応力結果", "ファントム"};
    auto misses = [&](const int* pattern) {
        int n = 0;
        for (int i = 0; i < 13; ++i) n += sys.flags[i] != pattern[i];
        return n;
    };
    // A tie goes to analysis. With the first six flags, .geom and .phan at 1 and the rest 0, the
    // mesh pattern has one miss and the analysis pattern four, so .geom is reported as
    // superfluous; if mesh_runs is false, the analysis gaps are listed instead.
    const int* nearer =
        !mesh_runs || misses(kAnalysisPattern) <= misses(kMeshPattern) ? kAnalysisPattern : kMeshPattern;
    std::string out, lacks, extra;
    auto add = [](std::string& to, const std::string& what) { to += (to.empty() ? "" : ", ") + what; };
    if (sys.flags[10] != 0 || sys.flags[11] != 0) add(out, texts.getString("プロジェクトには既に解析結果があります"));
    *copy_fits = true;
    for (int i = 0; i < 13; ++i) {
        // Result files are reported above and do not rule out a copy, which leaves them out. Any
        // other mismatch does, except an absent .pai or .phan.
        if (sys.flags[i] == nearer[i] || i == 10 || i == 11) continue;
        *copy_fits = *copy_fits && sys.flags[i] == 0 && (i == 2 || i == 12);
        const std::string kind = texts.getString(kKind[i]) + " (" + kExt[i] + ")";
        if (i == 6 && sys.flags[i] == 1 && nearer[i] == 2)
            add(out, texts.getString("モデルはメッシュ生成済みですが解析用に再構成されていません (.geom)"));
        else if (sys.flags[i] == 0)
            add(lacks, kind);
        else
            add(extra, kind);
    }
    if (!lacks.empty()) add(out, texts.getString("必要なファイルがありません : ") + lacks);
    if (!extra.empty()) add(out, texts.getString("メッシュ生成にも解析にも使わないファイルがあります : ") + extra);
    return out;
}

std::string batch_unmarked(const Localize& texts) { return texts.getString("バッチ処理の指定がありません"); }

// Returns an empty text when the settings are marked for batch; copy_helps is not written in that
// case, so the caller must not read it then.
std::string batch_settings_refusal(const Localize& texts, const std::string& chosen, bool copy_fits, bool* copy_helps) {
    std::string set_path;
    auto set = std::make_unique<PRJform_set>();
    std::memset(static_cast<void*>(set.get()), 0, sizeof(PRJform_set));
    if (!kz::filname(chosen, ".set", set_path) || KZforms_read_set(set_path.c_str(), set.get()) != 1) {
        *copy_helps = false;
        return texts.getString("読めないファイル : ") + (set_path.empty() ? chosen : set_path);
    }
    if (set->batch_flag == 1) return "";
    *copy_helps = copy_fits;
    return batch_unmarked(texts);
}

// Quotes a word for a POSIX shell unless it consists of plain characters only. Inside single
// quotes a quote has to be closed, escaped and reopened: it's becomes 'it'\''s', and an empty word
// becomes ''.
std::string shell_word(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_./:=@%+,-") == std::string::npos;
    if (plain) return word;
    std::string out = "'";
    for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string batch_copy_way_out(const Localize& texts, const std::string& exe_dir, const std::string& install_dir,
                               const std::string& sys_path) {
    namespace fs = std::filesystem;
    std::string root = install_dir;
    if (root.size() > 1 && root.back() == '/') root.pop_back();
    // the copy goes into the installation's data folder, or a folder in it for a project that lies there already
    std::string folder = root + "/data";
    std::error_code ec;
    const fs::path own = fs::path(sys_path).parent_path();
    // The textual comparison also works when the folder does not exist yet, while equivalent
    // recognises the same folder under another path. The error code keeps a failed lookup from
    // throwing.
    if (fs::path(folder).lexically_normal() == own.lexically_normal() || fs::equivalent(folder, own, ec))
        folder += "/batch";
    // Cuts four characters for the .sys ending, so sys_path must carry it, and exe_dir must end
    // with its separator because the program name is appended directly.
    return texts.getString("batch_project で結果のないバッチ用のコピーを作れます : ") +
           shell_word(exe_dir + "batch_project") + " " + shell_word(sys_path.substr(0, sys_path.size() - 4)) + " " +
           shell_word(root) + " " + shell_word(folder);
}

std::string batch_missing_name(const Localize& texts, const std::string& chosen, const std::string& sys_path) {
    std::error_code ec;
    if (std::filesystem::is_directory(chosen, ec))
        return chosen + texts.getString(" はフォルダです。プロジェクトの .sys ファイルを指定してください");
    return sys_path;
}

void batch_fit_texts(Localize& texts) {
    for (const auto& p : kPairs) texts.setMap(p[0], p[1]);
}

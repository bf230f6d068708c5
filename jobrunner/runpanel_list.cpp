// Batch list: choosing, checking, adding, ordering and deleting projects; the parameter
// dialog of an analysis item; the start of the batch.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "forms/KZforms.h"
#include "forms/KZforms_set.h"
#include "ParamUI.h"
#include "ZfilesData.h"
#include "runpanel.h"

using namespace kz::forms;

namespace {

const int kMeshPattern[13] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1};
const int kAnalysisPattern[13] = {1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 0, 0, 1};

// "type_1", "type_3", or empty when the flags fit neither pattern.
std::string kind_of(const PRJform_sys& sys) {
    if (std::equal(kMeshPattern, kMeshPattern + 13, sys.flags)) return "type_1";
    if (std::equal(kAnalysisPattern, kAnalysisPattern + 13, sys.flags)) return "type_3";
    return {};
}

// What the project lacks or has that keeps it from the nearer of the two patterns, in the user's terms: results it
// already has, a model meshed but not built for analysis, each file a run needs that it has not and each that no
// run starts from; "; " between them. copy_helps: set when the copy that batch_project makes would fit (what keeps
// the project out are its results, a missing patient file or phantom, which the copy leaves out or adds).
std::string misfit_of(const PRJform_sys& sys, const Localize& texts, bool* copy_helps) {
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
    const int* nearer = misses(kAnalysisPattern) <= misses(kMeshPattern) ? kAnalysisPattern : kMeshPattern;
    std::string out, lacks, extra;
    auto add = [](std::string& to, const std::string& what) { to += (to.empty() ? "" : ", ") + what; };
    if (sys.flags[10] != 0 || sys.flags[11] != 0) add(out, texts.getString("プロジェクトには既に解析結果があります"));
    *copy_helps = true;
    for (int i = 0; i < 13; ++i) {
        if (sys.flags[i] == nearer[i] || i == 10 || i == 11) continue;
        *copy_helps = *copy_helps && sys.flags[i] == 0 && (i == 2 || i == 12);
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

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

}  // namespace

void TMainForm::InBtnClick() {
    FileDialog dlg = InfileDialog;
    if (!front().open_file(dlg)) return;
    check_input(dlg.file_name);
}

void TMainForm::check_input(const std::string& chosen) {
    input_project.clear();
    input_ok = false;
    refusal.clear();
    way_out.clear();
    InfileInfo.caption.clear();
    std::string sys_path;
    if (!kz::filname(chosen, ".sys", sys_path)) sys_path = chosen;
    input_project = sys_path;
    InfileName.caption = text("入力プロジェクト名 :") + input_project;
    if (!exists(input_project)) {
        // the project's name beside the system's text; a folder is named as such
        std::error_code ec;
        const bool folder = std::filesystem::is_directory(chosen, ec);
        refusal = text("プロジェクトファイル(.sys)が存在しません") + " : " +
                  (folder ? chosen + text(" はフォルダです。プロジェクトの .sys ファイルを指定してください") : input_project);
        show_message(refusal);
        input_project.clear();
        input_ok = false;
        InfileInfo.caption = text("追加できないプロジェクトです");
        return;
    }
    input_ok = true;
    // every condition that refuses the project is named, in the order they are checked
    auto refuse = [&](const std::string& why) {
        input_ok = false;
        refusal += (refusal.empty() ? "" : "; ") + why;
    };
    PRJform_sys sys;
    std::memset(&sys, 0, sizeof sys);
    const bool sys_read = KZforms_read_system(input_project.c_str(), &sys) == 1;
    if (!sys_read) {
        info_box("プロジェクトファイルの読み込みに失敗しました");
        refuse(text("読めないファイル : ") + input_project);
    }
    if (std::strncmp(sys.magic, "SYS130", 6) != 0) {
        info_box("プロジェクトファイル(.sys)が最新バージョンではありません。読み込みに失敗しました");
        if (sys_read) refuse(text("プロジェクトファイル(.sys)が最新バージョンではありません。読み込みに失敗しました"));
    }
    bool copy_helps = false;  // a copy that batch_project makes would run: results left out, the batch mark set
    if (sys_read && kind_of(sys).empty()) refuse(misfit_of(sys, texts, &copy_helps));
    std::string set_path;
    auto set = std::make_unique<PRJform_set>();
    std::memset(static_cast<void*>(set.get()), 0, sizeof(PRJform_set));
    if (!kz::filname(chosen, ".set", set_path) || KZforms_read_set(set_path.c_str(), set.get()) != 1) {
        refuse(text("読めないファイル : ") + (set_path.empty() ? chosen : set_path));
    } else if (set->batch_flag != 1) {
        refuse(text("バッチ処理の指定がありません"));
        copy_helps = true;
    }
    if (copy_helps) {
        std::string root = install_dir;
        if (root.size() > 1 && root.back() == '/') root.pop_back();
        way_out = text("batch_project で結果のないバッチ用のコピーを作れます : ") + exe_dir + "batch_project " +
                  input_project.substr(0, input_project.size() - 4) + " " + root + " " + text("<コピー先フォルダ>");
    }
    DrawList();
}

void TMainForm::AddBtnClick() {
    for (const auto& p : item_paths) {
        if (p == input_project) {
            info_box("同プロジェクトが既に存在します");
            return;
        }
    }
    PRJform_sys sys;
    std::memset(&sys, 0, sizeof sys);
    if (KZforms_read_system(input_project.c_str(), &sys) != 1) {
        info_box("プロジェクトファイルの読み込みに失敗しました");
        return;
    }
    if (std::strncmp(sys.magic, "SYS130", 6) != 0) {
        info_box("プロジェクトファイル(.sys)が最新バージョンではありません。読み込みに失敗しました");
        return;
    }
    std::string kind = kind_of(sys);
    if (kind.empty()) {
        info_box("プロジェクトファイル構成が適合しませんでした");
        return;
    }
    item_paths.push_back(input_project);
    item_kinds.push_back(kind);
    item_data.push_back(new CZfilesData());
    ++item_count;
    input_project.clear();
    input_ok = false;
    DrawList();
}

void TMainForm::DrawList() {
    InBtn.enabled = true;
    InfileName.caption = text("入力プロジェクト名 :") + input_project;
    if (input_ok)
        InfileInfo.caption = text("☆☆　プロジェクトリストに追加できます　☆☆");
    else if (input_project.size() > 1)
        InfileInfo.caption = text("■■　追加できないプロジェクトです　■■") + (refusal.empty() ? "" : " " + refusal) +
                             (way_out.empty() ? "" : ". " + way_out);
    else
        InfileInfo.caption.clear();
    ProjectList.clear();
    for (const auto& p : item_paths) ProjectList.items.push_back(p);
    if (item_count > 0 && selected >= 0) ProjectList.set_index(selected);
    AddBtn.enabled = input_ok;
    if (selected < 0) {
        DelBtn.enabled = PrmBtn.enabled = UpBtn.enabled = DownBtn.enabled = false;
    } else {
        bool locked = (selected == 0 && running) || selected >= item_count;
        DelBtn.enabled = PrmBtn.enabled = !locked;
        UpBtn.enabled = selected > 0;
        DownBtn.enabled = selected < item_count - 1;
    }
    if (running) {
        ExecuteBtn.enabled = false;
        InteruptBtn.enabled = true;
        CloseBtn.enabled = false;
    } else {
        ExecuteBtn.enabled = item_count > 0;
        InteruptBtn.enabled = false;
        CloseBtn.enabled = true;
    }
}

void TMainForm::ProjectListClick() {
    selected = ProjectList.item_index;
    DrawList();
}

void TMainForm::UpBtnClick() {
    if (selected <= 0 || selected >= item_count || (selected == 1 && running)) return;
    size_t a = static_cast<size_t>(selected), b = a - 1;
    std::swap(item_paths[a], item_paths[b]);
    std::swap(item_kinds[a], item_kinds[b]);
    std::swap(item_data[a], item_data[b]);
    --selected;
    DrawList();
}

void TMainForm::DownBtnClick() {
    if (selected < 0 || selected >= item_count - 1 || (selected == 0 && running)) return;
    size_t a = static_cast<size_t>(selected), b = a + 1;
    std::swap(item_paths[a], item_paths[b]);
    std::swap(item_kinds[a], item_kinds[b]);
    std::swap(item_data[a], item_data[b]);
    ++selected;
    DrawList();
}

void TMainForm::DelBtnClick() {
    if (selected < 0 || selected >= item_count || (selected == 0 && running)) return;
    DeleteProject(selected);
    DrawList();
}

void TMainForm::DeleteProject(int index) {
    if (index < 0 || index >= item_count) return;
    size_t i = static_cast<size_t>(index);
    item_paths.erase(item_paths.begin() + static_cast<long>(i));
    item_kinds.erase(item_kinds.begin() + static_cast<long>(i));
    delete item_data[i];
    item_data.erase(item_data.begin() + static_cast<long>(i));
    --item_count;
}

void TMainForm::PrmBtnClick() {
    if (selected < 0 || selected >= item_count) return;
    size_t i = static_cast<size_t>(selected);
    if (item_kinds[i] != "type_3") return;
    CZfilesData* data = item_data[i];
    if (!data->IsReadData()) {
        std::string path = item_paths[i].substr(0, 511);
        if (data->ReadData(path.c_str()) != 1) {
            info_box("プロジェクトファイルの読み込みに失敗しました");
            return;
        }
    }
    if (param_ui_) {
        param_ui_->SetProjectData(&item_paths, item_paths[i], data);
        param_ui_->show_modal();
    }
    DrawList();
}

void TMainForm::ExecuteBtnClick() {
    done_count = 0;
    if (run_process(0, 0)) {
        stop_request = false;
        DrawList();
    }
}

// Project queue: choosing and checking a saved project, adding, ordering and deleting queued
// projects, and the parameter dialog of a queued project.
#include <algorithm>
#include <string>
#include <cstring>
#include <memory>

#include "forms/KZforms.h"
#include "forms/KZforms_set.h"
#include "ParamUI.h"
#include "ProjectFit.h"
#include "ZfilesData.h"
#include "clientpanel.h"

using namespace kz::forms;

namespace jobclient {

void TMainForm::InBtnClick() {
    FileDialog dlg = InfileDialog;
    if (!front().open_file(dlg)) return;
    check_input(dlg.file_name);
}

void TMainForm::check_input(const std::string& chosen) {
    input_project.clear();
    input_ok = 0;
    refusal.clear();
    way_out.clear();
    InfileName.caption = text("入力プロジェクト名 : ");
    InfileInfo.caption.clear();
    std::string sys_path;
    if (!kz::filname(chosen, ".sys", sys_path)) sys_path = chosen;
    input_project = sys_path;
    InfileName.caption = text("入力プロジェクト名 : ") + input_project;
    if (!kz::is_regular_file(input_project)) {
        // the project's name beside the system's text; a folder is named as such
        refusal = text("プロジェクトファイル(.sys)が存在しません") + " : " + batch_missing_name(texts, chosen, input_project);
        show_message(refusal);
        input_project.clear();
        input_ok = 0;
        InfileInfo.caption = text("追加できないプロジェクトです");
        return;
    }
    input_ok = 1;
    // every condition that refuses the project is named, in the order they are checked
    auto refuse = [&](const std::string& why) {
        input_ok = 0;
        refusal += (refusal.empty() ? "" : "; ") + why;
    };
    PRJform_sys sys;
    std::memset(&sys, 0, sizeof sys);
    const bool sys_read = KZforms_read_system(input_project.c_str(), &sys) == 1;
    if (!sys_read) {
        info_box("プロジェクトファイル(.sys)読み込みに失敗しました");
        refuse(text("読めないファイル : ") + input_project);
    }
    if (std::strncmp(sys.magic, "SYS130", 6) != 0) {
        info_box("プロジェクトファイル(.sys)が最新バージョンではありません。読み込みに失敗しました");
        if (sys_read) refuse(text("プロジェクトファイル(.sys)が最新バージョンではありません。読み込みに失敗しました"));
    }
    // only analysis runs are handed to the server
    bool copy_helps = false;  // a copy that batch_project makes would run: results left out, the batch mark set
    bool copy_fits = true;    // the copy's files would fit an analysis run
    if (sys_read && batch_kind_of(sys) != "type_3") {
        std::string why = batch_misfit_of(sys, texts, false, &copy_fits);
        if (batch_kind_of(sys) == "type_1")
            why = text("メッシュ生成用のプロジェクトで、サーバーが実行するのは解析だけです") + "; " + why;
        refuse(why);
        copy_helps = copy_fits;
    }
    const std::string set_refusal = batch_settings_refusal(texts, chosen, copy_fits, &copy_helps);
    if (!set_refusal.empty()) refuse(set_refusal);
    // the path travels in fixed buffers of the exchanges
    if (input_project.size() > kMaxPath) {
        refuse(text("パスが長すぎてサーバーに渡せません。渡せる最大のバイト数 : ") + std::to_string(kMaxPath));
        copy_helps = false;
    }
    if (copy_helps) way_out = batch_copy_way_out(texts, exe_dir, install_dir, input_project);
    DrawList();
}

void TMainForm::AddBtnClick() {
    if (input_ok != 1) return;
    for (const auto& p : item_paths) {
        if (p == input_project) {
            info_box("同じプロジェクトが既に存在します");
            return;
        }
    }
    item_paths.push_back(input_project);
    item_data.push_back(new CZfilesData());
    ++item_count;
    input_project.clear();
    input_ok = 0;
    DrawList();
}

void TMainForm::DeleteProject(int index) {
    if (index < 0 || index >= item_count) return;
    const auto i = static_cast<long>(index);
    item_paths.erase(item_paths.begin() + i);
    delete item_data[static_cast<size_t>(index)];
    item_data.erase(item_data.begin() + i);
    --item_count;
}

void TMainForm::DelBtnClick() {
    if (selected < 0 || selected >= item_count) return;
    DeleteProject(selected);
    DrawList();
}

void TMainForm::UpBtnClick() {
    if (selected <= 0 || selected >= item_count) return;
    const auto a = static_cast<size_t>(selected), b = a - 1;
    std::swap(item_paths[a], item_paths[b]);
    std::swap(item_data[a], item_data[b]);
    --selected;
    DrawList();
}

void TMainForm::DownBtnClick() {
    if (selected < 0 || selected >= item_count - 1) return;
    const auto a = static_cast<size_t>(selected), b = a + 1;
    std::swap(item_paths[a], item_paths[b]);
    std::swap(item_data[a], item_data[b]);
    ++selected;
    DrawList();
}

void TMainForm::ProjectListClick() {
    selected = ProjectList.item_index;
    DrawList();
}

void TMainForm::PrmBtnClick() {
    if (selected < 0 || selected >= item_count) return;
    const auto i = static_cast<size_t>(selected);
    CZfilesData* data = item_data[i];
    if (!data->IsReadData()) {
        std::string path = item_paths[i].substr(0, kMaxPath);
        if (data->ReadData(path.c_str()) != 1) {
            info_box("プロジェクトファイルを読込めませんでした");
            return;
        }
    }
    if (param_ui_) {
        param_ui_->SetProjectData(&item_paths, item_paths[i], data);
        param_ui_->show_modal();
    }
    DrawList();
}

}  // namespace jobclient

// Project queue: choosing and checking a saved project, adding, ordering and deleting queued
// projects, and the parameter dialog of a queued project.
#include <algorithm>
#include <cstring>
#include <memory>

#include "forms/KZforms.h"
#include "forms/KZforms_set.h"
#include "ParamUI.h"
#include "ZfilesData.h"
#include "clientpanel.h"

using namespace kz::forms;

namespace jobclient {

namespace {

// Companion flags of a project complete up to the reconstructed analysis model, without results.
const int kReadyFlags[13] = {1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 0, 0, 1};

}  // namespace

void TMainForm::InBtnClick() {
    FileDialog dlg = InfileDialog;
    if (!front().open_file(dlg)) return;
    check_input(dlg.file_name);
}

void TMainForm::check_input(const std::string& chosen) {
    input_project.clear();
    input_ok = 0;
    InfileName.caption = text("入力プロジェクト名 : ");
    InfileInfo.caption.clear();
    std::string sys_path;
    if (!kz::filname(chosen, ".sys", sys_path)) sys_path = chosen;
    input_project = sys_path;
    InfileName.caption = text("入力プロジェクト名 : ") + input_project;
    if (!kz::is_regular_file(input_project)) {
        info_box("プロジェクトファイル(.sys)が存在しません");
        input_project.clear();
        input_ok = 0;
        InfileInfo.caption = text("追加できないプロジェクトです");
        return;
    }
    input_ok = 1;
    PRJform_sys sys;
    std::memset(&sys, 0, sizeof sys);
    if (KZforms_read_system(input_project.c_str(), &sys) != 1) {
        info_box("プロジェクトファイル(.sys)読み込みに失敗しました");
        input_ok = 0;
    }
    if (std::strncmp(sys.magic, "SYS130", 6) != 0) {
        info_box("プロジェクトファイル(.sys)が最新バージョンではありません。読み込みに失敗しました");
        input_ok = 0;
    }
    if (!std::equal(kReadyFlags, kReadyFlags + 13, sys.flags)) input_ok = 0;
    std::string set_path;
    auto set = std::make_unique<PRJform_set>();
    std::memset(static_cast<void*>(set.get()), 0, sizeof(PRJform_set));
    if (!kz::filname(chosen, ".set", set_path) || KZforms_read_set(set_path.c_str(), set.get()) != 1)
        input_ok = 0;
    else if (set->batch_flag != 1)
        input_ok = 0;
    // the path travels in fixed buffers of the exchanges
    if (input_project.size() > kMaxPath) input_ok = 0;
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

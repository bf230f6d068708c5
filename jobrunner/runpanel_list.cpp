// Batch list: choosing, checking, adding, ordering and deleting projects; the parameter
// dialog of an analysis item; the start of the batch.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "forms/KZforms.h"
#include "forms/KZforms_set.h"
#include "ParamUI.h"
#include "ProjectFit.h"
#include "ZfilesData.h"
#include "runpanel.h"

using namespace kz::forms;

namespace {

// True for a folder too, since only stat's success counts; a path that stat cannot reach for lack
// of rights counts as absent.
bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

}  // namespace

void TMainForm::InBtnClick() {
    // Working on a copy leaves InfileDialog with its starting folder and filter for the next
    // opening. A cancelled dialog returns before check_input, so the earlier candidate stays.
    FileDialog dlg = InfileDialog;
    if (!front().open_file(dlg)) return;
    check_input(dlg.file_name);
    // the one-line label keeps only the beginning and the end of a long refusal: the log box, which wraps its
    // lines, holds it whole with the command that makes a copy the batch takes
    if (!input_ok && !way_out.empty())
        LogStr.lines.push_back(text("追加できないプロジェクトです") + " (" + refusal + "): " + input_project + ". " + way_out);
}

// Sets the candidate that AddBtnClick later takes: input_project and input_ok, with refusal and
// way_out explaining a no. All are reset first, so nothing of an earlier choice survives.
// queue_named calls this directly, without the dialog.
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
        refusal = text("プロジェクトファイル(.sys)が存在しません") + " : " + batch_missing_name(texts, chosen, input_project);
        show_message(refusal);
        // With no candidate left, a later DrawList blanks the info label; refusal stays filled
        // because queue_named still reports it. This path skips DrawList, so the label is set
        // here.
        input_project.clear();
        input_ok = false;
        InfileInfo.caption = text("追加できないプロジェクトです");
        return;
    }
    // Accepted until a check objects. The checks do not stop at the first objection, so two
    // failures give "first; second" in refusal.
    input_ok = true;
    // every condition that refuses the project is named, in the order they are checked
    auto refuse = [&](const std::string& why) {
        input_ok = false;
        refusal += (refusal.empty() ? "" : "; ") + why;
    };
    PRJform_sys sys;
    // Zeroed so that the magic comparison below has defined bytes even when the read fails.
    std::memset(&sys, 0, sizeof sys);
    const bool sys_read = KZforms_read_system(input_project.c_str(), &sys) == 1;
    if (!sys_read) {
        info_box("プロジェクトファイルの読み込みに失敗しました");
        refuse(text("読めないファイル : ") + input_project);
    }
    if (std::strncmp(sys.magic, "SYS130", 6) != 0) {
        info_box("プロジェクトファイル(.sys)が最新バージョンではありません。読み込みに失敗しました");
        // After a failed read the reason is already recorded, so the version is added to refusal
        // only for a file that could be read.
        if (sys_read) refuse(text("プロジェクトファイル(.sys)が最新バージョンではありません。読み込みに失敗しました"));
    }
    bool copy_helps = false;  // a copy that batch_project makes would run: results left out, the batch mark set
    bool copy_fits = true;    // the copy's files would fit a run
    if (sys_read && batch_kind_of(sys).empty()) {
        refuse(batch_misfit_of(sys, texts, true, &copy_fits));
        copy_helps = copy_fits;
    }
    // copy_helps goes in by pointer, so this check can still change the answer before way_out is
    // built from it.
    const std::string set_refusal = batch_settings_refusal(texts, chosen, copy_fits, &copy_helps);
    if (!set_refusal.empty()) refuse(set_refusal);
    if (copy_helps) way_out = batch_copy_way_out(texts, exe_dir, install_dir, input_project);
    DrawList();
}

// Queues the candidate. The file is read again because it may have changed since check_input.
// Every early return leaves item_count unchanged, which is how queue_named recognises a refusal.
void TMainForm::AddBtnClick() {
    for (const auto& p : item_paths) {
        // Duplicates are found by exact text: two spellings of one path count as different
        // projects.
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
    std::string kind = batch_kind_of(sys);
    if (kind.empty()) {
        info_box("プロジェクトファイル構成が適合しませんでした");
        return;
    }
    // The three vectors run in parallel and item_count must equal their length. The list owns the
    // new data object, which stays unread until PrmBtnClick needs it.
    item_paths.push_back(input_project);
    item_kinds.push_back(kind);
    item_data.push_back(new CZfilesData());
    ++item_count;
    input_project.clear();
    input_ok = false;
    DrawList();
}

// Rebuilds the list and every button state from the fields, so handlers change the fields first
// and call this last.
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
        // Item 0 is the one being processed during a run, so it is locked. The second test covers
        // a stale selection: deleting the last of three items leaves selected at 2 with item_count
        // 2.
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
    // With a run active, moving item 1 up would push the running item off the head, so that swap
    // is refused.
    if (selected <= 0 || selected >= item_count || (selected == 1 && running)) return;
    size_t a = static_cast<size_t>(selected), b = a - 1;
    std::swap(item_paths[a], item_paths[b]);
    std::swap(item_kinds[a], item_kinds[b]);
    std::swap(item_data[a], item_data[b]);
    // The selection follows the moved project, so repeated clicks keep moving the same one.
    --selected;
    DrawList();
}

void TMainForm::DownBtnClick() {
    // The mirror case: the running head item may not be moved down.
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

// Removes one entry from all three vectors together and leaves selected alone; the caller redraws.
void TMainForm::DeleteProject(int index) {
    if (index < 0 || index >= item_count) return;
    size_t i = static_cast<size_t>(index);
    item_paths.erase(item_paths.begin() + static_cast<long>(i));
    item_kinds.erase(item_kinds.begin() + static_cast<long>(i));
    // Erasing a raw pointer frees nothing, so the object is deleted while its slot still holds it.
    delete item_data[i];
    item_data.erase(item_data.begin() + static_cast<long>(i));
    --item_count;
}

void TMainForm::PrmBtnClick() {
    if (selected < 0 || selected >= item_count) return;
    size_t i = static_cast<size_t>(selected);
    if (item_kinds[i] != "type_3") return;
    CZfilesData* data = item_data[i];
    // The file is read only at the first opening; later openings reuse the object held in the
    // list.
    if (!data->IsReadData()) {
        std::string path = item_paths[i].substr(0, 511);
        if (data->ReadData(path.c_str()) != 1) {
            info_box("プロジェクトファイルの読み込みに失敗しました");
            return;
        }
    }
    // param_ui_ is null when the form was built without a parameter dialog; the data is then
    // loaded but nothing is shown.
    if (param_ui_) {
        param_ui_->SetProjectData(&item_paths, item_paths[i], data);
        param_ui_->show_modal();
    }
    DrawList();
}

// Starts the batch at the head item. jobrunner_main calls this too, then runs the event loop until
// running is false.
void TMainForm::ExecuteBtnClick() {
    done_count = 0;
    if (run_process(0, 0)) {
        // Cleared only after a successful start, so a stop asked for in an earlier run does not
        // carry over.
        stop_request = false;
        DrawList();
    }
}

// Choosing the installation directory and the check list.
#include "updatepanel.h"
#include "updtexts.h"

using namespace kz::forms;

namespace updater {

void TMainForm::InBtnClick() {
    FolderDialog dlg;
    dlg.caption = text(key(kCheckTexts, 22));
    dlg.root = defaultDir;
    dlg.directory = defaultDir;
    dlg.options = kBrowseEditBox;
    if (!front().select_directory(dlg)) return;
    const std::string d = dlg.directory;
    // a folder that holds the update program, the package folder above all, is never the installation
    if (holds_update_program(d, ownName, exeDir)) {
        show_message(text(key(kCheckTexts, 22)) + "\n" + text(key(kChoiceTexts, 1)) + d, caption);
        return;
    }
    // the new values, taken over only when the version file can be read
    std::string target = absolute_path(d + "/");
    if (target.empty() || target.back() != '/') target += '/';
    const std::string version_path = target + version_file_name(updEdition);
    const int os = probe_os_type(target, updEdition);
    VersionInfo v;
    if (read_version_file(version_path, &v) != 1) {
        show_message(text(key(kCheckTexts, 23)) + "\n" + text(key(kChoiceTexts, 2)) + version_path, caption);
        return;
    }
    targetDir = target;
    versionPath = version_path;
    take_installation(os, v);
}

void TMainForm::take_installation(int os, const VersionInfo& v) {
    instOsType = os;
    instEdition = v.edition;
    instVersion = v.version;
    instRevision = v.revision;
    targetLoaded = true;
    FormShow();
}

void TMainForm::write_check_list() {
    auto pair = [this](int n) { return text(key(kCheckTexts, n)); };
    const CheckVerdicts v = check_installation(*this, exeDir, *this);
    auto verdict = [&](bool ok) { return pair(ok ? 5 : 6); };
    auto& l = CheckList.lines;
    l.push_back(pair(4));
    l.push_back((instOsType == 1 || instOsType == 2 ? os_line(pair(6 + instOsType), instOsType) : pair(9)) +
                verdict(v.os));
    l.push_back(pair(10) + instVersion + verdict(v.version));
    l.push_back(pair(instEdition >= 1 && instEdition <= 4 ? 10 + instEdition : 15) + verdict(v.edition));
    l.push_back(pair(16) + rev_text(instRevision) + verdict(v.revision) + (v.same_revision ? " " + pair(17) : ""));
    l.push_back(pair(18) + verdict(v.files));
    l.push_back("");
    l.push_back(pair(19));
    l.push_back("");
    // a package is applied once: after its run the list shows the installation as the run left it, and says that
    // the package is applied rather than that it can be
    l.push_back(!v.all() ? pair(20) : applied_ ? text(key(kChoiceTexts, 3)) : pair(21));
    ExecuteBtn.enabled = v.all() && !applied_;
}

}  // namespace updater

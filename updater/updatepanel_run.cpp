// The update run and its result lines.
#include "result.h"
#include "updatepanel.h"
#include "updrun.h"
#include "updtexts.h"

using namespace kz::forms;

namespace updater {

void TMainForm::ExecuteBtnClick() {
    // the run starts only from a passing check list
    if (!ExecuteBtn.enabled || !updValid || !targetLoaded) return;
    auto pair = [this](int n) { return text(key(kRunTexts, n)); };
    failCount = 0;
    resultHeader = std::make_unique<std::vector<std::string>>();
    resultDirNew = std::make_unique<std::vector<std::string>>();
    resultReplace = std::make_unique<std::vector<std::string>>();

    const RunOutcome r = apply_package(*this, exeDir, targetDir);
    failCount = r.failCount;

    resultHeader->push_back(pair(1) + std::to_string(dirCount));
    for (const auto& d : r.dirs) {
        int p = d.outcome == DirOutcome::Skipped ? 4 : d.outcome == DirOutcome::Created ? 3 : 2;
        resultDirNew->push_back(pair(p) + d.entry + " )");
    }
    resultDirNew->push_back(pair(5) + std::to_string(newCount));
    for (const auto& f : r.newFiles) resultDirNew->push_back(pair(f.ok ? 7 : 6) + f.name + " )");
    resultReplace->push_back(pair(8) + std::to_string(replCount));
    for (const auto& f : r.replFiles) resultReplace->push_back(pair(f.ok ? 7 : 6) + f.name + " )");
    if (!r.version.empty()) resultReplace->push_back(text(kVersionText.jp) + r.version + " )");

    if (resultForm) {
        resultForm->mainForm = this;
        resultForm->setLocal(&strTable);
        resultForm->show_modal();
    }
    resultHeader.reset();
    resultDirNew.reset();
    resultReplace.reset();
    // the program goes on until its close button: the check list shows the installation as the run left it
    applied_ = true;
    VersionInfo v;
    read_version_file(versionPath, &v);
    take_installation(probe_os_type(targetDir, updEdition), v);
}

}  // namespace updater

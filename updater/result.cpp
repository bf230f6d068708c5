// The result dialog.
#include "result.h"

#include "updatepanel.h"
#include "updtexts.h"

using namespace kz::forms;

namespace updater {

TResultForm::TResultForm(FrontEnd& front) : Form(front) {
    name = "ResultForm";
    caption = "更新結果リスト";
    width = 396;
    height = 256;
    place(ResultList, "ResultList", 8, 8, 377, 201);
    place(BitBtn1, "BitBtn1", 152, 216, 75, 33);
    BitBtn1.caption = "閉じる";
    BitBtn1.kind = ButtonKind::Close;
    BitBtn1.on_click = [this] { close(); };
    on_show = [this] { FormShow(); };
}

void TResultForm::FormShow() {
    if (!strTable || !mainForm) return;
    if (strTable->lang() == 1) {
        for (int i = kMainFormRunPairs; i < 11; ++i) strTable->setMap(kRunTexts[i].jp, kRunTexts[i].en);
        caption = "Update Result List";
        BitBtn1.caption = "Close";
    }
    auto& lines = ResultList.lines;
    lines.clear();
    lines.push_back(strTable->getString(key(kRunTexts, 9)));
    for (const auto* list : {mainForm->resultHeader.get(), mainForm->resultDirNew.get(), mainForm->resultReplace.get()})
        if (list) lines.insert(lines.end(), list->begin(), list->end());
    lines.push_back("");
    lines.push_back(strTable->getString(key(kRunTexts, mainForm->failCount <= 0 ? 11 : 10)));
}

}  // namespace updater

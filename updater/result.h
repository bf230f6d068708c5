// The result dialog of the update run: the result lines of the main form and the outcome.
#pragma once

#include "Localize.h"
#include "forms/forms.h"

namespace updater {

class TMainForm;

class TResultForm : public kz::forms::Form {
public:
    explicit TResultForm(kz::forms::FrontEnd& front);

    kz::forms::Memo ResultList;
    kz::forms::Button BitBtn1;

    ::Localize* strTable = nullptr;  // the main form's table (not owned)
    TMainForm* mainForm = nullptr;   // whose result lists are shown (not owned)

    void setLocal(::Localize* table) { strTable = table; }
    void FormShow();
};

}  // namespace updater

// Modal dialog for the solver input of one queued analysis project: failure and yield settings
// per material and the solver settings, written back into the item's records on OK.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ZfilesData.h"
#include "forms/forms.h"

// The form works on a copy of the material data, so its edits reach the project records only
// through SetParameter. It owns its controls and rows but not the holder or the project list.
class TParameterUI : public kz::forms::Form {
public:
    explicit TParameterUI(kz::forms::FrontEnd& front);
    ~TParameterUI() override = default;

    // ---- controls ----
    kz::forms::Button SetBtn, CancelBtn;
    kz::forms::PageControl PageControl;
    kz::forms::StringGrid ParamGrid;
    kz::forms::Label SelectedMaterial;
    kz::forms::Edit CrashStrain, CoStressRelease, TeStressRelease, Alpha;
    kz::forms::ListBox YieldFunction;
    kz::forms::Button AllVonMises;
    kz::forms::Memo MemoYieldFunction1;
    kz::forms::ComboBox SolverList, Preprocess;
    kz::forms::Edit UDeceleration, MaxIteration;
    kz::forms::GroupBox GroupRiks;
    kz::forms::ComboBox SectionNoList, DivisionNoList;
    kz::forms::Label LabelDivisionNo, LabelArcLength, LabelArcLengthRange;
    kz::forms::Edit ArcLength;

    // ---- members ----
    int colMaterial = 0, colCrashStrain = 1, colCoRelease = 2, colTeRelease = 3, colYield = 4;
    // Grid row of the chosen material, counted from 1 because row 0 is the heading; the material
    // index is one less. It is valid only while SelectedMaterial shows a material name.
    int selectedRow = 0;
    std::vector<std::string>* projectList = nullptr;
    std::string projectName;
    // Borrowed from the caller and never deleted here; while it is null, showing the form only
    // reports an error.
    CZfilesData* filesData = nullptr;
    std::unique_ptr<ParamData> paramData;

    void SetProjectData(std::vector<std::string>* list, const std::string& path, CZfilesData* holder);
    void InitMaterialProperty(MaterialProperty* row, const struct PRJform_set* set, int yieldf, float crash,
                              float co_rel, float te_rel, int* counter, int count, int32_t* start, int32_t* end);
    // Gives -1 without a holder and 1 otherwise; a set record that is missing does not count as a
    // failure.
    int SetDataToUI();
    int SetDataToMaterialUI();
    int SetDataToAnalysisUI();
    void SetRiksState(bool on);
    int SetParameter();
    void EditToParamGrid(kz::forms::Edit& edit, float minimum, int column);
    void FreeListData();

    void FormShow();
    void FormClose(kz::forms::CloseAction& action);
    void SetBtnClick();
    void ParamGridSelectCell(int col, int row, bool& can_select);
    void CrashStrainExit();
    void CoStressReleaseExit();
    void TeStressReleaseExit();
    void AlphaExit();
    void YieldFunctionClick();
    void AllVonMisesClick();
    void SolverListChange();
    void UDecelerationExit();
    void MaxIterationExit();
    void SectionNoListChange();
    void ArcLengthExit();

private:
    void material_edit_exit(kz::forms::Edit& edit, float minimum, int column, float MaterialProperty::*field);
    int section_count() const;  // usable sections: kukan - 1, within the condition table
    // Number of divisions of a section counted from 1; a section outside the usable range has 0.
    int divide_of(int section) const;
};

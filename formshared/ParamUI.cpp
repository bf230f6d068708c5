/*
 * Lets the user edit yield, failure and solver settings of one project through a modal form.
 * SetProjectData condenses the per-element property arrays into one row per material, and showing
 * the form copies those rows and the set record into the controls. Exit and click handlers then
 * correct the input and keep grid and rows in step. Only the OK button runs SetParameter, which
 * spreads each row back over its element range. Closing empties the rows, so SetProjectData has to
 * run before each showing.
 */
#include "ParamUI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "forms/KZforms_cond.h"
#include "forms/KZforms_geom.h"
#include "forms/KZforms_prop.h"
#include "forms/KZforms_set.h"

using namespace kz::forms;

namespace {
// Doubles as a state: while SelectedMaterial shows this caption no grid row is chosen, and the
// material handlers ignore their events.
const char* const kUnselected = "未選択";
// A division list longer than this is not offered (a damaged condition record).
constexpr int kMaxDivisions = 100000;

std::string fmt2(double v) { return format_fixed(v, 2); }

std::string int_text(long long v) { return std::to_string(v); }

// Callers choose the fallback to steer unreadable text: an out-of-range value sends it into their
// correction branch, a legal one is used as it stands.
double number_or(const std::string& s, double fallback) {
    double v;
    return parse_double(s, &v) ? v : fallback;
}
}  // namespace

TParameterUI::TParameterUI(FrontEnd& front) : Form(front), paramData(std::make_unique<ParamData>()) {
    name = "ParameterUI";
    caption = "ソルバー入力パラメータ設定フォーム";
    width = 560;
    height = 420;
    // places (inside the form, a page of the page control, or the Riks group)
    place(PageControl, "PageControl", 8, 8, 544, 360);
    auto on_page = [this](Control& c, const char* n, int page, int l, int t, int w, int h) {
        place(c, n, l, t, w, h, &PageControl);
        c.page = page;
    };
    on_page(ParamGrid, "ParamGrid", 0, 8, 8, 520, 130);
    on_page(SelectedMaterial, "SelectedMaterial", 0, 8, 146, 60, 22);
    on_page(CrashStrain, "CrashStrain", 0, 68, 146, 88, 22);
    on_page(CoStressRelease, "CoStressRelease", 0, 158, 146, 88, 22);
    on_page(TeStressRelease, "TeStressRelease", 0, 248, 146, 88, 22);
    on_page(YieldFunction, "YieldFunction", 0, 338, 146, 110, 56);
    on_page(AllVonMises, "AllVonMises", 0, 8, 176, 250, 28);
    on_page(Alpha, "Alpha", 0, 458, 146, 70, 22);
    on_page(MemoYieldFunction1, "MemoYieldFunction1", 0, 8, 210, 520, 116);
    on_page(SolverList, "SolverList", 1, 8, 8, 260, 24);
    on_page(Preprocess, "Preprocess", 1, 8, 40, 260, 24);
    on_page(UDeceleration, "UDeceleration", 1, 8, 72, 100, 22);
    on_page(MaxIteration, "MaxIteration", 1, 120, 72, 100, 22);
    on_page(GroupRiks, "GroupRiks", 1, 8, 104, 520, 110);
    place(SectionNoList, "SectionNoList", 8, 20, 120, 24, &GroupRiks);
    place(LabelDivisionNo, "LabelDivisionNo", 140, 22, 100, 20, &GroupRiks);
    place(DivisionNoList, "DivisionNoList", 240, 20, 120, 24, &GroupRiks);
    place(LabelArcLength, "LabelArcLength", 8, 54, 100, 20, &GroupRiks);
    place(ArcLength, "ArcLength", 110, 52, 100, 22, &GroupRiks);
    place(LabelArcLengthRange, "LabelArcLengthRange", 220, 54, 290, 20, &GroupRiks);
    place(SetBtn, "SetBtn", 352, 380, 96, 30);
    place(CancelBtn, "CancelBtn", 456, 380, 96, 30);
    SetBtn.caption = "OK";
    SetBtn.kind = ButtonKind::Ok;
    CancelBtn.kind = ButtonKind::Cancel;
    PageControl.pages = {"材料パラメータ", "解析パラメータ"};
    ParamGrid.col_count = 5;
    // Row 0 holds the headings, so the material with index i stands in grid row i + 1 throughout
    // this form.
    ParamGrid.fixed_rows = 1;
    ParamGrid.col_widths = {60, 90, 90, 90, 100};
    ParamGrid.set_row_count(2);
    const char* heads[] = {"材料種別", "圧壊ひずみ(μ)", "応力解放(圧壊)", "応力解放(引張)", "降伏基準"};
    for (int c = 0; c < 5; ++c) ParamGrid.set_cell(c, 0, heads[c]);
    SelectedMaterial.caption = kUnselected;
    for (Edit* e : {&CrashStrain, &CoStressRelease, &TeStressRelease, &Alpha}) e->max_length = 6;
    YieldFunction.items = {"Auto", "Von-Mises", "Drucker-Prager"};
    AllVonMises.caption = "全他材料をVon-Misesに設定";
    MemoYieldFunction1.lines = {"○降伏基準がAutoの時",
                                "　　・重量密度 < 2.7 (g/cm3)",
                                "　　・0.3 <= ポアソン比 <= 0.4",
                                "　を満たす要素はDrucker-Prager",
                                "　それ以外の要素はVon-Mises",
                                "",
                                "○　  = 0.0の時",
                                "　全要素はVon-Mises"};
    // List positions are not the stored codes: the third entry, index 2, is stored as solv_kind 3,
    // and both directions of the copy translate it.
    SolverList.items = {"スパースマトリックス法", "CG法（ICCG）", "CG法（修正BiCG Stab）"};
    Preprocess.items = {"無し", "不完全コレスキー分解", "対角項膨張＋不完全LU分解", "対角項膨張＋不完全コレスキー分解"};
    // The hidden group is still filled on showing and read back by SetParameter, so its lists must
    // stay consistent with the stored start step.
    GroupRiks.visible = false;

    on_show = [this] { FormShow(); };
    on_close = [this](CloseAction& a) { FormClose(a); };
    SetBtn.on_click = [this] { SetBtnClick(); };
    CancelBtn.on_click = [this] { set_modal_result(mrCancel); };
    ParamGrid.on_select_cell = [this](int c, int r, bool& can) { ParamGridSelectCell(c, r, can); };
    CrashStrain.on_exit = [this] { CrashStrainExit(); };
    CoStressRelease.on_exit = [this] { CoStressReleaseExit(); };
    TeStressRelease.on_exit = [this] { TeStressReleaseExit(); };
    Alpha.on_exit = [this] { AlphaExit(); };
    YieldFunction.on_click = [this] { YieldFunctionClick(); };
    AllVonMises.on_click = [this] { AllVonMisesClick(); };
    SolverList.on_change = [this] { SolverListChange(); };
    DivisionNoList.on_change = [this] { SolverListChange(); };
    UDeceleration.on_exit = [this] { UDecelerationExit(); };
    MaxIteration.on_exit = [this] { MaxIterationExit(); };
    SectionNoList.on_change = [this] { SectionNoListChange(); };
    ArcLength.on_exit = [this] { ArcLengthExit(); };
}

// Fills a row from one element's values and assigns it the next block of elements. A zero strain
// or release factor counts as not set and takes the default: the set record's break_strain, or
// 1.0. The range is half-open and the counter moves on; a counter of 100 with a count of 50 gives
// start 100, end 150, and the next block begins at 150.
void TParameterUI::InitMaterialProperty(MaterialProperty* row, const PRJform_set* set, int yieldf, float crash,
                                        float co_rel, float te_rel, int* counter, int count, int32_t* start,
                                        int32_t* end) {
    row->yieldfunc = yieldf;
    row->brstrain = crash != 0.0f ? crash : static_cast<float>(set->break_strain);
    row->com_rel = co_rel != 0.0f ? co_rel : 1.0f;
    row->ten_rel = te_rel != 0.0f ? te_rel : 1.0f;
    *start = *counter;
    *counter += count;
    *end = *counter;
}

// Rebuilds the material rows from the holder's records. It keeps the list and holder as plain
// pointers, so both must outlive their use by the form.
void TParameterUI::SetProjectData(std::vector<std::string>* list, const std::string& path, CZfilesData* holder) {
    projectList = list;
    projectName = path;
    filesData = holder;
    FreeListData();
    // The old rows are already gone here, so a missing record leaves an empty table rather than
    // the materials of the previous project.
    if (!holder || !holder->GetSetdat() || !holder->GetGeomdat() || !holder->GetPropdat()) return;
    const PRJform_set* set = holder->GetSetdat();
    const PRJform_geom* geom = holder->GetGeomdat();
    const PRJform_prop* prop = holder->GetPropdat();
    // Elements are numbered through all materials, bones first and then others, with separate
    // counts for solids and shells. The loop order below therefore has to match the element order
    // of the property arrays, or rows would read and write another material's elements.
    int solid_counter = 0, shell_counter = 0;
    for (int kind = 0; kind < 2; ++kind) {
        const int32_t* solid = kind == 0 ? geom->bones_solid : geom->others_solid;
        const int32_t* shell = kind == 0 ? geom->bones_shell : geom->others_shell;
        for (int m = 0; m < 5; ++m) {
            // A negative count is taken as zero; otherwise it would move the counters backwards
            // and make ranges overlap.
            int ns = std::max(solid[m], 0), nsh = std::max(shell[m], 0);
            if (ns <= 0 && nsh <= 0) continue;
            auto* row = new MaterialProperty();
            row->kind = kind;
            row->matno = m;
            if (ns > 0) {
                // the first element's values, when the property record holds that element
                int i = solid_counter;
                // The geometry may count more elements than the property record holds, or the
                // arrays may be absent; zeros are passed then, which gives yield function 0 and
                // the defaults.
                bool has = i < prop->nsolid && prop->soyieldfunc && prop->sooptparam[0] && prop->sooptparam[1] &&
                           prop->sooptparam[2];
                InitMaterialProperty(row, set, has ? prop->soyieldfunc[i] : 0, has ? prop->sooptparam[2][i] : 0.0f,
                                     has ? prop->sooptparam[1][i] : 0.0f, has ? prop->sooptparam[0][i] : 0.0f,
                                     &solid_counter, ns, &row->solid_start, &row->solid_end);
            }
            if (nsh > 0) {
                int i = shell_counter;
                bool has = i < prop->nshell && prop->shyieldfunc && prop->shoptparam[0] && prop->shoptparam[1] &&
                           prop->shoptparam[2];
                // A material with both solids and shells has one row, and this second call
                // overwrites the solid values. The row then carries the shell values but keeps
                // both element ranges.
                InitMaterialProperty(row, set, has ? prop->shyieldfunc[i] : 0, has ? prop->shoptparam[2][i] : 0.0f,
                                     has ? prop->shoptparam[1][i] : 0.0f, has ? prop->shoptparam[0][i] : 0.0f,
                                     &shell_counter, nsh, &row->shell_start, &row->shell_end);
            }
            paramData->AddMaterialProperty(row);
        }
    }
}

int TParameterUI::SetDataToUI() {
    if (!filesData) return -1;
    SetDataToMaterialUI();
    SetDataToAnalysisUI();
    return 1;
}

// Shows the rows in the grid and clears the edit fields. Substitutes for out-of-range values are
// for display only: a com_rel of 0.5 appears as "1.00" while the row keeps 0.5 until its field is
// edited.
int TParameterUI::SetDataToMaterialUI() {
    int n = paramData->GetMaterialCount();
    ParamGrid.set_row_count(std::max(n + 1, 2));  // the grid keeps one row below its header
    for (int r = 1; r <= n; ++r) {
        const MaterialProperty* m = paramData->GetMaterialProperty(r - 1);
        ParamGrid.set_cell(colMaterial, r, std::string(m->kind == 0 ? "骨材料" : "他材料") + int_text(m->matno + 1));
        ParamGrid.set_cell(colCrashStrain, r, m->brstrain <= 0.0f ? "3000" : float_to_str(static_cast<double>(m->brstrain)));
        ParamGrid.set_cell(colCoRelease, r, m->com_rel < 1.0f ? "1.00" : fmt2(m->com_rel));
        ParamGrid.set_cell(colTeRelease, r, m->ten_rel < 1.0f ? "1.00" : fmt2(m->ten_rel));
        // A stored yield function outside the list leaves the cell empty instead of indexing past
        // the items.
        bool known = m->yieldfunc >= 0 && m->yieldfunc < static_cast<int>(YieldFunction.items.size());
        ParamGrid.set_cell(colYield, r, known ? YieldFunction.items[static_cast<size_t>(m->yieldfunc)] : std::string());
    }
    // Drops the selection, so the cleared edit fields below cannot be written into a material when
    // the focus leaves them.
    SelectedMaterial.caption = kUnselected;
    CrashStrain.text.clear();
    CoStressRelease.text.clear();
    TeStressRelease.text.clear();
    double a = filesData && filesData->GetSetdat() ? filesData->GetSetdat()->solalpha : 0.0;
    Alpha.text = (a < 0.0 || a > 1.0) ? "0.07" : fmt2(a);
    return 1;
}

int TParameterUI::section_count() const {
    const PRJform_cond* c = filesData ? filesData->GetConddat() : nullptr;
    if (!c) return 0;
    // The clamp keeps the index within the condition table and the result at zero or more: a kukan
    // of 4 gives 3 sections, a kukan of 0 or 1 gives none.
    return std::clamp(c->kukan, 1, KZ_COND_MAXKUKAN) - 1;
}

int TParameterUI::divide_of(int section) const {
    const PRJform_cond* c = filesData ? filesData->GetConddat() : nullptr;
    if (!c || section < 1 || section > section_count()) return 0;
    // The limit bounds the number of items built for the division list, and a negative count
    // becomes an empty section.
    return std::clamp(c->divide[section], 0, kMaxDivisions);
}

// Also empties the division list, so callers must fill it after this call, not before.
void TParameterUI::SetRiksState(bool on) {
    DivisionNoList.clear();
    DivisionNoList.enabled = on;
    LabelDivisionNo.enabled = on;
    ArcLength.enabled = on;
    LabelArcLength.enabled = on;
    LabelArcLengthRange.enabled = on;
}

// Copies the set record into the analysis page. Unusable values of coeff_dec, solvloop and
// arc_length are replaced in the record itself, not only on the screen.
int TParameterUI::SetDataToAnalysisUI() {
    PRJform_set* s = filesData ? filesData->GetSetdat() : nullptr;
    if (!s) return 1;
    SolverList.set_index(s->solv_kind == 3 ? 2 : s->solv_kind);
    Preprocess.set_index(s->preprocess);
    Preprocess.enabled = SolverList.item_index > 0;
    if (s->coeff_dec < 0.0 || s->coeff_dec > 1.0) s->coeff_dec = 1.0;
    UDeceleration.text = fmt2(s->coeff_dec);
    if (s->solvloop < 1) s->solvloop = 7;
    MaxIteration.text = int_text(s->solvloop);

    int sections = section_count();
    SectionNoList.items = {"---"};
    for (int k = 1; k <= sections; ++k) SectionNoList.items.push_back(int_text(k));
    // Splits the running step number arc_step into a section and a division within it. With
    // divisions 10, 20 and 30 and arc_step 15, section 1 ends at 10, below 15, so below is 1 and
    // last is 10. That gives section 2 and r = 5, the list item with index 4.
    long long sum = 0, last = 0;
    int below = 0;
    for (int k = 1; k <= sections; ++k) {
        sum += divide_of(k);
        // The comparison is strict because a step equal to the sum is the last division of that
        // section: arc_step 10 in the example stays in section 1 with r = 10.
        if (sum < s->arc_step) {
            ++below;
            last = sum;
        }
    }
    long long r = below > 0 ? s->arc_step - last : s->arc_step;
    int index = below + (s->arc_step > 0 ? 1 : 0);
    if (index > sections) {
        // a start step past the last section: the last step of the last section
        index = sections;
        // In the same example arc_step 70 would point to a fourth section; it becomes section 3
        // with r = 30. Without any sections both values become 0.
        r = divide_of(sections);
    }
    SectionNoList.set_index(index);
    DivisionNoList.clear();
    if (index != 0) {
        SetRiksState(true);
        for (int d = 1; d <= divide_of(index); ++d) DivisionNoList.items.push_back(int_text(d));
    } else {
        SetRiksState(false);
    }
    // Steps count from 1 and list positions from 0, hence the shift; a zero is passed on as it is.
    DivisionNoList.set_index(static_cast<int>(r > 0 ? r - 1 : r));
    if (s->arc_length <= 0.0 || s->arc_length > 1.0) s->arc_length = 1.0;
    ArcLength.text = fmt2(s->arc_length);
    return 1;
}

// Writes the controls and rows into the project's records in memory. A number that cannot be
// parsed leaves the stored value as it was, and a missing property record skips only the material
// part.
int TParameterUI::SetParameter() {
    PRJform_set* s = filesData ? filesData->GetSetdat() : nullptr;
    if (!s) return 1;
    // a stored choice outside the lists is carried through unchanged
    if (SolverList.item_index >= 0) s->solv_kind = SolverList.item_index == 2 ? 3 : SolverList.item_index;
    if (Preprocess.item_index >= 0) s->preprocess = Preprocess.item_index;
    double v;
    if (parse_double(UDeceleration.text, &v)) s->coeff_dec = v;
    // The bound keeps the truncated number within 32 bits before the cast.
    if (parse_double(MaxIteration.text, &v) && std::fabs(v) < 2e9) s->solvloop = static_cast<int32_t>(std::trunc(v));
    if (parse_double(ArcLength.text, &v)) s->arc_length = v;
    int sec = SectionNoList.item_index;
    // Inverse of the split in SetDataToAnalysisUI: b is the first step of the chosen section. With
    // divisions 10, 20 and 30, section 2 gives b = 11, and item index 4 gives step 15 again.
    long long b = 1;
    if (sec > 1)
        for (int k = 1; k < sec; ++k) b += divide_of(k);
    s->arc_step = static_cast<int32_t>(b + DivisionNoList.item_index);
    if (parse_double(Alpha.text, &v)) s->solalpha = static_cast<double>(static_cast<float>(v));

    PRJform_prop* prop = filesData->GetPropdat();
    if (!prop) return 1;
    for (int i = 0; i < paramData->GetMaterialCount(); ++i) {
        const MaterialProperty* m = paramData->GetMaterialProperty(i);
        // Uses the same array order as the reading side: 0 is the tension release, 1 the
        // compression release, 2 the breaking strain. All arrays must be present, otherwise none
        // of them is written.
        if (prop->soyieldfunc && prop->sooptparam[0] && prop->sooptparam[1] && prop->sooptparam[2]) {
            // Every element of the range receives the row's values, so differences between
            // elements of one material disappear. The range is cut to the elements the record
            // really holds.
            for (int e = std::max(m->solid_start, 0); e < std::min(m->solid_end, prop->nsolid); ++e) {
                prop->soyieldfunc[e] = m->yieldfunc;
                prop->sooptparam[2][e] = m->brstrain;
                prop->sooptparam[1][e] = m->com_rel;
                prop->sooptparam[0][e] = m->ten_rel;
            }
        }
        if (prop->shyieldfunc && prop->shoptparam[0] && prop->shoptparam[1] && prop->shoptparam[2]) {
            for (int e = std::max(m->shell_start, 0); e < std::min(m->shell_end, prop->nshell); ++e) {
                prop->shyieldfunc[e] = m->yieldfunc;
                prop->shoptparam[2][e] = m->brstrain;
                prop->shoptparam[1][e] = m->com_rel;
                prop->shoptparam[0][e] = m->ten_rel;
            }
        }
    }
    return 1;
}

void TParameterUI::EditToParamGrid(Edit& edit, float minimum, int column) {
    // Unreadable text becomes a number just below the minimum and so takes the same path as a
    // value that is too small: "abc" with a minimum of 3000 yields 2999 and is replaced by
    // "3000.00".
    double v = number_or(edit.text, static_cast<double>(minimum) - 1.0);
    if (static_cast<float>(v) < minimum) edit.text = fmt2(minimum);
    ParamGrid.set_cell(column, selectedRow, edit.text);
}

void TParameterUI::FreeListData() { paramData->ClearData(); }

void TParameterUI::FormShow() {
    if (!filesData) {
        show_message("プロジェクトデータを設定できませんでした");
        return;
    }
    SetDataToMaterialUI();
    SetDataToAnalysisUI();
    PageControl.active_page = 0;
}

void TParameterUI::FormClose(CloseAction&) { FreeListData(); }

void TParameterUI::SetBtnClick() {
    // The rows must be written before the modal result is set, since closing the form discards
    // them.
    SetParameter();
    set_modal_result(mrYes);
}

void TParameterUI::ParamGridSelectCell(int, int row, bool&) {
    // The heading row leads to index -1. When no material is found the earlier selection stays in
    // force.
    MaterialProperty* m = paramData->GetMaterialProperty(row - 1);
    if (!m) return;
    SelectedMaterial.caption = ParamGrid.cell(colMaterial, row);
    CrashStrain.text = ParamGrid.cell(colCrashStrain, row);
    CoStressRelease.text = ParamGrid.cell(colCoRelease, row);
    TeStressRelease.text = ParamGrid.cell(colTeRelease, row);
    YieldFunction.set_index(m->yieldfunc);
    selectedRow = row;
}

// Common exit step of the three material edit fields; the member pointer names the row value that
// belongs to the field.
void TParameterUI::material_edit_exit(Edit& edit, float minimum, int column, float MaterialProperty::*field) {
    if (SelectedMaterial.caption == kUnselected) return;
    MaterialProperty* m = paramData->GetMaterialProperty(selectedRow - 1);
    if (!m) return;
    // Comes first because it may correct the edit text, which the next line reads. An entry of
    // "0.5" with minimum 1.0 turns into "1.00", and the field, the cell and the row then all hold
    // 1.
    EditToParamGrid(edit, minimum, column);
    m->*field = static_cast<float>(number_or(edit.text, minimum));
}

void TParameterUI::CrashStrainExit() { material_edit_exit(CrashStrain, 3000.0f, colCrashStrain, &MaterialProperty::brstrain); }
void TParameterUI::CoStressReleaseExit() {
    material_edit_exit(CoStressRelease, 1.0f, colCoRelease, &MaterialProperty::com_rel);
}
void TParameterUI::TeStressReleaseExit() {
    material_edit_exit(TeStressRelease, 1.0f, colTeRelease, &MaterialProperty::ten_rel);
}

void TParameterUI::AlphaExit() {
    // The fallback of -1 lies outside the range, so unreadable text also ends up as "0.07".
    float a = static_cast<float>(number_or(Alpha.text, -1.0));
    if (a < 0.0f || a > 1.0f) {
        Alpha.text = "0.07";
    } else if (a == 0.0f) {
        show_message("全材料の降伏基準をVon-Misesに設定します");
        for (int i = 0; i < paramData->GetMaterialCount(); ++i) {
            // Yield function values are positions in the YieldFunction list, and 1 is Von-Mises.
            // Rows and grid change at once, but the project's records change only on OK.
            paramData->GetMaterialProperty(i)->yieldfunc = 1;
            ParamGrid.set_cell(colYield, i + 1, YieldFunction.items[1]);
        }
    }
}

void TParameterUI::YieldFunctionClick() {
    if (SelectedMaterial.caption == kUnselected) return;
    MaterialProperty* m = paramData->GetMaterialProperty(selectedRow - 1);
    int idx = YieldFunction.item_index;
    if (!m || idx < 0) return;
    if (m->yieldfunc != idx) {
        m->yieldfunc = idx;
        ParamGrid.set_cell(colYield, selectedRow, YieldFunction.items[static_cast<size_t>(idx)]);
    }
}

void TParameterUI::AllVonMisesClick() {
    for (int i = 0; i < paramData->GetMaterialCount(); ++i) {
        MaterialProperty* m = paramData->GetMaterialProperty(i);
        // Touches only the rows of kind 1, the other materials; bone materials keep their yield
        // function.
        if (m->kind == 1 && m->yieldfunc != 1) {
            m->yieldfunc = 1;
            ParamGrid.set_cell(colYield, i + 1, "Von-Mises");
        }
    }
}

// Entry 0 is the sparse matrix method; only the CG entries after it offer a choice of
// preprocessing. With nothing selected the index is negative and the list is disabled too.
void TParameterUI::SolverListChange() { Preprocess.enabled = SolverList.item_index > 0; }

namespace {
// Corrects a factor meant to lie above 0 and up to 1: "-2" becomes "0.01", while "1.5" and
// unreadable text both become "1.00".
void clamp_unit_edit(Edit& e) {
    float v = static_cast<float>(number_or(e.text, 1.0));
    if (v <= 0.0f) v = 0.01f;
    if (v > 1.0f) v = 1.0f;
    e.text = fmt2(v);
}
}  // namespace

void TParameterUI::UDecelerationExit() { clamp_unit_edit(UDeceleration); }
void TParameterUI::ArcLengthExit() { clamp_unit_edit(ArcLength); }

void TParameterUI::MaxIterationExit() {
    double v = number_or(MaxIteration.text, 0.0);
    // Fractions are cut off, so "12.9" gives 12. Unreadable text, very large numbers and anything
    // below 1 end as the default of 7.
    long long n = std::fabs(v) < 2e9 ? static_cast<long long>(std::trunc(v)) : 0;
    if (n <= 0) n = 7;
    MaxIteration.text = int_text(n);
}

void TParameterUI::SectionNoListChange() {
    DivisionNoList.clear();
    int s = SectionNoList.item_index;
    // Position 0 is the "---" entry, meaning no section, so the remaining Riks fields are switched
    // off.
    if (s <= 0) {
        SetRiksState(false);
        return;
    }
    SetRiksState(true);
    for (int d = 1; d <= divide_of(s); ++d) DivisionNoList.items.push_back(int_text(d));
    // A newly chosen section starts at its first division; the earlier division number may not
    // exist in it.
    DivisionNoList.set_index(0);
}

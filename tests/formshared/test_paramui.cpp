/*
 * Drives the parameter dialog through scripted actions and checks both what its controls show and
 * what reaches the project records. A test prepares or edits the records, opens the dialog with an
 * action that types, chooses and clicks, and compares the records once it has closed. Typed values
 * are corrected when a field is left, and SetBtn stores them while CancelBtn drops them. The last
 * test works on the project data alone and covers reads that fail.
 */
#include "jobrunner_fixture.h"

using namespace jr_test;
using namespace kz::forms;

namespace {
// ui is built on front, so front must be declared before it. SetProjectData receives the addresses
// of list and data, which therefore live as long as the dialog.
struct Dialog {
    Install in;
    ScriptedFrontEnd front;
    TParameterUI ui{front};
    CZfilesData data;
    std::vector<std::string> list;
    std::string path;
    Dialog() {
        path = make_project(in, "a", {Kind::Analysis});
        list = {path};
        EXPECT_EQ(data.ReadData(path.c_str()), 1);
    }
    // The action is queued before show_modal, which runs it while the dialog is open. The action
    // has to click a closing button itself; the result is mrYes after SetBtn.
    int show(std::function<void(TParameterUI&)> action) {
        ui.SetProjectData(&list, path, &data);
        front.modal([&, action](Form&) { action(ui); });
        return ui.show_modal();
    }
};
}  // namespace

TEST(ParamUI, MaterialRowsEditAndWriteBack) {
    Dialog d;
    int result = d.show([](TParameterUI& ui) {
        // A failing ASSERT inside the lambda leaves only the lambda, so the checks after show
        // still run.
        ASSERT_EQ(ui.paramData->GetMaterialCount(), 2);
        const MaterialProperty* m = ui.paramData->GetMaterialProperty(1);
        // The solid range is half open and counted from 0: material 1 covers solid 1 alone.
        EXPECT_EQ(m->solid_start, 1);
        EXPECT_EQ(m->solid_end, 2);
        EXPECT_EQ(ui.paramData->GetMaterialProperty(2), nullptr);
        EXPECT_EQ(ui.paramData->GetMaterialProperty(-1), nullptr);
        EXPECT_EQ(ui.ParamGrid.cell(0, 1), "骨材料2");
        EXPECT_EQ(ui.ParamGrid.cell(1, 1), "3000");
        EXPECT_EQ(ui.ParamGrid.cell(1, 2), "3001");
        EXPECT_EQ(ui.ParamGrid.cell(2, 1), "2000.00");
        EXPECT_EQ(ui.ParamGrid.cell(4, 1), "Auto");
        EXPECT_EQ(ui.SelectedMaterial.caption, "未選択");
        ui.CrashStrain.replace_typed("1");
        ui.CrashStrain.leave();  // nothing selected: nothing changes
        EXPECT_EQ(ui.ParamGrid.cell(1, 1), "3000");

        ui.ParamGrid.select_cell(0, 1);
        EXPECT_EQ(ui.SelectedMaterial.caption, "骨材料2");
        // Leaving the field corrects the text first and then copies it to the grid, so 2500
        // appears as 3000.00 in both places.
        ui.CrashStrain.replace_typed("2500");
        ui.CrashStrain.leave();
        EXPECT_EQ(ui.CrashStrain.text, "3000.00");
        EXPECT_EQ(ui.ParamGrid.cell(1, 1), "3000.00");
        ui.CoStressRelease.replace_typed("0.8");
        ui.CoStressRelease.leave();
        EXPECT_EQ(ui.CoStressRelease.text, "1.00");
        // An accepted value stays as typed, "1.5", while a corrected one is written with two
        // decimals, like the "1.00" above.
        ui.TeStressRelease.replace_typed("1.5");
        ui.TeStressRelease.leave();
        EXPECT_EQ(ui.ParamGrid.cell(3, 1), "1.5");
        ui.YieldFunction.choose(2);
        EXPECT_EQ(ui.ParamGrid.cell(4, 1), "Drucker-Prager");
        ui.SetBtn.click();
    });
    EXPECT_EQ(result, mrYes);
    // Grid rows 1, 2 and 3 are stored in sooptparam[2], [1] and [0], in reverse order, and row 4
    // in soyieldfunc. Grid column 1 is solid 0.
    const PRJform_prop* p = d.data.GetPropdat();
    EXPECT_EQ(p->soyieldfunc[0], 2);
    EXPECT_FLOAT_EQ(p->sooptparam[2][0], 3000.0f);
    EXPECT_FLOAT_EQ(p->sooptparam[1][0], 1.0f);
    EXPECT_FLOAT_EQ(p->sooptparam[0][0], 1.5f);
    EXPECT_FLOAT_EQ(p->sooptparam[0][1], 1001.0f);  // the other material keeps its values
    EXPECT_EQ(d.ui.paramData->GetMaterialCount(), 0);  // rows emptied on close

    // cancel keeps the records
    d.show([](TParameterUI& ui) {
        ui.ParamGrid.select_cell(0, 2);
        ui.YieldFunction.choose(1);
        ui.CancelBtn.click();
    });
    EXPECT_EQ(d.data.GetPropdat()->soyieldfunc[1], 0);
}

TEST(ParamUI, AnalysisPageCorrectionsAndArcLengthStart) {
    Dialog d;
    PRJform_set* s = d.data.GetSetdat();
    PRJform_cond* c = d.data.GetConddat();
    c->kukan = 4;
    c->divide[1] = 5;
    c->divide[2] = 3;
    c->divide[3] = 2;
    // Steps are counted from 1 through the sections: 7 less the 5 of section 1 leaves 2, so
    // section 2, division 2. Item 0 of the section list is "---", hence section index 2, while
    // divisions have no such entry, hence index 1.
    s->arc_step = 7;
    // The stored method is not the list index: 3 appears as item 2, and item 0 is stored as 0.
    s->solv_kind = 3;
    s->coeff_dec = 3.0;
    s->solvloop = 0;
    d.show([](TParameterUI& ui) {
        EXPECT_EQ(ui.SolverList.item_index, 2);
        EXPECT_TRUE(ui.Preprocess.enabled);
        EXPECT_EQ(ui.SectionNoList.item_index, 2);
        EXPECT_EQ(ui.DivisionNoList.item_index, 1);
        // Stored values are corrected on opening too: 3.0 shows as 1.00, and a solvloop of 0 shows
        // as 7.
        EXPECT_EQ(ui.UDeceleration.text, "1.00");
        EXPECT_EQ(ui.MaxIteration.text, "7");
        ui.SectionNoList.choose(3);
        EXPECT_EQ(ui.DivisionNoList.items.size(), 2u);
        // The factor is held between 0.01 and 1.00 with two decimals; the rounded 0.33, not the
        // typed 0.333, is what coeff_dec receives.
        for (auto [typed, shown] : std::vector<std::pair<std::string, std::string>>{
                 {"0", "0.01"}, {"5", "1.00"}, {"x", "1.00"}, {"0.333", "0.33"}}) {
            ui.UDeceleration.replace_typed(typed);
            ui.UDeceleration.leave();
            EXPECT_EQ(ui.UDeceleration.text, shown) << typed;
        }
        // The fraction is cut off, not rounded: 12.7 gives 12.
        ui.MaxIteration.replace_typed("12.7");
        ui.MaxIteration.leave();
        EXPECT_EQ(ui.MaxIteration.text, "12");
        ui.SolverList.choose(0);
        EXPECT_FALSE(ui.Preprocess.enabled);
        ui.SetBtn.click();
    });
    // Choosing section 3 went to its first division: 5 + 3 + 1 = 9.
    EXPECT_EQ(s->arc_step, 9);
    EXPECT_EQ(s->solv_kind, 0);
    EXPECT_EQ(s->solvloop, 12);
    EXPECT_DOUBLE_EQ(s->coeff_dec, 0.33);

    // "---" stores 0; values outside the tables are never indexed past them
    s->arc_step = 1000;
    s->solv_kind = -2;
    c->kukan = 50;
    d.show([](TParameterUI& ui) {
        EXPECT_EQ(ui.SolverList.item_index, -1);
        // The list stops at 11 items, "---" included, although kukan is 50.
        EXPECT_EQ(ui.SectionNoList.items.size(), 11u);
        ui.SectionNoList.choose(0);
        EXPECT_FALSE(ui.ArcLength.enabled);
        ui.SetBtn.click();
    });
    EXPECT_EQ(s->arc_step, 0);
    EXPECT_EQ(s->solv_kind, -2);  // a stored method outside the list is carried through
}

TEST(ParamUI, AlphaAndAllVonMises) {
    Dialog d;
    d.show([&](TParameterUI& ui) {
        ui.Alpha.replace_typed("1.2");
        ui.Alpha.leave();
        EXPECT_EQ(ui.Alpha.text, "0.07");
        ui.Alpha.replace_typed("0.5");
        ui.Alpha.leave();
        EXPECT_EQ(ui.Alpha.text, "0.5");
        ui.AllVonMises.click();  // bone rows only here: unchanged
        EXPECT_EQ(ui.ParamGrid.cell(4, 1), "Auto");
        // Leaving the field with 0 switches both materials to Von-Mises without a further click on
        // AllVonMises.
        ui.Alpha.replace_typed("0");
        ui.Alpha.leave();
        EXPECT_EQ(ui.ParamGrid.cell(4, 1), "Von-Mises");
        EXPECT_EQ(ui.ParamGrid.cell(4, 2), "Von-Mises");
        ui.SetBtn.click();
    });
    // Just one message for the whole run, although both the button and the alpha of 0 were used.
    EXPECT_EQ(d.front.texts(), std::vector<std::string>{"全材料の降伏基準をVon-Misesに設定します"});
    EXPECT_EQ(d.data.GetPropdat()->soyieldfunc[1], 1);
    EXPECT_DOUBLE_EQ(d.data.GetSetdat()->solalpha, 0.0);

    ScriptedFrontEnd front;
    // SetProjectData was not called and no action is queued: show_modal reports the missing data
    // and returns by itself.
    TParameterUI unbound(front);
    unbound.show_modal();
    EXPECT_EQ(front.texts(), std::vector<std::string>{"プロジェクトデータを設定できませんでした"});
}

TEST(ZfilesData, FailedReadKeepsSettingsAndFreesOnce) {
    Install in;
    std::string m = make_project(in, "m", {Kind::Mesh, 2});
    CZfilesData d;
    d.FreeData();  // holding nothing: nothing happens
    EXPECT_EQ(d.ReadData(m.c_str()), -1);
    EXPECT_FALSE(d.IsReadData());
    // A result of -1 does not mean empty: the settings of the mesh project remain available
    // although IsReadData is false.
    ASSERT_NE(d.GetSetdat(), nullptr);
    EXPECT_EQ(d.GetSetdat()->meshertype, 2);
    std::string a = make_project(in, "a", {Kind::Analysis});
    // Without the ".cond" file the read fails, and it starts on an object that still holds the
    // settings of the previous project.
    std::filesystem::remove(in.project_path("a") + ".cond");
    EXPECT_EQ(d.ReadData(a.c_str()), -1);
    EXPECT_EQ(d.ReadData(a.c_str()), -1);  // the sanitizers see any double release
}

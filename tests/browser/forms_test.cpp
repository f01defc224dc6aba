// The browser's two forms as their stored forms make them: every component with its class, parent,
// place and size, captions and fonts, the grid's settings and column sections, and the references
// into the data module, read from the forms the program reads.
#include <gtest/gtest.h>

#include "platform/rtl/Cp932.h"
#include "platform/ui/Dialogs.h"
#include "sample/Browser.h"
#include "sample/Unit1.h"
#include "sample/Unit2.h"
#include "sample/Unit3.h"
#include "tests/browser/BrowserTeardown.h"
#include "tests/support/ScratchFiles.h"

namespace {

// Every test in this fixture starts the whole browser afresh and frees it afterwards, so Form1,
// Form2 and DataModule3 are valid only inside a test body. The tests read the forms and change
// nothing in them.
class StoredForms : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the start, so that a message box raised during start-up is answered at once. The
    // request is ignored here: a box does not by itself fail these tests.
    MessageBoxHook = [](const TMessageBoxRequest&) { return mrOk; };
    StartLedgerBrowser();
    // A fatal failure in SetUp makes the framework skip the test body, which is why the tests use
    // the three globals without checking them. TearDown still runs then, and FreeLedgerBrowser
    // passes over a null form or module.
    ASSERT_TRUE(DataModule3 && Form1 && Form2);
  }
  void TearDown() override {
    // Freed while the hook is still in place, so a box raised during the teardown is answered too.
    FreeLedgerBrowser();
    MessageBoxHook = nullptr;
  }
};

// One expected component. Parent is the parent's name, or the form's own for a direct child, and
// Left and Top count from that parent: in Form1, Panel2 stands at 0 inside Panel1, which itself
// starts at 239.
struct TPlace {
  const char* Name;
  const char* Class;
  const char* Parent;
  int32_t Left, Top, Width, Height;
  TAlign Align;
  const char* Caption;  // null: not a captioned control
};

// The list must be complete and in the form's component order, so a new component needs its row at
// the matching position. A failed ASSERT leaves only this helper; the calling test goes on with
// its other checks.
void ExpectPlaces(TCustomForm* Form, std::initializer_list<TPlace> Places) {
  ASSERT_EQ(Form->GetComponentCount(), int(Places.size()));
  int Index = 0;
  for (const TPlace& P : Places) {
    SCOPED_TRACE(P.Name);
    auto* C = DynCast<TControl>(Form->FindComponent(P.Name));
    ASSERT_NE(C, nullptr);
    // The row's position is checked as well as its name: the second row has to be component 1,
    // even if FindComponent would find it elsewhere.
    EXPECT_EQ(Form->ComponentAt(Index++), C);
    EXPECT_EQ(C->ClassName(), P.Class);
    ASSERT_NE(C->Parent(), nullptr);
    EXPECT_EQ(C->Parent() == Form ? String(Form->Name()) : C->Parent()->Name(), P.Parent);
    EXPECT_EQ(C->Left(), P.Left);
    EXPECT_EQ(C->Top(), P.Top);
    // A label or an edit that sizes itself to its font may take a pixel more than the stored size.
    auto* Label = DynCast<TCustomLabel>(C);
    // The cast in the second half is reached only once DynCast has shown the control to be an
    // edit.
    bool Sizes =
        (Label && Label->AutoSize()) || (DynCast<TCustomEdit>(C) && static_cast<TCustomEdit*>(C)->AutoSize());
    // For a control that sizes itself the width is not compared at all, and the height may be the
    // stored one or one more: a stored 23 passes as 23 or 24. Everything else must match exactly.
    if (Sizes) {
      EXPECT_GE(C->Height(), P.Height);
      EXPECT_LE(C->Height(), P.Height + 1);
    } else {
      EXPECT_EQ(C->Width(), P.Width);
      EXPECT_EQ(C->Height(), P.Height);
    }
    EXPECT_EQ(C->Align(), P.Align);
    // Null skips the check, while an empty string demands an empty caption, as the panels' rows
    // do.
    if (P.Caption) {
      EXPECT_EQ(C->Caption(), P.Caption);
    }
  }
}

// Face and character set are the same wherever this is called, so callers pass only what varies:
// -15, plain, for the forms and -17, bold and black, for the headings.
void ExpectFont(TFont* F, int32_t Height, TFontStyles Style, TColor Color) {
  EXPECT_EQ(F->Name(), "ＭＳ Ｐゴシック");
  EXPECT_EQ(F->Charset(), SHIFTJIS_CHARSET);
  EXPECT_EQ(F->Height(), Height);
  EXPECT_EQ(F->Style(), Style);
  EXPECT_EQ(F->Color(), Color);
}

template <class T>
T* Named(TComponent* Form, const char* Name) {
  return DynCast<T>(Form->FindComponent(Name));
}

TEST_F(StoredForms, Form1) {
  TForm1* F = Form1;
  EXPECT_EQ(F->Caption(), "Form1");
  EXPECT_EQ(F->Width(), 795);
  EXPECT_EQ(F->Height(), 379);
  EXPECT_EQ(F->Position(), poScreenCenter);
  EXPECT_FALSE(F->Scaled());
  ExpectFont(F->Font(), -15, {}, clWindowText);
  // The aligned sizes depend on each other. The tree's 239 and Panel1's 548 make 787, 8 less than
  // the form's width; inside Panel1 the heights 31, 279 and 41 fill its 351, so Panel3 starts at
  // 310. Changing one stored size moves its neighbours' expected values.
  ExpectPlaces(F, {
                      {"KivTreeView1", "TKivTreeView", "Form1", 0, 0, 239, 351, alLeft, nullptr},
                      {"Panel1", "TPanel", "Form1", 239, 0, 548, 351, alClient, ""},
                      {"Panel2", "TPanel", "Panel1", 0, 0, 548, 31, alTop, ""},
                      {"Label4", "TLabel", "Panel2", 9, 7, 108, 17, alNone, "取引記録一覧"},
                      {"Label5", "TLabel", "Panel2", 150, 8, 45, 15, alNone, "科目名"},
                      {"KivEdit1", "TKivEdit", "Panel2", 205, 4, 156, 23, alNone, nullptr},
                      {"Label8", "TLabel", "Panel2", 401, 9, 30, 15, alNone, "残高"},
                      {"KivText1", "TKivText", "Panel2", 436, 8, 81, 17, alNone, nullptr},
                      {"Panel8", "TPanel", "Panel1", 0, 31, 548, 279, alClient, ""},
                      {"KivGrid1", "TKivGrid", "Panel8", 0, 0, 548, 279, alClient, nullptr},
                      {"Panel3", "TPanel", "Panel1", 0, 310, 548, 41, alBottom, ""},
                      {"Button1", "TButton", "Panel3", 317, 8, 167, 25, alNone, "償却資産の詳細を表示"},
                  });
  for (TPanel* P : {F->Panel1, F->Panel2, F->Panel8, F->Panel3})
    EXPECT_EQ(P->BevelOuter(), bvNone) << P->Name();
  ExpectFont(F->Label4->Font(), -17, {fsBold}, clBlack);
  // Label4 has a font of its own; Label5 below shows the same values as the form.
  EXPECT_FALSE(F->Label4->ParentFont());
  ExpectFont(F->Label5->Font(), -15, {}, clWindowText);

  TKivTreeView* Tree = F->KivTreeView1;
  // Selectors are compared as pointers, which shows that the stored references reached the live
  // data module. The tree's child selector is the one the edit, the text and the grid are bound
  // to, and that is how a picked node reaches them.
  EXPECT_EQ(Tree->DataSelector(), DataModule3->DataSelector1);
  EXPECT_EQ(Tree->ChildSelector(), DataModule3->DataSelector2);
  EXPECT_EQ(Tree->PropertyName(), "DataName");
  EXPECT_FALSE(Tree->HideSelection());
  EXPECT_EQ(Tree->Indent(), 19);
  EXPECT_FALSE(Tree->ParentColor());
  EXPECT_EQ(F->KivEdit1->DataSelector(), DataModule3->DataSelector2);
  EXPECT_EQ(F->KivEdit1->PropertyName(), "DataName");
  EXPECT_EQ(F->KivText1->DataSelector(), DataModule3->DataSelector2);
  EXPECT_EQ(F->KivText1->PropertyName(), "Value");
  EXPECT_EQ(F->KivText1->Alignment(), taRightJustify);
  EXPECT_EQ(GetPropertyText(F->Button1, "OnClick"), "Button1Click");

  TKivGrid* Grid = F->KivGrid1;
  EXPECT_EQ(Grid->DataSelector(), DataModule3->DataSelector2);
  EXPECT_EQ(Grid->ColCount(), 4);
  EXPECT_EQ(Grid->FixedCols(), 0);
  EXPECT_FALSE(Grid->Ctl3D());
  // The set is compared whole, so an extra option fails just as a lacking one does.
  EXPECT_EQ(Grid->Options(), (TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine,
                                           goRangeSelect, goColSizing, goRowSelect, goThumbTracking}));
  // Together 521 of the grid's 548.
  const int32_t Widths[] = {73, 250, 101, 97};
  for (int C = 0; C < 4; ++C) EXPECT_EQ(Grid->ColWidths(C), Widths[C]) << C;
  struct TSection {
    const char* Path;
    const char* Title;
    TAlignment Alignment;
  } Sections[] = {{"Date", "日付", taLeftJustify},
                  {"Slip.Summary", "摘要", taLeftJustify},
                  {"DrValue", "借方金額", taRightJustify},
                  {"CrValue", "貸方金額", taRightJustify}};
  ASSERT_EQ(Grid->ColSections()->Count(), 4);
  for (int C = 0; C < 4; ++C) {
    SCOPED_TRACE(C);
    TColSection* S = Grid->ColSections()->Items(C);
    EXPECT_EQ(S->PropertyName(), Sections[C].Path);
    EXPECT_EQ(S->Title(), Sections[C].Title);
    EXPECT_EQ(S->Alignment(), Sections[C].Alignment);
    EXPECT_EQ(S->TitleAlignment(), taCenter);
  }
}

TEST_F(StoredForms, Form2) {
  TForm2* F = Form2;
  EXPECT_EQ(F->Caption(), "Form2");
  EXPECT_EQ(F->Width(), 469);
  EXPECT_EQ(F->Height(), 266);
  EXPECT_EQ(F->Position(), poScreenCenter);
  EXPECT_FALSE(F->Scaled());
  // Start-up creates this form but leaves it hidden.
  EXPECT_FALSE(F->Visible());
  ExpectFont(F->Font(), -15, {}, clWindowText);
  // Seven panels of 31 are stacked from the top, the last at 186 and ending at 217. Their numbers
  // do not follow their places: Panel7 is second and Panel2 sixth.
  ExpectPlaces(F, {
                      {"Panel1", "TPanel", "Form2", 0, 0, 461, 31, alTop, ""},
                      {"Label2", "TLabel", "Panel1", 21, 7, 126, 17, alNone, "償却資産の詳細"},
                      {"Label5", "TLabel", "Panel1", 201, 8, 45, 15, alNone, "科目名"},
                      {"KivEdit1", "TKivEdit", "Panel1", 259, 4, 199, 23, alNone, nullptr},
                      {"Panel7", "TPanel", "Form2", 0, 31, 461, 31, alTop, ""},
                      {"Label3", "TLabel", "Panel7", 20, 8, 45, 15, alNone, "取得日"},
                      {"KivText1", "TKivText", "Panel7", 246, 7, 135, 17, alNone, nullptr},
                      {"Panel3", "TPanel", "Form2", 0, 62, 461, 31, alTop, ""},
                      {"Label6", "TLabel", "Panel3", 20, 8, 60, 15, alNone, "取得価額"},
                      {"KivText2", "TKivText", "Panel3", 246, 7, 135, 17, alNone, nullptr},
                      {"Panel5", "TPanel", "Form2", 0, 93, 461, 31, alTop, ""},
                      {"Label7", "TLabel", "Panel5", 20, 8, 60, 15, alNone, "耐用年数"},
                      {"KivText3", "TKivText", "Panel5", 246, 7, 135, 17, alNone, nullptr},
                      {"Panel6", "TPanel", "Form2", 0, 124, 461, 31, alTop, ""},
                      {"Label4", "TLabel", "Panel6", 20, 8, 135, 15, alNone, "事業専用割合（％）"},
                      {"KivText4", "TKivText", "Panel6", 246, 7, 135, 17, alNone, nullptr},
                      {"Panel2", "TPanel", "Form2", 0, 155, 461, 31, alTop, ""},
                      {"Label1", "TLabel", "Panel2", 20, 8, 105, 15, alNone, "本年の償却金額"},
                      {"KivText5", "TKivText", "Panel2", 246, 7, 135, 17, alNone, nullptr},
                      {"Panel4", "TPanel", "Form2", 0, 186, 461, 31, alTop, ""},
                      {"Label8", "TLabel", "Panel4", 20, 8, 60, 15, alNone, "期末残高"},
                      {"KivText6", "TKivText", "Panel4", 246, 7, 135, 17, alNone, nullptr},
                  });
  EXPECT_EQ(F->Panel1->BevelOuter(), bvNone);
  for (TPanel* P : {F->Panel7, F->Panel3, F->Panel5, F->Panel6, F->Panel2, F->Panel4}) {
    SCOPED_TRACE(P->Name());
    EXPECT_EQ(P->BevelOuter(), bvRaised);
    EXPECT_EQ(P->Color(), clWindow);
  }
  ExpectFont(F->Label2->Font(), -17, {fsBold}, clBlack);
  // The same selector as in Form1, so this form shows the account picked there without being
  // handed it.
  EXPECT_EQ(F->KivEdit1->DataSelector(), DataModule3->DataSelector2);
  EXPECT_EQ(F->KivEdit1->PropertyName(), "DataName");
  // Five paths step through the account's Deprec; the last, Value, is read from the account
  // itself, as Form1's balance is.
  std::pair<TKivText*, const char*> Values[] = {
      {F->KivText1, "Deprec.AcquisitionDate"},  {F->KivText2, "Deprec.AcValue"},
      {F->KivText3, "Deprec.Durable"},          {F->KivText4, "Deprec.OccRatio"},
      {F->KivText5, "Deprec.TotalDeprecValue"}, {F->KivText6, "Value"}};
  for (auto& [Text, Path] : Values) {
    SCOPED_TRACE(Path);
    EXPECT_EQ(Text->DataSelector(), DataModule3->DataSelector2);
    EXPECT_EQ(Text->PropertyName(), Path);
    EXPECT_EQ(Text->Alignment(), taRightJustify);
  }
}

// The stored forms in the repository are what the build embedded, and they pass to the stored
// forms' code page and back unchanged.
TEST(EmbeddedForms, AreTheRepositorysAndFitTheirCodePage) {
  for (auto [File, Embedded] :
       {std::pair{"Unit1.txt", Unit1FormText}, std::pair{"Unit2.txt", Unit2FormText}}) {
    SCOPED_TRACE(File);
    const String Text = scratch::Slurp(String(KIV_SAMPLE_DIR) + "/" + File);
    // Two empty texts would compare equal and survive the round trip, so an empty file is ruled
    // out first.
    ASSERT_FALSE(Text.empty());
    // Compared character by character, spaces and line ends included: a form edited without a
    // rebuild fails here.
    EXPECT_EQ(String(Embedded), Text);
    // A character that code page 932 cannot hold would not come back the same.
    EXPECT_EQ(Cp932Decode(Cp932Encode(Text)), Text);
  }
}

}  // namespace

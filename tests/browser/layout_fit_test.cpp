// The stored layouts hold what they show, measured through the canvas in the faces drawn in place
// of the stored ones: every date and amount of the sample book in the grid's stored columns, every
// caption of both forms in its stored width, and every value of Form2 in its text's width.
#include <gtest/gtest.h>

#include <functional>

#include "accounting/FiscCls.h"
#include "depreciation/Deprec.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/testing/UiTesting.h"
#include "sample/Browser.h"
#include "tests/browser/BrowserTeardown.h"

namespace {

class StoredLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    MessageBoxHook = [](const TMessageBoxRequest&) { return mrOk; };
    StartLedgerBrowser();
    ASSERT_TRUE(DataModule3 && Form1 && Form2);
    UiTest::ShowForm(Form1);
  }
  void TearDown() override {
    FreeLedgerBrowser();
    MessageBoxHook = nullptr;
  }
};

// The width Text takes in Control's font.
int32_t Measured(TCanvas* Canvas, TFont* Font, const String& Text) {
  Canvas->Font()->Assign(Font);
  return Canvas->TextWidth(Text);
}

void ForEachAccount(TDataObject* Group, const std::function<void(TDataObject*)>& Fn) {
  for (int I = 0; I < Group->GetDataCount(); ++I) {
    TDataObject* O = Group->GetDatas(I);
    if (O->Is<TAllotNote>()) continue;
    Fn(O);
    ForEachAccount(O, Fn);
  }
}

TEST_F(StoredLayouts, TheWidestDateAndAmountOfTheBookFitTheirColumns) {
  TKivGrid* Grid = Form1->KivGrid1;
  TDataObject* Group = DataModule3->DataSelector1->Data();
  ASSERT_NE(Group, nullptr);
  // The text of a cell has two pixels to either side.
  const char* Paths[] = {"Date", "Slip.Summary", "DrValue", "CrValue"};
  int32_t Widest[4] = {};
  String WidestText[4];
  int Lines = 0;
  ForEachAccount(Group, [&](TDataObject* Account) {
    for (int I = 0; I < Account->GetDataCount(); ++I) {
      TDataObject* Line = Account->GetDatas(I);
      if (!Line->Is<TAllotNote>()) continue;
      ++Lines;
      for (int C : {0, 2, 3}) {
        String Text = GetPropertyText(Line, Paths[C]);
        int32_t W = Measured(Grid->Canvas(), Grid->Font(), Text);
        if (W > Widest[C]) Widest[C] = W, WidestText[C] = Text;
      }
    }
  });
  ASSERT_GT(Lines, 100);
  for (int C : {0, 2, 3}) {
    SCOPED_TRACE(Paths[C]);
    EXPECT_LE(Widest[C], Grid->ColWidths(C) - 4) << WidestText[C];
  }
  // The dates are all of one width: what a December date takes, the widest a year has.
  EXPECT_EQ(WidestText[0].size(), 10u);
  EXPECT_LE(Measured(Grid->Canvas(), Grid->Font(), "2024/12/31"), Grid->ColWidths(0) - 4);
  EXPECT_LE(Measured(Grid->Canvas(), Grid->Font(), "9,999,999"), Grid->ColWidths(2) - 4);
  // The titles, centred over their columns.
  for (int C = 0; C < 4; ++C) {
    String Title = Grid->ColSections()->Items(C)->Title();
    EXPECT_LE(Measured(Grid->Canvas(), Grid->Font(), Title), Grid->ColWidths(C) - 4) << Title;
  }
}

TEST_F(StoredLayouts, EveryCaptionAndValueFitsItsStoredWidth) {
  // Every label of both forms, bound or not, and the buttons' captions inside their frames.
  for (TCustomForm* Form : {static_cast<TCustomForm*>(Form1), static_cast<TCustomForm*>(Form2)}) {
    for (int I = 0; I < Form->GetComponentCount(); ++I) {
      if (auto* Label = DynCast<TCustomLabel>(Form->ComponentAt(I)); Label && !DynCast<TKivText>(Label)) {
        SCOPED_TRACE(Label->Name());
        EXPECT_LE(Measured(Label->Canvas(), Label->Font(), Label->Caption()), Label->Width()) << Label->Caption();
        EXPECT_LE(FontLineHeight(Label->Font()), Label->Height());
      }
    }
  }
  TButton* Button = Form1->Button1;
  EXPECT_LE(Measured(Form1->KivGrid1->Canvas(), Button->Font(), Button->Caption()), Button->Width() - 8);

  // The balance of every account, and each value of Form2 for every depreciable asset.
  TDataObject* Group = DataModule3->DataSelector1->Data();
  ASSERT_NE(Group, nullptr);
  TKivText* Texts[] = {Form2->KivText1, Form2->KivText2, Form2->KivText3,
                       Form2->KivText4, Form2->KivText5, Form2->KivText6};
  int Assets = 0;
  ForEachAccount(Group, [&](TDataObject* Account) {
    SCOPED_TRACE(Account->DataName());
    TKivText* Balance = Form1->KivText1;
    EXPECT_LE(Measured(Balance->Canvas(), Balance->Font(), GetPropertyText(Account, "Value")), Balance->Width());
    if (!Account->Is<TDeprecProperty>()) return;
    ++Assets;
    for (TKivText* T : Texts) {
      String Text = GetPropertyText(Account, T->PropertyName());
      EXPECT_LE(Measured(T->Canvas(), T->Font(), Text), T->Width()) << T->Name() << " " << Text;
    }
  });
  EXPECT_GE(Assets, 2);
  // The line of the forms' font is the stored height.
  EXPECT_EQ(FontLineHeight(Form1->Font()), 15);
}

}  // namespace

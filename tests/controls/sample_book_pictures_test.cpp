// Each control that keeps a book on a form over the sample book, drawn to a picture for a person to
// look at: the navigator over the slips, the slip's date and summary, the editing grid of its
// lines, the look-up of the picked line's account with its list open, the check box and the memo,
// and the chart of the cash account's monthly balance and movements.
#include "ControlsFixture.h"
#include "controls/KivControls.h"
#include "platform/ui/testing/UiTesting.h"

namespace {

class SampleBookPictures : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    // The texts expected below, such as 72,710 and 2024/01/04, depend on the format settings, so
    // these are reset before anything is read.
    FormatSettings.Reset();
    Module = new TDataModule(nullptr);
    Root = new TRootSelector(Module);
    Root->LoadFromFile(String(KIV_TEST_DATA) + "/../../sample/SampleBook.kiv");
    // A fatal failure leaves SetUp here, since all that follows goes through AcBook. TearDown
    // still runs then, with Form null.
    ASSERT_TRUE(AcBook);
    Slips = Selector(Root, AcBook->GetSlipFolder());
    SlipSel = Selector(Slips, Slips->Data()->GetDatas(0));
    Accounts = Selector(nullptr, AcBook->GetLedger());
    // The ledger holds journal lines beside its accounts; refusing them leaves the look-up a list
    // of accounts only.
    Accounts->OnFilterItem = [](TObject*, TObject* Data, bool& Accept) {
      if (dynamic_cast<TAllotNote*>(Data)) Accept = false;
    };
    LineSel = Selector(nullptr, static_cast<TSlip*>(SlipSel->Data())->GetNotes(0));
    Cash = Selector(nullptr, AcBook->GetLedger()->GetFiscProperty()->GetDatas(0));
    Form = new TForm(Application);
    Form->SetBounds(0, 0, 900, 600);
    Form->SetCaption("振替伝票");
  }
  // The form goes first, so that its controls let go of the selectors while these still exist.
  // Root and the selectors are owned by Module and go with it.
  void TearDown() override {
    if (Form) Form->Destroy();
    if (Module) Module->Destroy();
    UiTestBase::TearDown();
  }
  TDataSelector* Selector(TCustomDataSelector* Parent, TDataObject* Data) {
    auto* S = new TDataSelector(Module);
    S->SetParentSelector(Parent);
    S->SetData(Data);
    return S;
  }
  template <class C>
  C* Place(int32_t L, int32_t T, int32_t W, int32_t H, TCustomDataSelector* Sel, const char* Path = nullptr) {
    auto* Ctl = new C(Form);
    Ctl->SetParent(Form);
    Ctl->SetBounds(L, T, W, H);
    // The path is set before the selector, so that the first reading on attaching already uses it.
    // For a control type without SetPropertyName the call is left out at compile time, and a path
    // given for it would be ignored.
    if constexpr (requires { Ctl->SetPropertyName(Path); })
      if (Path) Ctl->SetPropertyName(Path);
    Ctl->SetDataSelector(Sel);
    return Ctl;
  }
  TDataModule* Module = nullptr;
  TRootSelector* Root = nullptr;
  TDataSelector *Slips = nullptr, *SlipSel = nullptr, *Accounts = nullptr, *LineSel = nullptr,
                *Cash = nullptr;
  TForm* Form = nullptr;
};

TEST_F(SampleBookPictures, EveryControlOnAFormWithTheSampleBook) {
  auto* Nav = Place<TKivNavigator>(8, 8, 280, 28, SlipSel);
  auto* Date = Place<TKivDateEdit>(8, 46, 130, 23, SlipSel, "Date");
  auto* Memo = Place<TKivMemo>(150, 46, 330, 46, SlipSel, "Summary");
  auto* Grid = Place<TKivEditGrid>(8, 100, 472, 150, SlipSel);
  Grid->SetFixedCols(0);
  Grid->SetColCount(3);
  Grid->SetDefaultColWidth(150);
  Grid->SetRowSource(rsReferrers);
  for (auto [Title, Path, RO] :
       {std::tuple{"科目", "Subject.DataName", true}, {"貸借", "DrCr", false}, {"金額", "V", false}}) {
    auto* S = static_cast<TEditColSection*>(Grid->ColSections()->Add());
    S->SetTitle(Title);
    S->SetPropertyName(Path);
    S->SetReadOnly(RO);
    // The String makes this compare characters; two plain pointers would compare addresses.
    if (String(Path) == "V") S->SetAlignment(taRightJustify);
  }
  // Place attached the grid before it had its columns and row source; it is given the selector
  // again now that they are set.
  Grid->SetDataSelector(SlipSel);
  auto* Lookup = Place<TKivLookup>(500, 100, 200, 25, LineSel, "Subject");
  Lookup->SetListSelector(Accounts);
  Lookup->SetListAllLevels(true);
  Lookup->SetKeyField("Code");
  auto* Box = Place<TKivCheckBox>(500, 140, 200, 20, SlipSel, "Fixed");
  Box->SetCaption("確定済み");
  auto* Chart = Place<TKivChart>(8, 270, 880, 300, Cash);
  Chart->SetTitle("現金 月別残高と増減");
  Chart->OnGetValue = [](TObject*, TDataObject* Obj, TKivChartSeries S, int32_t I, Currency& V) {
    // The chart counts from 0 and the account's months from 1: index 0 asks for month 1 and is
    // labelled 1月. The cast is unchecked and relies on Cash holding an account.
    auto* A = static_cast<TFiscSubject*>(Obj);
    V = S == kcBalance ? A->MonthlyCarry(I + 1)
        : S == kcDebit ? A->MonthlyDrValue(I + 1)
                       : A->MonthlyCrValue(I + 1);
  };
  Chart->OnGetLabel = [](TObject*, int32_t I, String& L) { L = IntToStr(I + 1) + "月"; };
  Chart->SetSeries({kcBalance, kcDebit, kcCredit});
  UiTest::ShowForm(Form);
  // The slip values below are those after this step, not those of the slip SetUp chose. CellText
  // takes the column first: (2, 1) is the amount in the row under the titles.
  Nav->BtnClick(nbNext);
  EXPECT_EQ(Date->Text(), "2024/01/04");
  EXPECT_EQ(Memo->Text(), "店頭売上");
  EXPECT_EQ(Grid->CellText(0, 1), "現金");
  EXPECT_EQ(Grid->CellText(2, 1), "72,710");
  EXPECT_EQ(Lookup->Text(), "現金");
  EXPECT_EQ(Chart->SeriesCount(), 3);
  UiTest::TypeText(Lookup, "預");
  EXPECT_TRUE(Lookup->DroppedDown());
  EXPECT_GE(Lookup->ShownItems().size(), 3u);  // 預金, 普通預金, 定期預金, 預り金
  // The message is evaluated only on failure, when Errors has a first entry; front() of an empty
  // list is undefined.
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  // Saved before Escape closes the list, so that the picture shows it open.
  SaveUiImage(Form, "sample-book-controls");
  UiTest::PressKey(Lookup, VK_ESCAPE);
}

}  // namespace

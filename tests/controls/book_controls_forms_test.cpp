// The controls that keep a book in stored forms: a form holding each, its own properties set away
// from their defaults and bound to a data module's selectors, written in the resource form and
// read back into a new form gives the same text form; and the look-up's own steps (candidates at
// every level, found by code, the model's move in place of the write, a candidate freed while the
// list is open) and the memo's line ends as stored.
#include "ControlsFixture.h"
#include "controls/KivControls.h"
#include "platform/streams/Streams.h"
#include "tests/support/ScratchFiles.h"

namespace {

class TBookForm : public TForm {
  KIV_CLASS(TBookForm, TForm)
 public:
  explicit TBookForm(TComponent* AOwner) : TForm(AOwner) {}
};
TClass TBookForm::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TBookForm>().Build();
  return &Info;
}

String TextOf(TComponent* Root) {
  TMemoryStream Binary, Text;
  Binary.WriteComponent(Root);
  Binary.SetPosition(0);
  ObjectBinaryToText(Binary, Text);
  return String(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
}

class BookControlsFormsTest : public ControlsTest {};

TEST_F(BookControlsFormsTest, EachControlReadsBackFromTheResourceFormAsItWasWritten) {
  auto* A = new TBookForm(Application);
  A->SetName("BookForm");
  auto Own = [&](auto* C, const char* Name) {
    C->SetName(Name);
    C->SetParent(A);
    C->SetDataSelector(Sel2);
    return C;
  };
  auto* Grid = Own(new TKivEditGrid(A), "KivEditGrid1");
  Grid->SetRowSource(rsReferrers);
  auto* S = static_cast<TEditColSection*>(Grid->ColSections()->Add());
  S->SetTitle("金額");
  S->SetPropertyName("V");
  S->SetReadOnly(true);
  auto* Lookup = Own(new TKivLookup(A), "KivLookup1");
  Lookup->SetListSelector(Sel1);
  Lookup->SetListField("Code");
  Lookup->SetKeyField("DataName");
  Lookup->SetListAllLevels(true);
  Lookup->SetPropertyName("Subject");
  Own(new TKivDateEdit(A), "KivDateEdit1")->SetPropertyName("Date");
  auto* Nav = Own(new TKivNavigator(A), "KivNavigator1");
  Nav->SetVisibleButtons({nbFirst, nbLast, nbRefresh});
  Nav->SetConfirmDelete(false);
  auto* Box = Own(new TKivCheckBox(A), "KivCheckBox1");
  Box->SetPropertyName("Fixed");
  Box->SetCaption("確定");
  Box->SetAllowGrayed(true);
  auto* Memo = Own(new TKivMemo(A), "KivMemo1");
  Memo->SetPropertyName("DataName");
  Memo->SetWantTabs(true);
  auto* Chart = Own(new TKivChart(A), "KivChart1");
  Chart->SetSeries({kcDebit, kcCredit});
  Chart->SetIndexCount(6);
  Chart->SetTitle("月別");
  Chart->SetLabelName("DataName");
  const String Written = TextOf(A);
  for (const char* Kept :
       {"RowSource = rsReferrers", "ReadOnly = True", "ListSelector = Module1.DataSelector1",
        "ListAllLevels = True", "VisibleButtons = [nbFirst, nbLast, nbRefresh]", "ConfirmDelete = False",
        "AllowGrayed = True", "WantTabs = True", "Series = [kcDebit, kcCredit]", "IndexCount = 6"})
    EXPECT_NE(Written.find(Kept), String::npos) << Kept << " in\n" << Written;

  scratch::TScratchDir Dir("book-controls-forms");
  const String File = Dir.Path + "/BookForm.res";
  WriteComponentResFile(File, A);
  A->Destroy();
  auto* B = new TBookForm(Application);
  ReadComponentResFile(File, B);
  EXPECT_EQ(TextOf(B), Written);
  auto* ReadLookup = DynCast<TKivLookup>(B->FindComponent("KivLookup1"));
  ASSERT_TRUE(ReadLookup);
  EXPECT_EQ(ReadLookup->ListSelector(), Sel1);
  EXPECT_EQ(ReadLookup->DataSelector(), Sel2);
  auto* ReadGrid = DynCast<TKivEditGrid>(B->FindComponent("KivEditGrid1"));
  ASSERT_TRUE(ReadGrid && ReadGrid->EditSection(0));
  EXPECT_TRUE(ReadGrid->EditSection(0)->ReadOnly());
  EXPECT_TRUE(Errors.empty());
  B->Destroy();
}

TEST_F(BookControlsFormsTest, TheLookUpsCandidatesAtEveryLevelByNameOrCodeAndTheModelsMove) {
  auto* Savings = FiscTest::TTestBook::Account<TFiscProperty>(Bank, "普通預金", "111");
  TSlip* Slip = Book->Post(Cash, Book->Profits, Currency(500), FiscTest::Day(2000, 4, 1));
  TAllotNote* Line = Slip->GetNotes(0);
  auto* Lines = NewSelector("Lines", nullptr);
  Lines->SetData(Line);
  auto* Lookup = Make<TKivLookup>("KivLookup1", Lines, "Subject");
  Sel1->OnFilterItem = [](TObject*, TObject* Data, bool& Accept) { Accept = !Data->Is<TAllotNote>(); };
  Lookup->SetListSelector(Sel1);
  Lookup->SetKeyField("Code");
  UiTest::ShowForm(Form);
  EXPECT_EQ(Lookup->Text(), "現金");
  Lookup->FillCandidates();
  EXPECT_EQ(Lookup->ItemCount(), 2);  // the group's own accounts
  Lookup->SetListAllLevels(true);
  Lookup->FillCandidates();
  ASSERT_EQ(Lookup->ItemCount(), 3);                                // and the one below the deposit
  EXPECT_EQ(Lookup->Narrow("111"), (std::vector<int32_t>{2}));      // by its code
  EXPECT_EQ(Lookup->Narrow("預金"), (std::vector<int32_t>{1, 2}));  // the beginning first
  // Subject has no writer: without a handler nothing is written, and the box shows the value.
  Lookup->ChooseObject(Savings);
  EXPECT_EQ(Line->Owner(), Cash);
  EXPECT_EQ(Lookup->Text(), "現金");
  // With the model's move in the handler, the line goes to the account chosen through the list.
  Lookup->OnChooseObject = [](TObject*, TDataObject* Target, TDataObject* Chosen) {
    Target->Owner()->RemoveComponent(Target);
    Chosen->InsertComponent(Target);
  };
  Lookup->SelectAll();
  UiTest::TypeText(Lookup, "111");
  ASSERT_TRUE(Lookup->DroppedDown());
  UiTest::PressKey(Lookup, VK_RETURN);
  EXPECT_EQ(Line->Owner(), Savings);
  EXPECT_EQ(Lookup->Text(), "普通預金");
  // A candidate freed while the list is open is chosen as nothing: the value stays.
  Lookup->SetDroppedDown(true);
  int32_t BankEntry = Lookup->Narrow("預金")[0];
  Bank->Destroy();
  Bank = nullptr;
  EXPECT_EQ(Lookup->Candidate(BankEntry), nullptr);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(BookControlsFormsTest, TheMemoWritesWithTheLineEndsTheValueHad) {
  Cash->SetDataName("一行目\r\n二行目");
  auto* Memo = Make<TKivMemo>("KivMemo1", Sel2, "DataName");
  UiTest::ShowForm(Form);
  EXPECT_EQ(Memo->LineCount(), 2);
  UiTest::TypeText(Memo, "x");
  EXPECT_EQ(Cash->DataName(), "x一行目\r\n二行目");
  UiTest::PressKey(Memo, VK_RETURN);  // a new line, as stored: "\r\n"
  EXPECT_EQ(Cash->DataName(), "x\r\n一行目\r\n二行目");
  Sel2->SetData(Bank);
  UiTest::TypeText(Memo, "y");
  UiTest::PressKey(Memo, VK_RETURN);
  EXPECT_EQ(Bank->DataName(), "y\n預金");  // a value without line ends takes "\n"
}

}  // namespace

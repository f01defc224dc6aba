// The designer placing and binding each control that keeps a book, as a person does: from the
// KivCmpo page onto a new form beside the browser's data module on the sample book, its selector
// and paths chosen from the inspector's lists, then saved and read back by the platform's reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/KivControls.h"
#include "designer/DesignerWindow.h"
#include "designer/Packages.h"
#include "sample/Unit3.h"
#include "tests/designer_app/PackageSessionTest.h"
#include "tests/support/ScratchFiles.h"
#include "tests/ui/UiFixture.h"

namespace fs = std::filesystem;

namespace {
using scratch::Slurp;
using scratch::Spit;

// Opens the row's drop-down list and clicks the entry Value; false when the list lacks it.
bool ChooseFromList(TObjectInspector* I, const char* Row, const String& Value) {
  TObjectInspector::TRow* R = I->FindRow(Row);
  if (!R || !R->Drop) return false;
  UiTest::Click(R->Drop);
  for (TLabel* L : I->ListItems())
    if (L->Caption() == Value) {
      UiTest::Click(L);
      return true;
    }
  return false;
}

// The form the controls are placed on: of a class no program defines, as a new form is.
class TBookForm : public TForm {
  KIV_CLASS(TBookForm, TForm)
 public:
  explicit TBookForm(TComponent* AOwner) : TForm(AOwner) {}
};
TClass TBookForm::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TBookForm>().Build();
  return &Info;
}

class BookControlsSessionTest : public PackageSessionTest {
 protected:
  void SetUp() override {
    PackageSessionTest::SetUp();
    if (HasFatalFailure()) return;
    Unit3File = Dir.Path + "/Unit3.txt";
    Spit(Unit3File, WithDataFile(Unit3FormText, String(KIV_BINARY_DIR) + "/share/kiv/SampleBook.kiv"));
    FormFile = Dir.Path + "/BookForm.txt";
    // A form of one label: a module that holds a control opens as a form.
    Spit(FormFile,
         "object BookForm: TBookForm\n  Width = 760\n  Height = 560\n"
         "  object Label1: TLabel\n    Left = 600\n    Top = 500\n    Caption = '帳簿'\n  end\nend\n");
    Application->CreateForm(W);
    W->SetBounds(0, 0, 1240, 760);
    UiTest::ShowForm(W);
  }
  void TearDown() override {
    BoxAnswer = mrNo;
    if (W) W->Destroy();
    UiTestBase::TearDown();
  }
  TDesignerWindow* W = nullptr;
  scratch::TScratchDir Dir{"kivdesigner-book-controls"};
  std::string Unit3File, FormFile;
};
}  // namespace

TEST_F(BookControlsSessionTest, EachIsPlacedFromThePageBoundThroughTheInspectorAndReadBack) {
  TFormDesigner* Dm = W->OpenModule(Unit3File);
  TFormDesigner* Fm = W->OpenModule(FormFile);
  ASSERT_TRUE(Dm && Fm);
  ASSERT_TRUE(Boxes.empty()) << Boxes.front().Text;
  auto* Sel2 = DynCast<TDataSelector>(Dm->Root()->FindComponent("DataSelector2"));
  ASSERT_TRUE(Sel2 && Sel2->Data());
  TDataObject* Account = Sel2->Data();
  TObjectInspector* I = W->Inspector();
  W->ShowModule(Fm);
  ASSERT_TRUE(W->PageButton("KivCmpo"));
  UiTest::Click(W->PageButton("KivCmpo"));

  struct TCase {
    const char* Class;
    int32_t X, Y;
    const char* Selector;  // chosen for DataSelector
    const char* Path;      // chosen for PropertyName (null: none offered to choose)
  };
  const TCase Cases[] = {
      {"TKivEditGrid", 8, 8, "DataModule3.DataSelector2", nullptr},
      {"TKivLookup", 420, 8, "DataModule3.DataSelector2", nullptr},
      {"TKivDateEdit", 420, 48, "DataModule3.DataSelector2", "Date"},
      {"TKivNavigator", 420, 88, "DataModule3.DataSelector2", nullptr},
      {"TKivCheckBox", 420, 128, "DataModule3.DataSelector2", "Fixed"},
      {"TKivMemo", 420, 168, "DataModule3.DataSelector2", "DataName"},
      {"TKivChart", 8, 300, "DataModule3.DataSelector2", "Value"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Class);
    ASSERT_TRUE(W->PaletteButton(C.Class));
    UiTest::Click(W->PaletteButton(C.Class));
    UiTest::Click(DynCast<TControl>(Fm->Root()), C.X, C.Y);
    TComponent* Added = Fm->Selection();
    ASSERT_TRUE(Added);
    EXPECT_EQ(Added->ClassName(), C.Class);
    ASSERT_TRUE(ChooseFromList(I, "DataSelector", C.Selector));
    EXPECT_EQ(GetObjectProp(Added, GetPropInfo(Added, "DataSelector")), Sel2);
    if (C.Path) {
      ASSERT_TRUE(ChooseFromList(I, "PropertyName", C.Path));
      EXPECT_EQ(GetStrProp(Added, GetPropInfo(Added, "PropertyName")), C.Path);
    }
  }
  // The look-up's candidates are the asset group's accounts, shown by a path of the first.
  auto* Lookup = DynCast<TKivLookup>(Fm->Root()->FindComponent("KivLookup1"));
  ASSERT_TRUE(Lookup);
  UiTest::Click(Lookup, 8, 8);  // selected as a person selects it
  ASSERT_EQ(Fm->Selection(), Lookup);
  ASSERT_TRUE(ChooseFromList(I, "ListSelector", "DataModule3.DataSelector1"));
  ASSERT_TRUE(ChooseFromList(I, "ListField", "Code"));
  EXPECT_EQ(Lookup->ListField(), "Code");
  UiTest::ProcessEvents();
  // Live data while designing: the memo and the date edit show the account.
  auto* Memo = DynCast<TKivMemo>(Fm->Root()->FindComponent("KivMemo1"));
  auto* DateEdit = DynCast<TKivDateEdit>(Fm->Root()->FindComponent("KivDateEdit1"));
  ASSERT_TRUE(Memo && DateEdit);
  EXPECT_EQ(Memo->Text(), Account->DataName());
  EXPECT_EQ(DateEdit->Text(), GetPropertyText(Account, "Date"));
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  SaveUiImage(W, "designer-book-controls");

  W->SaveModule(Fm);
  std::string Saved = Slurp(FormFile);
  ASSERT_TRUE(W->CloseAll());

  // The platform's reader takes what was saved, the data module's references resolved by name.
  auto* Module = new TDataModule(nullptr);
  Module->SetName("DataModule3");
  for (const char* Name : {"DataSelector1", "DataSelector2"}) {
    auto* S = new TDataSelector(Module);
    S->SetName(Name);
  }
  RegisterFormText(TBookForm::StaticClass(), Saved);
  TBookForm* Read = nullptr;
  Application->CreateForm(Read);
  ASSERT_TRUE(Read);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Class);
    TComponent* Ctl = nullptr;
    for (int K = 0; K < Read->GetComponentCount(); ++K)
      if (Read->ComponentAt(K)->ClassName() == C.Class) Ctl = Read->ComponentAt(K);
    ASSERT_TRUE(Ctl);
    EXPECT_EQ(GetObjectProp(Ctl, GetPropInfo(Ctl, "DataSelector")), Module->FindComponent("DataSelector2"));
    if (C.Path) {
      EXPECT_EQ(GetStrProp(Ctl, GetPropInfo(Ctl, "PropertyName")), C.Path);
    }
  }
  auto* ReadLookup = DynCast<TKivLookup>(Read->FindComponent("KivLookup1"));
  ASSERT_TRUE(ReadLookup);
  EXPECT_EQ(ReadLookup->ListSelector(), Module->FindComponent("DataSelector1"));
  EXPECT_EQ(ReadLookup->ListField(), "Code");
  Read->Destroy();
  Module->Destroy();
}

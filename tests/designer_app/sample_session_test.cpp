// The designer on the ledger browser's own modules, with the design-time package loaded as at start:
// the data module and the main form open together on the sample book, bound properties set through
// the package's editors, a bound text placed from its palette page, saved, and read back by the
// browser as it reads its forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "accounting/FiscCls.h"
#include "design/KivEditDlg.h"
#include "designer/DesignerWindow.h"
#include "designer/Packages.h"
#include "sample/Unit1.h"
#include "sample/Unit2.h"
#include "sample/Unit3.h"
#include "tests/designer_app/PackageSessionTest.h"
#include "tests/support/ScratchFiles.h"
#include "tests/ui/UiFixture.h"

namespace fs = std::filesystem;

namespace {
using scratch::Slurp;
using scratch::Spit;

template <class T>
T* Find(TFormDesigner* D, const char* Name) {
  return DynCast<T>(D->Root()->FindComponent(Name));
}

// The open drop-down list's entries, as shown.
std::vector<String> ListTexts(TObjectInspector* I) {
  std::vector<String> Out;
  for (TLabel* L : I->ListItems()) Out.push_back(L->Caption());
  return Out;
}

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

// The package's picker while it is shown modally. Its class lives in the plug-in, so it is known
// here by name only.
TKivEditDlg* OpenPicker() {
  for (int I = 0; I < Application->GetComponentCount(); ++I) {
    TComponent* C = Application->ComponentAt(I);
    if (C->ClassName() == "TKivEditDlg" && static_cast<TCustomForm*>(C)->Modal())
      return static_cast<TKivEditDlg*>(C);
  }
  return nullptr;
}
}  // namespace

class SampleSessionTest : public PackageSessionTest {
 protected:
  void SetUp() override {
    PackageSessionTest::SetUp();
    if (HasFatalFailure()) return;
    Dir = fs::temp_directory_path() / ("kivdesigner-sample-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    Book = String(KIV_BINARY_DIR) + "/share/kiv/SampleBook.kiv";
    Unit3File = Dir / "Unit3.txt";
    Spit(Unit3File, WithDataFile(Unit3FormText, Book));
    Unit1File = Dir / "Unit1.txt";
    Spit(Unit1File, Unit1FormText);
    Unit2File = Dir / "Unit2.txt";
    Spit(Unit2File, Unit2FormText);
    Application->CreateForm(W);
    W->SetBounds(0, 0, 1240, 700);
    UiTest::ShowForm(W);
  }
  void TearDown() override {
    BoxAnswer = mrNo;
    if (W) W->Destroy();
    for (TComponent* C : {static_cast<TComponent*>(Form1), static_cast<TComponent*>(DataModule3)})
      if (C) C->Destroy();
    Form1 = nullptr;
    DataModule3 = nullptr;
    fs::remove_all(Dir);
    UiTestBase::TearDown();
  }
  TDesignerWindow* W = nullptr;
  fs::path Dir, Unit3File, Unit1File, Unit2File;
  String Book;
};

TEST_F(SampleSessionTest, TheBrowsersModulesSaveBackUnchangedByteForByte) {
  for (const fs::path& P : {Unit3File, Unit1File, Unit2File}) {
    SCOPED_TRACE(P.filename().string());
    std::string Before = Slurp(P);
    TFormDesigner* D = W->OpenModule(P.string());
    ASSERT_TRUE(D);
    W->SaveModule(D);
    EXPECT_EQ(Slurp(P), Before);
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(SampleSessionTest, DesignTheMainFormOnTheSampleBookAndTheBrowserReadsItBack) {
  TFormDesigner* Dm = W->OpenModule(Unit3File.string());
  TFormDesigner* Fm = W->OpenModule(Unit1File.string());
  ASSERT_TRUE(Dm && Fm);
  ASSERT_TRUE(Boxes.empty()) << Boxes.front().Text;
  UiTest::ProcessEvents();
  auto* Sel1 = Find<TDataSelector>(Dm, "DataSelector1");
  auto* Sel2 = Find<TDataSelector>(Dm, "DataSelector2");
  ASSERT_TRUE(Sel1 && Sel2 && Sel1->Data() && Sel2->Data()) << "the book is loaded while designing";

  // The tree and the grid show the book, every object: no filter runs while designing, so the
  // tree holds the journal lines the browser leaves out, and the grid every child of the account.
  auto* Tree = Find<TKivTreeView>(Fm, "KivTreeView1");
  auto* Grid = Find<TKivGrid>(Fm, "KivGrid1");
  ASSERT_TRUE(Tree && Grid);
  ASSERT_GT(Tree->Items()->Count(), 0);
  int Lines = 0;
  bool Named = false;
  for (int I = 0; I < Tree->Items()->Count(); ++I) {
    TTreeNode* N = Tree->Items()->Item(I);
    TDataObject* O = Tree->NodeObject(N);
    if (O && O->Is<TAllotNote>()) ++Lines;
    if (O == Sel2->Data()) Named = N->Text() == O->DataName();
  }
  EXPECT_GT(Lines, 0);
  EXPECT_TRUE(Named) << "the account DataSelector2 holds is in the tree under its name";
  EXPECT_EQ(Grid->RowObjectCount(), Sel2->Data()->GetDataCount());
  EXPECT_GT(Grid->RowObjectCount(), 0);

  // KivEdit1's PropertyName from the paths of its selector's object, clicked on the form.
  auto* Edit = Find<TKivEdit>(Fm, "KivEdit1");
  auto* Balance = Find<TKivText>(Fm, "KivText1");
  ASSERT_TRUE(Edit && Balance);
  UiTest::Click(Edit, 4, 4);
  ASSERT_EQ(Fm->Selection(), Edit);
  TObjectInspector* I = W->Inspector();
  ASSERT_TRUE(I->FindRow("PropertyName") && I->FindRow("PropertyName")->Drop);
  UiTest::Click(I->FindRow("PropertyName")->Drop);
  std::vector<String> Paths = ListTexts(I);
  for (const char* P : {"DataName", "Value", "Tag"})
    EXPECT_NE(std::find(Paths.begin(), Paths.end(), P), Paths.end()) << P;
  EXPECT_EQ(std::find(Paths.begin(), Paths.end(), "Name"), Paths.end());
  ASSERT_TRUE(ChooseFromList(I, "PropertyName", "Value"));
  EXPECT_EQ(Edit->PropertyName(), "Value");
  UiTest::ProcessEvents();
  EXPECT_EQ(Edit->Text(), Balance->Caption()) << "the edit shows the balance the text shows";

  // DataSelector2's Data picked in the package's dialog from the tree below DataSelector1's
  // object: another account that holds lines.
  TDataObject* Group = Sel1->Data();
  TDataObject* Picked = nullptr;
  for (int K = 0; K < Group->GetDataCount() && !Picked; ++K)
    if (TDataObject* A = Group->GetDatas(K); A != Sel2->Data() && A->GetDataCount() > 0) Picked = A;
  ASSERT_TRUE(Picked);
  W->ShowModule(Dm);
  ASSERT_TRUE(W->TrayButton("DataSelector2"));
  UiTest::Click(W->TrayButton("DataSelector2"));
  ASSERT_EQ(Dm->Selection(), Sel2);
  ASSERT_TRUE(I->FindRow("Data") && I->FindRow("Data")->Dialog);
  bool Answered = false;
  UiTest::Later([&] {
    TKivEditDlg* Dlg = OpenPicker();
    if (!Dlg) return;
    TTreeNodes* Items = Dlg->TreeView1->Items();
    for (int K = 0; K < Items->Count(); ++K)
      if (Items->Item(K)->Data() == Picked) Dlg->TreeView1->SetSelected(Items->Item(K));
    Answered = Dlg->SelectedObject == Picked;
    UiTest::Click(Dlg->OKBtn);
  });
  UiTest::Click(I->FindRow("Data")->Dialog);
  ASSERT_TRUE(Answered);
  EXPECT_EQ(Sel2->Data(), Picked);
  EXPECT_EQ(I->FindRow("Data")->Value->Text(), Picked->Owner()->Name() + "." + Picked->Name());
  EXPECT_TRUE(Dm->Module()->Modified());
  UiTest::ProcessEvents();
  EXPECT_EQ(Grid->RowObjectCount(), Picked->GetDataCount()) << "the form follows the data module";

  // A bound text from the KivCmpo page into the bottom panel, bound to DataSelector2's name.
  W->ShowModule(Fm);
  auto* Bottom = Find<TPanel>(Fm, "Panel3");
  ASSERT_TRUE(Bottom);
  ASSERT_TRUE(W->PageButton("KivCmpo"));
  UiTest::Click(W->PageButton("KivCmpo"));
  ASSERT_TRUE(W->PaletteButton("TKivText"));
  UiTest::Click(W->PaletteButton("TKivText"));
  UiTest::Click(Bottom, 16, 12);
  auto* Added = DynCast<TKivText>(Fm->Selection());
  ASSERT_TRUE(Added);
  EXPECT_EQ(Added->Name(), "KivText2");
  EXPECT_EQ(Added->Parent(), Bottom);
  ASSERT_TRUE(ChooseFromList(I, "DataSelector", "DataModule3.DataSelector2"));
  EXPECT_EQ(Added->DataSelector(), Sel2);
  ASSERT_TRUE(ChooseFromList(I, "PropertyName", "DataName"));
  UiTest::ProcessEvents();
  EXPECT_EQ(Added->Caption(), Picked->DataName());
  EXPECT_TRUE(Errors.empty()) << Errors.front();

  SaveUiImage(W, "designer-ledger-browser");

  W->SaveModule(Dm);
  W->SaveModule(Fm);
  EXPECT_FALSE(Dm->Module()->Modified() || Fm->Module()->Modified());
  String PickedName = Picked->Name(), PickedText = Picked->DataName();
  ASSERT_TRUE(W->CloseAll());
  EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;

  // The browser reads what was saved as it reads its own forms, the data module first.
  RegisterFormText(TDataModule3::StaticClass(), Slurp(Unit3File));
  RegisterFormText(TForm1::StaticClass(), Slurp(Unit1File));
  Application->CreateForm(DataModule3);
  Application->CreateForm(Form1);
  ASSERT_TRUE(DataModule3 && Form1);
  ASSERT_TRUE(DataModule3->DataSelector2->Data());
  EXPECT_EQ(DataModule3->DataSelector2->Data()->Name(), PickedName);
  EXPECT_EQ(Form1->KivEdit1->PropertyName(), "Value");
  auto* Read = DynCast<TKivText>(Form1->FindComponent("KivText2"));
  ASSERT_TRUE(Read);
  EXPECT_EQ(Read->Parent(), Form1->Panel3);
  EXPECT_EQ(Read->DataSelector(), DataModule3->DataSelector2);
  EXPECT_EQ(Read->PropertyName(), "DataName");
  UiTest::ShowForm(Form1);
  EXPECT_EQ(Read->Caption(), PickedText);
}

TEST_F(SampleSessionTest, AFormOpenedWithoutItsDataModuleWarnsOnceOfTheReferencesItKeeps) {
  // Written by hand in other capitals: a reference names its target ignoring case.
  std::string Text = Slurp(Unit1File);
  Text.replace(Text.find("DataModule3.DataSelector1"), 25, "datamodule3.DATASELECTOR1");
  Spit(Unit1File, Text);
  TFormDesigner* Fm = W->OpenModule(Unit1File.string());
  ASSERT_TRUE(Fm);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Type, mtWarning);
  for (const char* Ref : {"datamodule3.DATASELECTOR1", "DataModule3.DataSelector2"})
    EXPECT_NE(Boxes[0].Text.find(Ref), String::npos) << Ref << " in " << Boxes[0].Text;
  EXPECT_EQ(Boxes[0].Text.find("Button1"), String::npos) << "only what did not resolve";
  auto* Edit = Find<TKivEdit>(Fm, "KivEdit1");
  EXPECT_EQ(Edit->DataSelector(), nullptr);

  // The data module opened after it: the form's references find it, and nothing more is told.
  TFormDesigner* Dm = W->OpenModule(Unit3File.string());
  ASSERT_TRUE(Dm);
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Edit->DataSelector(), Dm->Root()->FindComponent("DataSelector2"));
  W->SaveModule(Fm);
  EXPECT_EQ(Slurp(Unit1File), std::string(Unit1FormText)) << "saved as the writer writes it";

  // With the data module open, the reference in other capitals resolves: nothing is told.
  ASSERT_TRUE(W->CloseModule(Fm));
  fs::path Lower = Dir / "Lower.txt";
  Spit(Lower, Text);
  ASSERT_TRUE(W->OpenModule(Lower.string()));
  EXPECT_EQ(Boxes.size(), 1u) << Boxes.back().Text;
}

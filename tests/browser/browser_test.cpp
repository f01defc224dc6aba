// The ledger browser as a person uses it, offscreen: the real start-up, stored forms and sample
// book; picking accounts in the tree, typing a name, the detail form of depreciable assets, and
// the end when Form1 closes. Then the same on copies of the book that lack DataSelector2's
// account or its owner. The pictures of both forms are written to the build tree.
#include "sample/Browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "accounting/FiscCls.h"
#include "depreciation/Deprec.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/testing/UiTesting.h"
#include "sample/Unit1.h"
#include "sample/Unit2.h"
#include "sample/Unit3.h"
#include "tests/browser/BrowserTeardown.h"
#include "tests/support/ScratchFiles.h"
#include "tests/tools/ToolTest.h"

namespace {
const String SampleBook = String(KIV_SAMPLE_DIR) + "/SampleBook.kiv";
const String PictureDir = String(KIV_BINARY_DIR) + "/pictures";

std::vector<String> Boxes;

// The nodes of the tree in tree order.
std::vector<TTreeNode*> AllNodes(TCustomTreeView* Tree) {
  std::vector<TTreeNode*> Nodes;
  for (TTreeNode* N = Tree->Items()->GetFirstNode(); N; N = N->GetNext()) Nodes.push_back(N);
  return Nodes;
}

TTreeNode* NodeOf(TCustomTreeView* Tree, TObject* Object) {
  for (TTreeNode* N : AllNodes(Tree))
    if (N->Data() == Object) return N;
  return nullptr;
}

// The account of the asset group named Name (its DataName), anywhere below the group.
TDataObject* AccountNamed(TDataObject* Group, const String& Name) {
  for (int I = 0; I < Group->GetDataCount(); ++I) {
    TDataObject* O = Group->GetDatas(I);
    if (O->Is<TAllotNote>()) continue;
    if (O->DataName() == Name) return O;
    if (TDataObject* Found = AccountNamed(O, Name)) return Found;
  }
  return nullptr;
}

std::vector<TDataObject*> LinesOf(TDataObject* Account) {
  std::vector<TDataObject*> Lines;
  for (int I = 0; I < Account->GetDataCount(); ++I)
    if (Account->GetDatas(I)->Is<TAllotNote>()) Lines.push_back(Account->GetDatas(I));
  return Lines;
}

class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    Boxes.clear();
    MessageBoxHook = [](const TMessageBoxRequest& R) {
      Boxes.push_back(R.Text);
      return mrOk;
    };
  }
  void TearDown() override {
    Stop();
    MessageBoxHook = nullptr;
  }
  void Stop() {
    FreeLedgerBrowser();
    Group = nullptr;
    EXPECT_EQ(AcBook, nullptr);
  }

  void Start(const String& DataFile = "") {
    StartLedgerBrowser(DataFile);
    ASSERT_TRUE(DataModule3 && Form1 && Form2);
    UiTest::ShowForm(Form1);
    Group = DataModule3->DataSelector1->Data();
  }

  // What a person sees of the account Form1 shows, or of none.
  void ExpectShown(TDataObject* Account) {
    SCOPED_TRACE(Account ? Account->DataName() : String("no account"));
    EXPECT_EQ(DataModule3->DataSelector2->Data(), Account);
    EXPECT_EQ(Form1->KivEdit1->Text(), Account ? Account->DataName() : "");
    EXPECT_EQ(Form1->KivText1->Caption(), Account ? GetPropertyText(Account, "Value") : "");
    std::vector<TDataObject*> Lines = Account ? LinesOf(Account) : std::vector<TDataObject*>{};
    TKivGrid* Grid = Form1->KivGrid1;
    ASSERT_EQ(Grid->RowCount(), int32_t(Lines.empty() ? 2 : Lines.size() + 1));
    static const char* Paths[] = {"Date", "Slip.Summary", "DrValue", "CrValue"};
    for (int C = 0; C < 4; ++C) EXPECT_EQ(Grid->ColSections()->Items(C)->PropertyName(), Paths[C]);
    for (size_t R = 0; R < Lines.size(); ++R) EXPECT_EQ(Grid->RowObject(int32_t(R)), Lines[R]);
  }

  // Selects the node as a click on it does.
  void Pick(TDataObject* Object) {
    TTreeNode* Node = Object ? NodeOf(Form1->KivTreeView1, Object) : nullptr;
    ASSERT_TRUE(Node || !Object);
    Form1->KivTreeView1->SetSelected(Node);
    UiTest::ProcessEvents();
  }

  // Clicks Button1; answers whether Form2 came up modally, running Inside while it shows.
  bool ClickButton1(const std::function<void()>& Inside = {}) {
    bool Shown = false;
    UiTest::Later([&] {
      if (!Form2->Modal()) return;
      Shown = true;
      if (Inside) Inside();
      Form2->Close();
    });
    UiTest::Click(Form1->Button1);
    UiTest::ProcessEvents();
    return Shown;
  }

  TDataObject* Group = nullptr;
};

TEST_F(Browser, AUsersSessionThroughBothForms) {
  Start();
  EXPECT_TRUE(Boxes.empty());
  ASSERT_TRUE(Group && Group->Is<TFiscProperty>());

  // The tree: the asset group at the root, expanded one level (and down to the account shown), and
  // no journal line anywhere.
  TDataObject* Stored = DataModule3->DataSelector2->Data();
  ASSERT_NE(Stored, nullptr);
  TCustomTreeView* Tree = Form1->KivTreeView1;
  ASSERT_EQ(Tree->Items()->RootCount(), 1);
  TTreeNode* Root = Tree->Items()->GetFirstNode();
  EXPECT_EQ(Root->Data(), Group);
  EXPECT_EQ(Root->Text(), Group->DataName());
  EXPECT_TRUE(Root->Expanded());
  int Accounts = 0;
  for (TTreeNode* N : AllNodes(Tree)) {
    ASSERT_NE(N->Data(), nullptr);
    EXPECT_FALSE(N->Data()->Is<TAllotNote>()) << N->Text();
    if (N != Root) {
      EXPECT_EQ(N->Expanded(), N->Data() != Stored && Stored->IsOwnedBy(static_cast<TDataObject*>(N->Data())))
          << N->Text();
    }
    Accounts += N != Root;
  }
  EXPECT_GT(Accounts, 5);

  // At start the account the data module names is shown, its node selected (highlighted) and in
  // view below its opened parent, though the tree was built before its child selector came.
  ExpectShown(Stored);
  ASSERT_NE(Tree->Selected(), nullptr);
  EXPECT_EQ(Tree->Selected()->Data(), Stored);
  EXPECT_TRUE(Tree->Selected()->IsVisible());
  EXPECT_TRUE(Tree->Selected()->Parent()->Expanded());
  const std::vector<String> Rows = UiTest::TreeRows(Tree);
  EXPECT_NE(std::find(Rows.begin(), Rows.end(), "    " + Stored->DataName()), Rows.end());
  mkdir(PictureDir.c_str(), 0755);
  EXPECT_TRUE(UiTest::SaveImage(Form1, PictureDir + "/Form1-start.png"));
  DataModule3->DataSelector2->NotifyUpdate();
  EXPECT_EQ(Tree->Selected()->Data(), Stored);
  ExpectShown(Stored);

  // Picking an account shows its lines, balance and name.
  TDataObject* Cash = AccountNamed(Group, "現金");
  ASSERT_NE(Cash, nullptr);
  Pick(Cash);
  ExpectShown(Cash);
  mkdir(PictureDir.c_str(), 0755);
  EXPECT_TRUE(UiTest::SaveImage(Form1, PictureDir + "/Form1.png"));

  // Typing renames the account at every keystroke, and the tree relabels its node.
  UiTest::PressKey(Form1->KivEdit1, VK_END);
  String Expected = "現金";
  for (const char* Key : {"小", "口"}) {
    UiTest::TypeText(Form1->KivEdit1, Key);
    Expected += Key;
    EXPECT_EQ(Cash->DataName(), Expected);
    ASSERT_NE(NodeOf(Tree, Cash), nullptr);
    EXPECT_EQ(NodeOf(Tree, Cash)->Text(), Expected);
    EXPECT_EQ(Tree->Selected(), NodeOf(Tree, Cash));
  }

  // The root empties the grid (its titles and one empty row), the balance and the name; the empty
  // row is not shown selected, nor is that of an account without lines.
  Pick(Group);
  ExpectShown(nullptr);
  const TRect Empty = Form1->KivGrid1->CellRect(1, 1);
  EXPECT_EQ(UiTest::PixelAt(Form1->KivGrid1, Empty.Left + 3, Empty.Top + 3), ColorToRGB(clWindow));
  TDataObject* NoLines = nullptr;
  for (TTreeNode* N : AllNodes(Tree))
    if (N->Data() != Group && LinesOf(static_cast<TDataObject*>(N->Data())).empty())
      NoLines = static_cast<TDataObject*>(N->Data());
  ASSERT_NE(NoLines, nullptr);
  Pick(NoLines);
  ExpectShown(NoLines);
  EXPECT_EQ(UiTest::PixelAt(Form1->KivGrid1, Empty.Left + 3, Empty.Top + 3), ColorToRGB(clWindow));
  Pick(Cash);
  EXPECT_EQ(UiTest::PixelAt(Form1->KivGrid1, Empty.Left + 3, Empty.Top + 3), ColorToRGB(clHighlight));

  // Button1 does nothing with no node, the root or a plain asset account selected.
  struct TNothing {
    const char* What;
    TDataObject* Object;
  };
  for (const TNothing& C :
       {TNothing{"no node", nullptr}, TNothing{"the root", Group}, TNothing{"cash", Cash}}) {
    SCOPED_TRACE(C.What);
    Pick(C.Object);
    EXPECT_FALSE(ClickButton1());
    EXPECT_FALSE(Form2->Visible());
  }

  // A depreciable asset, and one of a class derived from it, open Form2 on that account.
  for (TClass Kind : {TDeprecProperty::StaticClass(), TInvisibleProperty::StaticClass()}) {
    SCOPED_TRACE(Kind->ClassName);
    TDataObject* Asset = nullptr;
    for (TTreeNode* N : AllNodes(Tree))
      if (N->Data()->ClassType() == Kind) Asset = static_cast<TDataObject*>(N->Data());
    ASSERT_NE(Asset, nullptr);
    Pick(Asset);
    ExpectShown(Asset);
    bool Checked = false;
    bool Opened = ClickButton1([&] {
      EXPECT_TRUE(Form2->Visible());
      EXPECT_EQ(Form2->KivEdit1->Text(), Asset->DataName());
      std::pair<TKivText*, const char*> Values[] = {
          {Form2->KivText1, "Deprec.AcquisitionDate"},  {Form2->KivText2, "Deprec.AcValue"},
          {Form2->KivText3, "Deprec.Durable"},          {Form2->KivText4, "Deprec.OccRatio"},
          {Form2->KivText5, "Deprec.TotalDeprecValue"}, {Form2->KivText6, "Value"}};
      for (auto& [Text, Path] : Values) {
        EXPECT_FALSE(Text->Caption().empty()) << Path;
        EXPECT_EQ(Text->Caption(), GetPropertyText(Asset, Path)) << Path;
      }
      if (Kind == TDeprecProperty::StaticClass()) {
        EXPECT_TRUE(UiTest::SaveImage(Form2, PictureDir + "/Form2.png"));
      }
      Checked = true;
    });
    EXPECT_TRUE(Opened);
    EXPECT_TRUE(Checked);
    EXPECT_FALSE(Form2->Visible());
  }

  // The program ends when Form1 closes: the event loop returns.
  UiTest::Later([] { Form1->Close(); });
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
}

// Whatever changed in the book since the last pass shows at the next one, though the tree passes
// over an account's lines whole and keeps its nodes while it finds the same accounts.
TEST_F(Browser, WhatChangedInTheBookShowsAtTheNextPass) {
  Start();
  TDataObject* Cash = AccountNamed(Group, "現金");
  ASSERT_NE(Cash, nullptr);
  Pick(Cash);
  TCustomTreeView* Tree = Form1->KivTreeView1;
  auto Pass = [] {
    DataModule3->DataSelector2->NotifyUpdate();
    UiTest::ProcessEvents();
  };
  // A new line: a row of the grid and the balance.
  auto* Line = new TAllotNote(Cash);
  Line->SetV(Currency(1234));
  Line->SetSlip(static_cast<TAllotNote*>(LinesOf(Cash).front())->Slip());
  Pass();
  ExpectShown(Cash);
  EXPECT_EQ(Form1->KivGrid1->RowObject(Form1->KivGrid1->RowObjectCount() - 1), Line);
  // An account among the lines: a node, and no row.
  auto* Petty = new TFiscProperty(Cash);
  Petty->SetDataName("小口現金");
  Pass();
  ASSERT_NE(NodeOf(Tree, Petty), nullptr);
  EXPECT_EQ(NodeOf(Tree, Petty)->Parent(), NodeOf(Tree, Cash));
  ExpectShown(Cash);
  // A rename in code relabels the node; the account gone takes its node along.
  Petty->SetDataName("手許現金");
  Pass();
  EXPECT_EQ(NodeOf(Tree, Petty)->Text(), "手許現金");
  Petty->Free();
  Line->Free();
  Pass();
  EXPECT_EQ(NodeOf(Tree, Cash)->Count(), 0);
  EXPECT_EQ(Tree->Selected(), NodeOf(Tree, Cash));
  ExpectShown(Cash);
}

// The book without DataSelector2's account, or without the account that owns it: the controls
// show empty texts and an empty grid, and the browser goes on working.
TEST_F(Browser, ABookWithoutTheStoredAccountShowsNothingAndGoesOn) {
  Start();
  ASSERT_NE(DataModule3->DataSelector2->Data(), nullptr);
  const String AccountName = DataModule3->DataSelector2->Data()->Name();
  const String OwnerName = DataModule3->DataSelector2->Data()->Owner()->Name();
  Stop();
  for (const String& Removed : {AccountName, OwnerName}) {
    SCOPED_TRACE(Removed);
    scratch::TScratchDir Dir("browser");
    const String Copy = Dir.Path + "/copy.kiv";
    auto* Editor = new TRootSelector(nullptr);
    Editor->LoadFromFile(SampleBook);
    DynCast<TDataObject>(FindGlobalComponent(Removed))->Free();
    Editor->SaveToFile(Copy);
    Editor->Destroy();

    Start(Copy);
    EXPECT_TRUE(Boxes.empty());
    ASSERT_NE(Group, nullptr);
    EXPECT_EQ(Form1->KivTreeView1->Items()->RootCount(), 1);
    EXPECT_EQ(Form1->KivTreeView1->Selected(), nullptr);
    ExpectShown(nullptr);
    EXPECT_FALSE(ClickButton1());

    // Everything else works as before.
    TDataObject* Cash = AccountNamed(Group, "現金");
    ASSERT_NE(Cash, nullptr);
    Pick(Cash);
    ExpectShown(Cash);
    Stop();
  }
}

// A book that is not there: the information box names it, and the forms come up empty.
TEST_F(Browser, AMissingBookShowsTheBoxAndEmptyForms) {
  scratch::TScratchDir Dir("browser");
  Start(Dir.Path + "/missing.kiv");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "ファイルが見つかりません:" + Dir.Path + "/missing.kiv");
  EXPECT_EQ(Group, nullptr);
  EXPECT_EQ(Form1->KivTreeView1->Items()->RootCount(), 0);
  ExpectShown(nullptr);
  EXPECT_FALSE(ClickButton1());
}

// A book that cannot be read ends the start-up with the error kivtool gives for it, the file named
// and what the file holds escaped as kivtool escapes it; no form is left.
TEST_F(Browser, AStartUpErrorSaysWhatKivtoolSays) {
  scratch::TScratchDir Dir("browser");
  const String Whole = scratch::Slurp(SampleBook);
  struct TCase {
    const char* Name;
    String Bytes;
  } Cases[] = {
      {"cut.kiv", Whole.substr(0, 3000)},
      {"class.txt", "object X: TNo\x1BSuch\r\nend\r\n"},
      {"syntax.txt", "object X: TAccountBook\r\n  Year = \r\n"},
      {"root.txt", "object X: TSlip\r\nend\r\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const String File = Dir.Path + "/" + C.Name;
    scratch::Spit(File, C.Bytes);
    String Shown;
    try {
      StartLedgerBrowser(File);
    } catch (const Exception& E) {
      Shown = E.Message();
    }
    EXPECT_EQ(DataModule3, nullptr);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_TRUE(Boxes.empty());
    if (String(C.Name) == "root.txt") {
      EXPECT_EQ(Shown, File + ": 帳簿 (TAccountBook) ではありません: TSlip のデータです");
      continue;
    }
    tooltest::TRun R = tooltest::Kivtool({"tree", File}, Dir.Path);
    EXPECT_EQ(R.Code, 1);
    EXPECT_EQ("kivtool: " + Shown + "\n", R.Err);
    EXPECT_EQ(Shown.find('\x1B'), String::npos);
  }
}

// Reading warnings of the book are told in one box that says where each arose, not a box each.
TEST_F(Browser, ReadingWarningsAreToldInOneBox) {
  scratch::TScratchDir Dir("browser");
  const String Text = Dir.Path + "/book.txt";
  tooltest::TRun R = tooltest::Kivtool({"convert", SampleBook, Text}, Dir.Path);
  ASSERT_EQ(R.Code, 0) << R.Err;
  String Form = scratch::Slurp(Text);
  for (int I = 0; I < 30; ++I) {
    size_t At = Form.find("  Code = ");
    ASSERT_NE(At, String::npos);
    Form.replace(At, 9, "  Cdoe = ");
  }
  scratch::Spit(Text, Form);
  Start(Text);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind("30 件の読み込みの警告:\n" + Text + ": object TFiscProperty ", 0), 0u) << Boxes[0];
  EXPECT_NE(Boxes[0].find(": property Cdoe: ﾌﾟﾛﾊﾟﾃｨが存在しません\n"), String::npos);
  EXPECT_NE(Boxes[0].find("…ほか 10 件"), String::npos);
  ASSERT_NE(Group, nullptr);
}

// A book without an asset group of the stored name: one box says which reference and why, and the
// window comes up.
TEST_F(Browser, ABookWithoutTheAssetGroupIsToldInOneBox) {
  scratch::TScratchDir Dir("browser");
  const String Text = Dir.Path + "/book.txt";
  tooltest::TRun R = tooltest::Kivtool({"convert", SampleBook, Text}, Dir.Path);
  ASSERT_EQ(R.Code, 0) << R.Err;
  String Form = scratch::Slurp(Text);
  size_t At = Form.find("object FiscProperty:");
  ASSERT_NE(At, String::npos);
  Form.replace(At, 20, "object FiscPropertx:");
  scratch::Spit(Text, Form);
  Start(Text);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("DataSelector1.Data = N667F7495F3984875A3AD7B75AB262302.FiscProperty: 帳簿に "
                          "FiscProperty という名前のオブジェクトがありません"),
            String::npos)
      << Boxes[0];
  EXPECT_EQ(Group, nullptr);
  EXPECT_TRUE(Form1->Visible());
}

// A stored form that names a handler the form has not, or a component that fills no field, is
// an error that says where: the file, the component, the property and the handler, with the
// system's message kept. Nothing of the form is left.
TEST_F(Browser, AStoredFormsErrorSaysWhere) {
  Start();
  Form1->Destroy();
  Form1 = nullptr;
  auto Replaced = [](const String& From, const String& To) {
    String Text(Unit1FormText);
    size_t At = Text.find(From);
    EXPECT_NE(At, String::npos) << From;
    return Text.replace(At, From.size(), To);
  };
  struct TCase {
    String Text, Message;
  } Cases[] = {
      {Replaced("OnClick = Button1Click", "OnClick = Button1Clik"),
       "Unit1.txt: object TButton Button1: property OnClick: method Button1Clik: 不正なﾌﾟﾛﾊﾟﾃｨの値です"},
      {Replaced("object KivEdit1: TKivEdit", "object KivEdit2: TKivEdit"),
       "Unit1.txt: object TKivEdit KivEdit2: ｸﾗｽ TForm1 のﾌｨｰﾙﾄﾞ KivEdit1 に入るｺﾝﾎﾟｰﾈﾝﾄがありません "
       "(KivEdit2 "
       "はどのﾌｨｰﾙﾄﾞの名前でもありません)"},
  };
  const int Before = Application->GetComponentCount();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Message);
    RegisterFormText(TForm1::StaticClass(), C.Text, false, "Unit1.txt");
    String Message;
    try {
      Application->CreateForm(Form1);
    } catch (const Exception& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Message, C.Message);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Application->GetComponentCount(), Before);
  }
  RegisterFormText(TForm1::StaticClass(), String(Unit1FormText), false, "Unit1.txt");
}

}  // namespace

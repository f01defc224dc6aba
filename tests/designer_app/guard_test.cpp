// What the designer refuses or mends so that a module is never written in a way it cannot read
// back: the tray's buttons after a delete, a name cleared, a control placed where none can stand.
#include <gtest/gtest.h>

#include <filesystem>

#include "designer/DesignerWindow.h"
#include "designer/Packages.h"
#include "platform/ui/Grids.h"
#include "sample/Unit3.h"
#include "tests/support/ScratchFiles.h"
#include "tests/ui/UiFixture.h"

namespace fs = std::filesystem;

namespace {
// A component whose stored Count does not read back as written: reading it adds one.
class TDriftProbe : public TComponent {
  KIV_CLASS(TDriftProbe, TComponent)
 public:
  using TComponent::TComponent;
  int32_t Count = 0;
  void Loaded() override {
    TComponent::Loaded();
    ++Count;
  }
};
TClass TDriftProbe::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TDriftProbe>().Property("Count", &TDriftProbe::Count).Build();
  return &Info;
}

const char* const GridForm =
    "object Form5: TForm5\n"
    "  Left = 10\n"
    "  Top = 10\n"
    "  Width = 400\n"
    "  Height = 300\n"
    "  Caption = 'Form5'\n"
    "  object StringGrid1: TStringGrid\n"
    "    Left = 8\n"
    "    Top = 8\n"
    "    Width = 300\n"
    "    Height = 200\n"
    "    TabOrder = 0\n"
    "  end\n"
    "end\n";
}  // namespace

class GuardTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    RegisterStandardPalette();
    ASSERT_FALSE(Dir.Path.empty());
    Application->CreateForm(W);
    W->SetBounds(0, 0, 1100, 640);
    UiTest::ShowForm(W);
  }
  void TearDown() override {
    BoxAnswer = mrNo;
    if (W) W->Destroy();
    UiTestBase::TearDown();
  }
  std::string Write(const char* Name, std::string_view Bytes) {
    std::string P = Dir.Path + "/" + Name;
    scratch::Spit(P, Bytes);
    return P;
  }
  TDesignerWindow* W = nullptr;
  scratch::TScratchDir Dir{"kivdesigner-guard"};
};

// A tray button clicked, its component deleted: the button goes with it, and the others still
// select theirs (before, the button kept the freed component and a click selected it).
TEST_F(GuardTest, ATrayButtonGoesWithItsComponentAndComesBackWithUndo) {
  String Book = String(KIV_BINARY_DIR) + "/share/kiv/SampleBook.kiv";
  TFormDesigner* D = W->OpenModule(Write("Unit3.txt", WithDataFile(Unit3FormText, Book)));
  ASSERT_TRUE(D);
  ASSERT_TRUE(W->TrayButton("DataSelector2"));
  UiTest::Click(W->TrayButton("DataSelector2"));
  ASSERT_EQ(D->Selection(), D->Root()->FindComponent("DataSelector2"));
  D->DeleteSelection();
  EXPECT_FALSE(D->Root()->FindComponent("DataSelector2"));
  EXPECT_EQ(W->TrayButton("DataSelector2"), nullptr);
  for (const char* Name : {"RootSelector1", "DataSelector1"}) {
    ASSERT_TRUE(W->TrayButton(Name)) << Name;
    UiTest::Click(W->TrayButton(Name));
    EXPECT_EQ(D->Selection(), D->Root()->FindComponent(Name)) << Name;
  }
  W->Undo();
  ASSERT_TRUE(W->TrayButton("DataSelector2"));
  UiTest::Click(W->TrayButton("DataSelector2"));
  ASSERT_TRUE(D->Root()->FindComponent("DataSelector2"));
  EXPECT_EQ(D->Selection(), D->Root()->FindComponent("DataSelector2"));
  EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
}

// Clearing a name in the inspector is refused with the reason, for the root (which would be
// written as "object TForm5", which no reader takes) and for any other component.
TEST_F(GuardTest, ANameCannotBeCleared) {
  TFormDesigner* D = W->OpenModule(Write("Unit5.txt", GridForm));
  ASSERT_TRUE(D);
  TObjectInspector* I = W->Inspector();
  for (TComponent* C : {D->Root(), D->Root()->FindComponent("StringGrid1")}) {
    SCOPED_TRACE(C->Name());
    D->Select(C);
    ASSERT_TRUE(I->FindRow("Name"));
    String Name = C->Name();
    Boxes.clear();
    for (const char* Typed : {"", "  "}) {
      I->SetValue(I->FindRow("Name"), Typed);
      EXPECT_EQ(C->Name(), Name);
    }
    ASSERT_EQ(Boxes.size(), 2u);
    // Told with the module's file, as every error about a module is.
    EXPECT_EQ(Boxes[0].Text, D->Module()->FileName() + ": " + DesignMsg::EmptyName);
    EXPECT_EQ(Boxes[0].Type, mtError);
    EXPECT_EQ(I->FindRow("Name")->Value->Text(), Name);
  }
  W->SaveModule(D);
  std::vector<String> Warnings;
  EXPECT_NO_THROW(TDesignModule::Open(Dir.Path + "/Unit5.txt", Warnings));
}

// The text form reads the word nil, in any letter case, as no reference and no handler: a
// component of that name, or a handler, could be written but never read back as it was (a form's
// ActiveControl naming it came back empty, and every save was refused). Both are refused when
// typed; a name that only begins with it is taken.
TEST_F(GuardTest, NilIsRefusedAsANameAndAsAHandler) {
  TFormDesigner* D = W->OpenModule(Write("Unit5.txt", GridForm));
  ASSERT_TRUE(D);
  TObjectInspector* I = W->Inspector();
  TComponent* Grid = D->Root()->FindComponent("StringGrid1");
  D->Select(Grid);
  for (const char* Typed : {"nil", "NIL", "Nil"}) {
    SCOPED_TRACE(Typed);
    Boxes.clear();
    I->SetValue(I->FindRow("Name"), Typed);
    EXPECT_EQ(Grid->Name(), "StringGrid1");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, D->Module()->FileName() + ": '" + Typed + "' は有効なｺﾝﾎﾟｰﾈﾝﾄ名ではありません");
  }
  I->ShowEvents(true);
  ASSERT_TRUE(I->FindRow("OnClick"));
  for (const char* Typed : {"nil", "NiL"}) {
    SCOPED_TRACE(Typed);
    Boxes.clear();
    I->SetValue(I->FindRow("OnClick"), Typed);
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(I->FindRow("OnClick")->Value->Text(), "");
  }
  I->ShowEvents(false);
  I->SetValue(I->FindRow("Name"), "nilGrid");
  EXPECT_EQ(Grid->Name(), "nilGrid");
  I->ShowEvents(true);
  I->SetValue(I->FindRow("OnClick"), "nilClick");
  Boxes.clear();
  ASSERT_TRUE(W->SaveModule(D));
  EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
  EXPECT_NE(scratch::Slurp(Dir.Path + "/Unit5.txt").find("OnClick = nilClick"), std::string::npos);
}

// A control placed into a grid, which holds no controls, would be written inside the grid and
// again inside the form: it is refused, and a click on the grid places it beside it instead.
TEST_F(GuardTest, NoControlIsPlacedInsideAControlThatHoldsNone) {
  TFormDesigner* D = W->OpenModule(Write("Unit5.txt", GridForm));
  ASSERT_TRUE(D);
  auto* Grid = DynCast<TStringGrid>(D->Root()->FindComponent("StringGrid1"));
  ASSERT_TRUE(Grid);
  int Before = D->Root()->GetComponentCount();
  try {
    D->PlaceComponent(TButton::StaticClass(), Grid, 10, 10);
    ADD_FAILURE() << "placed";
  } catch (const EDesignError& E) {
    EXPECT_EQ(E.Message(), Format(DesignMsg::HoldsNoControls, String("StringGrid1")));
  }
  EXPECT_EQ(D->Root()->GetComponentCount(), Before);
  EXPECT_FALSE(D->Module()->CanUndo()) << "nothing was done";

  ASSERT_TRUE(W->PaletteButton("TButton"));
  UiTest::Click(W->PaletteButton("TButton"));
  UiTest::Click(Grid, 40, 40);
  auto* B = DynCast<TButton>(D->Selection());
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Parent(), D->Root());
  EXPECT_EQ(B->Left(), 48 / 8 * 8);
  W->SaveModule(D);
  std::vector<String> Warnings;
  auto M = TDesignModule::Open(Dir.Path + "/Unit5.txt", Warnings);
  EXPECT_TRUE(Warnings.empty()) << Warnings.front();
  EXPECT_TRUE(M->Root()->FindComponent(B->Name()));
}

// A save reads back what it is about to write: what would come back otherwise is told, line and
// both texts, and the file is left as it was, the module still changed.
TEST_F(GuardTest, ASaveThatWouldNotReadBackIsRefusedAndSaysWhatDiffers) {
  RegisterClass(TDriftProbe::StaticClass());
  const std::string Text =
      "object DataModule4: TDataModule4\n"
      "  object Probe1: TDriftProbe\n"
      "    Count = 1\n"
      "  end\n"
      "end\n";
  std::string File = Write("Drift.txt", Text);
  TFormDesigner* D = W->OpenModule(File);
  ASSERT_TRUE(D);
  auto* P = DynCast<TDriftProbe>(D->Root()->FindComponent("Probe1"));
  ASSERT_TRUE(P);
  EXPECT_EQ(P->Count, 2);
  D->Module()->SetModified(true);
  Boxes.clear();
  W->SaveModule(D);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Type, mtError);
  EXPECT_NE(Boxes[0].Text.find("3 行目"), String::npos) << Boxes[0].Text;
  EXPECT_NE(Boxes[0].Text.find("書く内容: Count = 2"), String::npos) << Boxes[0].Text;
  EXPECT_NE(Boxes[0].Text.find("読み戻した内容: Count = 3"), String::npos) << Boxes[0].Text;
  EXPECT_EQ(scratch::Slurp(File), Text);
  EXPECT_TRUE(D->Module()->Modified());
  EXPECT_EQ(scratch::Listing(Dir.Path), std::vector<std::string>{"Drift.txt"}) << "no file half written";
  ASSERT_TRUE(W->CloseModule(D));
  UnRegisterClass(TDriftProbe::StaticClass());
}

// A data module that holds a control, nested where a control cannot stand, writes it among the
// module's own components, and such a text opens as a form: the save reads back as opening would,
// and is refused.
TEST_F(GuardTest, ADataModuleThatWouldOpenAsAFormIsNotSaved) {
  const std::string Text =
      "object DataModule4: TDataModule4\n"
      "  object DataSelector1: TDataSelector\n"
      "    object Panel1: TPanel\n"
      "    end\n"
      "  end\n"
      "end\n";
  std::string File = Write("Nested.txt", Text);
  TFormDesigner* D = W->OpenModule(File);
  ASSERT_TRUE(D);
  D->Module()->SetModified(true);
  Boxes.clear();
  W->SaveModule(D);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Type, mtError);
  EXPECT_EQ(scratch::Slurp(File), Text);
  ASSERT_TRUE(W->CloseModule(D));
}

// An auto-sized label or edit sized by hand (the inspector, the keys) takes its measured size back,
// so that the save reads back as written.
TEST_F(GuardTest, AnAutoSizedControlSizedByHandKeepsItsMeasuredSize) {
  const std::string Text =
      "object Form6: TForm6\n"
      "  Width = 400\n"
      "  Height = 300\n"
      "  object Label1: TLabel\n"
      "    Left = 8\n"
      "    Top = 8\n"
      "    Caption = '科目名の一覧'\n"
      "  end\n"
      "  object Edit1: TEdit\n"
      "    Left = 8\n"
      "    Top = 40\n"
      "    TabOrder = 0\n"
      "  end\n"
      "end\n";
  std::string File = Write("Unit6.txt", Text);
  TFormDesigner* D = W->OpenModule(File);
  ASSERT_TRUE(D);
  auto* L = DynCast<TLabel>(D->Root()->FindComponent("Label1"));
  auto* E = DynCast<TEdit>(D->Root()->FindComponent("Edit1"));
  ASSERT_TRUE(L && E);
  const int32_t LW = L->Width(), LH = L->Height(), EH = E->Height();
  TObjectInspector* I = W->Inspector();
  D->Select(L);
  I->SetValue(I->FindRow("Width"), IntToStr(LW + 1));
  EXPECT_EQ(L->Width(), LW);
  D->NudgeSelection(0, 3, true);
  EXPECT_EQ(L->Height(), LH);
  D->Select(E);
  I->SetValue(I->FindRow("Height"), IntToStr(EH + 5));
  EXPECT_EQ(E->Height(), EH);
  I->SetValue(I->FindRow("Width"), "200");
  EXPECT_EQ(E->Width(), 200) << "an edit measures only its height";
  Boxes.clear();
  W->SaveModule(D);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
  std::vector<String> Warnings;
  auto M = TDesignModule::Open(File, Warnings);
  EXPECT_EQ(M->Text(), D->Module()->Text());
}

// Stored sizes and places beyond any screen (a hostile or corrupt form) are taken at the bound
// where they are read: the form opens and shows without asking for an image of gigabytes, and
// what is saved reads back.
TEST_F(GuardTest, AHugeStoredSizeIsBoundedWhereItIsRead) {
  std::string File = Write("Huge.txt",
                           "object Form2: TForm2\n"
                           "  Left = -2000000000\n"
                           "  Top = 0\n"
                           "  Width = 2000000000\n"
                           "  Height = 379555555\n"
                           "  Caption = 'Form2'\n"
                           "  object Panel1: TPanel\n"
                           "    Left = 10\n"
                           "    Top = 10\n"
                           "    Width = 379555555\n"
                           "    Height = 379555555\n"
                           "  end\n"
                           "end\n");
  TFormDesigner* D = W->OpenModule(File);
  ASSERT_TRUE(D);
  UiTest::ProcessEvents();
  TCustomForm* F = D->Module()->Form();
  ASSERT_TRUE(F);
  EXPECT_EQ(F->Height(), MaxControlExtent);
  EXPECT_EQ(F->Width(), MaxControlExtent);
  EXPECT_EQ(F->Left(), -MaxControlExtent);
  auto* P = DynCast<TControl>(D->Root()->FindComponent("Panel1"));
  ASSERT_TRUE(P);
  EXPECT_LE(P->Height(), MaxControlExtent);
  SaveUiImage(W, "designer-huge-form");
  Boxes.clear();
  D->Module()->SetModified(true);
  W->SaveModule(D);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
  EXPECT_NE(scratch::Slurp(File).find("Height = 32767"), std::string::npos);
}

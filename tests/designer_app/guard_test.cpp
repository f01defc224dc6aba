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
    EXPECT_EQ(Boxes[0].Text, DesignMsg::EmptyName);
    EXPECT_EQ(Boxes[0].Type, mtError);
    EXPECT_EQ(I->FindRow("Name")->Value->Text(), Name);
  }
  W->SaveModule(D);
  std::vector<String> Warnings;
  EXPECT_NO_THROW(TDesignModule::Open(Dir.Path + "/Unit5.txt", Warnings));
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

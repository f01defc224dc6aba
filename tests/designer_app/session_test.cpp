// The designer driven as a person uses it, offscreen: modules opened together, components placed
// from the palette, selected, moved and sized with the mouse and the keys, deleted; properties
// edited in the inspector through their editors; saved, undone and closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "designer/DesignerWindow.h"
#include "designer/Packages.h"
#include "platform/rtl/Cp932.h"
#include "sample/Unit3.h"
#include "tests/support/ScratchFiles.h"
#include "tests/ui/UiFixture.h"

namespace fs = std::filesystem;

namespace {
using scratch::Slurp;
using scratch::Spit;

const char* const SmallForm =
    "object Form8: TForm8\n"
    "  Left = 100\n"
    "  Top = 80\n"
    "  Width = 420\n"
    "  Height = 260\n"
    "  Caption = '設計する画面'\n"
    "  Font.Charset = SHIFTJIS_CHARSET\n"
    "  Font.Color = clWindowText\n"
    "  Font.Height = -15\n"
    "  Font.Name = 'ＭＳ Ｐゴシック'\n"
    "  Font.Style = []\n"
    "  object Panel1: TPanel\n"
    "    Left = 0\n"
    "    Top = 0\n"
    "    Width = 412\n"
    "    Height = 120\n"
    "    Align = alTop\n"
    "    TabOrder = 0\n"
    "  end\n"
    "end\n";
}  // namespace

class SessionTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    RegisterStandardPalette();
    Dir = fs::temp_directory_path() / ("kivdesigner-session-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    Application->CreateForm(W);
    W->SetBounds(0, 0, 1100, 640);
    UiTest::ShowForm(W);
  }
  void TearDown() override {
    BoxAnswer = mrNo;
    if (W) W->Destroy();
    fs::remove_all(Dir);
    UiTestBase::TearDown();
  }
  fs::path Write(const char* Name, std::string_view Bytes) {
    fs::path P = Dir / Name;
    Spit(P, Bytes);
    return P;
  }
  // The form as the writer writes it, so that an unchanged save gives it back byte for byte.
  fs::path SmallFormFile() {
    std::vector<String> Warnings;
    fs::path P = Write("raw.txt", SmallForm);
    String Text = TDesignModule::Open(P.string(), Warnings)->Text();
    return Write("Unit8.txt", Text);
  }
  TDesignerWindow* W = nullptr;
  fs::path Dir;
};

// A form that cannot be read is told in one box that names its file; nothing opens.
TEST_F(SessionTest, AFormThatCannotBeReadIsToldWithItsFile) {
  struct TCase {
    const char* Name;
    const char* Text;
  } Cases[] = {
      {"Broken.txt", "object Form8: TForm8\n  Width = \n"},
      {"Unknown.txt", "object Form8: TForm8\n  object X: TNoSuchControl\n  end\nend\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Boxes.clear();
    fs::path P = Write(C.Name, C.Text);
    EXPECT_EQ(W->OpenModule(P.string()), nullptr);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text.rfind(P.string() + ": ", 0), 0u) << Boxes[0].Text;
  }
}

TEST_F(SessionTest, PlaceSelectMoveSizeDeleteWithUniqueNames) {
  TFormDesigner* D = W->OpenModule(SmallFormFile().string());
  ASSERT_TRUE(D);
  TCustomForm* F = D->Module()->Form();
  auto* Panel1 = DynCast<TPanel>(D->Root()->FindComponent("Panel1"));
  ASSERT_TRUE(Panel1 && F);
  UiTest::ProcessEvents();

  // The standard page's button, then a click into the panel: a label in the panel, on the grid.
  ASSERT_TRUE(W->PageButton("Standard"));
  UiTest::Click(W->PageButton("Standard"));
  ASSERT_TRUE(W->PaletteButton("TLabel"));
  UiTest::Click(W->PaletteButton("TLabel"));
  UiTest::Click(Panel1, 30, 40);
  auto* L1 = DynCast<TLabel>(D->Selection());
  ASSERT_TRUE(L1);
  EXPECT_EQ(L1->Name(), "Label1");
  EXPECT_EQ(L1->Parent(), Panel1);
  EXPECT_EQ(L1->Left(), 32);
  EXPECT_EQ(L1->Top(), 40);
  EXPECT_TRUE(L1->InState(csDesigning));
  // A second one on the form below the panel, then one more: each its own name.
  UiTest::Click(W->PaletteButton("TLabel"));
  UiTest::Click(F, 20, 150);
  auto* L2 = DynCast<TLabel>(D->Selection());
  ASSERT_TRUE(L2);
  EXPECT_EQ(L2->Name(), "Label2");
  EXPECT_EQ(L2->Parent(), F);
  UiTest::Click(W->PaletteButton("TButton"));
  UiTest::Click(Panel1, 100, 10);
  EXPECT_EQ(D->Selection()->Name(), "Button1");

  // Selecting by a click, moving with the keys (Shift sizes, Ctrl steps by the grid), and with
  // the mouse, which snaps to the grid.
  UiTest::Click(L1, 2, 2);
  EXPECT_EQ(D->Selection(), L1);
  UiTest::PressKey(F, VK_RIGHT);
  UiTest::PressKey(F, VK_DOWN, {ssShift});
  EXPECT_EQ(L1->Left(), 33);
  EXPECT_EQ(L1->Top(), 40);
  int32_t H = L1->Height();
  UiTest::PressKey(F, VK_DOWN);
  EXPECT_EQ(L1->Top(), 41);
  EXPECT_EQ(L1->Height(), H);
  UiTest::PressKey(F, VK_RIGHT, {ssCtrl});
  EXPECT_EQ(L1->Left(), 33 + DesignGrid().Size);
  UiTest::PressKey(F, VK_LEFT, {ssCtrl});
  UiTest::MousePress(L1, 3, 3);
  UiTest::MouseMove(L1, 13, 8);
  UiTest::MouseRelease(L1, 13, 8);
  EXPECT_EQ(L1->Left(), 40);
  EXPECT_EQ(L1->Top(), 48);

  SaveUiImage(W, "designer-form");

  // Deleting: the name is free again.
  UiTest::PressKey(F, VK_DELETE);
  EXPECT_EQ(D->Root()->FindComponent("Label1"), nullptr);
  EXPECT_EQ(D->UniqueName(TLabel::StaticClass()), "Label1");
  EXPECT_TRUE(D->Module()->Modified());

  // Undo gives the label back.
  W->Undo();
  D = W->Current();
  ASSERT_TRUE(D->Root()->FindComponent("Label1"));
}

TEST_F(SessionTest, InspectorEditsThroughTheEditorsAndRefusesBadValues) {
  TFormDesigner* D = W->OpenModule(SmallFormFile().string());
  ASSERT_TRUE(D);
  auto* Panel1 = DynCast<TPanel>(D->Root()->FindComponent("Panel1"));
  D->Select(Panel1);
  TObjectInspector* I = W->Inspector();
  // Declaration order, events apart.
  ASSERT_TRUE(I->FindRow("Align"));
  EXPECT_FALSE(I->FindRow("OnClick"));
  EXPECT_FALSE(I->FindRow("Name") == nullptr);

  // An enumeration from its drop-down list.
  auto* Align = I->FindRow("Align");
  ASSERT_TRUE(Align->Drop);
  UiTest::Click(Align->Drop);
  bool Found = false;
  for (TLabel* L : I->ListItems())
    if (L->Caption() == "alBottom") {
      UiTest::Click(L);
      Found = true;
      break;
    }
  ASSERT_TRUE(Found);
  EXPECT_EQ(Panel1->Align(), alBottom);

  // Typed numbers; a bad one shows the editor's error and changes nothing.
  struct TCase {
    const char* Row;
    const char* Text;
    bool Good;
  };
  const TCase Cases[] = {
      {"Height", "90", true},      {"Height", "9x", false},  {"BevelOuter", "bvSideways", false},
      {"Caption", "見出し", true}, {"Color", "clRed", true}, {"Color", "clNoSuch", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(String(C.Row) + " = " + C.Text);
    auto* R = I->FindRow(C.Row);
    ASSERT_TRUE(R);
    String Before = R->Value->Text();
    size_t Errors = Boxes.size() + this->Errors.size();
    UiTest::TypeText(R->Value, "");
    R->Value->SetText(C.Text);
    UiTest::PressKey(R->Value, VK_RETURN);
    R = I->FindRow(C.Row);
    if (C.Good) {
      EXPECT_EQ(R->Value->Text(), C.Text);
    } else {
      EXPECT_EQ(R->Value->Text(), Before);
      EXPECT_EQ(Boxes.size() + this->Errors.size(), Errors + 1);
      if (!this->Errors.empty()) {
        EXPECT_EQ(this->Errors.back(), DesignMsg::InvalidPropertyValue);
      }
    }
  }
  EXPECT_EQ(Panel1->Height(), 90);

  // Font opens below its row; a member of its style set turns on.
  ASSERT_TRUE(I->FindRow("Font")->Expand);
  UiTest::Click(I->FindRow("Font")->Expand);
  ASSERT_TRUE(I->FindRow("Font.Style"));
  UiTest::Click(I->FindRow("Font.Style")->Expand);
  auto* Bold = I->FindRow("Font.Style.fsBold");
  ASSERT_TRUE(Bold);
  I->SetValue(Bold, "True");
  EXPECT_TRUE(Panel1->Font()->Style().Contains(fsBold));
  EXPECT_EQ(I->FindRow("Font.Style")->Value->Text(), "[fsBold]");

  // Events on their own page: a new handler by name.
  I->ShowEvents(true);
  ASSERT_TRUE(I->FindRow("OnResize"));
  I->SetValue(I->FindRow("OnResize"), "Panel1Resize");
  EXPECT_NE(D->Module()->Text().find("OnResize = Panel1Resize"), String::npos);
}

TEST_F(SessionTest, UnchangedSaveIsByteIdenticalAndAChangedModuleAsksBeforeClosing) {
  String Book = String(KIV_BINARY_DIR) + "/share/kiv/SampleBook.kiv";
  fs::path Dm = Write("Unit3.txt", WithDataFile(Unit3FormText, Book));
  fs::path Fm = SmallFormFile();
  std::string DmBytes = Slurp(Dm), FmBytes = Slurp(Fm);
  TFormDesigner* DmD = W->OpenModule(Dm.string());
  TFormDesigner* FmD = W->OpenModule(Fm.string());
  ASSERT_TRUE(DmD && FmD);
  EXPECT_EQ(W->ModuleCount(), 2);
  W->SaveModule(DmD);
  W->SaveModule(FmD);
  EXPECT_EQ(Slurp(Dm), DmBytes);
  EXPECT_EQ(Slurp(Fm), FmBytes);

  // A change: closing asks; Cancel keeps it open, No closes without saving.
  FmD->Select(FmD->Root()->FindComponent("Panel1"));
  FmD->NudgeSelection(1, 0, false);
  BoxAnswer = mrCancel;
  EXPECT_FALSE(W->CloseModule(FmD));
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes.back().Type, mtConfirmation);
  EXPECT_EQ(W->ModuleCount(), 2);
  BoxAnswer = mrNo;
  EXPECT_TRUE(W->CloseModule(FmD));
  EXPECT_EQ(W->ModuleCount(), 1);
  EXPECT_EQ(Slurp(Fm), FmBytes);
  SaveUiImage(W, "designer-small");
}

// A form shows at the design area's corner wherever it is stored (a place far off, -32767, as a
// form saved on a screen no longer there has it), and an unchanged save keeps that place.
TEST_F(SessionTest, AFormStoredFarOffShowsInTheDesignAreaAndKeepsItsPlace) {
  const struct { int Left, Top; } Cases[] = {{-32767, -32767}, {-500, 40}, {100, 80}, {32767, 32767}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Left) + ", " + std::to_string(C.Top));
    std::string Text =
        "object Form8: TForm8\n  Left = " + std::to_string(C.Left) + "\n  Top = " + std::to_string(C.Top) +
        "\n  Width = 300\n  Height = 200\n  Color = clRed\n" +
        "  object Label1: TLabel\n    Left = 8\n    Top = 8\n    Caption = 'far'\n  end\nend\n";
    std::vector<String> Warnings;
    fs::path Raw = Write("far.txt", Text);
    fs::path P = Write("Far8.txt", TDesignModule::Open(Raw.string(), Warnings)->Text());
    std::string Bytes = Slurp(P);
    TFormDesigner* D = W->OpenModule(P.string());
    ASSERT_TRUE(D);
    // The form's colour fills most of a form-sized patch of the designer's window.
    UiTest::TSnapshot S = UiTest::Snapshot(W);
    SaveUiImage(W, "designer-far-" + std::to_string(C.Left));
    int Red = 0;
    for (TColor Px : S.Pixels) Red += Px == clRed;
    EXPECT_GT(Red, 292 * 172 * 9 / 10);
    W->SaveModule(D);
    EXPECT_EQ(Slurp(P), Bytes);
    EXPECT_TRUE(W->CloseModule(D));
  }
}

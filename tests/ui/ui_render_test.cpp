// A small stored form with every kind of control, read, filled and drawn offscreen to a PNG that a
// person can look at (build/ui-images/TestForm.png); the pixel layout is the stored one.
#include <fstream>
#include <sstream>

#include "UiFixture.h"
#include "platform/ui/Grids.h"
#include "platform/ui/TreeView.h"

namespace {

String ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

class UiRender : public UiTestBase {};

TEST_F(UiRender, TheStoredTestFormIsDrawnAtItsStoredPixels) {
  auto* Form = new TForm(Application);
  ReadComponentText(Form, ReadFile(std::string(KIV_TEST_DATA) + "/ui/TestForm.txt"));
  auto* Tree = DynCast<TTreeView>(Form->FindComponent("Tree"));
  auto* Lines = DynCast<TStringGrid>(Form->FindComponent("Lines"));
  ASSERT_TRUE(Tree && Lines);
  TTreeNode* Root = Tree->Items()->Add(nullptr, "資産");
  Tree->Items()->AddChild(Root, "現金");
  TTreeNode* Bank = Tree->Items()->AddChild(Root, "普通預金");
  Tree->Items()->AddChild(Root, "売掛金");
  Tree->Items()->AddChild(Bank, "第一銀行");
  Root->Expand(false);
  Tree->SetSelected(Bank);
  const char* Titles[] = {"日付", "摘要", "借方金額", "貸方金額"};
  for (int32_t C = 0; C < 4; ++C) Lines->SetCells(C, 0, Titles[C]);
  Lines->SetCells(0, 1, "2001/04/01");
  Lines->SetCells(1, 1, "前期繰越 & 利息");
  Lines->SetCells(2, 1, "1,234,500");
  Lines->SetCells(0, 2, "2001/04/25");
  Lines->SetCells(1, 2, "給与振込");
  Lines->SetCells(3, 2, "200,000");
  UiTest::ShowForm(Form);

  // The stored layout: the client area is the stored size less the frame, and Align fills it.
  EXPECT_EQ(Form->ClientWidth(), 592);
  EXPECT_EQ(Form->ClientHeight(), 272);
  const struct {
    const char* Name;
    TRect Bounds;
  } Cases[] = {
      {"Tree", Rect(0, 0, 180, 272)},      {"Splitter", Rect(180, 0, 185, 272)},
      {"Body", Rect(185, 0, 592, 272)},    {"Head", Rect(0, 0, 407, 31)},
      {"Lines", Rect(0, 31, 407, 231)},    {"Foot", Rect(0, 231, 407, 272)},
      {"NameEdit", Rect(175, 4, 321, 27)}, {"Show", Rect(200, 8, 367, 33)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* Control = DynCast<TControl>(Form->FindComponent(C.Name));
    ASSERT_NE(Control, nullptr);
    EXPECT_EQ(Control->BoundsRect(), C.Bounds) << RectToStr(Control->BoundsRect());
    EXPECT_EQ(UiTest::WidgetRect(Control), C.Bounds);
  }
  EXPECT_EQ(UiTest::TreeRows(Tree), (std::vector<String>{"資産", "  現金", "  普通預金", "  売掛金"}));
  EXPECT_EQ(UiTest::WidgetText(DynCast<TControl>(Form->FindComponent("NameEdit"))), "普通預金");
  // The panels' face is the button face, the tree's the window colour.
  EXPECT_EQ(UiTest::PixelAt(Form, 300, 240), ColorToRGB(clBtnFace));
  std::string File = SaveUiImage(Form, "TestForm");
  EXPECT_TRUE(std::filesystem::exists(File));
  Form->Destroy();
}

}  // namespace

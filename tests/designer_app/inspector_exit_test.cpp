// The inspector applies a value typed into a field when the field is left, by Tab or by a click
// elsewhere, as it does on Enter; a field that goes with its row applies nothing.
#include <gtest/gtest.h>

#include "designer/DesignerWindow.h"
#include "designer/Packages.h"
#include "tests/support/ScratchFiles.h"
#include "tests/ui/UiFixture.h"

class InspectorExitTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    RegisterStandardPalette();
    ASSERT_FALSE(Dir.Path.empty());
    File = Dir.Path + "/Unit7.txt";
    scratch::Spit(File,
                  "object Form7: TForm7\n"
                  "  Width = 400\n"
                  "  Height = 300\n"
                  "  object Label1: TLabel\n"
                  "    Left = 8\n"
                  "    Top = 8\n"
                  "    Caption = 'Label1'\n"
                  "  end\n"
                  "end\n");
    Application->CreateForm(W);
    W->SetBounds(0, 0, 1100, 640);
    UiTest::ShowForm(W);
  }
  void TearDown() override {
    BoxAnswer = mrNo;
    if (W) W->Destroy();
    UiTestBase::TearDown();
  }
  TDesignerWindow* W = nullptr;
  scratch::TScratchDir Dir{"kivdesigner-inspector"};
  std::string File;
};

TEST_F(InspectorExitTest, ATypedValueIsAppliedWhenTheFieldIsLeft) {
  TFormDesigner* D = W->OpenModule(File);
  ASSERT_TRUE(D);
  auto* L = DynCast<TLabel>(D->Root()->FindComponent("Label1"));
  ASSERT_TRUE(L);
  D->Select(L);
  TObjectInspector* I = W->Inspector();

  // Typed, then Tab.
  TEdit* Caption = I->FindRow("Caption")->Value;
  UiTest::Click(Caption);
  ASSERT_TRUE(UiTest::HasFocus(Caption));
  Caption->SelectAll();
  UiTest::TypeText(Caption, "科目");
  UiTest::PressKey(Caption, VK_TAB);
  UiTest::ProcessEvents();
  EXPECT_EQ(L->Caption(), "科目");
  EXPECT_TRUE(D->Module()->Modified());

  // Typed, then a click on the form.
  TEdit* Left = I->FindRow("Left")->Value;
  UiTest::Click(Left);
  Left->SelectAll();
  UiTest::TypeText(Left, "40");
  UiTest::Click(D->Module()->Form(), 300, 200);
  UiTest::ProcessEvents();
  EXPECT_EQ(L->Left(), 40);
  EXPECT_EQ(D->Selection(), D->Root()) << "the click selected the form";
  D->Select(L);

  // A value the property refuses is told once and not applied; the field shows the value again.
  TEdit* Top = W->Inspector()->FindRow("Top")->Value;
  UiTest::Click(Top);
  Top->SelectAll();
  UiTest::TypeText(Top, "x");
  Boxes.clear();
  UiTest::PressKey(Top, VK_TAB);
  UiTest::ProcessEvents();
  EXPECT_EQ(L->Top(), 8);
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(W->Inspector()->FindRow("Top")->Value->Text(), "8");

  // Typed, and the selection changes: nothing applies to the next component, nothing crashes.
  TEdit* Hint = W->Inspector()->FindRow("Hint")->Value;
  UiTest::Click(Hint);
  UiTest::TypeText(Hint, "ヒント");
  D->Select(D->Root());
  UiTest::ProcessEvents();
  EXPECT_NE(D->Root()->FindComponent("Label1"), nullptr);
}

// The designed form's own surface shows in the design area: its colour over its whole extent, the
// area's colour beyond it.
TEST_F(InspectorExitTest, TheFormsSurfaceIsPaintedInItsColourOverItsExtent) {
  scratch::Spit(File,
                "object Form7: TForm7\n"
                "  Left = 0\n"
                "  Top = 0\n"
                "  Width = 300\n"
                "  Height = 200\n"
                "  Caption = 'Form7'\n"
                "  Color = clYellow\n"
                "end\n");
  TFormDesigner* D = W->OpenModule(File);
  ASSERT_TRUE(D);
  UiTest::ProcessEvents();
  TCustomForm* F = D->Module()->Form();
  ASSERT_TRUE(F);
  SaveUiImage(W, "designer-form-surface");
  // Seen in the window, where the person sees it: inside the form's extent, and beyond it.
  TPoint In = W->ScreenToClient(F->ClientToScreen(TPoint{F->ClientWidth() - 3, F->ClientHeight() - 3}));
  TPoint Mid = W->ScreenToClient(F->ClientToScreen(TPoint{F->ClientWidth() / 2, F->ClientHeight() / 2}));
  TPoint Out = W->ScreenToClient(F->ClientToScreen(TPoint{F->Width() + 4, F->Height() + 4}));
  EXPECT_EQ(UiTest::PixelAt(W, Mid.X, Mid.Y), clYellow);
  EXPECT_EQ(UiTest::PixelAt(W, In.X, In.Y), clYellow);
  EXPECT_NE(UiTest::PixelAt(W, Out.X, Out.Y), clYellow);
}

// The wheel scrolls the inspector's rows, over a row's field as over the space between them.
TEST_F(InspectorExitTest, TheWheelScrollsTheRows) {
  TFormDesigner* D = W->OpenModule(File);
  ASSERT_TRUE(D);
  D->Select(D->Root()->FindComponent("Label1"));
  TObjectInspector* I = W->Inspector();
  ASSERT_GT(I->RowCount(), 10);
  TEdit* First = I->Row(0)->Value;
  int32_t Top3 = I->Row(3)->Value->Top();
  ASSERT_TRUE(First->Visible());
  UiTest::Wheel(I->Row(1)->Value, -1);  // towards the user: down the list
  EXPECT_FALSE(First->Visible());
  EXPECT_FALSE(I->Row(2)->Value->Visible());
  EXPECT_TRUE(I->Row(3)->Value->Visible());
  EXPECT_LT(I->Row(3)->Value->Top(), Top3);
  UiTest::Wheel(I->Row(3)->Value, 1);
  EXPECT_TRUE(First->Visible());
  UiTest::Wheel(I->Row(0)->Value, 5);  // past the top stays at the top
  EXPECT_TRUE(First->Visible());
  EXPECT_EQ(First->Top(), 0);
}

// A scroll bar beside the rows follows the wheel, and a click in its page area scrolls a page.
TEST_F(InspectorExitTest, TheScrollBarShowsAndMovesTheRows) {
  TFormDesigner* D = W->OpenModule(File);
  ASSERT_TRUE(D);
  D->Select(D->Root()->FindComponent("Label1"));
  TObjectInspector* I = W->Inspector();
  TScrollBar* Bar = I->ScrollBar();
  ASSERT_TRUE(Bar && UiTest::WidgetVisible(Bar));
  EXPECT_EQ(Bar->Max(), I->RowCount() - 1);
  EXPECT_EQ(Bar->Position(), 0);
  UiTest::Wheel(I->Row(1)->Value, -1);
  EXPECT_EQ(Bar->Position(), 3);
  UiTest::Click(Bar, Bar->Width() / 2, Bar->Height() - 24);
  EXPECT_GT(Bar->Position(), 3);
  EXPECT_FALSE(I->Row(Bar->Position() - 1)->Value->Visible());
  EXPECT_TRUE(I->Row(Bar->Position())->Value->Visible());
  EXPECT_EQ(I->Row(Bar->Position())->Value->Top(), 0);
  SaveUiImage(W, "designer-inspector-scrolled");
}

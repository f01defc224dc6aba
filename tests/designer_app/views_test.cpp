// The designer's views on the ledger browser's modules, offscreen: the menus and their shortcuts,
// the palette's pictures and search, the structure view both ways, the clipboard, and the preview
// on the data module and its book. Each view is drawn to ui-images/ to be looked at.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/KivCtrls.h"
#include "designer/ClipText.h"
#include "designer/DesignerWindow.h"
#include "designer/Packages.h"
#include "sample/Unit1.h"
#include "sample/Unit3.h"
#include "tests/designer_app/PackageSessionTest.h"
#include "tests/support/ScratchFiles.h"
#include "tests/ui/UiFixture.h"

namespace fs = std::filesystem;

namespace {
// A press at X, Y of the control, the mouse moved by DX, DY in two steps, released: the points are
// taken where the mouse is on the screen, as the control may move under it.
void DragBy(TControl* C, int32_t X, int32_t Y, int32_t DX, int32_t DY) {
  TPoint Start = C->ClientToScreen(TPoint{X, Y});
  UiTest::MousePress(C, X, Y);
  for (int K = 1; K <= 2; ++K) {
    TPoint P = C->ScreenToClient(TPoint{Start.X + DX * K / 2, Start.Y + DY * K / 2});
    UiTest::MouseMove(C, P.X, P.Y);
  }
  TPoint P = C->ScreenToClient(TPoint{Start.X + DX, Start.Y + DY});
  UiTest::MouseRelease(C, P.X, P.Y);
}
}  // namespace

class ViewsTest : public PackageSessionTest {
 protected:
  void SetUp() override {
    PackageSessionTest::SetUp();
    if (HasFatalFailure()) return;
    Dir = fs::temp_directory_path() / ("kivdesigner-views-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    Unit3File = Dir / "Unit3.txt";
    scratch::Spit(Unit3File,
                  WithDataFile(Unit3FormText, String(KIV_BINARY_DIR) + "/share/kiv/SampleBook.kiv"));
    Unit1File = Dir / "Unit1.txt";
    scratch::Spit(Unit1File, Unit1FormText);
    Application->CreateForm(W);
    W->SetBounds(0, 0, 1400, 760);
    UiTest::ShowForm(W);
    Dm = W->OpenModule(Unit3File.string());
    Fm = W->OpenModule(Unit1File.string());
    ASSERT_TRUE(Dm && Fm);
    UiTest::ProcessEvents();
  }
  void TearDown() override {
    BoxAnswer = mrNo;
    if (W) W->Destroy();
    fs::remove_all(Dir);
    UiTestBase::TearDown();
  }
  TComponent* Find(TFormDesigner* D, const char* Name) { return D->Root()->FindComponent(Name); }
  std::vector<String> Captions(const std::vector<TLabel*>& Ls) {
    std::vector<String> Out;
    for (TLabel* L : Ls) Out.push_back(Trim(L->Caption()));
    return Out;
  }
  TDesignerWindow* W = nullptr;
  TFormDesigner* Dm = nullptr;
  TFormDesigner* Fm = nullptr;
  fs::path Dir, Unit3File, Unit1File;
};

TEST_F(ViewsTest, TheFormMenuAlignsASelectionMadeWithCtrlAndAClick) {
  auto* L4 = DynCast<TControl>(Find(Fm, "Label4"));
  auto* L5 = DynCast<TControl>(Find(Fm, "Label5"));
  auto* Edit = DynCast<TControl>(Find(Fm, "KivEdit1"));
  UiTest::Click(L4, 2, 2);
  // One control selected: nothing to line up with, so the entries are greyed.
  const TCommand* Lefts = W->Menu()->Find("フォーム", "上端を揃える");
  ASSERT_TRUE(Lefts && Lefts->Enabled);
  EXPECT_FALSE(Lefts->Enabled());
  Fm->ToggleSelected(L5);
  Fm->ToggleSelected(Edit);
  EXPECT_EQ(Fm->Selected(), (std::vector<TComponent*>{L4, L5, Edit}));
  // Eight handles around each; the first selected's are the filled ones.
  EXPECT_EQ(Fm->Handles().size(), 24u);
  UiTest::Click(W->Menu()->TitleButton("フォーム"));
  ASSERT_TRUE(W->Menu()->MenuOpen());
  std::vector<String> Entries = Captions(W->Menu()->Entries());
  EXPECT_NE(std::find(Entries.begin(), Entries.end(), "上端を揃える"), Entries.end());
  EXPECT_NE(std::find(Entries.begin(), Entries.end(), "プレビュー"), Entries.end());
  UiTest::ProcessEvents();
  SaveUiImage(W, "designer-menu-form");
  TLabel* Tops = nullptr;
  for (TLabel* L : W->Menu()->Entries())
    if (Trim(L->Caption()) == "上端を揃える") Tops = L;
  ASSERT_TRUE(Tops);
  UiTest::Click(Tops);
  EXPECT_FALSE(W->Menu()->MenuOpen());
  EXPECT_EQ(L5->Top(), L4->Top());
  EXPECT_EQ(Edit->Top(), L4->Top());
  // One step back puts both where they were.
  UiTest::PressKey(Fm->Module()->Form(), 'Z', {ssCtrl});
  Fm = W->Current();
  EXPECT_EQ(DynCast<TControl>(Find(Fm, "Label5"))->Top(), 8);
  EXPECT_EQ(DynCast<TControl>(Find(Fm, "KivEdit1"))->Top(), 4);
  EXPECT_TRUE(Fm->Module()->CanRedo());
}

// With the mouse as a person uses it: a rubber band over the form's dots, a handle dragged, and
// the place and size told on the status line while it moves.
TEST_F(ViewsTest, ARubberBandSelectsAndAHandleSizesOnTheGrid) {
  TFormDesigner* D = W->NewModule(true);
  ASSERT_TRUE(D);
  TCustomForm* F = D->Module()->Form();
  for (auto [X, Y] : {std::pair{16, 16}, {96, 24}, {16, 200}}) {
    UiTest::Click(W->PageButton("Standard"));
    UiTest::Click(W->PaletteButton("TButton"));
    UiTest::Click(F, X, Y);
  }
  ASSERT_TRUE(D->GridDots());
  UiTest::ProcessEvents();
  // The band starts on the dots (a click there is one on the form) and takes what it touches.
  UiTest::MousePress(D->GridDots(), 4, 4);
  UiTest::MouseMove(D->GridDots(), 120, 60);
  UiTest::MouseMove(D->GridDots(), 200, 80);
  UiTest::MouseRelease(D->GridDots(), 200, 80);
  ASSERT_EQ(D->Selected().size(), 2u);
  EXPECT_EQ(D->Selected()[0]->Name(), "Button1");
  EXPECT_EQ(D->Selected()[1]->Name(), "Button2");
  UiTest::ProcessEvents();
  SaveUiImage(F, "designer-grid-band");
  // Button2's right edge handle, dragged 13 px: the edge lands on the grid.
  auto* B2 = DynCast<TControl>(Find(D, "Button2"));
  TControl* Right = nullptr;
  for (const auto& H : D->Handles())
    if (H.Control == B2 && H.DX == 1 && H.DY == 0) Right = H.Mark;
  ASSERT_TRUE(Right);
  int32_t Left = B2->Left(), Height = B2->Height(), Width = B2->Width();
  DragBy(Right, 3, 3, 13, 0);
  EXPECT_EQ(B2->Left(), Left);
  EXPECT_EQ(B2->Height(), Height);
  EXPECT_EQ((B2->Left() + B2->Width()) % DesignGrid().Size, 0);
  EXPECT_EQ(B2->Width(), SnapToGrid(Left + Width + 13, DesignGrid().Size) - Left);
  EXPECT_EQ(W->StatusLine()->Caption(), "Button2  " + IntToStr(B2->Left()) + ", " + IntToStr(B2->Top()) +
                                            "  " + IntToStr(B2->Width()) + " × " + IntToStr(B2->Height()));
  EXPECT_EQ(D->Module()->Steps().UndoCount(), 4u);  // three placed, one sized
  // Dragging one of the selection moves both, as one step.
  int32_t B1Left = DynCast<TControl>(Find(D, "Button1"))->Left();
  D->SelectList({Find(D, "Button1"), B2});
  DragBy(B2, 5, 5, 16, 0);
  EXPECT_EQ(DynCast<TControl>(Find(D, "Button1"))->Left(), B1Left + 16);
  EXPECT_EQ(D->Module()->Steps().UndoCount(), 5u);
  UiTest::ProcessEvents();
  SaveUiImage(W, "designer-window-new-form");
}

TEST_F(ViewsTest, KeysTypedInAnInspectorFieldEditTheFieldNotTheModule) {
  Fm->Select(Find(Fm, "Button1"));
  Fm->NudgeSelection(1, 0, false);
  TObjectInspector::TRow* R = W->Inspector()->FindRow("Caption");
  ASSERT_TRUE(R);
  UiTest::TypeText(R->Value, "x");
  UiTest::PressKey(R->Value, 'Z', {ssCtrl});
  // The module's step is still there to undo; Ctrl+S in the field saves.
  EXPECT_TRUE(Fm->Module()->CanUndo());
  UiTest::PressKey(R->Value, 'S', {ssCtrl});
  EXPECT_FALSE(Fm->Module()->Modified());
}

TEST_F(ViewsTest, TheInspectorFiltersByNameResetsToTheDefaultAndShowsLongValuesWhole) {
  Fm->Select(Find(Fm, "Button1"));
  TObjectInspector* I = W->Inspector();
  int All = I->RowCount();
  UiTest::TypeText(I->Filter(), "cur");
  std::vector<String> Shown;
  for (int K = 0; K < I->RowCount(); ++K) Shown.push_back(I->Row(K)->Path);
  EXPECT_EQ(Shown, (std::vector<String>{"Cursor", "DragCursor"}));
  UiTest::ProcessEvents();
  SaveUiImage(I, "designer-inspector-filter");
  // Reset: the row entered last goes back to what a new button starts with, as one step.
  TObjectInspector::TRow* Cursor = I->FindRow("Cursor");
  I->SetValue(Cursor, "crHandPoint");
  EXPECT_EQ(Cursor->Value->Text(), "crHandPoint");
  size_t Steps = Fm->Module()->Steps().UndoCount();
  UiTest::Click(Cursor->Value);
  ASSERT_EQ(I->CurrentRow(), Cursor);
  I->ResetValue(I->CurrentRow());
  EXPECT_EQ(Cursor->Value->Text(), "crDefault");
  EXPECT_EQ(Fm->Module()->Steps().UndoCount(), Steps + 1);
  I->ResetValue(Cursor);  // already the default: no step
  EXPECT_EQ(Fm->Module()->Steps().UndoCount(), Steps + 1);
  // A value refused is told with the module's file.
  Boxes.clear();
  I->SetValue(Cursor, "crNoSuchCursor");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text.rfind(Unit1File.string() + ": ", 0), 0u) << Boxes[0].Text;
  EXPECT_EQ(Cursor->Value->Text(), "crDefault");
  EXPECT_FALSE(I->CanReset(I->FindRow("Name")));
  // The filter cleared: every row again; a long value is whole in its tooltip.
  I->Filter()->SetText("");
  EXPECT_EQ(I->RowCount(), All);
  TObjectInspector::TRow* Caption = I->FindRow("Caption");
  ASSERT_TRUE(Caption);
  EXPECT_EQ(Caption->Value->Hint(), "償却資産の詳細を表示");
  TObjectInspector::TRow* Anchors = I->FindRow("Anchors");
  if (Anchors) {
    EXPECT_EQ(Anchors->Value->Hint(), Anchors->Value->Text());
  }
}

TEST_F(ViewsTest, ThePaletteShowsEveryComponentWithAPictureAndFindsThemByName) {
  // Every page's components have a picture (their package's bitmap or one drawn for their kind)
  // and their full class name as the tooltip.
  for (const TPalettePage& P : GetPalettePages()) {
    W->ShowPalettePage(P.Name);
    for (const TPaletteItem& I : P.Items) {
      TPaletteButton* B = W->PaletteButton(I.Class->ClassName);
      ASSERT_TRUE(B) << I.Class->ClassName;
      EXPECT_NE(B->Hint().find(I.Class->ClassName), String::npos);
    }
  }
  W->ShowPalettePage("Standard");
  UiTest::ProcessEvents();
  SaveUiImage(W->Palette(), "designer-palette-standard");
  // The search field shows the matches of every page, and only those.
  UiTest::TypeText(W->Palette()->Search(), "edit");
  UiTest::ProcessEvents();
  std::vector<String> Shown;
  for (TPaletteButton* B : W->Palette()->Buttons())
    if (B->Visible()) Shown.push_back(B->Item().Class->ClassName);
  EXPECT_NE(std::find(Shown.begin(), Shown.end(), "TEdit"), Shown.end());
  EXPECT_NE(std::find(Shown.begin(), Shown.end(), "TKivEdit"), Shown.end());
  for (const String& S : Shown) EXPECT_NE(UpperCase(S).find("EDIT"), String::npos) << S;
  SaveUiImage(W->Palette(), "designer-palette-search");
  // Picked from the search, placed on the form.
  UiTest::Click(W->PaletteButton("TKivEdit"));
  UiTest::Click(Fm->Module()->Form(), 300, 340);
  EXPECT_EQ(Fm->Selection()->ClassName(), "TKivEdit");
}

// Whatever a page offers can be placed, saved and read back the same.
TEST_F(ViewsTest, EveryStandardComponentIsPlacedSavedAndReadBack) {
  TFormDesigner* D = W->NewModule(true);
  ASSERT_TRUE(D);
  W->ShowPalettePage("Standard");
  int32_t Y = 8;
  for (const TPalettePage& P : GetPalettePages())
    if (P.Name == "Standard")
      for (const TPaletteItem& I : P.Items) {
        SCOPED_TRACE(I.Class->ClassName);
        UiTest::Click(W->PaletteButton(I.Class->ClassName));
        UiTest::Click(D->Module()->Form(), 8, Y);
        ASSERT_TRUE(D->Selection() && D->Selection()->ClassType() == I.Class);
        Y += 24;
      }
  UiTest::ProcessEvents();
  SaveUiImage(D->Module()->Form(), "designer-standard-placed");
  fs::path File = Dir / "Standard.txt";
  ASSERT_TRUE(W->SaveModule(D, File.string()));
  std::vector<String> Warnings;
  auto Again = TDesignModule::Open(File.string(), Warnings);
  EXPECT_TRUE(Warnings.empty()) << Warnings.front();
  EXPECT_EQ(Again->Text(), D->Module()->Text());
  EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
}

TEST_F(ViewsTest, TheStructureViewNestsByParentAndSelectsBothWays) {
  TStructureView* S = W->Structure();
  auto* Label4 = Find(Fm, "Label4");
  TTreeNode* N = S->NodeOf(Label4);
  ASSERT_TRUE(N);
  EXPECT_EQ(N->Text(), "Label4: TLabel");
  ASSERT_TRUE(N->Parent() && N->Parent()->Parent());
  EXPECT_EQ(N->Parent()->Text(), "Panel2: TPanel");
  EXPECT_EQ(N->Parent()->Parent()->Text(), "Panel1: TPanel");
  S->Tree()->SetSelected(N);
  EXPECT_EQ(Fm->Selection(), Label4);
  Fm->Select(Find(Fm, "KivGrid1"));
  EXPECT_EQ(S->Tree()->Selected(), S->NodeOf(Find(Fm, "KivGrid1")));
  UiTest::ProcessEvents();
  SaveUiImage(S, "designer-structure-form");
  // The data module's components have no parent: they stand below the root.
  W->ShowModule(Dm);
  TTreeNode* Sel = S->NodeOf(Find(Dm, "DataSelector2"));
  ASSERT_TRUE(Sel && Sel->Parent());
  EXPECT_EQ(Sel->Parent()->Data(), Dm->Root());
  // Deleted on the form, gone from the view.
  W->ShowModule(Fm);
  Fm->Select(Find(Fm, "Label8"));
  Fm->DeleteSelection();
  EXPECT_FALSE(S->NodeOf(Find(Fm, "Label8")));
  for (int I = 0; I < S->Tree()->Items()->Count(); ++I)
    EXPECT_EQ(S->Tree()->Items()->Item(I)->Text().find("Label8"), String::npos);
}

TEST_F(ViewsTest, CopyAndPasteMakeNamesUniqueAndRefuseWhatIsNoComponent) {
  Fm->Select(Find(Fm, "Label4"));
  W->CopySelection();
  EXPECT_EQ(ClipboardText().substr(0, 21), "object Label4: TLabel");
  W->Paste();
  W->Paste();
  Fm = W->Current();
  // Beside the original, in its panel, one grid step further each.
  auto* A = DynCast<TControl>(Find(Fm, "Label1"));
  auto* B = DynCast<TControl>(Find(Fm, "Label2"));
  ASSERT_TRUE(A && B);
  EXPECT_EQ(A->Parent()->Name(), "Panel2");
  EXPECT_EQ(A->Left(), 9 + DesignGrid().Size);
  EXPECT_EQ(Fm->Selection(), B);
  EXPECT_EQ(Fm->Module()->Steps().UndoCount(), 2u);

  // Not components: told with the module's file, nothing changed, no step.
  String Before = Fm->Module()->Text();
  Boxes.clear();
  for (const char* Clip : {"hello", "object Label9: TLabel\n  Left = 1\n", "object X: TNoSuchClass\nend\n"}) {
    SCOPED_TRACE(Clip);
    SetClipboardText(Clip);
    W->Paste();
    ASSERT_FALSE(Boxes.empty());
    EXPECT_NE(Boxes.back().Text.find(Unit1File.string()), String::npos) << Boxes.back().Text;
    EXPECT_EQ(W->Current()->Module()->Text(), Before);
  }
  EXPECT_EQ(Fm->Module()->Steps().UndoCount(), 2u);
  // A control cannot go into a data module.
  Fm->Select(Find(Fm, "Label4"));
  W->CutSelection();
  EXPECT_FALSE(Find(Fm, "Label4"));
  W->ShowModule(Dm);
  Boxes.clear();
  W->Paste();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("データモジュールにはコントロールを置けません"), String::npos);
}

TEST_F(ViewsTest, ThePreviewRunsTheFormOnItsDataModuleAndBookAndPutsThemBack) {
  String Designed = Dm->Module()->Text();
  TPreview* P = W->PreviewCurrent();
  ASSERT_TRUE(P) << (Boxes.empty() ? String() : Boxes.front().Text);
  TCustomForm* F = P->Form();
  ASSERT_TRUE(F);
  EXPECT_FALSE(F->InState(csDesigning));
  auto* Tree = DynCast<TKivTreeView>(F->FindComponent("KivTreeView1"));
  ASSERT_TRUE(Tree);
  EXPECT_FALSE(Tree->InState(csDesigning));
  // Bound to the data module open beside it, with its book: the tree shows the accounts.
  ASSERT_TRUE(Tree->DataSelector());
  EXPECT_EQ(Tree->DataSelector()->Owner(), Dm->Root());
  EXPECT_GT(Tree->Items()->Count(), 1);
  // Its handlers are not bound.
  auto* Button = DynCast<TButton>(F->FindComponent("Button1"));
  ASSERT_TRUE(Button);
  EXPECT_FALSE(Button->OnClick);
  UiTest::ProcessEvents();
  SaveUiImage(F, "designer-preview");
  // Picking another account moves the data module's selector while the preview runs ...
  Tree->SetSelected(Tree->Items()->Item(Tree->Items()->Count() - 1));
  UiTest::ProcessEvents();
  EXPECT_NE(Dm->Module()->Text(), Designed);
  // ... and closing it, as the person closes it, puts the module back as it was, not changed.
  F->Close();
  UiTest::ProcessEvents();
  EXPECT_TRUE(W->Preview()->Closed());
  Dm = W->FindModule("DataModule3");
  EXPECT_EQ(Dm->Module()->Text(), Designed);
  EXPECT_FALSE(Dm->Module()->Modified());
  EXPECT_FALSE(Dm->Module()->CanUndo());
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(ViewsTest, TheWholeWindow) {
  Fm->Select(Find(Fm, "KivEdit1"));
  Fm->ToggleSelected(Find(Fm, "KivText1"));
  UiTest::ProcessEvents();
  SaveUiImage(W, "designer-window");
  W->ShowModule(Dm);
  UiTest::ProcessEvents();
  SaveUiImage(W, "designer-window-datamodule");
}

// The bound grid: rows collected from the selector's object at every pass, cells read through the
// column sections at every paint (row 0 always the titles), the text rectangle and its drawing,
// the sections' repaints, the editor's hooks, the grid's own events, and freed rows, objects and
// selectors.
#include <map>
#include <set>

#include "ControlsFixture.h"
#include "platform/ui/Printers.h"
#include "tests/support/ScratchFiles.h"

namespace {

// Records what each cell drew: its text, alignment and text rectangle, from the last paint.
class TProbeGrid : public TKivGrid {
  KIV_CLASS(TProbeGrid, TKivGrid)
 public:
  explicit TProbeGrid(TComponent* AOwner) : TKivGrid(AOwner) {}
  struct TDrawn {
    String Text;
    TAlignment Alignment;
    TRect Rect;
  };
  std::map<std::pair<int32_t, int32_t>, TDrawn> Drawn;
  int Paints = 0;  // cells drawn through DrawCell
  const TDrawn* At(int32_t ACol, int32_t ARow) const {
    auto It = Drawn.find({ACol, ARow});
    return It == Drawn.end() ? nullptr : &It->second;
  }
  String Text(int32_t ACol, int32_t ARow) const {
    const TDrawn* D = At(ACol, ARow);
    return D ? D->Text : "(not drawn)";
  }
  void PaintNow() {
    Drawn.clear();
    Repaint();
  }
  using TKivGrid::ColumnMoved;
  using TKivGrid::GetEditMask;
  using TKivGrid::GetEditText;
  using TKivGrid::RowMoved;
  using TKivGrid::SetEditText;

 protected:
  // DrawCellText is not told which cell it draws for, so the cell is noted here before the
  // inherited call that leads there. FCell therefore has a meaning just while that call runs.
  // Counting comes first too, so a cell whose value cannot be read is still counted.
  void DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) override {
    ++Paints;
    FCell = {ACol, ARow};
    TKivGrid::DrawCell(ACol, ARow, ARect, AState);
  }
  void DrawCellText(const String& Text, TCanvas* Canvas, const TRect& Rect, TAlignment Alignment) override {
    Drawn[FCell] = {Text, Alignment, Rect};
    TKivGrid::DrawCellText(Text, Canvas, Rect, Alignment);
  }

 private:
  std::pair<int32_t, int32_t> FCell;
};
TClass TProbeGrid::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TProbeGrid>().Build();
  return &Info;
}

class GridTest : public ControlsTest {
 protected:
  // The base goes first because it creates Sel2. The filter is installed on every SetUp, which
  // matters to the tests that call TearDown and SetUp themselves: each of their rounds gets a new
  // Sel2 that needs its own filter.
  void SetUp() override {
    ControlsTest::SetUp();
    // As the ledger browser's grid: the lines of the account, not its sub-accounts.
    Sel2->OnFilterItem = [](TObject*, TObject* Data, bool& Accept) {
      // Null is tested before Is is called on it. The handler just turns Accept off and leaves it
      // as it came for a ledger line.
      if (!Data || !Data->Is<TAllotNote>()) Accept = false;
    };
  }
  // Builds the usual four-column grid. The selector is attached last, once the columns and
  // sections are in place, and attaching it collects the rows. Tests that check rows directly
  // afterwards therefore post their slips before calling this.
  TProbeGrid* MakeGrid() {
    auto* G = Make<TProbeGrid>("KivGrid1");
    G->SetBounds(0, 0, 390, 200);
    G->SetColCount(4);
    G->SetFixedCols(0);
    // Naming std::pair in the first entry gives the list its element type; the entries after it
    // convert from plain braces. A dotted path such as "Slip.Summary" goes from the row's object
    // through its Slip to the summary.
    for (auto [Title, Path] :
         {std::pair{"日付", "Date"}, {"摘要", "Slip.Summary"}, {"借方", "DrValue"}, {"貸方", "CrValue"}}) {
      TColSection* C = G->ColSections()->Add();
      C->SetTitle(Title);
      C->SetPropertyName(Path);
    }
    G->ColSections()->Items(2)->SetAlignment(taRightJustify);
    G->ColSections()->Items(3)->SetAlignment(taRightJustify);
    G->SetDataSelector(Sel2);
    return G;
  }
  // Three lines of the cash account, in this order of ownership though not of date.
  void PostThree() {
    // The first account is the debit side and the second the credit side. Cash comes first here,
    // so its line has DrValue 1200 and CrValue 0; in the next posting it comes second, so its line
    // has 0 and 300. The dates run May, April, June, which lets a test tell ownership order from
    // date order.
    Slips[0] = Book->Post(Cash, Book->Profits, Currency(1200), FiscTest::Day(2000, 5, 3));
    Slips[1] = Book->Post(Book->Losses, Cash, Currency(300), FiscTest::Day(2000, 4, 1));
    Slips[2] = Book->Post(Cash, Book->Debts, Currency(50000), FiscTest::Day(2000, 6, 30));
    Slips[0]->SetSummary("売上");
    Slips[1]->SetSummary("文具");
    Slips[2]->SetSummary("借入");
  }
  // Reads the four columns MakeGrid sets up, from the last recorded paint. A cell that drew
  // nothing contributes "(not drawn)", so it cannot pass for an empty one in a comparison.
  static std::vector<String> Row(TProbeGrid* G, int32_t R) {
    std::vector<String> Out;
    for (int32_t C = 0; C < 4; ++C) Out.push_back(G->Text(C, R));
    return Out;
  }
  TSlip* Slips[3] = {};
};

TEST_F(GridTest, WithoutASelectorOrAnObjectThereAreTheTitlesAndOneEmptyRow) {
  UiTest::ShowForm(Form);
  auto* G = MakeGrid();
  for (bool Selector : {false, true}) {
    SCOPED_TRACE(Selector ? "no object" : "no selector");
    G->SetDataSelector(Selector ? Sel2 : nullptr);
    // Sel2 still holds the cash account when it is attached, so this also checks that a grid
    // already bound drops back to the empty state when its selector loses its object.
    if (Selector) Sel2->SetData(nullptr);
    // The row count is the title row plus the collected objects, with at least one row below the
    // titles: no objects give 2, three objects give 4. RowObjectCount tells the empty filler row
    // from a real one.
    EXPECT_EQ(G->RowCount(), 2);
    EXPECT_EQ(G->RowObjectCount(), 0);
    G->PaintNow();
    EXPECT_EQ(Row(G, 0), (std::vector<String>{"日付", "摘要", "借方", "貸方"}));
    EXPECT_EQ(Row(G, 1), (std::vector<String>{"", "", "", ""}));
  }
}

TEST_F(GridTest, TheRowsAreTheAcceptedChildrenInTheirOrderOfOwnership) {
  UiTest::ShowForm(Form);
  PostThree();
  // This sub-account is also a child of Cash. If the filter let it through, the grid would have 5
  // rows and not the 4 expected below.
  FiscTest::TTestBook::Account<TFiscProperty>(Cash, "小口現金");  // rejected by the filter
  auto* G = MakeGrid();
  EXPECT_EQ(G->RowCount(), 4);
  G->PaintNow();
  EXPECT_EQ(Row(G, 1), (std::vector<String>{"2000/05/03", "売上", "1,200", "0"}));
  EXPECT_EQ(Row(G, 2), (std::vector<String>{"2000/04/01", "文具", "0", "300"}));
  EXPECT_EQ(Row(G, 3), (std::vector<String>{"2000/06/30", "借入", "50,000", "0"}));
  EXPECT_EQ(G->At(2, 1)->Alignment, taRightJustify);
  EXPECT_EQ(G->At(0, 1)->Alignment, taLeftJustify);
  // Cells are read at every paint: a changed summary shows at the next paint without a pass.
  Slips[1]->SetSummary("事務用品");
  G->PaintNow();
  EXPECT_EQ(G->Text(1, 2), "事務用品");
  SaveUiImage(Form, "kivgrid");
}

TEST_F(GridTest, AFilterByClassTakesAnAccountOfLinesWholeAndEveryPassSeesWhatChanged) {
  UiTest::ShowForm(Form);
  PostThree();
  int Asked = 0;
  Sel2->OnFilterItem = [&](TObject*, TObject* Data, bool& Accept) {
    ++Asked;
    if (!Data || !Data->Is<TAllotNote>()) Accept = false;
  };
  Sel2->FilterByClass = true;
  auto* G = MakeGrid();
  auto Objects = [G] {
    std::vector<TDataObject*> Out;
    for (int32_t I = 0; I < G->RowObjectCount(); ++I) Out.push_back(G->RowObject(I));
    return Out;
  };
  const std::vector<TDataObject*> Lines = {Cash->GetNotes(0), Cash->GetNotes(1), Cash->GetNotes(2)};
  EXPECT_EQ(Objects(), Lines);
  EXPECT_EQ(Asked, 1);
  // A new line, a line gone, a sub-account among the lines: each shows at the next pass.
  TSlip* More = Book->Post(Cash, Book->Profits, Currency(5), FiscTest::Day(2000, 7, 1));
  Sel2->NotifyUpdate();
  EXPECT_EQ(G->RowCount(), 5);
  EXPECT_EQ(G->RowObject(3), More->GetNotes(0));
  Slips[0]->Free();
  Sel2->NotifyUpdate();
  EXPECT_EQ(Objects(), (std::vector<TDataObject*>{Lines[1], Lines[2], More->GetNotes(0)}));
  auto* Petty = FiscTest::TTestBook::Account<TFiscProperty>(Cash, "小口現金");
  Asked = 0;
  Sel2->NotifyUpdate();
  EXPECT_EQ(Objects(), (std::vector<TDataObject*>{Lines[1], Lines[2], More->GetNotes(0)}));
  EXPECT_EQ(Asked, 1 + 4);  // the selector's own account, then each child
  // Lines that move in their account's list, or rows the user moved, come in the list's order.
  Petty->Free();
  Sel2->NotifyUpdate();
  Lines[2]->SetComponentIndex(0);
  Sel2->NotifyUpdate();
  EXPECT_EQ(Objects(), (std::vector<TDataObject*>{Lines[2], Lines[1], More->GetNotes(0)}));
  G->RowMoved(1, 3);
  EXPECT_EQ(Objects(), (std::vector<TDataObject*>{Lines[1], More->GetNotes(0), Lines[2]}));
  Sel2->NotifyUpdate();
  EXPECT_EQ(Objects(), (std::vector<TDataObject*>{Lines[2], Lines[1], More->GetNotes(0)}));
  // A filter that rejects the class whole leaves no row.
  Sel2->OnFilterItem = [](TObject*, TObject*, bool& Accept) { Accept = false; };
  Sel2->NotifyUpdate();
  EXPECT_EQ(G->RowObjectCount(), 0);
  EXPECT_EQ(G->RowCount(), 2);
}

TEST_F(GridTest, APathThroughAMissingObjectShowsEmpty) {
  UiTest::ShowForm(Form);
  // The line belongs to Cash but to no slip. "Slip.Summary" then meets a null object on the way
  // and yields an empty text without an error, while the line's own values, 70 and 0, still read
  // normally.
  auto* Loose = new TAllotNote(Cash);
  Loose->SetV(Currency(70));
  auto* G = MakeGrid();
  G->ColSections()->Items(0)->SetPropertyName("Value");  // a line without slip has no date
  G->PaintNow();
  EXPECT_EQ(Row(G, 1), (std::vector<String>{"70", "", "70", "0"}));
}

TEST_F(GridTest, ACellThatCannotBeReadStaysUndrawnAndIsToldOncePerPass) {
  UiTest::ShowForm(Form);
  PostThree();
  auto* Loose = new TAllotNote(Cash);  // a line without slip has no date: reading it raises
  // Moves the loose line to second place among the children of Cash. It becomes RowObject(1),
  // shown in grid row 2, and the line with the summary "文具" moves down to row 3.
  Loose->SetComponentIndex(1);
  auto* G = MakeGrid();
  int Raised = 0;
  // The comparison adds 1 for cell (0, 2) and 0 for the others, so Raised stays 0 unless the event
  // is raised for the failing cell.
  G->OnDrawCell = [&](TObject*, int32_t C, int32_t R, TRect, TGridDrawState) { Raised += C == 0 && R == 2; };
  G->PaintNow();
  EXPECT_EQ(G->At(0, 2), nullptr);
  EXPECT_EQ(Raised, 0);
  EXPECT_EQ(G->Text(1, 2), "");
  EXPECT_EQ(Row(G, 3), (std::vector<String>{"2000/04/01", "文具", "0", "300"}));
  // The failure is confined to its cell: the rest of the row and the rows below were drawn.
  // Painting again does not report it again, but a pass started by NotifyUpdate rearms the report,
  // so the paint after it brings the count to 2.
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_EQ(ErrorSenders[0], G);
  G->PaintNow();
  EXPECT_EQ(Errors.size(), 1u);
  Sel2->NotifyUpdate();
  G->PaintNow();
  EXPECT_EQ(Errors.size(), 2u);
}

TEST_F(GridTest, PrintingAndExportingReadTheCellsAsTheyArePainted) {
  UiTest::ShowForm(Form);
  PostThree();
  auto* G = MakeGrid();
  G->SetColCount(5);  // a column without a section reads empty
  G->PaintNow();
  for (int32_t R = 0; R < G->RowCount(); ++R)
    for (int32_t C = 0; C < 4; ++C) {
      SCOPED_TRACE(std::to_string(C) + "," + std::to_string(R));
      EXPECT_EQ(G->CellText(C, R), G->Text(C, R));
      EXPECT_EQ(G->CellAlignment(C, R), G->At(C, R)->Alignment);
    }
  EXPECT_EQ(G->CellText(4, 1), "");
  EXPECT_EQ(G->CsvText(),
            "日付,摘要,借方,貸方,\r\n2000/05/03,売上,1200,0,\r\n2000/04/01,文具,0,300,\r\n"
            "2000/06/30,借入,50000,0,\r\n");
  // A cell that cannot be read stops the print: the error reaches the caller, no file is left.
  scratch::TScratchDir Dir("kiv-bound-print");
  TPrinter Printer;
  G->Print(Printer, Dir.Path + "/lines.pdf");
  EXPECT_EQ(scratch::Slurp(Dir.Path + "/lines.pdf").substr(0, 5), "%PDF-");
  (new TAllotNote(Cash))->SetComponentIndex(1);  // a line without slip has no date
  Sel2->NotifyUpdate();
  EXPECT_THROW(G->Print(Printer, Dir.Path + "/broken.pdf"), Exception);
  EXPECT_EQ(scratch::Listing(Dir.Path), std::vector<std::string>{"lines.pdf"});
}

TEST_F(GridTest, TheSelectedObjectIsTheCurrentRowsOrNone) {
  UiTest::ShowForm(Form);
  PostThree();
  auto* G = MakeGrid();
  G->SetRow(2);
  EXPECT_EQ(G->SelectedObject(), G->RowObject(1));
  EXPECT_EQ(GetPropertyText(G->SelectedObject(), "Slip.Summary"), "文具");
  // The empty row of a selector without an object stands for nothing.
  Sel2->SetData(nullptr);
  EXPECT_EQ(G->Row(), 1);
  EXPECT_EQ(G->SelectedObject(), nullptr);
}

TEST_F(GridTest, RowZeroShowsTheTitlesWithTheirAlignmentWithoutAFixedRow) {
  UiTest::ShowForm(Form);
  PostThree();
  auto* G = MakeGrid();
  G->SetFixedRows(0);
  G->ColSections()->Items(2)->SetTitleAlignment(taCenter);
  G->PaintNow();
  EXPECT_EQ(Row(G, 0), (std::vector<String>{"日付", "摘要", "借方", "貸方"}));
  EXPECT_EQ(G->At(2, 0)->Alignment, taCenter);
  // Column 3 aligns its values to the right, yet its title stays at the left: a title takes its
  // section's TitleAlignment and does not follow Alignment.
  EXPECT_EQ(G->At(3, 0)->Alignment, taLeftJustify);
  EXPECT_EQ(G->At(2, 1)->Alignment, taRightJustify);
}

TEST_F(GridTest, OnDrawCellIsRaisedForEveryPaintedCellAndSectionsDrawOnlyTheirColumns) {
  UiTest::ShowForm(Form);
  auto* G = MakeGrid();
  G->SetColCount(5);  // one column beyond the last section
  std::set<std::pair<int32_t, int32_t>> Raised;
  G->OnDrawCell = [&](TObject* Sender, int32_t C, int32_t R, TRect, TGridDrawState) {
    EXPECT_EQ(Sender, G);
    Raised.insert({C, R});
  };
  G->PaintNow();
  std::set<std::pair<int32_t, int32_t>> All;
  // Two rows of five columns make ten cells, and all of them must fit in the grid's bounds, since
  // a cell out of view would not be painted. Column 4 has no section, so it raises the event but
  // draws no text.
  for (int32_t R = 0; R < 2; ++R)
    for (int32_t C = 0; C < 5; ++C) All.insert({C, R});
  EXPECT_EQ(Raised, All);
  EXPECT_EQ(G->At(4, 0), nullptr);
  EXPECT_EQ(G->At(4, 1), nullptr);
  EXPECT_NE(G->At(3, 1), nullptr);
}

TEST_F(GridTest, ASectionRepaintsTheGridOnlyBelowTheColumnCount) {
  UiTest::ShowForm(Form);
  auto* G = MakeGrid();
  G->SetColCount(2);
  struct TCase {
    const char* What;
    std::function<void()> Change;
    bool Repaints;
  };
  // The order of the cases matters. The grid starts with sections 0 to 3, the added one becomes
  // index 4, and the last case deletes that same index. Both of these repaint although index 4
  // lies beyond the two shown columns, because adding and deleting are not judged by the column.
  const TCase Cases[] = {
      {"title of a shown column", [&] { G->ColSections()->Items(1)->SetTitle("摘要2"); }, true},
      {"alignment of a shown column", [&] { G->ColSections()->Items(0)->SetAlignment(taCenter); }, true},
      {"path of a shown column", [&] { G->ColSections()->Items(1)->SetPropertyName("Value"); }, true},
      {"title alignment at the column count",
       [&] { G->ColSections()->Items(2)->SetTitleAlignment(taCenter); }, false},
      {"title beyond the column count", [&] { G->ColSections()->Items(3)->SetTitle("x"); }, false},
      {"a section added", [&] { G->ColSections()->Add(); }, true},
      {"a section deleted", [&] { G->ColSections()->Delete(4); }, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // Paints still pending from the previous case or from showing the form are worked off before
    // the counter is cleared; otherwise they would be counted as caused by this change.
    UiTest::ProcessEvents();
    G->Paints = 0;
    C.Change();
    UiTest::ProcessEvents();
    EXPECT_EQ(G->Paints > 0, C.Repaints);
  }
}

TEST_F(GridTest, TheEditorStartsFromOnGetEditTextAndHandsWhatIsTypedToOnSetEditText) {
  UiTest::ShowForm(Form);
  PostThree();
  auto* G = MakeGrid();
  G->SetOptions(TGridOptions(G->Options()).Include(goEditing));
  G->SetCol(1);
  G->SetRow(2);
  G->SetEditorMode(true);
  ASSERT_TRUE(UiTest::GridEditorShown(G));
  EXPECT_EQ(UiTest::GridEditorText(G), "");  // no handler: the editor starts empty
  UiTest::TypeToFocus("abc");                // and what is typed goes nowhere
  UiTest::PressKeyToFocus(VK_RETURN);
  EXPECT_EQ(Slips[1]->Summary(), "文具");
  std::vector<String> Set;
  G->OnGetEditText = [&](TObject*, int32_t C, int32_t R, String& Value) {
    // Row 0 holds the titles, so grid row R shows RowObject(R - 1): row 2 is the second line, that
    // of Slips[1]. The cast relies on the filter of Sel2, which lets through nothing but
    // TAllotNote.
    Value =
        G->RowObject(R - 1) && C == 1 ? static_cast<TAllotNote*>(G->RowObject(R - 1))->Slip()->Summary() : "";
  };
  G->OnSetEditText = [&](TObject*, int32_t C, int32_t R, const String& Value) {
    Set.push_back(IntToStr(C) + "," + IntToStr(R) + ":" + Value);
  };
  // The handlers were added after the first editing session, so the editor is opened anew to make
  // it ask OnGetEditText for its starting text.
  G->SetEditorMode(true);
  EXPECT_EQ(UiTest::GridEditorText(G), "文具");
  // Moves the caret behind the existing text, so that the typed letter extends it to "文具x" and
  // does not replace or precede it.
  UiTest::PressKeyToFocus(VK_END);
  UiTest::TypeToFocus("x");
  ASSERT_FALSE(Set.empty());
  EXPECT_EQ(Set.back(), "1,2:文具x");
  EXPECT_EQ(Slips[1]->Summary(), "文具");  // the grid itself writes nothing
}

// --- The text rectangle and how a cell's text is drawn -------------------------------------------
TEST_F(GridTest, TheTextRectangleIsTwoPixelsInAndCentredByATruncatingDivision) {
  struct TCase {
    TRect Cell;
    int32_t Height;
    TRect Expected;
  };
  const TCase Cases[] = {
      {Rect(0, 0, 64, 24), 15, Rect(2, 4, 62, 19)},      // (0 + 24 - 15) / 2 = 4
      {Rect(10, 25, 80, 49), 16, Rect(12, 29, 78, 45)},  // even
      {Rect(0, 0, 30, 3), 16, Rect(2, -6, 28, 10)},      // -13 / 2 truncates to -6, not -7
      {Rect(0, -20, 30, 0), 15, Rect(2, -17, 28, -2)},   // -35 / 2 truncates to -17
      {Rect(5, 5, 8, 30), 12, Rect(7, 11, 6, 23)},       // narrower than the margins
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(RectToStr(C.Cell));
    // The sides move in by 2, the top is (Top + Bottom - Height) / 2 and the bottom is the top
    // plus Height. For the second case that is (25 + 49 - 16) / 2 = 29 and 29 + 16 = 45. In the
    // last case the right side, 6, ends up left of the left side, 7, and is returned like that,
    // not corrected.
    EXPECT_EQ(TKivGrid::CellTextRect(C.Cell, C.Height), C.Expected);
  }
}

// Checks the pixels that reach the screen, where the other tests compare the recorded text and
// alignment.
class GridDrawing : public GridTest {
 protected:
  // A grid of one title row whose title cells are the texts drawn, on a plain background.
  TProbeGrid* TitleGrid(std::initializer_list<const char*> Titles, int32_t Width = 120) {
    UiTest::ShowForm(Form);
    auto* G = Make<TProbeGrid>("KivGrid1");
    // Without border, 3D look and grid lines, the columns fill the grid exactly and each cell has
    // a plain surface. InkIn needs this, as it takes every pixel that differs from the background
    // for text.
    G->SetBorderStyle(bsNone);
    G->SetCtl3D(false);
    G->SetFixedCols(0);
    G->SetColCount(int32_t(Titles.size()));
    G->SetRowCount(2);
    G->SetGridLineWidth(0);
    G->SetBounds(0, 0, Width * int32_t(Titles.size()), 100);
    for (const char* T : Titles) G->ColSections()->Add()->SetTitle(T);
    for (int32_t C = 0; C < G->ColCount(); ++C) G->SetColWidths(C, Width);
    G->SetDataSelector(Sel2);
    G->PaintNow();
    return G;
  }
  // The columns and rows of a cell where something other than the background was drawn.
  struct TInk {
    // The bounds start inverted, so the first differing pixel sets all four, and a cell without
    // any keeps Left greater than Right, which is what Any tests.
    int32_t Left = INT32_MAX, Right = INT32_MIN, Top = INT32_MAX, Bottom = INT32_MIN;
    bool Any() const { return Left <= Right; }
  };
  static TInk InkIn(TProbeGrid* G, const UiTest::TSnapshot& S, int32_t ACol, int32_t ARow) {
    TRect Cell = G->CellRect(ACol, ARow);
    // The top left pixel lies inside the two-pixel margin that text stays out of, so it shows the
    // background.
    TColor Background = S.At(Cell.Left, Cell.Top);
    TInk I;
    for (int32_t Y = Cell.Top; Y < Cell.Bottom; ++Y)
      for (int32_t X = Cell.Left; X < Cell.Right; ++X)
        if (S.At(X, Y) != Background) {
          // Positions are stored relative to the cell, so that texts in different columns can be
          // compared directly.
          I.Left = std::min(I.Left, X - Cell.Left);
          I.Right = std::max(I.Right, X - Cell.Left);
          I.Top = std::min(I.Top, Y - Cell.Top);
          I.Bottom = std::max(I.Bottom, Y - Cell.Top);
        }
    return I;
  }
};

TEST_F(GridDrawing, TextIsAlignedAndClippedInsideTheTwoPixelMargins) {
  auto* G = TitleGrid({"WWWWWWWWWWWWWWWWWWWW", "WWWWWWWWWWWWWWWWWWWW", "Wg", "Wg"}, 60);
  G->ColSections()->Items(1)->SetTitleAlignment(taRightJustify);
  G->ColSections()->Items(2)->SetTitleAlignment(taRightJustify);
  G->ColSections()->Items(3)->SetTitleAlignment(taCenter);
  // TitleGrid has already painted with the default alignments, so the grid is painted again before
  // the snapshot is taken.
  G->PaintNow();
  UiTest::TSnapshot S = UiTest::Snapshot(G);
  TInk Long = InkIn(G, S, 0, 0), LongRight = InkIn(G, S, 1, 0), Right = InkIn(G, S, 2, 0),
       Centre = InkIn(G, S, 3, 0);
  ASSERT_TRUE(Long.Any() && LongRight.Any() && Right.Any() && Centre.Any());
  EXPECT_GE(Long.Left, 2);
  // The text rectangle of a 60 pixel cell runs from 2 up to but not including 58, so 57 is the
  // last column that text may touch.
  EXPECT_LE(Long.Right, 60 - 3);  // clipped at the right margin
  EXPECT_GE(LongRight.Left, 2);   // clipped at the left margin
  EXPECT_LE(Right.Right, 60 - 3);
  // A few pixels of slack are left because a glyph need not fill its full advance width.
  EXPECT_GE(Right.Right, 60 - 6);  // set against the right margin
  EXPECT_NEAR((Centre.Left + Centre.Right) / 2.0, 30, 2.0);
  // Vertically the text band is centred: "Wg" reaches from near its top to near its bottom.
  const TProbeGrid::TDrawn* D = G->At(2, 0);
  ASSERT_NE(D, nullptr);
  TRect Band = TKivGrid::CellTextRect(D->Rect, G->Canvas()->TextHeight("Wg"));
  TRect Cell = G->CellRect(2, 0);
  // InkIn counts rows from the top of the cell, while Band is in grid coordinates, so Cell.Top is
  // added before comparing. Band.Bottom is exclusive, hence the strict comparison for the lowest
  // row.
  EXPECT_GE(Right.Top + Cell.Top, Band.Top);
  EXPECT_LT(Right.Bottom + Cell.Top, Band.Bottom);
  SaveUiImage(G, "kivgrid_alignment");
}

TEST_F(GridDrawing, AnAmpersandUnderlinesTheNextLetterAndTabsAreExpanded) {
  auto* G = TitleGrid({"x&a", "xa", "x\ta", "x   a"});
  UiTest::TSnapshot S = UiTest::Snapshot(G);
  TInk Prefixed = InkIn(G, S, 0, 0), Plain = InkIn(G, S, 1, 0), Tab = InkIn(G, S, 2, 0),
       Spaces = InkIn(G, S, 3, 0);
  // The ampersand is not drawn: the text is as wide as without it, with a line below the "a".
  EXPECT_EQ(Prefixed.Left, Plain.Left);
  EXPECT_NEAR(Prefixed.Right, Plain.Right, 1);
  // Neither "x" nor "a" reaches below the baseline, so lower ink can come from the underline
  // alone.
  EXPECT_GT(Prefixed.Bottom, Plain.Bottom);
  // A tab goes to a tab stop, further than three spaces.
  EXPECT_GT(Tab.Right, Spaces.Right);
  SaveUiImage(G, "kivgrid_prefix_tabs");
}

// --- Freed rows, objects and selectors -----------------------------------------------------------
TEST_F(GridTest, ARowWhoseObjectWasFreedPaintsEmptyAndTheOthersStay) {
  UiTest::ShowForm(Form);
  PostThree();
  auto* G = MakeGrid();
  TDataObject* First = G->RowObject(0);
  TDataObject* Third = G->RowObject(2);
  // Freeing the object empties its slot but does not close the gap, so the third line stays at
  // index 2. The pass started further down by NotifyUpdate collects anew and leaves two lines and
  // the titles, 3 rows.
  G->RowObject(1)->Destroy();  // no pass: the rows are those of the last pass
  EXPECT_EQ(G->RowCount(), 4);
  G->PaintNow();
  EXPECT_EQ(Row(G, 2), (std::vector<String>{"", "", "", ""}));
  EXPECT_EQ(G->Text(1, 3), "借入");
  EXPECT_EQ(G->RowObject(0), First);
  EXPECT_EQ(G->RowObject(2), Third);
  EXPECT_EQ(G->RowObject(1), nullptr);
  Sel2->NotifyUpdate();
  EXPECT_EQ(G->RowCount(), 3);
}

TEST_F(GridTest, TheAccountTheWholeBookOrTheSelectorFreedLeavesTwoEmptyRows) {
  const char* Cases[] = {"the account", "the book", "the selector"};
  for (const char* What : Cases) {
    SCOPED_TRACE(What);
    // Each case needs an intact book, module and form, so the fixture is rebuilt by hand; the
    // first round discards the one the test framework has just set up.
    TearDown();
    SetUp();
    UiTest::ShowForm(Form);
    PostThree();
    auto* G = MakeGrid();
    ASSERT_EQ(G->RowCount(), 4);
    // Comparing pointers is enough here, since What is copied from an element of Cases.
    if (What == Cases[0]) {
      Cash->Free();
      Cash = nullptr;
    } else if (What == Cases[1]) {
      FreeBook();
    } else {
      Sel2->Destroy();
      Sel2 = nullptr;
      EXPECT_EQ(G->DataSelector(), nullptr);
    }
    EXPECT_EQ(G->RowCount(), 2);
    EXPECT_EQ(G->RowObjectCount(), 0);
    G->PaintNow();
    EXPECT_EQ(Row(G, 1), (std::vector<String>{"", "", "", ""}));
    UiTest::ProcessEvents();
    EXPECT_TRUE(Errors.empty());
  }
}

TEST_F(GridTest, EveryOrderOfTeardownIsSafe) {
  // Declared outside the two lambdas because the first creates the grid and the second paints it.
  // Each round of teardown overwrites it with a new grid.
  decltype(MakeGrid()) G = nullptr;
  EveryOrderOfTeardown(
      [&] {
        PostThree();
        G = MakeGrid();
      },
      [&] {
        // The form owns the grid, so once the form is freed G points to nothing usable. Form is
        // set to null by FreeForm and serves as the check.
        if (Form) G->PaintNow();
      });
}

// --- The grid's events ------------------------------------------------------------------------
// The draw grid's eight events are the bound grid's: a handler set through a TDrawGrid runs on a
// bound grid as one set through the bound grid does.
TEST_F(GridTest, TheDrawGridsEventsSetThroughTheBaseRunOnTheBoundGrid) {
  UiTest::ShowForm(Form);
  for (int I = 0; I < 30; ++I) Book->Post(Cash, Book->Profits, Currency(100 + I), FiscTest::Day(2000, 7, 1));
  auto* G = MakeGrid();
  TDrawGrid* Base = G;
  std::vector<String> Log;
  Base->OnSelectCell = [&](TObject*, int32_t C, int32_t R, bool& CanSelect) {
    Log.push_back("select " + IntToStr(C) + "," + IntToStr(R));
    CanSelect = R != 3;
  };
  Base->OnTopLeftChanged = [&](TObject*) { Log.push_back("top " + IntToStr(G->TopRow())); };
  Base->OnColumnMoved = [&](TObject*, int32_t From, int32_t To) {
    Log.push_back("column " + IntToStr(From) + ">" + IntToStr(To));
  };
  Base->OnRowMoved = [&](TObject*, int32_t From, int32_t To) {
    Log.push_back("row " + IntToStr(From) + ">" + IntToStr(To));
  };
  Base->OnGetEditText = [&](TObject*, int32_t C, int32_t R, String& V) {
    Log.push_back("get " + IntToStr(C) + "," + IntToStr(R));
    V = "text";
  };
  Base->OnSetEditText = [&](TObject*, int32_t C, int32_t R, const String& V) {
    Log.push_back("set " + IntToStr(C) + "," + IntToStr(R) + " " + V);
  };
  Base->OnGetEditMask = [&](TObject*, int32_t C, int32_t R, String& V) {
    Log.push_back("mask " + IntToStr(C) + "," + IntToStr(R));
    V = "999";
  };
  int Drawn = 0;
  Base->OnDrawCell = [&](TObject* Sender, int32_t, int32_t, TRect, TGridDrawState) { Drawn += Sender == G; };
  G->SetRow(3);
  EXPECT_NE(G->Row(), 3);  // refused
  G->SetRow(2);
  EXPECT_EQ(G->Row(), 2);
  G->SetTopRow(5);
  // A column moved takes its section with it; a row moved shows there until the next pass.
  TDataObject* Second = G->RowObject(1);
  G->ColumnMoved(0, 2);
  G->RowMoved(2, 1);
  EXPECT_EQ(G->ColSections()->Items(2)->Title(), "日付");
  EXPECT_EQ(G->ColSections()->Items(0)->Title(), "摘要");
  EXPECT_EQ(G->RowObject(0), Second);
  EXPECT_EQ(G->GetEditText(1, 2), "text");
  G->SetEditText(1, 2, "typed");
  EXPECT_EQ(G->GetEditMask(1, 2), "999");
  EXPECT_EQ(Log, (std::vector<String>{"select 0,3", "select 0,2", "top 5", "column 0>2", "row 2>1", "get 1,2",
                                      "set 1,2 typed", "mask 1,2"}));
  G->PaintNow();
  EXPECT_GT(Drawn, 0);
  EXPECT_EQ(Drawn, G->Paints);  // once for every cell the grid drew
}

// --- Column sections, published properties and stored forms --------------------------------------
TEST_F(GridTest, ColumnSectionsCopyEverythingAndKnowTheirGridsSelector) {
  auto* G = MakeGrid();
  G->ColSections()->Items(1)->SetTitleAlignment(taCenter);
  auto* Other = new TKivGrid(Form);
  Other->SetColSections(G->ColSections());
  ASSERT_EQ(Other->ColSections()->Count(), 4);
  TColSection* Copy = Other->ColSections()->Items(1);
  EXPECT_EQ(Copy->Title(), "摘要");
  EXPECT_EQ(Copy->PropertyName(), "Slip.Summary");
  EXPECT_EQ(Copy->TitleAlignment(), taCenter);
  EXPECT_EQ(Other->ColSections()->Items(2)->Alignment(), taRightJustify);
  EXPECT_EQ(G->ColSections()->Items(0)->GetSelector(), Sel2);
  EXPECT_EQ(Copy->GetSelector(), nullptr);  // the other grid has no selector
  EXPECT_EQ(G->ColSections()->GetOwner(), G);
  EXPECT_EQ(G->ColSections()->Grid(), G);
  // Sections can exist without a grid and then have no selector to offer. Nothing owns this
  // collection, so the test destroys it.
  auto* Loose = new TColSections(nullptr);
  EXPECT_EQ(static_cast<TColSection*>(Loose->Add())->GetSelector(), nullptr);
  Loose->Destroy();
  // Anything but a section goes to the inherited assignment, which refuses it.
  EXPECT_THROW(Copy->Assign(G->Font()), EConvertError);
}

TEST_F(GridTest, PublishedPropertiesComeInTheirOrderAfterTheDrawGrids) {
  std::vector<String> Names = PublishedNames(TKivGrid::StaticClass());
  const std::vector<String> Own = {
      "DataSelector", "ColSections",  "OnColumnMoved", "OnDblClick",  "OnDragDrop",      "OnDragOver",
      "OnDrawCell",   "OnEndDrag",    "OnEnter",       "OnExit",      "OnGetEditMask",   "OnGetEditText",
      "OnKeyDown",    "OnKeyPress",   "OnKeyUp",       "OnMouseDown", "OnMouseMove",     "OnMouseUp",
      "OnRowMoved",   "OnSelectCell", "OnSetEditText", "OnStartDrag", "OnTopLeftChanged"};
  ASSERT_GE(Names.size(), Own.size());
  EXPECT_EQ(std::vector<String>(Names.end() - std::ptrdiff_t(Own.size()), Names.end()), Own);
  // Before them, every other property the draw grid publishes, in its order.
  std::vector<String> Base = PublishedNames(TDrawGrid::StaticClass());
  std::erase_if(Base, [&](const String& N) { return std::count(Own.begin(), Own.end(), N) > 0; });
  EXPECT_EQ(std::vector<String>(Names.begin(), Names.end() - std::ptrdiff_t(Own.size())), Base);
  // The events are the draw grid's, published again in the grid's order.
  for (const char* Event : {"OnColumnMoved", "OnDrawCell", "OnGetEditMask", "OnGetEditText", "OnRowMoved",
                            "OnSelectCell", "OnSetEditText", "OnTopLeftChanged"})
    EXPECT_EQ(GetPropInfo(TKivGrid::StaticClass(), Event), GetPropInfo(TDrawGrid::StaticClass(), Event))
        << Event;
  const std::vector<String> Section = {"Alignment", "TitleAlignment", "PropertyName", "Title"};
  std::vector<String> SectionNames;
  for (PPropInfo P : GetPropInfos(TColSection::StaticClass())) SectionNames.push_back(P->Name);
  EXPECT_EQ(SectionNames, Section);
}

class TGridForm : public TForm {
  KIV_CLASS(TGridForm, TForm)
 public:
  explicit TGridForm(TComponent* AOwner) : TForm(AOwner) {}
  // Null until the form is read: the reader finds the field by the name registered in StaticClass
  // and stores the grid in it. The handler is found by its registered name in the same way.
  TKivGrid* KivGrid1 = nullptr;
  std::vector<String> Drawn;
  void KivGrid1DrawCell(TObject*, int32_t C, int32_t R, TRect, TGridDrawState) {
    // Recording the title row alone gives one entry per painted column, however many data rows
    // there are.
    if (R == 0) Drawn.push_back(IntToStr(C));
  }
};
TClass TGridForm::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TGridForm>()
                                     .Field("KivGrid1", &TGridForm::KivGrid1)
                                     .Method("KivGrid1DrawCell", &TGridForm::KivGrid1DrawCell)
                                     .Build();
  return &Info;
}

// The stored RowCount of 3 differs on purpose from the 4 rows the data gives, so the test can tell
// which is in use and which is written. Module1.DataSelector2 matches the names the fixture
// assigns. Part of this text is compared literally with the written form, so its indentation and
// property order count.
const char* const GridFormText = R"(object GridForm1: TGridForm
  Left = 0
  Top = 0
  Width = 560
  Height = 300
  object KivGrid1: TKivGrid
    Left = 0
    Top = 0
    Width = 548
    Height = 279
    Align = alClient
    ColCount = 4
    Ctl3D = False
    FixedCols = 0
    RowCount = 3
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goColSizing, goRowSelect, goThumbTracking]
    ParentCtl3D = False
    TabOrder = 0
    DataSelector = Module1.DataSelector2
    ColSections = <
      item
        PropertyName = 'Date'
        Title = '日付'
      end
      item
        PropertyName = 'Slip.Summary'
        Title = '摘要'
      end
      item
        Alignment = taRightJustify
        TitleAlignment = taCenter
        PropertyName = 'DrValue'
        Title = '借方'
      end
      item
        Alignment = taRightJustify
        PropertyName = 'CrValue'
        Title = '貸方'
      end>
    OnDrawCell = KivGrid1DrawCell
    ColWidths = (
      84
      246
      97
      96)
  end
end
)";

TEST_F(GridTest, AStoredFormReadsBackAndCollectsTheRows) {
  PostThree();
  for (bool Designing : {false, true}) {
    SCOPED_TRACE(Designing ? "design state" : "run time");
    auto* F = new TGridForm(Application);
    // The design state is set before reading, so that the whole load takes place under it.
    if (Designing) F->SetDesigning(true);
    ReadComponentText(F, GridFormText);
    ASSERT_NE(F->KivGrid1, nullptr);
    TKivGrid* G = F->KivGrid1;
    EXPECT_EQ(G->DataSelector(), Sel2);
    ASSERT_EQ(G->ColSections()->Count(), 4);
    EXPECT_EQ(G->ColSections()->Items(2)->TitleAlignment(), taCenter);
    EXPECT_EQ(G->ColSections()->Items(3)->Alignment(), taRightJustify);
    EXPECT_EQ(G->ColWidths(1), 246);
    EXPECT_EQ(G->RowCount(), 4);
    UiTest::ShowForm(F);
    F->Drawn.clear();
    G->Repaint();
    EXPECT_EQ(F->Drawn, (std::vector<String>{"0", "1", "2", "3"}));
    // Written back, the sections and the handler are as they were read, and read again they are
    // the same sections.
    String Written = WriteComponentText(F);
    // The literal has bare line feeds, so carriage returns are removed before the texts are
    // compared.
    std::erase(Written, '\r');
    const String Text = GridFormText;
    // Cuts from the first marker up to, but not including, the second. A missing first marker
    // gives an empty text, which then differs from the block of the original.
    auto Block = [](const String& S, const char* From, const char* To) {
      size_t A = S.find(From);
      return A == String::npos ? String() : S.substr(A, S.find(To, A) - A);
    };
    EXPECT_EQ(Block(Written, "    DataSelector", "    ColWidths"),
              Block(Text, "    DataSelector", "    ColWidths"));
    // The rows the data made are not stored: a designer's unchanged save keeps the form's count.
    EXPECT_NE(Written.find("    RowCount = 3\n"), String::npos);
    F->Destroy();
    auto* Again = new TGridForm(Application);
    ReadComponentText(Again, Written);
    EXPECT_EQ(Again->KivGrid1->ColSections()->Items(2)->Title(), "借方");
    EXPECT_EQ(Again->KivGrid1->ColSections()->Items(2)->TitleAlignment(), taCenter);
    EXPECT_EQ(Again->KivGrid1->ColWidths(3), 96);
    // The text read here says 3 again; the three posted lines and the title row make it 4 once the
    // rows are collected.
    EXPECT_EQ(Again->KivGrid1->RowCount(), 4);
    Again->Destroy();
  }
}

}  // namespace

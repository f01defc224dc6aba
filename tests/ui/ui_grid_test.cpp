// The grids and the canvas: the drawing hook for every visible cell, title cells included; text
// drawn into a rectangle with its alignment, clipping, tabs, line breaks and the ampersand; the
// in-place editor's hooks; stored column widths; cells, selection and keys as a person uses them.
#include <set>
#include <tuple>

#include "UiFixture.h"
#include "platform/ui/Grids.h"

namespace {

class UiGrid : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    Form = new TForm(Application);
    Form->SetClientWidth(320);
    Form->SetClientHeight(200);
  }
  void TearDown() override {
    Form->Destroy();
    UiTestBase::TearDown();
  }
  template <class G>
  G* MakeGrid() {
    auto* Grid = new G(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 320, 200);
    return Grid;
  }
  TForm* Form = nullptr;
};

using TCellKey = std::tuple<int32_t, int32_t>;

TEST_F(UiGrid, TheDrawingHookRunsForEveryVisibleCellTitlesIncluded) {
  auto* Grid = MakeGrid<TDrawGrid>();
  Grid->SetColCount(4);
  Grid->SetRowCount(30);  // more rows than the grid shows
  Grid->SetFixedCols(0);
  Grid->SetColWidths(1, 120);
  std::set<TCellKey> Drawn;
  std::vector<std::string> Problems;
  Grid->OnDrawCell = [&](TObject*, int32_t C, int32_t R, TRect Rect, TGridDrawState State) {
    Drawn.insert({C, R});
    if (Rect != Grid->CellRect(C, R))
      Problems.push_back("rect of " + std::to_string(C) + "," + std::to_string(R));
    if (State.Contains(gdFixed) != (R == 0))
      Problems.push_back("fixed " + std::to_string(C) + "," + std::to_string(R));
  };
  UiTest::ShowForm(Form);
  Drawn.clear();
  UiTest::Snapshot(Grid);  // one paint, as the person sees it
  // What a cell rectangle says is visible is exactly what was drawn.
  std::set<TCellKey> Visible;
  for (int32_t R = 0; R < Grid->RowCount(); ++R)
    for (int32_t C = 0; C < Grid->ColCount(); ++C)
      if (Grid->CellRect(C, R).Width() > 0) Visible.insert({C, R});
  EXPECT_EQ(Drawn, Visible);

  EXPECT_TRUE(Drawn.count({3, 0}));                                   // a title cell
  EXPECT_FALSE(Drawn.count({0, 29}));                                 // a row below the visible area
  EXPECT_EQ(Grid->VisibleRowCount() + 1 + 1, int(Drawn.size()) / 4);  // whole rows, plus a partial one
  EXPECT_TRUE(Problems.empty()) << Problems.front();

  // Scrolled: the title row stays and the rows below it follow TopRow.
  Grid->SetTopRow(20);
  Drawn.clear();
  UiTest::Snapshot(Grid);
  EXPECT_TRUE(Drawn.count({0, 0}));
  EXPECT_TRUE(Drawn.count({0, 20}));
  EXPECT_FALSE(Drawn.count({0, 19}));
}

TEST_F(UiGrid, TheStateTellsTheCurrentAndSelectedCells) {
  auto* Grid = MakeGrid<TDrawGrid>();
  Grid->SetOptions(TGridOptions(Grid->Options()).Include(goRowSelect));
  std::map<TCellKey, TGridDrawState> States;
  Grid->OnDrawCell = [&](TObject*, int32_t C, int32_t R, TRect, TGridDrawState S) { States[{C, R}] = S; };
  UiTest::ShowForm(Form);
  Grid->SetFocus();
  UiTest::Click(Grid, Grid->CellRect(2, 3).Left + 5, Grid->CellRect(2, 3).Top + 5);
  EXPECT_EQ(Grid->Row(), 3);
  States.clear();
  UiTest::Snapshot(Grid);
  EXPECT_TRUE(States[TCellKey(4, 3)].Contains(gdSelected));  // the whole row
  EXPECT_FALSE(States[TCellKey(4, 2)].Contains(gdSelected));
  EXPECT_TRUE(States[TCellKey(0, 3)].Contains(gdFixed));
  EXPECT_FALSE(States[TCellKey(0, 3)].Contains(gdSelected));
  UiTest::PressKey(Grid, VK_DOWN);
  EXPECT_EQ(Grid->Row(), 4);
}

// A control that draws one text with the canvas into a rectangle, for looking at the pixels.
class TTextProbe : public TCustomControl {
  KIV_CLASS(TTextProbe, TCustomControl)
 public:
  explicit TTextProbe(TComponent* AOwner) : TCustomControl(AOwner) {}
  String Text;
  TRect Box;
  TTextFormat Format;
  int32_t Answer = 0;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->FillRect(ClientRect());
    Canvas()->Font()->SetColor(clBlack);
    Canvas()->Brush()->SetStyle(bsClear);
    TRect R = Box;
    Answer = Canvas()->DrawText(Text, R, Format);
  }
};
TClass TTextProbe::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TTextProbe>().Build();
  return &Info;
}

// The columns and rows that hold ink.
struct TInk {
  int32_t Left = INT32_MAX, Right = -1, Top = INT32_MAX, Bottom = -1;
};
TInk InkOf(const UiTest::TSnapshot& S, TRect Within = Rect(0, 0, INT32_MAX, INT32_MAX)) {
  TInk I;
  for (int32_t Y = std::max(0, Within.Top); Y < std::min(S.Height, Within.Bottom); ++Y)
    for (int32_t X = std::max(0, Within.Left); X < std::min(S.Width, Within.Right); ++X) {
      TColor C = S.At(X, Y);
      if ((C & 0xFF) + ((C >> 8) & 0xFF) + ((C >> 16) & 0xFF) < 3 * 128) {
        I.Left = std::min(I.Left, X);
        I.Right = std::max(I.Right, X);
        I.Top = std::min(I.Top, Y);
        I.Bottom = std::max(I.Bottom, Y);
      }
    }
  return I;
}

TEST_F(UiGrid, TextIsDrawnIntoItsRectangleByItsAlignment) {
  auto* Probe = new TTextProbe(Form);
  Probe->SetParent(Form);
  Probe->SetBounds(0, 0, 200, 60);
  Probe->Font()->SetHeight(-15);
  UiTest::ShowForm(Form);
  const TRect Box = Rect(20, 10, 180, 40);
  const int32_t Width = Probe->Canvas()->TextWidth("Wg");
  const struct {
    const char* What;
    TTextFormatFlag Align;
  } Cases[] = {{"left", tfLeft}, {"right", tfRight}, {"centred", tfCenter}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    Probe->Text = "Wg";
    Probe->Box = Box;
    Probe->Format = {C.Align};
    TInk I = InkOf(UiTest::Snapshot(Probe));
    ASSERT_GE(I.Right, 0);
    if (C.Align == tfLeft) {
      EXPECT_NEAR(I.Left, Box.Left, 2);
    } else if (C.Align == tfRight) {
      EXPECT_NEAR(I.Right, Box.Right - 1, 2);
    } else {
      EXPECT_NEAR((I.Left + I.Right) / 2, (Box.Left + Box.Right) / 2, 2);
    }
    EXPECT_NEAR(I.Right - I.Left + 1, Width, 3);
    EXPECT_GE(I.Top, Box.Top);
  }
}

TEST_F(UiGrid, AStringGridLaysEachColumnsTextsOutByTheColumnsAlignment) {
  auto* Grid = MakeGrid<TStringGrid>();
  Grid->SetColCount(4);
  Grid->SetFixedCols(0);
  for (int32_t C = 0; C < 4; ++C) Grid->SetColWidths(C, 76);
  Grid->Font()->SetHeight(-13);
  // The band of a cell its line of text takes, without the grid lines and the title cells' bevel.
  auto Inside = [&](TRect Cell) {
    return Rect(Cell.Left + 2, Cell.Top + 3, Cell.Right - 1, Cell.Top + 2 + Grid->Canvas()->TextHeight("Wg"));
  };
  const TAlignment Aligns[] = {taLeftJustify, taRightJustify, taCenter, taRightJustify};
  for (int32_t C = 0; C < 4; ++C) {
    Grid->SetColAlignments(C, Aligns[C]);
    Grid->SetCells(C, 0, "Wg");  // the title row too
    Grid->SetCells(C, 1, "1,234");
  }
  Grid->SetCells(3, 2, "123,456,789,012");  // wider than its cell: clipped inside it
  Grid->SetRow(4);                          // the focus frame away from the texts
  UiTest::ShowForm(Form);
  UiTest::TSnapshot S = UiTest::Snapshot(Grid);
  for (int32_t R = 0; R < 2; ++R)
    for (int32_t C = 0; C < 4; ++C) {
      SCOPED_TRACE("cell " + std::to_string(C) + "," + std::to_string(R));
      const TRect Cell = Grid->CellRect(C, R);
      TInk I = InkOf(S, Inside(Cell));
      ASSERT_GE(I.Right, 0);
      const int32_t Width = Grid->Canvas()->TextWidth(Grid->Cells(C, R));
      EXPECT_NEAR(I.Right - I.Left + 1, Width, 3);
      if (Aligns[C] == taLeftJustify)
        EXPECT_NEAR(I.Left, Cell.Left + 2, 4);  // the glyph's own bearing
      else if (Aligns[C] == taRightJustify)
        EXPECT_NEAR(I.Right, Cell.Right - 3, 2);
      else
        EXPECT_NEAR((I.Left + I.Right) / 2, (Cell.Left + Cell.Right) / 2, 2);
      EXPECT_NEAR(I.Top, Cell.Top + 2, 4);
    }
  // The over-wide text keeps its right end in the cell and draws nothing into the neighbour.
  const TRect Wide = Grid->CellRect(3, 2), Left = Grid->CellRect(2, 2);
  TInk I = InkOf(S, Inside(Wide));
  EXPECT_NEAR(I.Right, Wide.Right - 3, 2);
  EXPECT_LT(InkOf(S, Inside(Left)).Right, 0);

  // An alignment stays while its column stays, goes with it, and starts left in a new one.
  Grid->SetColCount(2);
  EXPECT_EQ(Grid->ColAlignments(1), taRightJustify);
  Grid->SetColCount(4);
  EXPECT_EQ(Grid->ColAlignments(3), taLeftJustify);
  EXPECT_THROW(Grid->ColAlignments(4), EListError);
  EXPECT_THROW(Grid->SetColAlignments(-1, taCenter), EListError);
}

TEST_F(UiGrid, TextIsClippedBrokenAtLineBreaksTabbedAndPrefixed) {
  auto* Probe = new TTextProbe(Form);
  Probe->SetParent(Form);
  Probe->SetBounds(0, 0, 300, 80);
  Probe->Font()->SetHeight(-15);
  UiTest::ShowForm(Form);
  const int32_t Line = Probe->Canvas()->TextHeight("Wg");

  // Clipped: a long text stops at the rectangle's right edge.
  Probe->Text = "WWWWWWWWWWWWWWWWWWWWWWWW";
  Probe->Box = Rect(10, 10, 60, 40);
  Probe->Format = {tfLeft};
  TInk Clipped = InkOf(UiTest::Snapshot(Probe));
  EXPECT_LE(Clipped.Right, 59);

  // A line break starts a line below (and the answer is the height of both lines).
  Probe->Text = "W\nW";
  Probe->Box = Rect(10, 5, 200, 75);
  TInk Two = InkOf(UiTest::Snapshot(Probe));
  EXPECT_EQ(Probe->Answer, 2 * Line);
  EXPECT_GT(Two.Bottom - Two.Top, Line);

  // A tab goes to the next stop, wider than a space.
  Probe->Text = "W\tW";
  TInk Tabbed = InkOf(UiTest::Snapshot(Probe));
  Probe->Text = "W W";
  TInk Spaced = InkOf(UiTest::Snapshot(Probe));
  EXPECT_GT(Tabbed.Right - Tabbed.Left, Spaced.Right - Spaced.Left + 10);

  // The ampersand underlines the next character and shows nothing itself; "&&" shows one.
  Probe->Text = "&W";
  Probe->Box = Rect(10, 5, 200, 75);
  TInk Prefixed = InkOf(UiTest::Snapshot(Probe));
  Probe->Text = "W";
  TInk Plain = InkOf(UiTest::Snapshot(Probe));
  EXPECT_EQ(Prefixed.Left, Plain.Left);
  EXPECT_GT(Prefixed.Bottom, Plain.Bottom);  // the underline below the letter
  Probe->Format = {tfLeft, tfNoPrefix};
  Probe->Text = "&W";
  TInk Literal = InkOf(UiTest::Snapshot(Probe));
  EXPECT_GT(Literal.Right - Literal.Left, Plain.Right - Plain.Left + 4);
}

TEST_F(UiGrid, TheInPlaceEditorTakesItsTextFromAndGivesItToTheHooks) {
  auto* Grid = MakeGrid<TDrawGrid>();
  Grid->SetOptions(TGridOptions(Grid->Options()).Include(goEditing));
  UiTest::ShowForm(Form);
  // Without handlers the editor starts empty and what is typed goes nowhere.
  Grid->SetFocus();
  UiTest::PressKey(Grid, VK_F2);
  EXPECT_TRUE(UiTest::GridEditorShown(Grid));
  EXPECT_EQ(UiTest::GridEditorText(Grid), "");
  UiTest::TypeToFocus("lost");
  UiTest::PressKeyToFocus(VK_RETURN);
  EXPECT_FALSE(UiTest::GridEditorShown(Grid));

  std::vector<std::string> Got;
  Grid->OnGetEditText = [](TObject*, int32_t C, int32_t R, String& V) {
    V = "c" + std::to_string(C) + std::to_string(R);
  };
  Grid->OnSetEditText = [&](TObject*, int32_t C, int32_t R, const String& V) {
    Got.push_back(std::to_string(C) + std::to_string(R) + ":" + V);
  };
  UiTest::PressKey(Grid, VK_F2);
  EXPECT_EQ(UiTest::GridEditorText(Grid), "c11");
  UiTest::PressKeyToFocus(VK_END);
  UiTest::TypeToFocus("x");
  UiTest::PressKeyToFocus(VK_ESCAPE);  // back to the text it started with
  EXPECT_EQ(Got, (std::vector<std::string>{"11:c11x", "11:c11"}));
  EXPECT_FALSE(UiTest::GridEditorShown(Grid));
}

TEST_F(UiGrid, AStringGridKeepsWhatIsTypedIntoItsCells) {
  auto* Grid = MakeGrid<TStringGrid>();
  Grid->SetOptions(TGridOptions(Grid->Options()).Include(goEditing));
  Grid->SetCells(0, 0, " 名前");
  Grid->SetCells(2, 1, "前");
  UiTest::ShowForm(Form);
  UiTest::Click(Grid, Grid->CellRect(2, 1).Left + 5, Grid->CellRect(2, 1).Top + 5);
  UiTest::PressKey(Grid, VK_F2);
  EXPECT_EQ(UiTest::GridEditorText(Grid), "前");
  UiTest::PressKeyToFocus(VK_END);
  UiTest::TypeToFocus("後");
  UiTest::PressKeyToFocus(VK_RETURN);
  EXPECT_EQ(Grid->Cells(2, 1), "前後");
  // Typed on the cell with no editor open, a kanji opens the editor as a letter does.
  for (const char* Typed : {"x", "後"}) {
    SCOPED_TRACE(Typed);
    UiTest::TypeToFocus(Typed);
    ASSERT_TRUE(UiTest::GridEditorShown(Grid));
    EXPECT_EQ(UiTest::GridEditorText(Grid), Typed);
    UiTest::TypeToFocus("1");
    UiTest::PressKeyToFocus(VK_RETURN);
    EXPECT_EQ(Grid->Cells(2, 1), String(Typed) + "1");
  }
  EXPECT_EQ(Grid->Cells(0, 0), " 名前");
  EXPECT_EQ(Grid->Cells(4, 4), "");
  EXPECT_THROW(Grid->Cells(5, 0), EListError);
  // Fewer rows drop the cells outside; fixed rows never reach the row count.
  Grid->SetRowCount(1);
  EXPECT_EQ(Grid->FixedRows(), 0);
  EXPECT_THROW(Grid->SetFixedRows(1), EInvalidOperation);
  Grid->SetRowCount(3);
  EXPECT_EQ(Grid->Cells(2, 1), "");
  EXPECT_EQ(Grid->Cells(0, 0), " 名前");
}

TEST_F(UiGrid, ColumnWidthsRowHeightsAndOptionsAreStored) {
  const char* Text = R"(object Grid1: TDrawGrid
  Left = 0
  Top = 0
  Width = 548
  Height = 279
  ColCount = 4
  DefaultRowHeight = 18
  FixedCols = 0
  RowCount = 3
  Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goColSizing, goRowSelect, goThumbTracking]
  ColWidths = (
    73
    250
    101
    97)
end
)";
  auto* Grid = new TDrawGrid(nullptr);
  ReadComponentText(Grid, Text);
  EXPECT_EQ(Grid->ColCount(), 4);
  EXPECT_EQ(Grid->RowCount(), 3);
  EXPECT_EQ(Grid->FixedCols(), 0);
  EXPECT_EQ(Grid->RowHeights(2), 18);
  const int32_t Widths[] = {73, 250, 101, 97};
  for (int32_t C = 0; C < 4; ++C) EXPECT_EQ(Grid->ColWidths(C), Widths[C]);
  EXPECT_TRUE(Grid->Options().Contains(goRowSelect));
  EXPECT_FALSE(Grid->Options().Contains(goEditing));
  String Written = WriteComponentText(Grid);
  EXPECT_NE(Written.find("ColWidths = (\r\n    73\r\n    250\r\n    101\r\n    97)"), String::npos)
      << Written;
  EXPECT_EQ(Written.find("RowHeights"), String::npos);
  Grid->Destroy();

  // A list that is no list of sizes is refused, and the widths stay as they were.
  String Bad = Text;
  Bad.replace(Bad.find("    250"), 7, "    'x'");
  auto* Other = new TDrawGrid(nullptr);
  EXPECT_THROW(ReadComponentText(Other, Bad), EReadError);
  Other->Destroy();
}

// Counts and sizes typed or stored at the edge of the numbers are taken within the grid's bounds,
// so that neither the sizes it keeps for each row and column nor the pixels it adds up run away.
TEST_F(UiGrid, CountsAndSizesBeyondTheBoundsAreTakenAtThem) {
  auto* Grid = MakeGrid<TStringGrid>();
  UiTest::ShowForm(Form);
  const struct {
    int32_t Given, Count, Size;
  } Cases[] = {{MaxGridLines + 1, MaxGridLines, MaxControlExtent},
               {INT32_MAX, MaxGridLines, MaxControlExtent},
               {-5, 1, 0},
               {3, 3, 3}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Given);
    Grid->SetDefaultColWidth(C.Given);
    Grid->SetDefaultRowHeight(C.Given);
    Grid->SetGridLineWidth(C.Given);
    Grid->SetColCount(C.Given);
    Grid->SetRowCount(C.Given);
    EXPECT_EQ(Grid->ColCount(), C.Count);
    EXPECT_EQ(Grid->RowCount(), C.Count);
    EXPECT_EQ(Grid->DefaultColWidth(), C.Size);
    EXPECT_EQ(Grid->DefaultRowHeight(), C.Size);
    EXPECT_EQ(Grid->GridLineWidth(), C.Size);
    Grid->SetColWidths(0, C.Given);
    EXPECT_EQ(Grid->ColWidths(0), C.Size);
    UiTest::Snapshot(Grid);
    // Back to a grid of a few lines before the next, so that each case starts small.
    Grid->SetColCount(2);
    Grid->SetRowCount(2);
  }
}

TEST_F(UiGrid, ColumnsAreSizedWithTheMouseOnTheTitleRow) {
  auto* Grid = MakeGrid<TDrawGrid>();
  Grid->SetOptions(TGridOptions(Grid->Options()).Include(goColSizing));
  UiTest::ShowForm(Form);
  TRect Title = Grid->CellRect(1, 0);
  const int32_t B = 2;  // the grid's border
  UiTest::MousePress(Grid, Title.Right + B, Title.Top + B + 5);
  UiTest::MouseMove(Grid, Title.Right + B + 30, Title.Top + B + 5);
  UiTest::MouseRelease(Grid, Title.Right + B + 30, Title.Top + B + 5);
  EXPECT_EQ(Grid->ColWidths(1), 64 + 30);
}

}  // namespace

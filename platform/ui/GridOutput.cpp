// A grid's contents beyond the screen: printed page by page and exported as CSV, both read from
// the cells' texts (CellText, CellAlignment), so the paper and the file show what the grid shows.
#include <algorithm>
#include <cmath>

#include "platform/rtl/Csv.h"
#include "platform/streams/Streams.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Printers.h"

namespace {
constexpr int32_t PadX = 2;  // as the grids keep their texts off the cell's sides
constexpr int32_t PadY = 3;
constexpr TColor TitleFill = TColor(0xEEEEEE);
constexpr TColor RuleColor = TColor(0xB0B0B0);

// Carries no alignment, as FormatFor adds that for each cell. PrintLayout measures with this same
// format, so a text wraps on paper at the height its row was given.
constexpr TTextFormat CellFormat{tfWordBreak, tfNoPrefix};

TTextFormat FormatFor(TAlignment A) {
  TTextFormat F = CellFormat;
  F.Include(AlignmentFlag(A));
  return F;
}

// The title's font: the grid's, half again as large and bold.
void HeadingFont(TFont* Font, TFont* GridFont) {
  // Assign copies the whole font, so it has to come before the height and style are changed. The
  // height's sign is dropped first, so 12 and -12 both give -(12 + 6) = -18.
  Font->Assign(GridFont);
  int32_t H = std::abs(GridFont->Height());
  Font->SetHeight(-(H + H / 2));
  Font->SetStyle(TFontStyles{fsBold});
}

String PageNumber(size_t Page, size_t Count) {
  return IntToStr(int64_t(Page)) + " / " + IntToStr(int64_t(Count));
}

// "1,234,567.5" or "-12,000": digits grouped by the separator, at most one decimal point after.
bool IsGroupedNumber(std::string_view S, char Thousands, char Decimal) {
  // The minus is skipped only when something follows it.
  size_t I = S.size() > 1 && S[0] == '-' ? 1 : 0;
  size_t End = S.find(Decimal, I);
  std::string_view Whole = S.substr(I, End == std::string_view::npos ? std::string_view::npos : End - I);
  // A number without a separator is refused too, as there would be nothing to take out of it.
  if (Whole.empty() || Whole.find(Thousands) == std::string_view::npos) return false;
  size_t Digits = 0;
  bool First = true;
  for (char C : Whole) {
    if (C == Thousands) {
      // The first group may have one to three digits, each later one needs exactly three:
      // "12,345,678" passes, "12,34,567" fails at its second separator.
      if (Digits == 0 || Digits > 3 || (!First && Digits != 3)) return false;
      First = false;
      Digits = 0;
    } else if (C >= '0' && C <= '9') {
      ++Digits;
    } else {
      return false;
    }
  }
  // The last group has no separator after it to trigger the check above, so "1,23" is caught here.
  if (Digits != 3) return false;
  if (End == std::string_view::npos) return true;
  std::string_view Fraction = S.substr(End + 1);
  return !Fraction.empty() &&
         std::all_of(Fraction.begin(), Fraction.end(), [](char C) { return C >= '0' && C <= '9'; });
}

String Trimmed(const String& S) {
  size_t B = S.find_first_not_of(' '), E = S.find_last_not_of(' ');
  return B == String::npos ? String() : S.substr(B, E - B + 1);
}
}  // namespace

String TCustomGrid::CellText(int32_t, int32_t) {
  return {};
}

// While a column answers this, CsvText leaves its grouped numbers as they are, since it strips
// separators only from right-justified cells.
TAlignment TCustomGrid::CellAlignment(int32_t, int32_t) {
  return taLeftJustify;
}

// Title rows are measured along with the others. A widest text of 50 gives 50 + 12 = 62 before the
// limits; when Min exceeds Max, Min wins, which keeps the bounds given to clamp in order.
void TCustomGrid::FitColWidth(int32_t Index, int32_t Min, int32_t Max) {
  ColWidths(Index);  // EListError out of range
  TOwned<TCanvas> Measure = MakeOwned<TCanvas>();
  Measure->Font()->Assign(Font());
  int32_t Widest = 0;
  for (int32_t R = 0, N = RowCount(); R < N; ++R)
    Widest = std::max(Widest, Measure->TextWidth(CellText(Index, R)));
  // Room on both sides: the text's margin and as much again between it and the next column.
  SetColWidths(Index, std::clamp(Widest + 6 * PadX, Min, std::max(Min, Max)));
}

// --- Printing -------------------------------------------------------------------------------------
TGridPrintLayout TCustomGrid::PrintLayout(int32_t PageWidth, int32_t PageHeight) {
  // All sizes in the layout are in the grid's own units; the page is enlarged to match the scale
  // instead of the cells being shrunk. Columns 2800 wide on a 1000 by 1400 page turn it to
  // landscape, 1400 wide, at scale 0.5, so the layout works with a page of 2800 by 2000. The scale
  // never goes above 1.
  TGridPrintLayout L;
  int32_t Width = 1;  // the rule after the last column
  for (int32_t C = 0, N = ColCount(); C < N; ++C) Width += ColWidths(C);
  L.Landscape = Width > PageWidth && PageHeight > PageWidth;
  int32_t PaperW = L.Landscape ? PageHeight : PageWidth, PaperH = L.Landscape ? PageWidth : PageHeight;
  L.Scale = Width > PaperW && PaperW > 0 ? double(PaperW) / Width : 1.0;
  L.PageWidth = int32_t(std::floor(PaperW / L.Scale));
  L.PageHeight = int32_t(std::floor(PaperH / L.Scale));

  TOwned<TCanvas> Measure = MakeOwned<TCanvas>();
  HeadingFont(Measure->Font(), Font());
  L.HeadingHeight = Measure->TextHeight("Wg") + 10;
  Measure->Font()->Assign(Font());
  const int32_t Line = Measure->TextHeight("Wg");
  L.FooterHeight = Line + 8;
  L.TitleRows = std::clamp(FixedRows(), 0, RowCount());

  L.RowHeights.resize(size_t(RowCount()));
  for (int32_t R = 0, NR = RowCount(); R < NR; ++R) {
    // Starting from one line keeps a row of empty cells as tall as a row of one-line texts.
    int32_t H = Line;
    for (int32_t C = 0, NC = ColCount(); C < NC; ++C) {
      String Text = CellText(C, R);
      if (Text.empty()) continue;
      // The same width Print leaves between the paddings, but at least 1 for columns narrower than
      // their padding.
      TRect Box = Rect(0, 0, std::max(1, ColWidths(C) - 2 * PadX), 0);
      H = std::max(H, Measure->DrawText(Text, Box, TTextFormat(CellFormat).Include(tfCalcRect)));
    }
    L.RowHeights[size_t(R)] = H + 2 * PadY;
  }

  int32_t Titles = 0;
  for (int32_t R = 0; R < L.TitleRows; ++R) Titles += L.RowHeights[size_t(R)];
  const int32_t Room = L.PageHeight - L.HeadingHeight - L.FooterHeight - Titles;
  // EndRow is one past the page's last row, so equal values mean a page still empty. With Room 100
  // and rows of 40, two fit (80) and the third starts a new page.
  TGridPrintLayout::TPage Page{L.TitleRows, L.TitleRows};
  int32_t Used = 0;
  for (int32_t R = L.TitleRows, N = RowCount(); R < N; ++R) {
    int32_t H = L.RowHeights[size_t(R)];
    // A page takes at least one row, even one taller than the page (it is cut at the foot).
    if (Page.EndRow > Page.FirstRow && Used + H > Room) {
      L.Pages.push_back(Page);
      Page = {R, R};
      Used = 0;
    }
    Page.EndRow = R + 1;
    Used += H;
  }
  // Pushed even when no rows follow the titles, so a layout has at least one page.
  L.Pages.push_back(Page);
  return L;
}

void TCustomGrid::Print(TPrinter& Printer, const String& FileName) {
  // PrintLayout chooses the orientation from upright sizes, so portrait is set before the page is
  // measured; the choice is then applied before BeginDoc.
  Printer.Orientation = poPortrait;
  const int32_t UprightW = Printer.PageWidth(), UprightH = Printer.PageHeight();
  TGridPrintLayout L = PrintLayout(UprightW, UprightH);
  Printer.Orientation = L.Landscape ? poLandscape : poPortrait;
  const String Title = Printer.Title;
  // One entry more than there are columns: widths 50 and 80 give 0, 50, 130. A column's right edge
  // is the next entry, and the vertical lines include the one after the last column.
  std::vector<int32_t> Lefts{0};
  for (int32_t C = 0, N = ColCount(); C < N; ++C) Lefts.push_back(Lefts.back() + ColWidths(C));
  const int32_t Right = Lefts.back();
  const TGridOptions Opts = Options();

  Printer.BeginDoc(FileName);
  try {
    TCanvas* C = Printer.Canvas();
    auto DrawRow = [&](int32_t R, int32_t Y, bool Fixed) {
      const int32_t H = L.RowHeights[size_t(R)];
      if (Fixed) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(TitleFill);
        C->FillRect(Rect(0, Y, Right, Y + H));
      }
      C->Brush()->SetStyle(bsClear);
      for (int32_t Col = 0, N = ColCount(); Col < N; ++Col) {
        TRect Box = Rect(Lefts[size_t(Col)] + PadX, Y + PadY, Lefts[size_t(Col) + 1] - PadX, Y + H - PadY);
        C->DrawText(CellText(Col, R), Box, FormatFor(CellAlignment(Col, R)));
      }
      bool Horz = Opts.Contains(Fixed ? goFixedHorzLine : goHorzLine),
           Vert = Opts.Contains(Fixed ? goFixedVertLine : goVertLine);
      if (Horz) {
        C->MoveTo(0, Y + H);
        C->LineTo(Right + 1, Y + H);
      }
      if (Vert)
        for (int32_t X : Lefts) {
          C->MoveTo(X, Y);
          C->LineTo(X, Y + H + 1);
        }
    };
    for (size_t P = 0; P < L.Pages.size(); ++P) {
      if (P) Printer.NewPage();
      // Ends with each pass of the loop, so the zoom and clip of one page don't add to those of
      // the next.
      TCanvasState State(C);
      C->Zoom(L.Scale);
      C->IntersectClip(Rect(0, 0, L.PageWidth, L.PageHeight));
      C->Pen()->SetColor(RuleColor);
      C->Brush()->SetStyle(bsClear);
      HeadingFont(C->Font(), Font());
      C->TextOut(0, 0, Title);
      C->Font()->Assign(Font());
      C->Font()->SetColor(clBlack);
      int32_t Y = L.HeadingHeight;
      const int32_t Top = Y;
      for (int32_t R = 0; R < L.TitleRows; ++R) {
        DrawRow(R, Y, true);
        Y += L.RowHeights[size_t(R)];
      }
      // The clip cuts an overlong row above the footer. It is lifted before the frame is drawn, as
      // the rule above the titles lies outside it.
      C->Save();
      C->IntersectClip(Rect(0, Y, L.PageWidth, L.PageHeight - L.FooterHeight));
      for (int32_t R = L.Pages[P].FirstRow; R < L.Pages[P].EndRow; ++R) {
        DrawRow(R, Y, R < FixedRows());
        Y += L.RowHeights[size_t(R)];
      }
      C->Restore();
      // The frame round the rows: a rule above the titles and below the last row.
      C->Pen()->SetColor(clBlack);
      C->MoveTo(0, Top);
      C->LineTo(Right + 1, Top);
      C->MoveTo(0, std::min(Y, L.PageHeight - L.FooterHeight));
      C->LineTo(Right + 1, std::min(Y, L.PageHeight - L.FooterHeight));
      // The 8 is the gap PrintLayout added to the footer's height, which leaves one text line for
      // the page number.
      TRect Foot = Rect(0, L.PageHeight - L.FooterHeight + 8, L.PageWidth, L.PageHeight);
      C->DrawText(PageNumber(P + 1, L.Pages.size()), Foot, TTextFormat{tfCenter, tfSingleLine, tfNoPrefix});
    }
  } catch (...) {
    // An exception while drawing, CellText's included, ends the job here and still reaches the
    // caller; EndDoc is reached only after the last page.
    Printer.Abort();
    throw;
  }
  Printer.EndDoc();
}

// --- CSV ------------------------------------------------------------------------------------------
String TCustomGrid::CsvText() {
  const char Thousands = FormatSettings.ThousandSeparator, Decimal = FormatSettings.DecimalSeparator;
  String Out;
  std::vector<String> Fields;
  for (int32_t R = 0, NR = RowCount(); R < NR; ++R) {
    Fields.clear();
    bool Any = false;
    for (int32_t C = 0, NC = ColCount(); C < NC; ++C) {
      String Text = Trimmed(CellText(C, R));
      if (CellAlignment(C, R) == taRightJustify && IsGroupedNumber(Text, Thousands, Decimal))
        std::erase(Text, Thousands);
      // Tested before the move below takes the text away.
      Any = Any || !Text.empty();
      Fields.push_back(std::move(Text));
    }
    // Rows with no text in any cell are left out, so a record's position in the file can differ
    // from its row in the grid.
    if (Any) AppendCsvRecord(Out, Fields);
  }
  return Out;
}

void TCustomGrid::SaveToCsv(const String& FileName) {
  // The text is complete before the stream is opened, so an exception from CellText comes before
  // the file is involved.
  String Text = CsvText();
  TAtomicFileStream File(FileName);
  File.WriteBuffer(Text.data(), int64_t(Text.size()));
  File.Commit();
}

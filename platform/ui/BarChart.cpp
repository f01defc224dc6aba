// The bar chart's layout and painting.
#include "platform/ui/BarChart.h"

#include <algorithm>
#include <cmath>

// Registers the two chart classes and draws the chart from its categories and series. Setters only
// store and invalidate; Paint then draws everything afresh, taking the scale from ValueAxis, the
// drawing area from PlotRect and each bar from BarRect. These are computed from the current data
// on each call and nothing is cached, so BarRect can also be asked outside painting. PlotRect must
// reserve the same heights for title and legend as Paint uses.
TClass TCustomBarChart::StaticClass() {
  using C = TCustomBarChart;
  static const TClassInfo Info = TClassBuilder<C>()
                                     .Property("ShowLegend", &C::ShowLegend, &C::SetShowLegend)
                                     .Default(1)
                                     .Unpublished()
                                     .Property("Title", &C::Title, &C::SetTitle)
                                     .Unpublished()
                                     .Property("ValueFormat", &C::ValueFormat, &C::SetValueFormat)
                                     .Unpublished()
                                     .Build();
  return &Info;
}

TClass TBarChart::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TBarChart>()
          .Publish({"Align",     "Color",       "Ctl3D",       "DragCursor", "DragMode",
                    "Enabled",   "Font",        "ParentColor", "ParentFont", "ParentShowHint",
                    "PopupMenu", "ShowHint",    "ShowLegend",  "Title",      "ValueFormat",
                    "Visible",   "OnClick",     "OnDblClick",  "OnDragDrop", "OnDragOver",
                    "OnEndDrag", "OnMouseDown", "OnMouseMove", "OnMouseUp",  "OnStartDrag"})
          .Build();
  return &Info;
}

TCustomBarChart::TCustomBarChart(TComponent* AOwner) : TCustomControl(AOwner) {
  // csOpaque holds because Paint fills the whole client area first.
  FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque, csReplicatable};
  FWidth = 400;
  FHeight = 240;
  OwnColorByDefault();
  FColor = clWindow;
}

void TCustomBarChart::SetTitle(const String& Value) {
  FTitle = Value;
  Invalidate();
}
void TCustomBarChart::SetShowLegend(bool Value) {
  FShowLegend = Value;
  Invalidate();
}
void TCustomBarChart::SetValueFormat(const String& Value) {
  FValueFormat = Value;
  Invalidate();
}
void TCustomBarChart::SetCategories(std::vector<String> Labels) {
  FCategories = std::move(Labels);
  Invalidate();
}
int32_t TCustomBarChart::AddSeries(const String& Title, TColor Color, std::vector<Currency> Values) {
  FSeries.push_back({Title, Color, std::move(Values)});
  Invalidate();
  // The index is the position in FSeries, good for SetSeriesValues and Value until ClearSeries.
  return int32_t(FSeries.size()) - 1;
}
void TCustomBarChart::SetSeriesValues(int32_t Index, std::vector<Currency> Values) {
  // at() throws for an index out of range; a negative one turns into a huge size_t and throws too.
  FSeries.at(size_t(Index)).Values = std::move(Values);
  Invalidate();
}
void TCustomBarChart::ClearSeries() {
  FSeries.clear();
  Invalidate();
}
// An unknown series throws, but a category without a value counts as 0, so series may be shorter
// than the category list.
Currency TCustomBarChart::Value(int32_t Series, int32_t Category) const {
  const TSeries& S = FSeries.at(size_t(Series));
  return Category >= 0 && size_t(Category) < S.Values.size() ? S.Values[size_t(Category)] : Currency();
}

TCustomBarChart::TAxis TCustomBarChart::ValueAxis() const {
  // Both ends start at 0, so the axis takes in the zero line the bars stand on.
  double Lo = 0, Hi = 0;
  for (int32_t S = 0; S < SeriesCount(); ++S)
    for (size_t C = 0; C < FCategories.size(); ++C) {
      double V = Value(S, int32_t(C)).ToDouble();
      Lo = std::min(Lo, V);
      Hi = std::max(Hi, V);
    }
  // With no data, or only zeros, the range would be empty and the logarithm below would get 0.
  if (Hi - Lo <= 0) Hi = Lo + 1;
  // About five grid lines at a step of 1, 2 or 5 times a power of ten, whole units at least.
  double Raw = (Hi - Lo) / 5, Power = std::pow(10.0, std::floor(std::log10(Raw)));
  // For values up to 730, Raw is 146 and Power 100; the ratio 1.46 picks a Step of 200, and High
  // becomes 800.
  double Step = Raw / Power <= 1   ? Power
                : Raw / Power <= 2 ? 2 * Power
                : Raw / Power <= 5 ? 5 * Power
                                   : 10 * Power;
  // For values up to 2 the rule gives 0.5, which is raised to 1.
  Step = std::max(1.0, Step);
  double Low = std::floor(Lo / Step) * Step, High = std::ceil(Hi / Step) * Step;
  return {Currency::FromDouble(Low), Currency::FromDouble(High), Currency::FromDouble(Step)};
}

TRect TCustomBarChart::PlotRect() const {
  TCanvas* C = Canvas();
  // Measuring needs the control's font on the canvas, so this call changes the canvas font as a
  // side effect.
  C->Font()->Assign(Font());
  TAxis A = ValueAxis();
  int32_t LabelW =
      std::max(C->TextWidth(FormatCurr(FValueFormat, A.Low)), C->TextWidth(FormatCurr(FValueFormat, A.High)));
  int32_t Line = C->TextHeight("Wg");
  TRect R = ClientRect();
  R.Left += LabelW + 10;
  R.Right -= 10;
  R.Top += (FTitle.empty() ? 0 : Line + 6) + (FShowLegend && !FSeries.empty() ? Line + 4 : 0) + 8;
  R.Bottom -= Line + 8;
  // A control too small for its margins gets an empty plot instead of an inverted one.
  if (R.Right < R.Left) R.Right = R.Left;
  if (R.Bottom < R.Top) R.Bottom = R.Top;
  return R;
}

// Pixels grow downwards, so the share of the span is taken off the bottom. On an axis from 0 to
// 800 in a plot 200 high with its bottom at 220, the value 400 lies at 120.
int32_t TCustomBarChart::ValueY(Currency V, const TRect& Plot, const TAxis& Axis) const {
  double Span = (Axis.High - Axis.Low).ToDouble();
  double F = Span > 0 ? (V - Axis.Low).ToDouble() / Span : 0;
  return Plot.Bottom - int32_t(std::lround(F * Plot.Height()));
}

// The bars share the middle 80% of their group. With a plot 300 wide, 3 categories and 2 series, a
// group is 100 and a bar 40 wide; series 1 in category 1 runs from 150 to 189 past the plot's left
// edge.
TRect TCustomBarChart::BarRect(int32_t Series, int32_t Category) const {
  TRect Plot = PlotRect();
  TAxis Axis = ValueAxis();
  int32_t N = std::max<int32_t>(1, int32_t(FCategories.size()));
  int32_t K = std::max<int32_t>(1, SeriesCount());
  double GroupW = double(Plot.Width()) / N;
  double BarW = GroupW * 0.8 / K;
  int32_t L = Plot.Left + int32_t(GroupW * Category + GroupW * 0.1 + BarW * Series);
  // One pixel is left as a gap to the next bar, but the bar stays at least one pixel wide.
  int32_t R =
      std::max(L + 1, Plot.Left + int32_t(GroupW * Category + GroupW * 0.1 + BarW * (Series + 1)) - 1);
  int32_t Zero = ValueY(Currency(), Plot, Axis), Y = ValueY(Value(Series, Category), Plot, Axis);
  // A negative value hangs below the zero line, so top and bottom are sorted.
  return Rect(L, std::min(Zero, Y), R, std::max(Zero, Y));
}

void TCustomBarChart::Paint() {
  TCanvas* C = Canvas();
  TRect Client = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  C->FillRect(Client);
  C->Font()->Assign(Font());
  const int32_t Line = C->TextHeight("Wg");
  int32_t Top = Client.Top + 4;
  if (!FTitle.empty()) {
    TFontStyles Bold = Font()->Style();
    // Set before the title is measured, since bold text is wider; the plain font returns before
    // the legend.
    C->Font()->SetStyle(Bold.Include(fsBold));
    C->Brush()->SetStyle(bsClear);
    C->TextOut(Client.Left + (Client.Width() - C->TextWidth(FTitle)) / 2, Top, FTitle);
    C->Font()->Assign(Font());
    Top += Line + 6;
  }
  if (FShowLegend && !FSeries.empty()) {
    int32_t Total = 0;
    for (const TSeries& S : FSeries) Total += Line + 4 + C->TextWidth(S.Title) + 12;
    // The legend is set to the right, but when too long it starts at the left margin and runs over
    // on the right.
    int32_t X = std::max(Client.Left + 4, Client.Right - Total - 6);
    for (const TSeries& S : FSeries) {
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(S.Color);
      C->FillRect(Bounds(X, Top + 2, Line - 4, Line - 4));
      X += Line;
      C->Brush()->SetStyle(bsClear);
      C->TextOut(X, Top, S.Title);
      X += C->TextWidth(S.Title) + 12;
    }
  }
  TRect Plot = PlotRect();
  TAxis Axis = ValueAxis();
  // Grid lines and their labels, right-aligned against the plot.
  C->Pen()->SetStyle(psSolid);
  C->Brush()->SetStyle(bsClear);
  // A step of zero would never reach High and the loop would not end.
  if (Axis.Step > Currency())
    for (Currency V = Axis.Low; V <= Axis.High; V = V + Axis.Step) {
      int32_t Y = ValueY(V, Plot, Axis);
      C->Pen()->SetColor(V == Currency() ? clGray : clSilver);
      C->MoveTo(Plot.Left, Y);
      C->LineTo(Plot.Right, Y);
      String Label = FormatCurr(FValueFormat, V);
      C->TextOut(Plot.Left - 6 - C->TextWidth(Label), Y - Line / 2, Label);
    }
  C->Pen()->SetColor(clGray);
  C->MoveTo(Plot.Left, Plot.Top);
  C->LineTo(Plot.Left, Plot.Bottom + 1);
  // The bars, then the category labels under their groups.
  for (int32_t S = 0; S < SeriesCount(); ++S)
    for (int32_t K = 0; K < int32_t(FCategories.size()); ++K) {
      TRect R = BarRect(S, K);
      // Zero and missing values have no height and draw nothing.
      if (R.Height() == 0) continue;
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(FSeries[size_t(S)].Color);
      C->FillRect(R);
    }
  C->Brush()->SetStyle(bsClear);
  int32_t N = int32_t(FCategories.size());
  // Labels that would run into each other are thinned to every Step-th one.
  int32_t Widest = 0;
  for (const String& L : FCategories) Widest = std::max(Widest, C->TextWidth(L));
  // With labels up to 50 wide, 12 categories and a plot of 400, 56 * 12 / 400 is 1, plus 1 makes
  // 2: every second label is drawn.
  const int32_t Step = N > 0 ? std::max<int32_t>(1, (Widest + 6) * N / std::max(1, Plot.Width()) + 1) : 1;
  for (int32_t K = 0; K < N; K += Step) {
    const String& L = FCategories[size_t(K)];
    // The middle of group K; in a plot 300 wide with 3 groups, group 1 has its middle at 150.
    int32_t Mid = Plot.Left + int32_t((Plot.Width() * (2.0 * K + 1)) / (2.0 * N));
    C->TextOut(Mid - C->TextWidth(L) / 2, Plot.Bottom + 4, L);
  }
}

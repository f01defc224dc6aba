// A bar chart drawn with the canvas: one group of bars per category along the bottom, one bar per
// series in each group, a value axis on the left with its labels in the amount format, grid lines
// at round steps, the title on top and a legend of the series.
#pragma once

#include <vector>

#include "platform/rtl/Currency.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

class TCustomBarChart : public TCustomControl {
  KIV_CLASS(TCustomBarChart, TCustomControl)
 public:
  explicit TCustomBarChart(TComponent* AOwner);

  const String& Title() const { return FTitle; }
  void SetTitle(const String& Value);
  bool ShowLegend() const { return FShowLegend; }
  void SetShowLegend(bool Value);
  // The format of the axis labels (FormatCurr's: "#,##0" groups thousands without a fraction).
  const String& ValueFormat() const { return FValueFormat; }
  void SetValueFormat(const String& Value);

  // What the chart shows; each change repaints.
  void SetCategories(std::vector<String> Labels);
  const std::vector<String>& Categories() const { return FCategories; }
  // A series of values, one per category (missing ones are 0, extra ones not drawn).
  int32_t AddSeries(const String& Title, TColor Color, std::vector<Currency> Values = {});
  void SetSeriesValues(int32_t Index, std::vector<Currency> Values);
  void ClearSeries();
  int32_t SeriesCount() const { return int32_t(FSeries.size()); }
  const String& SeriesTitle(int32_t Index) const { return FSeries.at(size_t(Index)).Title; }
  Currency Value(int32_t Series, int32_t Category) const;

  // The value axis as drawn: its lowest and highest value and the step between grid lines.
  struct TAxis {
    Currency Low, High, Step;
  };
  TAxis ValueAxis() const;
  // The rectangle of the bar of a series in a category, in the client area (as last painted).
  TRect BarRect(int32_t Series, int32_t Category) const;

 protected:
  void Paint() override;

 private:
  struct TSeries {
    String Title;
    TColor Color;
    std::vector<Currency> Values;
  };
  TRect PlotRect() const;
  int32_t ValueY(Currency V, const TRect& Plot, const TAxis& Axis) const;
  String FTitle;
  String FValueFormat = "#,##0";
  std::vector<String> FCategories;
  std::vector<TSeries> FSeries;
  bool FShowLegend = true;
};

class TBarChart : public TCustomBarChart {
  KIV_CLASS(TBarChart, TCustomBarChart)
 public:
  explicit TBarChart(TComponent* AOwner) : TCustomBarChart(AOwner) {}
};

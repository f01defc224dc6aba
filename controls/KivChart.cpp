// The bound chart: its series read from the handler or from the objects at every pass.
#include "controls/KivChart.h"

namespace {
// Fills a bar chart from bound data in one pass, DataChange, which is the binding's callback and
// is also run by the setters once loading is over. The pass empties the chart, then either asks
// OnGetValue for each chosen series and index, or lets ReadFromObjects walk the object's children.
// When the object goes away, Notification empties the chart without a pass.
inline constexpr const char* SeriesTitles[] = {"残高", "借方", "貸方"};
// Both arrays are indexed by the TKivChartSeries value, so they must keep the enum's order:
// kcCredit is 2 and takes the third title and colour.
inline constexpr TColor SeriesColors[] = {TColor(0xB06020), TColor(0x3050C0), TColor(0x40A040)};

// An amount as a control shows it ("1,234", "-5"), separators dropped; 0 for text that is none.
Currency AmountOf(const String& Text) {
  String Plain;
  for (char C : Text)
    if (C != FormatSettings.ThousandSeparator) Plain += C;
  Currency V;
  // Zero rather than an error lets a walk go on, with one value for each label.
  return TryStrToCurr(Plain, V) ? V : Currency();
}
}  // namespace

const TTypeInfo* TypeInfoFor(TypeTag<TKivChartSeries>) {
  static const TTypeInfo Info = EnumTypeInfo("TKivChartSeries", {"kcBalance", "kcDebit", "kcCredit"});
  return &Info;
}

TClass TKivChart::StaticClass() {
  using K = TKivChart;
  // The two Default values repeat the initial FIndexCount and FSeriesSet of the class and must
  // change with them.
  static const TClassInfo Info =
      TClassBuilder<K>()
          .Publish({"Align", "Color"})
          .Property("DataSelector", &K::DataSelector, &K::SetDataSelector)
          .Publish({"DragCursor", "DragMode", "Enabled", "Font"})
          .Property("IndexCount", &K::IndexCount, &K::SetIndexCount)
          .Default(12)
          .Property("LabelName", &K::LabelName, &K::SetLabelName)
          .Publish({"ParentColor", "ParentFont", "ParentShowHint", "PopupMenu"})
          .Property("PropertyName", &K::PropertyName, &K::SetPropertyName)
          .Property("Series", &K::Series, &K::SetSeries)
          .Default(TKivChartSeriesSet{kcBalance}.Bits())
          .Publish({"ShowHint", "ShowLegend", "Title", "ValueFormat", "Visible", "OnClick", "OnDblClick",
                    "OnDragDrop", "OnDragOver", "OnEndDrag"})
          .Property("OnGetLabel", &K::OnGetLabel)
          .Property("OnGetValue", &K::OnGetValue)
          .Publish({"OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"})
          .Build();
  return &Info;
}

TKivChart::TKivChart(TComponent* AOwner)
    : TCustomBarChart(AOwner),
      FBinding(this, new TPropertyDataViewLink(this), TNotifyEvent(this, &TKivChart::DataChange)) {}

void TKivChart::Destroy() {
  FBinding.Release();
  TCustomBarChart::Destroy();
}
void TKivChart::SetSeries(TKivChartSeriesSet Value) {
  FSeriesSet = Value;
  if (!InState(csLoading)) DataChange(this);
}
void TKivChart::SetIndexCount(int32_t Value) {
  // 5000 becomes 1000 and -3 becomes 0, which leaves the index loops nothing to do.
  FIndexCount = std::clamp<int32_t>(Value, 0, 1000);  // a bar wide enough to see
  if (!InState(csLoading)) DataChange(this);
}
void TKivChart::SetLabelName(const String& Value) {
  FLabelName = Value;
  if (!InState(csLoading)) DataChange(this);
}

void TKivChart::ReadFromObjects(TDataObject* Obj) {
  std::vector<String> Labels;
  std::vector<Currency> Values;
  TCustomDataSelector* Selector = DataSelector();
  // The limit counts accepted objects, not children looked at.
  for (int32_t I = 0; I < Obj->GetDataCount() && int32_t(Values.size()) < 1000; ++I) {
    TDataObject* Child = Obj->GetDatas(I);
    if (!Selector->SelectItem(Child)) continue;
    // Numbers follow the accepted objects: if the second of three children is rejected, the others
    // are labelled 1 and 2.
    Labels.push_back(FLabelName.empty() ? IntToStr(int32_t(Labels.size()) + 1)
                                        : GetPropertyText(Child, FLabelName));
    Values.push_back(AmountOf(GetPropertyText(Child, PropertyName())));
  }
  SetCategories(std::move(Labels));
  AddSeries(PropertyName(), SeriesColors[0], std::move(Values));
}

void TKivChart::DataChange(TObject*) {
  if (!FBinding.Bound()) return;
  TControlWatch Call(this);
  // Watching the object is what lets the value loop notice, through Shown, that it has gone.
  TDataObject* Obj = FBinding.Watch(FBinding.SelectorData());
  // Cleared ahead of the early returns, so no bars of an earlier object remain.
  ClearSeries();
  if (!Obj) return SetCategories({});
  // A value handler takes precedence: PropertyName and LabelName are not read then.
  if (!OnGetValue) {
    if (!PropertyName().empty()) ReadFromObjects(Obj);
    return;
  }
  std::vector<String> Labels;
  for (int32_t I = 0; I < FIndexCount; ++I) {
    // Index 0 is labelled "1" unless the handler replaces the text.
    String Label = IntToStr(I + 1);
    if (OnGetLabel) OnGetLabel(this, I, Label);
    if (Call.Gone()) return;
    Labels.push_back(Label);
  }
  SetCategories(std::move(Labels));
  for (TKivChartSeries S : {kcBalance, kcDebit, kcCredit}) {
    if (!FSeriesSet.Contains(S)) continue;
    std::vector<Currency> Values;
    Values.resize(size_t(FIndexCount));
    for (int32_t I = 0; I < FIndexCount; ++I) {
      OnGetValue(this, Obj, S, I, Values[size_t(I)]);
      // Tested after every call, because the next one would pass Obj on again; the partly filled
      // series is dropped.
      if (Call.Gone() || FBinding.Shown() != Obj) return;  // a handler freed the chart or its object
    }
    AddSeries(SeriesTitles[S], SeriesColors[S], std::move(Values));
  }
}

void TKivChart::Loaded() {
  TCustomBarChart::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

void TKivChart::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomBarChart::Notification(AComponent, Operation);
  // The object is on its way out, so its values are not read again.
  if (FBinding.Removed(AComponent, Operation)) {
    ClearSeries();
    SetCategories({});
  }
}

// --- The unit -----------------------------------------------------------------------------------
namespace KivChart {
void Initialize() {
  const TClass Classes[] = {TKivChart::StaticClass()};
  RegisterUnitClasses(Classes);
}
// Takes back what Initialize registered; a class added there belongs here too.
void Finalize() {
  UnRegisterClass(TKivChart::StaticClass());
}
}  // namespace KivChart

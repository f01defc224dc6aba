// The bound chart: a bar chart of values over an index, read again at every pass. The values come
// from OnGetValue for each series chosen in Series and each index below IndexCount (an
// application gives an account's twelve monthly balances or movements from the model); without
// that handler, the index runs over the objects below DataSelector's object that the selector
// accepts, and the one series is the amount PropertyName reads on each, labelled by LabelName.
#pragma once

#include "binding/Kiv.h"
#include "controls/KivBinding.h"
#include "platform/ui/BarChart.h"

enum TKivChartSeries : uint8_t { kcBalance, kcDebit, kcCredit };
const TTypeInfo* TypeInfoFor(TypeTag<TKivChartSeries>);
using TKivChartSeriesSet = TSet<TKivChartSeries>;

// Sender, the selector's object, the series, the index, the value (0 when left).
using TChartValueEvent =
    TEvent<TObject*, TDataObject* /*Obj*/, TKivChartSeries, int32_t /*Index*/, Currency& /*Value*/>;
using TChartLabelEvent = TEvent<TObject*, int32_t /*Index*/, String& /*Label*/>;

class TKivChart : public TCustomBarChart {
  KIV_CLASS(TKivChart, TCustomBarChart)
 public:
  explicit TKivChart(TComponent* AOwner);
  void Destroy() override;

  TCustomDataSelector* DataSelector() const { return FBinding.Selector(); }
  void SetDataSelector(TCustomDataSelector* Value) { FBinding.SetSelector(Value); }
  TKivChartSeriesSet Series() const { return FSeriesSet; }
  void SetSeries(TKivChartSeriesSet Value);
  int32_t IndexCount() const { return FIndexCount; }
  void SetIndexCount(int32_t Value);
  // The amount path and the label path of the objects when no OnGetValue is set.
  String PropertyName() const { return FBinding.PropertyName(); }
  void SetPropertyName(const String& Value) { FBinding.SetPropertyName(Value); }
  const String& LabelName() const { return FLabelName; }
  void SetLabelName(const String& Value);

  // The link's callback: every value read again.
  void DataChange(TObject* Sender);
  void Loaded() override;
  TPropertyDataViewLink* DataLink() const { return FBinding.PropertyLink(); }

  TChartValueEvent OnGetValue;
  TChartLabelEvent OnGetLabel;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ReadFromObjects(TDataObject* Obj);
  TKivBinding FBinding;
  String FLabelName;
  TKivChartSeriesSet FSeriesSet{kcBalance};
  int32_t FIndexCount = 12;
};

// Start and stop of the unit.
namespace KivChart {
void Initialize();
void Finalize();
}  // namespace KivChart

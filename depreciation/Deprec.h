// Depreciation of fixed assets: the calculator each depreciable asset account owns, the rate tables
// it reads, the tangible and intangible asset accounts and the slip kind that marks depreciation
// entries. Every figure is computed on each read from the settings and the account's lines.
#pragma once

#include <cstdint>
#include <memory>

#include "accounting/Costs.h"
#include "accounting/FiscCls.h"
#include "platform/classes/Classes.h"

class TDeprecProperty;

enum TDeprecMode : uint8_t { dmLinear, dmExp, dmUser };
const TTypeInfo* TypeInfoFor(TypeTag<TDeprecMode>);

// Display names by mode; filled when the unit starts, released when it stops.
extern String (&DeprecModeStrings)[3];

// Useful lives in years (ascending) and the straight-line and declining-balance rates for each.
inline constexpr int DeprecTableSize = 46;
extern const int32_t DurableTable[DeprecTableSize];
extern const Currency DpRatioTableForLinear[DeprecTableSize];
extern const Currency DpRatioTableForExp[DeprecTableSize];

// The settings of one asset and the year's figures derived from them and from the asset account.
// A calculator without an account (one made to be copied from) sees a balance of 0 and no lines.
class TDepreciation : public TPersistent {
  KIV_CLASS(TDepreciation, TPersistent)
 public:
  explicit TDepreciation(TDeprecProperty* AAsset);

  // Copies the settings of another calculator, DeprecTerm unchecked; the asset stays.
  void Assign(TPersistent* Source) override;
  virtual void SetAcValue(Currency Value);
  // Months of use, 1 to 12; anything else raises Exception and keeps the old value.
  virtual void SetDeprecTerm(int32_t Value);
  virtual Currency GetDeprecRate() const;
  virtual Currency GetBaseValue() const;
  virtual Currency GetNormalDeprecValue() const;
  virtual Currency GetTotalDeprecValue() const;
  virtual Currency GetLossDeprecValue() const;
  virtual Currency GetCarringValue() const;
  // The asset's own lines that belong to depreciation slips; the caller frees the list only.
  std::unique_ptr<TList<TAllotNote*>> CreateDeprecNoteList() const;

  TDeprecProperty* Asset() const { return FAsset; }
  double Volume() const { return FVolume; }
  void SetVolume(double Value) { FVolume = Value; }
  TDateTime AcquisitionDate() const { return FAcquisitionDate; }
  void SetAcquisitionDate(TDateTime Value) { FAcquisitionDate = Value; }
  Currency AcValue() const { return FAcValue; }
  Currency UserBaseValue() const { return FUserBaseValue; }
  void SetUserBaseValue(Currency Value) { FUserBaseValue = Value; }
  TDeprecMode Mode() const { return FMode; }
  void SetMode(TDeprecMode Value) { FMode = Value; }
  int32_t Durable() const { return FDurable; }
  void SetDurable(int32_t Value) { FDurable = Value; }
  int32_t DeprecTerm() const { return FDeprecTerm; }
  Currency SpecialDeprecValue() const { return FSpecialDeprecValue; }
  void SetSpecialDeprecValue(Currency Value) { FSpecialDeprecValue = Value; }
  int32_t OccRatio() const { return FOccRatio; }
  void SetOccRatio(int32_t Value) { FOccRatio = Value; }
  const String& Summary() const { return FSummary; }
  void SetSummary(const String& Value) { FSummary = Value; }

 protected:
  // The asset's balance with its depreciation lines added back: the value before this year's
  // depreciation. Computed afresh on every call.
  Currency GetBeforeValue() const;
  ~TDepreciation() override = default;

  // The stored settings; descendants may write them directly, as Assign does.
  TDeprecProperty* const FAsset;  // set once by the constructor
  double FVolume = 1.0;
  TDateTime FAcquisitionDate;
  Currency FAcValue;
  Currency FUserBaseValue;
  TDeprecMode FMode = dmLinear;
  int32_t FDurable = 5;
  int32_t FDeprecTerm = 12;
  Currency FSpecialDeprecValue;
  int32_t FOccRatio = 100;
  String FSummary;
};

// The calculator of intangible assets: the straight-line base is the whole acquisition value and
// the carrying value may fall to 0.
class TInvisibleDepreciation : public TDepreciation {
  KIV_CLASS(TInvisibleDepreciation, TDepreciation)
 public:
  explicit TInvisibleDepreciation(TDeprecProperty* AAsset) : TDepreciation(AAsset) {}
  Currency GetBaseValue() const override;
  Currency GetTotalDeprecValue() const override;

 protected:
  ~TInvisibleDepreciation() override = default;
};

// A tangible fixed asset: an asset account that owns its calculator, published as Deprec.
class TDeprecProperty : public TFiscProperty {
  KIV_CLASS(TDeprecProperty, TFiscProperty)
 public:
  explicit TDeprecProperty(TComponent* AOwner);
  void Destroy() override;
  String GetExplain() const override;

  TDepreciation* Deprec() const { return FDeprec; }
  // Copies the settings of Source into the owned calculator, which keeps its class.
  void SetDeprec(TDepreciation* Source);

 protected:
  ~TDeprecProperty() override = default;

 private:
  friend class TInvisibleProperty;
  TDepreciation* FDeprec = nullptr;
};

// An intangible fixed asset that is depreciated; its calculator is a TInvisibleDepreciation.
class TInvisibleProperty : public TDeprecProperty {
  KIV_CLASS(TInvisibleProperty, TDeprecProperty)
 public:
  explicit TInvisibleProperty(TComponent* AOwner);
  String GetExplain() const override;

 protected:
  ~TInvisibleProperty() override = default;
};

// Marks a slip whose lines are depreciation entries; adds nothing but its class.
class TDeprecSlip : public TSlip {
  KIV_CLASS(TDeprecSlip, TSlip)
 public:
  explicit TDeprecSlip(TComponent* AOwner) : TSlip(AOwner) {}

 protected:
  ~TDeprecSlip() override = default;
};

namespace Deprec {
void Initialize();
void Finalize();
}  // namespace Deprec

// The units of Fisc, in the order they start: the kinds of Costs and Deprec follow those of FiscCls.
inline constexpr TUnit FiscUnits[] = {{"FiscCls", FiscCls::Initialize, FiscCls::Finalize},
                                      {"Costs", Costs::Initialize, Costs::Finalize},
                                      {"Deprec", Deprec::Initialize, Deprec::Finalize}};

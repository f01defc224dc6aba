// Inventory costs: the expense accounts for the cost of goods sold and for consumables, the
// inventory asset account with its stored carrying value, and the slip kind that marks inventory
// entries, by which the latest inventory line up to a date is found.
#pragma once

#include "accounting/FiscCls.h"

// Cost of goods sold.
class TBuyingCost : public TFiscLoss {
  KIV_CLASS(TBuyingCost, TFiscLoss)
 public:
  explicit TBuyingCost(TComponent* AOwner) : TFiscLoss(AOwner) {}
  String GetExplain() const override;

 protected:
  ~TBuyingCost() override = default;
};

// Consumable supplies.
class TConsumption : public TFiscLoss {
  KIV_CLASS(TConsumption, TFiscLoss)
 public:
  explicit TConsumption(TComponent* AOwner) : TFiscLoss(AOwner) {}
  String GetExplain() const override;

 protected:
  ~TConsumption() override = default;
};

// Inventory. The carrying value and the summary are stored as given; nothing is derived from them.
class TInventoryProperty : public TFiscProperty {
  KIV_CLASS(TInventoryProperty, TFiscProperty)
 public:
  explicit TInventoryProperty(TComponent* AOwner) : TFiscProperty(AOwner) {}
  String GetExplain() const override;

  // The own line of an inventory slip with the latest slip date on or before Date (among equal
  // dates the last in line order), or null. Lines without slip are passed over.
  TAllotNote* GetPrevInvNote(TDateTime Date) const;

  Currency CarringValue() const { return FCarringValue; }
  void SetCarringValue(Currency Value) { FCarringValue = Value; }
  const String& InvSummary() const { return FInvSummary; }
  void SetInvSummary(const String& Value) { FInvSummary = Value; }

 protected:
  ~TInventoryProperty() override = default;

 private:
  Currency FCarringValue;
  String FInvSummary;
};

// Marks an inventory slip; adds nothing but its class.
class TInventorySlip : public TSlip {
  KIV_CLASS(TInventorySlip, TSlip)
 public:
  explicit TInventorySlip(TComponent* AOwner) : TSlip(AOwner) {}

 protected:
  ~TInventorySlip() override = default;
};

// Start and stop of the unit: appends its three account kinds to the subject classes and
// registers its four data classes (unregistered at the stop).
namespace Costs {
void Initialize();
void Finalize();
}  // namespace Costs

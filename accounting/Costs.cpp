// Inventory costs: the cost-of-sales, consumables and inventory accounts, the inventory slip kind,
// the search for the latest inventory line up to a date, and the unit's start and stop.
#include "accounting/Costs.h"

TClass TBuyingCost::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TBuyingCost>().Build();
  return &Info;
}
String TBuyingCost::GetExplain() const {
  return "売上原価に属する科目";
}

TClass TConsumption::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TConsumption>().Build();
  return &Info;
}
String TConsumption::GetExplain() const {
  return "消耗品費に属する科目";
}

TClass TInventoryProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TInventoryProperty>()
                                     .Property("InvSummary", &TInventoryProperty::FInvSummary)
                                     .Property("CarringValue", &TInventoryProperty::FCarringValue)
                                     .Build();
  return &Info;
}
String TInventoryProperty::GetExplain() const {
  return "棚卸資産に属する科目";
}

// Walks the children once rather than asking GetNotes by index, which would make the search
// quadratic in the number of lines; the lines are met in the same order.
TAllotNote* TInventoryProperty::GetPrevInvNote(TDateTime Date) const {
  TAllotNote* Result = nullptr;
  for (int I = 0, N = GetComponentCount(); I < N; ++I) {
    auto* Note = DynCast<TAllotNote>(ComponentAt(I));
    TSlip* Slip = Note ? Note->Slip() : nullptr;
    if (!Slip || !Slip->Is<TInventorySlip>() || Slip->Date() > Date) continue;
    if (!Result || Slip->Date() >= Result->Slip()->Date()) Result = Note;
  }
  return Result;
}

TClass TInventorySlip::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TInventorySlip>().Build();
  return &Info;
}

namespace Costs {
namespace {
std::span<const TClass> DataClasses() {
  static const TClass Classes[] = {TInventorySlip::StaticClass(), TInventoryProperty::StaticClass(),
                                   TBuyingCost::StaticClass(), TConsumption::StaticClass()};
  return Classes;
}
}  // namespace

void Initialize() {
  RegisterSubjectClasses(
      {TInventoryProperty::StaticClass(), TBuyingCost::StaticClass(), TConsumption::StaticClass()});
  RegisterUnitDataClasses(DataClasses());
}

void Finalize() {
  UnregisterUnitDataClasses(DataClasses());
}
}  // namespace Costs

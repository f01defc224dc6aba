// The depreciation calculator, the depreciable asset accounts, the depreciation slip and the unit's
// start and stop. Amounts are worked on the scaled Currency values in 128-bit integers, so every cut
// to whole yen sees the exact quotient and no binary fraction can tip a result across a yen.
#include "depreciation/Deprec.h"

#include <limits>

namespace {
using i128 = __int128;
constexpr i128 Scale = Currency::Scale;

// Num / Den (Den > 0) cut toward zero to whole yen; the count must fit 32 bits.
Currency TruncYen(i128 Num, i128 Den) {
  i128 Yen = Num / Den;  // integer division truncates toward zero, also for negative amounts
  if (Yen > std::numeric_limits<int32_t>::max() || Yen < std::numeric_limits<int32_t>::min())
    throw EIntOverflow(RtlMsg::IntOverflow);
  return Currency(int32_t(Yen));
}

// The residual floor is 5 % of the acquisition value, i.e. AcValue / 20, kept as that fraction.
constexpr i128 LimitDen = 20;

// 1 January of the current book's year; 0 without a book. A year outside 1 to 9999 raises the
// date conversion error.
TDateTime InitialAcquisitionDate() {
  return AcBook ? EncodeDate(AcBook->Year(), 1, 1) : TDateTime();
}

// Runs before the account's base constructor, so a book year that no calculator can be made for
// fails before the account joins its owner, and nothing is left half built.
TComponent* CheckedOwner(TComponent* AOwner) {
  InitialAcquisitionDate();
  return AOwner;
}
}  // namespace

// --- TDepreciation ---------------------------------------------------------------------------
TClass TDepreciation::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TDepreciation>()
          .ReadOnly("DeprecRate", &TDepreciation::GetDeprecRate)
          .ReadOnly("NormalDeprecValue", &TDepreciation::GetNormalDeprecValue)
          .ReadOnly("TotalDeprecValue", &TDepreciation::GetTotalDeprecValue)
          .ReadOnly("LossDeprecValue", &TDepreciation::GetLossDeprecValue)
          .ReadOnly("CarringValue", &TDepreciation::GetCarringValue)
          .Property("Volume", &TDepreciation::FVolume)
          .Property("AcquisitionDate", &TDepreciation::FAcquisitionDate)
          .Property("AcValue", &TDepreciation::FAcValue, &TDepreciation::SetAcValue)
          .Property("BaseValue", &TDepreciation::GetBaseValue, &TDepreciation::FUserBaseValue)
          .Stored(false)
          .Property("UserBaseValue", &TDepreciation::FUserBaseValue)
          .Property("Mode", &TDepreciation::FMode)
          .Property("Durable", &TDepreciation::FDurable)
          .Property("DeprecTerm", &TDepreciation::FDeprecTerm, &TDepreciation::SetDeprecTerm)
          .Property("SpecialDeprecValue", &TDepreciation::FSpecialDeprecValue)
          .Property("OccRatio", &TDepreciation::FOccRatio)
          .Property("Summary", &TDepreciation::FSummary)
          .Build();
  return &Info;
}

// Without a current book the date stays 0, which data files leave out like any zero number.
TDepreciation::TDepreciation(TDeprecProperty* AAsset)
    : FAsset(AAsset), FAcquisitionDate(InitialAcquisitionDate()) {}

void TDepreciation::Assign(TPersistent* Source) {
  auto* S = DynCast<TDepreciation>(Source);
  if (!S) {
    TPersistent::Assign(Source);  // nil or another class: the platform's assignment error
    return;
  }
  FVolume = S->FVolume;
  FAcquisitionDate = S->FAcquisitionDate;
  FAcValue = S->FAcValue;
  FUserBaseValue = S->FUserBaseValue;
  FMode = S->FMode;
  FDurable = S->FDurable;
  FDeprecTerm = S->FDeprecTerm;
  FSpecialDeprecValue = S->FSpecialDeprecValue;
  FOccRatio = S->FOccRatio;
  FSummary = S->FSummary;
}

void TDepreciation::SetAcValue(Currency Value) {
  FAcValue = Value;
}

void TDepreciation::SetDeprecTerm(int32_t Value) {
  if (Value < 1 || Value > 12) throw Exception("償却期間が間違っています");
  FDeprecTerm = Value;
}

Currency TDepreciation::GetDeprecRate() const {
  int I = DeprecTableSize - 1;
  while (I >= 0 && DurableTable[I] > FDurable) --I;
  if (I < 0) throw ERangeError(RtlMsg::RangeError);
  switch (FMode) {
    case dmLinear:
      return DpRatioTableForLinear[I];
    case dmExp:
      return DpRatioTableForExp[I];
    default:
      return Currency();  // dmUser, and any ordinal a file might smuggle in
  }
}

Currency TDepreciation::GetBaseValue() const {
  switch (FMode) {
    case dmLinear:
      // Exactly nine tenths, to the nearest ten-thousandth; a half (a scaled value ending in 5)
      // goes to the even neighbour, as every conversion into Currency rounds.
      return FAcValue.MulDiv(9, 10, Currency::RoundHalfEven);
    case dmExp: {
      Currency Opening = FAsset ? FAsset->GetInitialCarryover() : Currency();
      return Opening == Currency() ? FAcValue : Opening;
    }
    default:
      return FUserBaseValue;
  }
}

Currency TDepreciation::GetNormalDeprecValue() const {
  // The rate is read in every mode, so a life below the table fails even for dmUser.
  Currency Rate = GetDeprecRate();
  if (FMode != dmLinear && FMode != dmExp) return Currency();
  Currency Base = GetBaseValue();
  return TruncYen(i128(Base.Scaled()) * Rate.Scaled() * FDeprecTerm, 12 * Scale * Scale);
}

Currency TDepreciation::GetTotalDeprecValue() const {
  Currency Total = GetNormalDeprecValue() + FSpecialDeprecValue;
  Currency Before = GetBeforeValue();
  Currency After = Before - Total;
  // After >= AcValue / 20, compared without rounding the floor.
  if (i128(After.Scaled()) * LimitDen >= i128(FAcValue.Scaled())) return Total;
  return TruncYen(i128(Before.Scaled()) * LimitDen - FAcValue.Scaled(), LimitDen * Scale);
}

Currency TDepreciation::GetLossDeprecValue() const {
  Currency Total = GetTotalDeprecValue();
  return TruncYen(i128(Total.Scaled()) * FOccRatio, 100 * Scale);
}

Currency TDepreciation::GetCarringValue() const {
  Currency Before = GetBeforeValue();
  return Before - GetTotalDeprecValue();
}

std::unique_ptr<TList<TAllotNote*>> TDepreciation::CreateDeprecNoteList() const {
  auto List = std::make_unique<TList<TAllotNote*>>();
  if (!FAsset) return List;
  for (int I = 0, N = FAsset->GetDataCount(); I < N; ++I) {
    auto* Note = DynCast<TAllotNote>(FAsset->GetDatas(I));
    if (Note && Note->Slip() && Note->Slip()->Is<TDeprecSlip>()) List->Add(Note);
  }
  return List;
}

Currency TDepreciation::GetBeforeValue() const {
  if (!FAsset) return Currency();
  Currency Before = FAsset->GetValue();
  auto Notes = CreateDeprecNoteList();
  for (TAllotNote* Note : *Notes) Before += Note->V();
  return Before;
}

// --- TInvisibleDepreciation --------------------------------------------------------------------
TClass TInvisibleDepreciation::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TInvisibleDepreciation>().Build();
  return &Info;
}

Currency TInvisibleDepreciation::GetBaseValue() const {
  if (Mode() == dmLinear) return AcValue();
  return TDepreciation::GetBaseValue();
}

Currency TInvisibleDepreciation::GetTotalDeprecValue() const {
  Currency Total = GetNormalDeprecValue() + SpecialDeprecValue();
  Currency Before = GetBeforeValue();
  Currency After = Before - Total;
  return After < Currency() ? Before : Total;
}

// --- The asset accounts ------------------------------------------------------------------------
TClass TDeprecProperty::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TDeprecProperty>()
          .Property("Deprec", &TDeprecProperty::Deprec, &TDeprecProperty::SetDeprec)
          .Build();
  return &Info;
}

TDeprecProperty::TDeprecProperty(TComponent* AOwner) : TFiscProperty(CheckedOwner(AOwner)) {
  FDeprec = new TDepreciation(this);
}

void TDeprecProperty::Destroy() {
  TDepreciation* D = FDeprec;
  FDeprec = nullptr;
  if (D) D->Destroy();
  TFiscProperty::Destroy();
}

String TDeprecProperty::GetExplain() const {
  return "有形固定資産科目";
}

void TDeprecProperty::SetDeprec(TDepreciation* Source) {
  FDeprec->Assign(Source);
}

TClass TInvisibleProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TInvisibleProperty>().Build();
  return &Info;
}

TInvisibleProperty::TInvisibleProperty(TComponent* AOwner) : TDeprecProperty(AOwner) {
  TDepreciation* Plain = FDeprec;
  FDeprec = new TInvisibleDepreciation(this);
  Plain->Destroy();
}

String TInvisibleProperty::GetExplain() const {
  return "減価償却をする無形固定資産科目";
}

TClass TDeprecSlip::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TDeprecSlip>().Build();
  return &Info;
}

// --- Unit start and stop -----------------------------------------------------------------------
namespace {
std::span<const TClass> DataClasses() {
  static const TClass Classes[] = {TDeprecProperty::StaticClass(), TInvisibleProperty::StaticClass(),
                                   TDeprecSlip::StaticClass()};
  return Classes;
}
}  // namespace

namespace Deprec {
void Initialize() {
  RegisterSubjectClasses({TDeprecProperty::StaticClass(), TInvisibleProperty::StaticClass()});
  RegisterUnitDataClasses(DataClasses());
  DeprecModeStrings[dmLinear] = "定額法";
  DeprecModeStrings[dmExp] = "定率法";
  DeprecModeStrings[dmUser] = "注参照";
}

// The subject kinds stay listed, as the model's stop leaves them.
void Finalize() {
  UnregisterUnitDataClasses(DataClasses());
  for (String& S : DeprecModeStrings) String().swap(S);
}
}  // namespace Deprec

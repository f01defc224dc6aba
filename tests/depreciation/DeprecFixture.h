// Shared by the depreciation tests: a book with a ledger and a slip folder to hang assets and slips
// on, amount shorthands, and the stored settings of a calculator read through its published
// properties.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "depreciation/Deprec.h"

inline Currency Yen(int64_t Units) {
  return Currency::FromUnits(Units);
}
inline Currency Scaled(int64_t Value) {
  return Currency::FromScaled(Value);
}

class DeprecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Book = new TAccountBook(nullptr);
    Book->SetYear(2003);
    Ledger = new TFiscLedger(Book);
    Folder = new TSlipFolder(Book);
  }
  void TearDown() override { Book->Destroy(); }

  template <class A = TDeprecProperty>
  A* NewAsset(Currency Before = Currency()) {
    auto* Asset = new A(Ledger);
    Asset->SetCarriedValue(Before);
    return Asset;
  }
  template <class S = TSlip>
  S* NewSlip() {
    return new S(Folder);
  }
  TAllotNote* Post(TFiscSubject* Account, TSlip* Slip, TDrCr Side, Currency V) {
    auto* Note = new TAllotNote(Account);
    Note->SetDrCr(Side);
    Note->SetV(V);
    if (Slip) Note->SetSlip(Slip);
    return Note;
  }
  // Total limited only by the floor: dmUser with the special depreciation as the whole amount.
  static void UserTotal(TDepreciation* D, Currency Special) {
    D->SetMode(dmUser);
    D->SetSpecialDeprecValue(Special);
  }

  TAccountBook* Book = nullptr;
  TFiscLedger* Ledger = nullptr;
  TSlipFolder* Folder = nullptr;
};

// The stored settings of a calculator, read through its published properties, as text.
inline std::vector<std::pair<String, String>> StoredSettings(TDepreciation* D) {
  std::vector<std::pair<String, String>> Result;
  for (PPropInfo P : GetPropInfos(TDepreciation::StaticClass())) {
    if (!P->HasWriter || !IsStoredProp(D, P)) continue;
    String V;
    switch (PropKind(P)) {
      case tkInteger:
        V = IntToStr(GetOrdProp(D, P));
        break;
      case tkEnumeration:
        V = GetEnumName(P->PropType, GetOrdProp(D, P));
        break;
      case tkFloat:
        V = FloatToStr(GetFloatProp(D, P));
        break;
      default:
        V = GetStrProp(D, P);
        break;
    }
    Result.emplace_back(P->Name, V);
  }
  return Result;
}

// Every stored setting differs from the initial one.
inline void SetDistinctSettings(TDepreciation* D) {
  D->SetVolume(2.5);
  D->SetAcquisitionDate(EncodeDate(2001, 4, 1));
  D->SetAcValue(Scaled(12345678000));  // 1,234,567.8
  D->SetUserBaseValue(Yen(500000));
  D->SetMode(dmExp);
  D->SetDurable(8);
  D->SetDeprecTerm(9);
  D->SetSpecialDeprecValue(Yen(1000));
  D->SetOccRatio(60);
  D->SetSummary("営業車 'A'");
}

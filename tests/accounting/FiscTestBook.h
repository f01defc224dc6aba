// A small current book for the accounting tests: a ledger with the five groups, a slip folder and
// an income account, with helpers that add accounts, slips and lines.
#pragma once

#include <gtest/gtest.h>

#include "accounting/Costs.h"
#include "accounting/FiscCls.h"
#include "tests/support/Errors.h"

namespace FiscTest {

inline TDateTime Day(int Y, int M, int D) {
  return EncodeDate(Y, M, D);
}

struct TTestBook {
  TAccountBook* Book = nullptr;
  TFiscLedger* Ledger = nullptr;
  TFiscProperty* Assets = nullptr;
  TFiscLoss* Losses = nullptr;
  TFiscDebt* Debts = nullptr;
  TFiscCapital* Capital = nullptr;
  TFiscProfit* Profits = nullptr;
  TSlipFolder* Folder = nullptr;
  TFiscIncome* Income = nullptr;

  explicit TTestBook(int Year = 2000) {
    Book = new TAccountBook(nullptr);
    Book->SetYear(Year);
    Ledger = new TFiscLedger(Book);
    Ledger->SetDataName("総勘定元帳");
    Assets = Group<TFiscProperty>("資産");
    Losses = Group<TFiscLoss>("経費");
    Debts = Group<TFiscDebt>("負債");
    Capital = Group<TFiscCapital>("資本");
    Profits = Group<TFiscProfit>("収益");
    Folder = new TSlipFolder(Book);
    Income = new TFiscIncome(Book);
    Income->SetDataName("所得");
  }
  ~TTestBook() {
    if (Book) Book->Destroy();
  }
  TTestBook(const TTestBook&) = delete;
  TTestBook& operator=(const TTestBook&) = delete;

  template <class K>
  K* Group(const String& Name) {
    return Account<K>(Ledger, Name);
  }
  template <class K>
  static K* Account(TComponent* Parent, const String& Name, const String& Code = String()) {
    auto* A = new K(Parent);
    A->SetDataName(Name);
    A->SetCode(Code);
    return A;
  }

  // A filed slip of that date without lines.
  TSlip* NewSlip(TDateTime Date, TClass Class = nullptr) {
    TClass C = Class ? Class : TSlip::StaticClass();
    auto* S = static_cast<TSlip*>(C->CreateComponent(nullptr));
    S->SetDate(Date);
    Folder->BindSlip(S);
    return S;
  }
  static TAllotNote* Line(TFiscSubject* Account, TSlip* Slip, TDrCr Side, Currency Value) {
    auto* N = new TAllotNote(Account);
    N->SetDrCr(Side);
    N->SetV(Value);
    N->SetSlip(Slip);
    return N;
  }
  // A balanced, filed slip of one debit and one credit line.
  TSlip* Post(TFiscSubject* Dr, TFiscSubject* Cr, Currency Value, TDateTime Date, TClass Class = nullptr) {
    TSlip* S = NewSlip(Date, Class);
    Line(Dr, S, dcDebtor, Value);
    Line(Cr, S, dcCreditor, Value);
    return S;
  }
};

// Every class of the accounting units is registered again, as at library start.
inline void RestartAccountingUnits() {
  Costs::Finalize();
  FiscCls::Finalize();
  FiscCls::Initialize();
  Costs::Initialize();
}

}  // namespace FiscTest

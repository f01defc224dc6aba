// The standard chart of accounts of a sole proprietor: the one chart every program that starts a
// new book makes (kivtool's `new`, the bookkeeping application), so that two new books of the same
// year are alike account for account. The accounts are made from the registered subject kinds.
#pragma once

#include <cstdint>
#include <span>

#include "accounting/FiscCls.h"

// One account of the chart. Level 0 is a top-level group below the ledger; 1 an account in the
// group. Kind is a subject class name looked up in SubjectClassList, so that kinds other units
// register (depreciable assets) are used without this unit knowing them; where that kind is not
// registered, the account takes its group's kind.
struct TStandardAccount {
  int Level;
  const char* Kind;
  const char* Name;
  const char* Code;
};

// The chart in ledger order: assets, expenses, liabilities, capital, revenue, each group followed
// by its accounts. Names and codes are unique.
std::span<const TStandardAccount> StandardChart();

// Fills Book, which must hold no ledger yet, with the standard chart: the ledger "総勘定元帳" with
// the five groups and their accounts (no carried values), the income account "所得" and the empty
// slip folder "伝票". The book's Year becomes Year (Period 0, the calendar year), its DataName
// "<Owner> <Year>年分" ("<Year>年分" without an owner) and the owner's UserName Owner.
// EFiscError when Book already has a ledger or Year is outside 1 to 9999.
void FillStandardBook(TAccountBook* Book, int32_t Year, const String& Owner);

// A new current account book (AcBook) filled by FillStandardBook, owned by OwnerComponent (null
// for none). EFiscError while another book is current, or from FillStandardBook (no book is left).
TAccountBook* NewStandardBook(TComponent* OwnerComponent, int32_t Year, const String& Owner);

// The slip being entered: data objects the slip window's controls bind to, outside the book until
// it is posted. The draft's lines are its children, each an account and a debit or credit amount;
// the draft tells the running difference and reads its lines for posting.
#pragma once

#include <vector>

#include "books/BooksData.h"

class TDraftLine : public TDataObject {
  KIV_CLASS(TDraftLine, TDataObject)
 public:
  explicit TDraftLine(TComponent* AOwner) : TDataObject(AOwner) {}
  void Destroy() override;

  // Watched: an account that goes leaves the line without one.
  TFiscSubject* Account() const { return FAccount; }
  void SetAccount(TFiscSubject* Value);
  Currency Debit() const { return FDebit; }
  void SetDebit(Currency Value) { FDebit = Value; }
  Currency Credit() const { return FCredit; }
  void SetCredit(Currency Value) { FCredit = Value; }
  // The account as its column shows it: the code, then the name.
  String AccountText() const;
  // No account and no amount: a line nobody filled, left out when posting.
  bool Blank() const { return !FAccount && FDebit == Currency() && FCredit == Currency(); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TFiscSubject* FAccount = nullptr;
  Currency FDebit, FCredit;
};

class TSlipDraft : public TDataObject {
  KIV_CLASS(TSlipDraft, TDataObject)
 public:
  explicit TSlipDraft(TComponent* AOwner) : TDataObject(AOwner) {}

  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime Value) { FDate = Value; }
  const String& Summary() const { return FSummary; }
  void SetSummary(const String& Value) { FSummary = Value; }
  // The number the slip has, or will have once posted.
  int32_t SlipNo() const { return FSlipNo; }
  void SetSlipNo(int32_t Value) { FSlipNo = Value; }

  int32_t LineCount() const { return GetDataCount(); }
  TDraftLine* Line(int32_t Index) const;
  TDraftLine* AddLine();
  // No lines but Blanks empty ones.
  void ClearLines(int32_t Blanks);
  // Slip's summary and lines (accounts and amounts), still to be edited.
  void TakeLines(TSlip* Slip);

  // Debit less credit over the lines, and its text as the window shows it.
  Currency Difference() const;
  String DifferenceText() const;
  // The lines to post, blank ones left out; EFiscError naming the first line that cannot be (no
  // account, no amount, amounts on both sides, an account no longer in the book).
  std::vector<TEntryLine> EntryLines() const;

 private:
  TDateTime FDate;
  String FSummary;
  int32_t FSlipNo = 0;
};

// Slip entry: reading the lines, the difference, the suggestions and posting.
#include "books/SlipForm.h"

#include "books/MainForm.h"
#include "books/Reports.h"
#include "platform/ui/Dialogs.h"

TSlipForm* SlipForm = nullptr;

TClass TSlipForm::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TSlipForm>()
                                     .Field("SlipMenu", &TSlipForm::SlipMenu)
                                     .Field("SlipTop", &TSlipForm::SlipTop)
                                     .Field("PostItem", &TSlipForm::PostItem)
                                     .Field("AddLineItem", &TSlipForm::AddLineItem)
                                     .Field("DeleteLineItem", &TSlipForm::DeleteLineItem)
                                     .Field("CloseItem", &TSlipForm::CloseItem)
                                     .Field("N1", &TSlipForm::N1)
                                     .Field("DateEdit", &TSlipForm::DateEdit)
                                     .Field("SummaryEdit", &TSlipForm::SummaryEdit)
                                     .Field("NoText", &TSlipForm::NoText)
                                     .Field("DifferenceText", &TSlipForm::DifferenceText)
                                     .Field("AccountHint", &TSlipForm::AccountHint)
                                     .Field("LinesGrid", &TSlipForm::LinesGrid)
                                     .Field("SuggestGrid", &TSlipForm::SuggestGrid)
                                     .Field("PostButton", &TSlipForm::PostButton)
                                     .Field("AddLineButton", &TSlipForm::AddLineButton)
                                     .Field("CloseButton", &TSlipForm::CloseButton)
                                     .Method("PostItemClick", &TSlipForm::PostItemClick)
                                     .Method("AddLineItemClick", &TSlipForm::AddLineItemClick)
                                     .Method("DeleteLineItemClick", &TSlipForm::DeleteLineItemClick)
                                     .Method("CloseItemClick", &TSlipForm::CloseItemClick)
                                     .Method("SummaryEditChange", &TSlipForm::SummaryEditChange)
                                     .Method("SuggestGridDblClick", &TSlipForm::SuggestGridDblClick)
                                     .Method("SuggestGridKeyDown", &TSlipForm::SuggestGridKeyDown)
                                     .Method("LinesGridKeyDown", &TSlipForm::LinesGridKeyDown)
                                     .Method("LinesGridSetEditText", &TSlipForm::LinesGridSetEditText)
                                     .Build();
  return &Info;
}

namespace {
constexpr int32_t ColAccount = 0, ColDebit = 1, ColCredit = 2;
constexpr size_t MaxSuggestions = 8;

String Trimmed(const String& S) {
  size_t B = S.find_first_not_of(" \t\u3000");
  if (B == String::npos) return {};
  size_t E = S.find_last_not_of(" \t");
  return S.substr(B, E - B + 1);
}

// An amount as typed: commas and a yen sign allowed; empty is none.
bool ReadAmount(const String& Text, Currency& Value) {
  String Plain;
  for (char C : Trimmed(Text))
    if (C != ',') Plain += C;
  if (Plain.rfind("\\", 0) == 0) Plain.erase(0, 1);
  if (Plain.rfind("¥", 0) == 0) Plain.erase(0, String("¥").size());
  if (Plain.empty()) return false;
  return TryStrToCurr(Plain, Value);
}

String AccountText(TFiscSubject* S) {
  return S->Code().empty() ? S->DataName() : S->Code() + " " + S->DataName();
}

// A typed account: the whole text, else its first word (the code before the name).
TFiscSubject* ReadAccount(const String& Text) {
  String T = Trimmed(Text);
  if (TFiscSubject* S = BooksData->FindAccount(T)) return S;
  size_t Space = T.find(' ');
  return Space == String::npos ? nullptr : BooksData->FindAccount(T.substr(0, Space));
}
}  // namespace

void TSlipForm::Destroy() {
  SetEditing(nullptr);
  if (SlipForm == this) SlipForm = nullptr;
  TForm::Destroy();
}

void TSlipForm::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FEditing) FEditing = nullptr;
}

void TSlipForm::SetEditing(TSlip* Slip) {
  if (FEditing == Slip) return;
  if (FEditing) FEditing->RemoveFreeNotification(this);
  FEditing = Slip;
  if (Slip) Slip->FreeNotification(this);
}

void TSlipForm::ClearLines(int32_t Rows) {
  LinesGrid->SetRowCount(std::max<int32_t>(2, Rows + 1));
  LinesGrid->SetCells(ColAccount, 0, "科目（コードまたは名前）");
  LinesGrid->SetCells(ColDebit, 0, "借方金額");
  LinesGrid->SetCells(ColCredit, 0, "貸方金額");
  for (int32_t R = 1; R < LinesGrid->RowCount(); ++R)
    for (int32_t C = 0; C < 3; ++C) LinesGrid->SetCells(C, R, String());
  LinesGrid->SetRow(1);
  LinesGrid->SetCol(ColAccount);
}

void TSlipForm::FillLines(TSlip* Slip) {
  int32_t N = Slip->GetNoteCount();
  ClearLines(std::max<int32_t>(N + 1, 4));
  for (int32_t I = 0; I < N; ++I) {
    TAllotNote* Note = Slip->GetNotes(I);
    LinesGrid->SetCells(ColAccount, I + 1, AccountText(Note->GetSubject()));
    LinesGrid->SetCells(Note->GetDrCr() == dcDebtor ? ColDebit : ColCredit, I + 1,
                        ShownAmount(Note->GetValue()));
  }
  UpdateDifference();
}

void TSlipForm::Open(const String& Caption) {
  SetCaption(Caption);
  SuggestGrid->SetRowCount(2);
  SuggestGrid->SetCells(0, 0, "番号");
  SuggestGrid->SetCells(1, 0, "日付");
  SuggestGrid->SetCells(2, 0, "摘要");
  for (int32_t C = 0; C < 3; ++C) SuggestGrid->SetCells(C, 1, String());
  FSuggested.clear();
  UpdateDifference();
  Show();
  if (DateEdit->CanFocus()) DateEdit->SetFocus();
}

void TSlipForm::StartNew() {
  SetEditing(nullptr);
  if (DateEdit->Text().empty()) {
    TDateTime Today = ::Date();
    if (TAccountBook* B = BooksData->Book(); B && Today > B->GetEndDate()) Today = B->GetEndDate();
    DateEdit->SetText(FormatDateTime("yyyy/mm/dd", Today));
  }
  TSlipFolder* F = BooksData->Folder();
  NoText->SetCaption(F ? "No." + IntToStr(F->NextSlipNo()) : String());
  SummaryEdit->SetText(String());
  ClearLines(4);
  Open("伝票の入力");
}

void TSlipForm::StartEdit(TSlip* Slip) {
  SetEditing(Slip);
  DateEdit->SetText(FormatDateTime("yyyy/mm/dd", Slip->Date()));
  NoText->SetCaption("No." + IntToStr(Slip->SlipNo()));
  SummaryEdit->SetText(Slip->Summary());
  FillLines(Slip);
  Open("伝票の修正");
}

void TSlipForm::StartCopy(TSlip* Slip) {
  SetEditing(nullptr);
  TSlipFolder* F = BooksData->Folder();
  NoText->SetCaption(F ? "No." + IntToStr(F->NextSlipNo()) : String());
  SummaryEdit->SetText(Slip->Summary());
  FillLines(Slip);
  DateEdit->SetText(String());
  Open("伝票のコピー");
}

std::vector<TEntryLine> TSlipForm::ReadLines() const {
  std::vector<TEntryLine> Lines;
  for (int32_t R = 1; R < LinesGrid->RowCount(); ++R) {
    String Account = Trimmed(LinesGrid->Cells(ColAccount, R));
    String Dr = Trimmed(LinesGrid->Cells(ColDebit, R)), Cr = Trimmed(LinesGrid->Cells(ColCredit, R));
    if (Account.empty() && Dr.empty() && Cr.empty()) continue;
    String Where = IntToStr(R) + "行目";
    TEntryLine L;
    L.Account = ReadAccount(Account);
    if (!L.Account) throw EFiscError(BooksMsg::UnknownAccount + Where + " " + Account);
    Currency DrV, CrV;
    bool HasDr = !Dr.empty(), HasCr = !Cr.empty();
    if (HasDr && !ReadAmount(Dr, DrV)) throw EFiscError(BooksMsg::BadAmount + Where + " " + Dr);
    if (HasCr && !ReadAmount(Cr, CrV)) throw EFiscError(BooksMsg::BadAmount + Where + " " + Cr);
    if (HasDr && HasCr) throw EFiscError(BooksMsg::BothSides + Where);
    if (!HasDr && !HasCr) throw EFiscError(BooksMsg::AmountMissing + Where);
    L.Side = HasDr ? dcDebtor : dcCreditor;
    L.Amount = HasDr ? DrV : CrV;
    Lines.push_back(L);
  }
  return Lines;
}

Currency TSlipForm::Difference() const {
  Currency D;
  for (int32_t R = 1; R < LinesGrid->RowCount(); ++R) {
    Currency V;
    if (ReadAmount(LinesGrid->Cells(ColDebit, R), V)) D += V;
    if (ReadAmount(LinesGrid->Cells(ColCredit, R), V)) D -= V;
  }
  return D;
}

void TSlipForm::UpdateDifference() {
  Currency D = Difference();
  DifferenceText->SetCaption(D == Currency() ? String("差額: 0（貸借一致）") : "差額: " + ShownAmount(D));
  String Hint;
  if (LinesGrid->Row() >= 1 && LinesGrid->Row() < LinesGrid->RowCount()) {
    String Typed = Trimmed(LinesGrid->Cells(ColAccount, LinesGrid->Row()));
    if (!Typed.empty()) {
      TFiscSubject* S = ReadAccount(Typed);
      Hint = S ? "科目: " + AccountText(S) + "（" + S->GetExplain() + "）"
               : String(BooksMsg::UnknownAccount) + Typed;
    }
  }
  AccountHint->SetCaption(Hint);
}

void TSlipForm::LinesGridSetEditText(TObject*, int32_t, int32_t, const String&) {
  UpdateDifference();
}

void TSlipForm::LinesGridKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  // Enter goes to the account of the next line, adding one at the end.
  if (Key != VK_RETURN || !Shift.Empty()) return;
  Key = 0;
  int32_t Next = LinesGrid->Row() + 1;
  if (Next >= LinesGrid->RowCount()) LinesGrid->SetRowCount(Next + 1);
  LinesGrid->SetRow(Next);
  LinesGrid->SetCol(ColAccount);
  UpdateDifference();
}

void TSlipForm::AddLineItemClick(TObject*) {
  LinesGrid->SetRowCount(LinesGrid->RowCount() + 1);
  LinesGrid->SetRow(LinesGrid->RowCount() - 1);
  LinesGrid->SetCol(ColAccount);
  if (LinesGrid->CanFocus()) LinesGrid->SetFocus();
}

void TSlipForm::DeleteLineItemClick(TObject*) {
  int32_t Row = LinesGrid->Row();
  if (Row < 1 || Row >= LinesGrid->RowCount()) return;
  for (int32_t R = Row; R + 1 < LinesGrid->RowCount(); ++R)
    for (int32_t C = 0; C < 3; ++C) LinesGrid->SetCells(C, R, LinesGrid->Cells(C, R + 1));
  if (LinesGrid->RowCount() > 2)
    LinesGrid->SetRowCount(LinesGrid->RowCount() - 1);
  else
    for (int32_t C = 0; C < 3; ++C) LinesGrid->SetCells(C, 1, String());
  UpdateDifference();
}

void TSlipForm::CloseItemClick(TObject*) {
  Hide();
}

void TSlipForm::SummaryEditChange(TObject*) {
  FSuggested = BooksData->SuggestSlips(Trimmed(SummaryEdit->Text()), MaxSuggestions);
  // The slip being corrected is no suggestion for itself.
  std::erase(FSuggested, FEditing);
  SuggestGrid->SetRowCount(std::max<int32_t>(2, int32_t(FSuggested.size()) + 1));
  for (int32_t C = 0; C < 3; ++C) SuggestGrid->SetCells(C, 1, String());
  for (size_t I = 0; I < FSuggested.size(); ++I) {
    TSlip* S = FSuggested[I];
    SuggestGrid->SetCells(0, int32_t(I + 1), IntToStr(S->SlipNo()));
    SuggestGrid->SetCells(1, int32_t(I + 1), FormatDateTime("yyyy/mm/dd", S->Date()));
    SuggestGrid->SetCells(2, int32_t(I + 1), S->Summary());
  }
}

void TSlipForm::TakeSuggestion(int32_t Row) {
  if (Row < 1 || size_t(Row) > FSuggested.size()) return;
  // Found again among the folder's slips: one taken out since (an undo) or gone is not read.
  TSlip* S = nullptr;
  if (TSlipFolder* F = BooksData->Folder())
    for (int32_t I = 0, N = F->GetDataCount(); I < N && !S; ++I)
      if (F->GetComponent(I) == FSuggested[size_t(Row - 1)]) S = FSuggested[size_t(Row - 1)];
  if (!S) return;
  SummaryEdit->OnChange = TNotifyEvent();
  SummaryEdit->SetText(S->Summary());
  SummaryEdit->OnChange = TNotifyEvent::Bind<&TSlipForm::SummaryEditChange>(this);
  FillLines(S);
  if (LinesGrid->CanFocus()) LinesGrid->SetFocus();
}

void TSlipForm::SuggestGridDblClick(TObject*) {
  TakeSuggestion(SuggestGrid->Row());
}

void TSlipForm::SuggestGridKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  Key = 0;
  TakeSuggestion(SuggestGrid->Row());
}

void TSlipForm::PostItemClick(TObject*) {
  try {
    TDateTime Date = BooksData->ParseDate(Trimmed(DateEdit->Text()));
    std::vector<TEntryLine> Lines = ReadLines();
    bool WasEditing = FEditing != nullptr;
    BooksData->PostSlip(FEditing, Date, SummaryEdit->Text(), Lines);
    if (WasEditing) {
      SetEditing(nullptr);
      Hide();
    } else {
      StartNew();
    }
  } catch (const Exception& E) {
    MessageBeep(MB_ICONEXCLAMATION);
    MessageDlg(E.Message(), mtError, {mbOK});
  }
  if (BooksMainForm) BooksMainForm->UpdateState();
}

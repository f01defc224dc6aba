// Slip entry: the draft the controls edit, the suggestions and posting.
#include "books/SlipForm.h"

#include <string_view>

#include "books/MainForm.h"
#include "platform/ui/Dialogs.h"

// Runs the window in which one slip is typed, corrected or copied. StartNew, StartEdit and
// StartCopy fill the draft and set FEditing, then Open binds the draft to the controls and shows
// the form. FEditing is null for a new slip and decides whether closing may ask, which suggestion
// is left out, and whether posting ends by hiding the form or starting the next slip. Code that
// changes the draft directly has to call DraftSelector->NotifyUpdate afterwards, so that the
// controls follow.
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
                                     .Field("DraftSelector", &TSlipForm::DraftSelector)
                                     .Field("LineSelector", &TSlipForm::LineSelector)
                                     .Field("DateEdit", &TSlipForm::DateEdit)
                                     .Field("SummaryEdit", &TSlipForm::SummaryEdit)
                                     .Field("NoText", &TSlipForm::NoText)
                                     .Field("DifferenceText", &TSlipForm::DifferenceText)
                                     .Field("LinesGrid", &TSlipForm::LinesGrid)
                                     .Field("SuggestGrid", &TSlipForm::SuggestGrid)
                                     .Field("AccountLookup", &TSlipForm::AccountLookup)
                                     .Field("PostButton", &TSlipForm::PostButton)
                                     .Field("AddLineButton", &TSlipForm::AddLineButton)
                                     .Field("CloseButton", &TSlipForm::CloseButton)
                                     .Method("PostItemClick", &TSlipForm::PostItemClick)
                                     .Method("AddLineItemClick", &TSlipForm::AddLineItemClick)
                                     .Method("DeleteLineItemClick", &TSlipForm::DeleteLineItemClick)
                                     .Method("CloseItemClick", &TSlipForm::CloseItemClick)
                                     .Method("LinesGridNewRow", &TSlipForm::LinesGridNewRow)
                                     .Method("SuggestGridGetRows", &TSlipForm::SuggestGridGetRows)
                                     .Method("SuggestGridDblClick", &TSlipForm::SuggestGridDblClick)
                                     .Method("SuggestGridKeyDown", &TSlipForm::SuggestGridKeyDown)
                                     .Build();
  return &Info;
}

namespace {
// The slip being corrected is dropped after this limit is applied, so a correction may list 7
// where a new slip lists 8.
constexpr size_t MaxSuggestions = 8;

// Without the blanks at either end, the ideographic space among them: whole characters, since a
// byte of it may begin or end another character.
String Trimmed(String S) {
  const std::string_view Wide = "\u3000";
  // Goes round until nothing is cut, because the kinds of blank may be mixed: space, ideographic
  // space, space before a letter needs a second round for the last one.
  for (bool Cut = true; Cut;) {
    Cut = false;
    if (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.erase(0, 1), Cut = true;
    if (std::string_view(S).substr(0, Wide.size()) == Wide) S.erase(0, Wide.size()), Cut = true;
    if (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.pop_back(), Cut = true;
    // The size is tested first, or the subtraction would wrap round on a shorter text and substr
    // would throw.
    if (S.size() >= Wide.size() && std::string_view(S).substr(S.size() - Wide.size()) == Wide)
      S.resize(S.size() - Wide.size()), Cut = true;
  }
  return S;
}
}  // namespace

void TSlipForm::Destroy() {
  SetEditing(nullptr);
  if (SlipForm == this) SlipForm = nullptr;
  // The member is emptied before the teardown, so a request for suggestions or a close query
  // coming during it finds no draft.
  TSlipDraft* D = FDraft;
  FDraft = nullptr;
  TForm::Destroy();  // the controls and selectors first: nothing shows the draft then
  if (D) D->Destroy();
}

void TSlipForm::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  // When the slip under correction goes, the draft stays as typed but counts as a new slip from
  // then on.
  if (Operation == opRemove && AComponent == FEditing) FEditing = nullptr;
}

void TSlipForm::SetEditing(TSlip* Slip) {
  if (FEditing == Slip) return;
  if (FEditing) FEditing->RemoveFreeNotification(this);
  FEditing = Slip;
  if (Slip) Slip->FreeNotification(this);
}

TSlipDraft* TSlipForm::Draft() {
  // Made at first need and kept from slip to slip, which is how StartNew finds the date entered
  // last. It has no owner, so Destroy has to free it.
  if (!FDraft) FDraft = new TSlipDraft(nullptr);
  return FDraft;
}

void TSlipForm::Open(const String& Caption) {
  SetCaption(Caption);
  // Set at each opening, since a different book may be open by now.
  if (TAccountBook* B = BooksData->Book()) DateEdit->SetDefaultYear(B->Year());
  // The draft is usually bound already and only its contents have changed, so the controls need an
  // explicit pass to read them.
  if (DraftSelector->Data() != Draft())
    DraftSelector->SetData(Draft());
  else
    DraftSelector->NotifyUpdate();
  LinesGrid->SetCol(0);
  LinesGrid->SetRow(1);
  Show();
  if (DateEdit->CanFocus()) DateEdit->SetFocus();
}

void TSlipForm::StartNew() {
  SetEditing(nullptr);
  TSlipDraft* D = Draft();
  // Only a draft without a date gets one: today, or the book's last day when today is past it.
  if (D->Date() == TDateTime()) {
    TDateTime Today = ::Date();
    if (TAccountBook* B = BooksData->Book(); B && Today > B->GetEndDate()) Today = B->GetEndDate();
    D->SetDate(Today);
  }
  TSlipFolder* F = BooksData->Folder();
  // This number is for display; PostItemClick does not hand it to PostSlip.
  D->SetSlipNo(F ? F->NextSlipNo() : 0);
  D->SetSummary(String());
  D->ClearLines(0);
  Open("伝票の入力");
}

void TSlipForm::StartEdit(TSlip* Slip) {
  SetEditing(Slip);
  TSlipDraft* D = Draft();
  // The draft takes copies, so the slip itself stays unchanged until posting.
  D->TakeLines(Slip);
  D->SetDate(Slip->Date());
  D->SetSlipNo(Slip->SlipNo());
  Open("伝票の修正");
}

void TSlipForm::StartCopy(TSlip* Slip) {
  SetEditing(nullptr);
  TSlipDraft* D = Draft();
  D->TakeLines(Slip);
  D->SetDate(Slip->Date());
  TSlipFolder* F = BooksData->Folder();
  D->SetSlipNo(F ? F->NextSlipNo() : 0);
  Open("伝票のコピー");
  // Has to follow Open, which brings the copied date into the edit and focuses it; typing then
  // replaces that date.
  DateEdit->SelectAll();
}

void TSlipForm::LinesGridNewRow(TObject*, TDataObject*, TDataObject*& NewRow) {
  // The new line belongs to the draft; the grid is only handed a pointer to it.
  NewRow = Draft()->AddLine();
}

void TSlipForm::AddLineItemClick(TObject*) {
  Draft()->AddLine();
  // The pass comes before the row is chosen, so that the grid knows the added line. Rows count
  // from 1, so the line count is the last line's row.
  DraftSelector->NotifyUpdate();
  LinesGrid->SetCol(0);
  LinesGrid->SetRow(Draft()->LineCount());
  if (LinesGrid->CanFocus()) LinesGrid->SetFocus();
}

void TSlipForm::DeleteLineItemClick(TObject*) {
  if (TDataObject* Line = LinesGrid->ObjectOfRow(LinesGrid->Row())) {
    Line->Destroy();
    DraftSelector->NotifyUpdate();
  }
}

void TSlipForm::CloseItemClick(TObject*) {
  Close();
}

bool TSlipForm::CloseQuery() {
  if (!TForm::CloseQuery()) return false;
  if (FEditing || !FDraft || !Visible()) return true;  // closing a correction leaves the slip as it was
  // The date alone does not count as typed, since StartNew fills it in by itself.
  bool Typed = !Trimmed(FDraft->Summary()).empty();
  for (int32_t I = 0; I < FDraft->LineCount() && !Typed; ++I) Typed = !FDraft->Line(I)->Blank();
  return !Typed || MessageDlg(BooksMsg::AskDiscardSlip, mtConfirmation, {mbYes, mbNo}) == mrYes;
}

void TSlipForm::SuggestGridGetRows(TObject*, TDataObject*, std::vector<TDataObject*>& Rows) {
  // Tests FDraft instead of calling Draft(), so that merely listing suggestions never creates a
  // draft.
  if (!BooksData || !FDraft) return;
  for (TSlip* S : BooksData->SuggestSlips(Trimmed(FDraft->Summary()), MaxSuggestions))
    if (S != FEditing) Rows.push_back(S);  // the slip being corrected is no suggestion for itself
}

void TSlipForm::TakeSuggestion(int32_t Row) {
  auto* Wanted = DynCast<TSlip>(SuggestGrid->ObjectOfRow(Row));
  // Found again among the folder's slips: one taken out since (an undo) is not read.
  TSlipFolder* F = BooksData->Folder();
  if (!Wanted || !F || Wanted->Owner() != F) return;
  // Replaces the summary and all lines typed so far. The date, the number and FEditing stay, so a
  // suggestion taken during a correction still corrects the same slip.
  Draft()->TakeLines(Wanted);
  DraftSelector->NotifyUpdate();
  LinesGrid->SetCol(0);
  LinesGrid->SetRow(1);
  if (LinesGrid->CanFocus()) LinesGrid->SetFocus();
}

void TSlipForm::SuggestGridDblClick(TObject*) {
  TakeSuggestion(SuggestGrid->Row());
}

void TSlipForm::SuggestGridKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  // Marks the key as used, so Return is not handled a second time.
  Key = 0;
  TakeSuggestion(SuggestGrid->Row());
}

void TSlipForm::PostItemClick(TObject*) {
  try {
    // What is typed and not yet entered goes in first: the date, the cell being edited.
    DateEdit->EnterText();
    if (LinesGrid->EditorMode()) {
      LinesGrid->SetEditorMode(false);
      if (LinesGrid->EditorMode()) return;  // refused, and told
    }
    TSlipDraft* D = Draft();
    // Throws on the first bad line, before anything is posted; the draft then stays as typed and
    // can be mended.
    std::vector<TEntryLine> Lines = D->EntryLines();
    // Noted before posting: should the slip be freed meanwhile, Notification empties FEditing and
    // the form would start a new slip instead of hiding.
    bool WasEditing = FEditing != nullptr;
    // A date of another year is taken into the book's, as a date typed without one is.
    TDateTime Date = BooksData->ParseDate(FormatDateTime("yyyy/mm/dd", D->Date()));
    BooksData->PostSlip(FEditing, Date, D->Summary(), Lines);
    if (WasEditing) {
      SetEditing(nullptr);
      // Close would go through CloseQuery, which with FEditing now null would ask about discarding
      // the lines just posted.
      Hide();
    } else {
      StartNew();
    }
  } catch (const Exception& E) {
    MessageBeep(MB_ICONEXCLAMATION);
    MessageDlg(E.Message(), mtError, {mbOK});
  }
  // Also reached after an error has been told, but not when the cell editor refused its text.
  if (BooksMainForm) BooksMainForm->UpdateState();
}

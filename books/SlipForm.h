// Slip entry: the date, the summary and the journal lines of one slip, the running difference,
// and the earlier slips whose summary contains what is typed, to copy their lines from. Posting
// is refused while the lines do not balance; after a new slip is posted the form is ready for the
// next one.
#pragma once

#include <string_view>
#include <vector>

#include "books/BooksData.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"

class TSlipForm : public TForm {
  KIV_CLASS(TSlipForm, TForm)
 public:
  explicit TSlipForm(TComponent* AOwner) : TForm(AOwner) {}
  void Destroy() override;

  TMainMenu* SlipMenu = nullptr;
  TMenuItem *SlipTop = nullptr, *PostItem = nullptr, *AddLineItem = nullptr, *DeleteLineItem = nullptr,
            *CloseItem = nullptr;
  TMenuItem* N1 = nullptr;  // a separator
  TEdit *DateEdit = nullptr, *SummaryEdit = nullptr;
  TLabel *NoText = nullptr, *DifferenceText = nullptr, *AccountHint = nullptr;
  TStringGrid *LinesGrid = nullptr, *SuggestGrid = nullptr;
  TButton *PostButton = nullptr, *AddLineButton = nullptr, *CloseButton = nullptr;

  void PostItemClick(TObject* Sender);
  void AddLineItemClick(TObject* Sender);
  void DeleteLineItemClick(TObject* Sender);
  void CloseItemClick(TObject* Sender);
  void SummaryEditChange(TObject* Sender);
  void SuggestGridDblClick(TObject* Sender);
  void SuggestGridKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void LinesGridKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void LinesGridSetEditText(TObject* Sender, int32_t ACol, int32_t ARow, const String& Value);

  // A new slip; the date stays the one entered last.
  void StartNew();
  // Slip's date, summary and lines to correct; posting replaces them.
  void StartEdit(TSlip* Slip);
  // A new slip with Slip's summary and lines, on a date still to give.
  void StartCopy(TSlip* Slip);
  TSlip* Editing() const { return FEditing; }
  // The lines as typed; EFiscError naming the first that cannot be read.
  std::vector<TEntryLine> ReadLines() const;
  // Debit less credit of the amounts that can be read.
  Currency Difference() const;
  // The suggestion in row Row (from 1) fills the lines.
  void TakeSuggestion(int32_t Row);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void SetEditing(TSlip* Slip);
  void ClearLines(int32_t Rows);
  void FillLines(TSlip* Slip);
  void UpdateDifference();
  void Open(const String& Caption);
  TSlip* FEditing = nullptr;  // watched
  std::vector<TSlip*> FSuggested;
};

extern TSlipForm* SlipForm;
extern const std::string_view SlipFormFormText;

// Slip entry: the date, the summary and the journal lines of one slip, the running difference,
// and the earlier slips whose summary contains what is typed, to copy their lines from. The
// controls are bound to a draft of the slip (outside the book, so typing makes no undo step); an
// account is chosen in the look-up by any part of its name or code. Posting is refused while the
// lines do not balance; after a new slip is posted the form is ready for the next one.
#pragma once

#include <string_view>

#include "books/SlipDraft.h"
#include "controls/KivControls.h"
#include "platform/ui/BasicControls.h"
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
  TDataSelector *DraftSelector = nullptr, *LineSelector = nullptr;
  TKivDateEdit* DateEdit = nullptr;
  TKivEdit* SummaryEdit = nullptr;
  TKivText *NoText = nullptr, *DifferenceText = nullptr;
  TKivEditGrid *LinesGrid = nullptr, *SuggestGrid = nullptr;
  TKivLookup* AccountLookup = nullptr;
  TButton *PostButton = nullptr, *AddLineButton = nullptr, *CloseButton = nullptr;

  void PostItemClick(TObject* Sender);
  void AddLineItemClick(TObject* Sender);
  void DeleteLineItemClick(TObject* Sender);
  void CloseItemClick(TObject* Sender);
  void LinesGridNewRow(TObject* Sender, TDataObject* Obj, TDataObject*& NewRow);
  void SuggestGridGetRows(TObject* Sender, TDataObject* Obj, std::vector<TDataObject*>& Rows);
  void SuggestGridDblClick(TObject* Sender);
  void SuggestGridKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);

  // A new slip; the date stays the one entered last.
  void StartNew();
  // Slip's date, summary and lines to correct; posting replaces them.
  void StartEdit(TSlip* Slip);
  // A new slip with Slip's date, summary and lines, the date to change.
  void StartCopy(TSlip* Slip);
  TSlip* Editing() const { return FEditing; }
  // The slip as entered so far.
  TSlipDraft* Draft();
  // The suggestion in row Row (from 1) fills the lines.
  void TakeSuggestion(int32_t Row);

  // A new slip typed and not posted is not closed away unasked.
  bool CloseQuery() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void SetEditing(TSlip* Slip);
  void Open(const String& Caption);
  TSlip* FEditing = nullptr;     // watched
  TSlipDraft* FDraft = nullptr;  // owned, outside every tree
};

extern TSlipForm* SlipForm;
extern const std::string_view SlipFormFormText;

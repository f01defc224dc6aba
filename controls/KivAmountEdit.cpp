// The bound amount edit.
#include "controls/KivAmountEdit.h"

#include "platform/ui/Forms.h"

TClass TKivAmountEdit::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TKivAmountEdit>().Build();
  return &Info;
}

String PlainAmountText(const String& Text) {
  String Plain;
  size_t From = Text.rfind("¥", 0) == 0 ? String("¥").size() : Text.rfind("\\", 0) == 0 ? 1 : 0;
  for (size_t I = From; I < Text.size(); ++I)
    if (Text[I] != ',' && Text[I] != ' ') Plain += Text[I];
  return Plain;
}

void TKivAmountEdit::Change() {
  // The edit's own OnChange, without the plain edit's write of the text as it stands. Its handler
  // may free the edit: nothing is written then.
  TControlWatch Call(this);
  TCustomEdit::Change();
  if (Call.Gone()) return;
  TPropertyDataViewLink* Link = DataLink();
  if (!Link || !Link->Selector() || InState(csLoading) || InState(csDestroying) || InState(csDesigning))
    return;
  bool HasObject = false;
  String Shown = Link->GetDisplayText(HasObject);
  if (!HasObject || Shown == Text()) return;
  // A keystroke at a time, an amount passes through texts that are none: one box when left so.
  Currency Typed;
  if (String Plain = PlainAmountText(Text()); !Plain.empty() && !TryStrToCurr(Plain, Typed)) return;
  try {
    Link->SetDisplayText(PlainAmountText(Text()));
  } catch (const Exception&) {
    if (Call.Gone()) throw;
    Application->HandleException(this);
  }
}

void TKivAmountEdit::DoExit() {
  TControlWatch Call(this);
  TKivEdit::DoExit();
  if (Call.Gone()) return;
  TPropertyDataViewLink* Link = DataLink();
  if (!Link || !Link->Selector() || InState(csDestroying) || InState(csDesigning)) return;
  bool HasObject = false;
  String Shown = Link->GetDisplayText(HasObject);
  if (!HasObject || Shown == Text()) return;
  Currency Typed;
  String Plain = PlainAmountText(Text());
  if (Plain.empty() || TryStrToCurr(Plain, Typed)) return;
  try {
    Link->SetDisplayText(Plain);  // refused, with the converter's own message
  } catch (const Exception&) {
    if (Call.Gone()) throw;
    SetText(Shown);
    Application->HandleException(this);
  }
}

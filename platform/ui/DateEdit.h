// A date edit: an edit box for a date in the locale's short date form, with a calendar that drops
// down from a button inside it. The typed text becomes the date when it is entered: Enter, leaving
// the box, or a day picked in the calendar. A text that is no date raises the conversion error and
// the date stays; Escape gives back the text of the date.
#pragma once

#include "platform/rtl/DateTime.h"
#include "platform/ui/BasicControls.h"

class TCustomDateEdit : public TCustomEdit {
  KIV_CLASS(TCustomDateEdit, TCustomEdit)
 public:
  explicit TCustomDateEdit(TComponent* AOwner);

  // The date (0 with the empty text: no date). Setting it shows it in the short date form.
  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime Value);
  bool HasDate() const { return FHasDate; }
  // No date: the empty text.
  void ClearDate();
  // The empty text is taken as no date; off, it is a conversion error like any text that is none.
  bool AllowEmpty() const { return FAllowEmpty; }
  void SetAllowEmpty(bool Value) { FAllowEmpty = Value; }
  // The year a date typed without one takes ("6/10"); 0, the current year. A book's entry sets
  // its book's year.
  int DefaultYear() const { return FDefaultYear; }
  void SetDefaultYear(int Value) { FDefaultYear = Value; }

  // The text as a date now, as Enter does: the date and OnDateChange when it is one and differs.
  void EnterText();
  // The calendar below the box.
  bool DroppedDown() const;
  void SetDroppedDown(bool Value);
  // A day picked in the calendar: the date, its text, then as for entered text.
  void PickDate(TDateTime Value);

  TNotifyEvent OnDateChange;

 protected:
  // The date was entered and differs from the one before: raises OnDateChange.
  virtual void DateChange();
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void DoExit() override;
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;

 private:
  friend class TDateEditWidget;
  TDateTime FDate;
  bool FHasDate = false;
  bool FAllowEmpty = true;
  int FDefaultYear = 0;
};

class TDateEdit : public TCustomDateEdit {
  KIV_CLASS(TDateEdit, TCustomDateEdit)
 public:
  explicit TDateEdit(TComponent* AOwner) : TCustomDateEdit(AOwner) {}
};

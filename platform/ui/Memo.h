// A multi-line edit box. Its text keeps the line ends it was given: what the user types goes in
// with the line end the text had ("\r\n" when it held one, else "\n").
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"  // TScrollStyle

class TCustomMemo : public TWinControl {
  KIV_CLASS(TCustomMemo, TWinControl)
 public:
  explicit TCustomMemo(TComponent* AOwner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // Characters the user may type (0: no limit); text set in code is not cut.
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t Value) { FMaxLength = std::max<int32_t>(0, Value); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  // Enter starts a new line (off: it goes to the form, which presses its default button).
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  // Tab types a tab (off: it moves the focus).
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

  // Setting a different text is a change: Change runs when the memo has its window.
  void SetText(const String& Value) override;
  // The lines of the text, without their line ends.
  int32_t LineCount() const;
  String Lines(int32_t Index) const;
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  void Clear() { SetText(String()); }

  TNotifyEvent OnChange;

 protected:
  // The change hook, for every change of the text once the window exists. Raises OnChange.
  virtual void Change();
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;
  void UpdatePeer() override;

 private:
  friend class TMemoWidget;
  void TextEdited(const String& Plain);
  int32_t FMaxLength = 0;
  TAlignment FAlignment = taLeftJustify;
  TBorderStyle FBorderStyle = bsSingle;
  TScrollStyle FScrollBars = ssNone;
  bool FReadOnly = false;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FWordWrap = true;
  bool FModified = false;
};

class TMemo : public TCustomMemo {
  KIV_CLASS(TMemo, TCustomMemo)
 public:
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

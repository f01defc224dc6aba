// Menus: the menu bar of a window and its items, with keyboard shortcuts. The bar is a control
// aligned to the top of its form; its items are components of the form (so a stored form binds
// them to fields and their OnClick to its methods), nested in the stored form inside the bar.
#pragma once

#include "platform/ui/Controls.h"

// A shortcut: a virtual key code with scShift, scCtrl and scAlt added.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
TShortCut ShortCut(uint16_t Key, TShiftState Shift);
// "Ctrl+S", "Ctrl+Shift+Z", "Del": the text a menu shows beside the item.
String ShortCutToText(TShortCut Value);

class TMainMenu;

class TMenuItem : public TComponent {
  KIV_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* AOwner);
  void Destroy() override;

  // "-" makes a separator; "&" marks the letter that opens it with Alt.
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  int32_t ShortCutValue() const { return FShortCut; }  // as the stored form holds it
  void SetShortCutValue(int32_t Value) { SetShortCut(TShortCut(Value)); }
  // A second key for the same item (Ctrl+Shift+Z beside Ctrl+Y); not shown in the menu.
  int32_t SecondaryShortCut() const { return FSecondaryShortCut; }
  void SetSecondaryShortCut(int32_t Value) { FSecondaryShortCut = TShortCut(Value); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

  int Count() const { return int(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems[size_t(Index)]; }
  TMenuItem* Parent() const { return FParent; }
  TMainMenu* Menu() const;
  // In a menu: stored inside its parent item or bar, not among its form's components.
  bool HasParent() const { return FParent || FMenu; }
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  void Remove(TMenuItem* Item);
  void Clear();  // destroys the sub-items
  // Raises OnClick (the menu does so when the item is chosen or its shortcut pressed).
  virtual void Click();
  // The item of this menu tree that Key with Shift is the shortcut of (enabled and visible, its
  // parents too), or null.
  TMenuItem* FindShortCut(TShortCut Value);

  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void ReadState(TReader* Reader) override;

  TNotifyEvent OnClick;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TMainMenu;
  void Changed();

  String FCaption;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  TMainMenu* FMenu = nullptr;  // when a top-level item of a bar
  TShortCut FShortCut = scNone;
  TShortCut FSecondaryShortCut = scNone;
  bool FEnabled = true;
  bool FChecked = false;
  bool FVisible = true;
};

// The menu bar. Its top-level items open their sub-items; a shortcut pressed anywhere in the form
// chooses its item before the control with the focus sees the key.
class TMainMenu : public TWinControl {
  KIV_CLASS(TMainMenu, TWinControl)
 public:
  explicit TMainMenu(TComponent* AOwner);
  void Destroy() override;

  int Count() const { return int(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems[size_t(Index)]; }
  void Add(TMenuItem* Item);
  void Remove(TMenuItem* Item);
  TMenuItem* FindShortCut(TShortCut Value);
  // Chooses an item by its caption path without the "&" ("ファイル", "保存"), as a click on the
  // menu would: answers false when there is no such enabled item.
  bool ChooseItem(const String& TopCaption, const String& ItemCaption);
  // Rebuilds the bar's widget from the items.
  void ItemsChanged();

  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

 protected:
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;
  void UpdatePeer() override;

 private:
  friend class TMenuItem;
  std::vector<TMenuItem*> FItems;
  void* FFilter = nullptr;  // the shortcut filter (internal)
};

// A caption without the "&" marks ("保存(&S)..." is "保存(S)...", "&&" is "&").
String StripHotKey(const String& Caption);

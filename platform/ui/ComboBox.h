// A combo box: an edit box with a list that drops down below it. Typing narrows the list shown to
// the entries whose text (or search text) contains what was typed anywhere, ignoring letter case,
// those that begin with it first; Up and Down move in the list, Enter or a click chooses, Escape
// closes it. Choosing an entry sets ItemIndex and the text, then Select runs (OnSelect).
#pragma once

#include <vector>

#include "platform/ui/BasicControls.h"

enum TComboBoxStyle : uint8_t { csDropDown, csDropDownList };
const TTypeInfo* TypeInfoFor(TypeTag<TComboBoxStyle>);

class TCustomComboBox : public TCustomEdit {
  KIV_CLASS(TCustomComboBox, TCustomEdit)
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  void Destroy() override;

  // csDropDownList: the text cannot be edited, only chosen.
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  // Entries the list shows at once before it scrolls.
  int32_t DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int32_t Value) { FDropDownCount = std::max<int32_t>(1, Value); }

  // The entries: a text, an object it stands for, and a second text typing also finds it by.
  int32_t ItemCount() const { return int32_t(FItems.size()); }
  const String& Items(int32_t Index) const;
  TObject* ItemObject(int32_t Index) const;
  void AddItem(const String& Text, TObject* Object = nullptr, const String& SearchText = String());
  void ClearItems();
  // The chosen entry, -1 for none. Setting it shows the entry's text (no Select).
  int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t Value);

  // The list below the box.
  bool DroppedDown() const { return FDropped; }
  void SetDroppedDown(bool Value);
  // The entries the list shows now, as indexes into the items, in their order on screen.
  const std::vector<int32_t>& ShownItems() const { return FShown; }
  // The entry marked in the list (an index into ShownItems), -1 for none.
  int32_t ListIndex() const { return FListIndex; }
  // Chooses the entry at Index of the items as a click on it would: ItemIndex, text, Select.
  void ChooseItem(int32_t Index);
  // The shown entries for a typed text (every entry for the empty text), in the list's order.
  std::vector<int32_t> Narrow(const String& Typed) const;
  // Typing in a csDropDownList box: chooses the first entry that begins with what was typed in a
  // row (keys less than a second apart), else with the key alone; none leaves the choice.
  void PickTyped(const String& Typed);
  // Text put into the box as if typed (the list opens narrowed to it), the cursor at its end.
  void SetTypedText(const String& Text);
  // Tab and Shift+Tab come to KeyDown instead of moving the focus (a box that edits a grid's
  // cell gives them to the grid).
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }

  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnSelect;

 protected:
  // Before the list opens: raises OnDropDown (a handler may fill the items).
  virtual void DropDown();
  // After the list closed, chosen or not: raises OnCloseUp.
  virtual void CloseUp();
  // An entry was chosen: raises OnSelect.
  virtual void Select();
  // Marks the entry chosen without showing its text (the list marks it when it opens).
  void MarkItem(int32_t Index) { FItemIndex = Index >= 0 && Index < ItemCount() ? Index : -1; }
  // Typing narrows the list (and opens it).
  void Change() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void DoExit() override;
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;
  void UpdatePeer() override;

 private:
  friend class TComboWidget;
  struct TItem {
    String Text;
    TObject* Object;
    String Search;
  };
  void ShowList(const String& Typed);
  void FillList();
  void MoveInList(int32_t Delta);
  std::vector<TItem> FItems;
  std::vector<int32_t> FShown;
  int32_t FItemIndex = -1;
  int32_t FListIndex = -1;
  int32_t FDropDownCount = 8;
  TComboBoxStyle FStyle = csDropDown;
  bool FDropped = false;
  bool FSetting = false;  // the text is being set to a chosen entry: no narrowing
  bool FTyped = false;    // the change under way was typed
  bool FWantTabs = false;
  String FPicked;         // what was typed in a row in a csDropDownList box
  int64_t FPickedAt = 0;  // when its last key came, in ms
};

class TComboBox : public TCustomComboBox {
  KIV_CLASS(TComboBox, TCustomComboBox)
 public:
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}

 protected:
  void Loaded() override;

 private:
  // The entries' texts are stored (their objects and search texts belong to the program).
  void ReadItems(TReader& Reader);
  void WriteItems(TWriter& Writer) const;
  bool StoreItems() const { return ItemCount() > 0; }
};

// The object inspector: the selected component's published properties in declaration order and its
// events on a page of their own, each edited through the editor the registry chooses for it. A value
// is typed (Enter sets it), chosen from the editor's drop-down list or set through its dialog;
// persistent objects, sets and collections open below their row.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "designer/FormDesigner.h"
#include "platform/ui/ScrollBar.h"

class TObjectInspector : public TPanel {
 public:
  explicit TObjectInspector(TComponent* AOwner);
  void Destroy() override;

  // Shows the designer's selection (null: nothing).
  void Inspect(TFormDesigner* Designer);
  // Reads every value again (after a change made elsewhere).
  void Refresh();
  bool ShowingEvents() const { return FEvents; }
  void ShowEvents(bool Events);

  // One row: a property, a member of a set, an item of a collection.
  struct TRow {
    String Path;   // property names (and item indices) joined by dots: what tests find a row by
    String Title;  // the name as shown, indented by depth
    int Depth = 0;
    TPropertyEditorPtr Editor;    // null for a set member or a collection item
    TSetProperty* Set = nullptr;  // a member of this set
    int Member = -1;
    TCollectionProperty* Items = nullptr;  // an item of this collection
    int Item = -1;
    TPersistent* Object = nullptr;  // what the row's sub-rows show
    bool Expanded = false;
    TLabel* Name = nullptr;
    TEdit* Value = nullptr;
    TButton* Drop = nullptr;    // the drop-down list
    TButton* Dialog = nullptr;  // the editor's dialog
    TButton* Expand = nullptr;  // sub-rows open / closed
    TButton* Remove = nullptr;  // a collection item goes
  };
  TRow* FindRow(const String& Path);
  int RowCount() const { return int(FRows.size()); }
  TRow* Row(int I) { return FRows[size_t(I)].get(); }

  // What the person does on a row.
  void SetValue(TRow* Row, const String& Text);  // as typed and confirmed with Enter
  void OpenList(TRow* Row);                      // the drop-down list shows
  void ChooseListValue(const String& Value);     // a value of the open list clicked
  const std::vector<TLabel*>& ListItems() const { return FListItems; }
  void EditDialog(TRow* Row);
  void ToggleExpand(TRow* Row);
  void AddItem(TRow* Row);  // a collection row: a new item

  // Scrolling by rows.
  void ScrollBy(int Rows);
  TScrollBar* ScrollBar() const { return FScroll; }
  // Only the properties whose name holds the text typed here (any case) are shown.
  TEdit* Filter() const { return FFilter; }
  // The row's property back to what a new component of its class starts with: one step.
  void ResetValue(TRow* Row);
  bool CanReset(TRow* Row) const;
  // The row whose value was entered last (what the reset button resets).
  TRow* CurrentRow() const { return FCurrentRow; }

 protected:
  // The open list freed with the rows' panel is forgotten.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Rebuild();
  void DropRows();
  void AddRows(TPersistent* Object, const String& Prefix, int Depth, size_t At, int Level);
  void AddEditorRow(std::vector<std::unique_ptr<TRow>>& Out, TPropertyEditorPtr Editor, const String& Path,
                    int Depth);
  void Layout();
  void CloseList();
  void Changed();
  String RowValue(TRow* Row);
  void Guard(const std::function<void()>& Fn);

  TFormDesigner* FDesigner = nullptr;
  TPanel* FTabs = nullptr;
  TButton* FPropsTab = nullptr;
  TButton* FEventsTab = nullptr;
  TButton* FUp = nullptr;
  TButton* FDown = nullptr;
  TScrollBar* FScroll = nullptr;
  TLabel* FTitle = nullptr;
  TEdit* FFilter = nullptr;
  TButton* FReset = nullptr;
  TRow* FCurrentRow = nullptr;
  TPanel* FBody = nullptr;
  TPanel* FList = nullptr;
  TRow* FListRow = nullptr;
  std::vector<TLabel*> FListItems;
  std::vector<std::unique_ptr<TRow>> FRows;
  int FTop = 0;
  bool FEvents = false;
  bool FApplying = false;  // a value left in its field is being applied
};

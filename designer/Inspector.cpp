// The object inspector's rows, built from the published properties and their editors.
#include "designer/Inspector.h"

#include <set>

#include "platform/ui/Dialogs.h"
#include "platform/ui/ScrollBar.h"

namespace {
// Turns the selected component's published properties, or its events, into a flat list of rows
// with controls over them. Rebuild makes the rows through AddEditorRow, which recurses into
// whatever is expanded; Refresh then fills in the values and Layout places the controls. Scrolling
// needs only Layout, while a change in what is listed needs Rebuild. Rebuild frees the old rows,
// so a TRow pointer lasts only until the next one. Edits take a designer Checkpoint before they
// touch the property and run inside Guard, which shows an exception instead of passing it on.
constexpr int32_t RowHeight = 22;
constexpr int32_t ScrollWidth = 16;
constexpr int32_t NameWidth = 150;
constexpr int32_t ButtonWidth = 22;
constexpr int32_t HeadHeight = 76;

// One set for the whole process, keyed by path alone: an opened "Font" stays open across rebuilds
// and is open too for the next component that has that path. Paths match by exact case here,
// unlike in FindRow.
std::set<String>& ExpandedPaths() {
  static std::set<String> Paths;
  return Paths;
}

bool IsEvent(PPropInfo P) {
  return P->PropType->Kind == tkMethod;
}
}  // namespace

TObjectInspector::TObjectInspector(TComponent* AOwner) : TPanel(AOwner) {
  SetBevelOuter(bvNone);
  FTabs = new TPanel(this);
  FTabs->SetParent(this);
  FTabs->SetBevelOuter(bvNone);
  FTabs->SetBounds(0, 0, 300, HeadHeight);
  FTabs->SetAlign(alTop);
  FTitle = new TLabel(this);
  FTitle->SetParent(FTabs);
  FTitle->SetBounds(4, 4, 280, 17);
  FPropsTab = new TButton(this);
  FPropsTab->SetParent(FTabs);
  FPropsTab->SetCaption("プロパティ");
  FPropsTab->SetBounds(4, 24, 90, 24);
  FPropsTab->OnClick = [this](TObject*) { ShowEvents(false); };
  FEventsTab = new TButton(this);
  FEventsTab->SetParent(FTabs);
  FEventsTab->SetCaption("イベント");
  FEventsTab->SetBounds(96, 24, 90, 24);
  FEventsTab->OnClick = [this](TObject*) { ShowEvents(true); };
  FUp = new TButton(this);
  FUp->SetParent(FTabs);
  FUp->SetCaption("▲");
  FUp->SetBounds(200, 24, 30, 24);
  FUp->OnClick = [this](TObject*) { ScrollBy(-10); };
  FDown = new TButton(this);
  FDown->SetParent(FTabs);
  FDown->SetCaption("▼");
  FDown->SetBounds(232, 24, 30, 24);
  FDown->OnClick = [this](TObject*) { ScrollBy(10); };
  FFilter = new TEdit(this);
  FFilter->SetParent(FTabs);
  FFilter->SetBounds(4, 50, 200, 24);
  FFilter->SetHint("プロパティを探す (名前の一部)");
  FFilter->SetShowHint(true);
  FFilter->OnChange = [this](TObject*) {
    // The filtered list may be shorter than the old scroll position, so it starts from the top
    // again.
    FTop = 0;
    Rebuild();
  };
  FReset = new TButton(this);
  FReset->SetParent(FTabs);
  FReset->SetCaption("既定値に戻す");
  FReset->SetHint("選んだ行のプロパティを部品の既定値に戻す");
  FReset->SetShowHint(true);
  FReset->SetBounds(208, 50, 100, 24);
  FReset->OnClick = [this](TObject*) {
    // Losing the focus does not clear FCurrentRow, so the row entered last is still known after
    // the click on this button.
    if (FCurrentRow) ResetValue(FCurrentRow);
  };
  FBody = new TPanel(this);
  FBody->SetParent(this);
  FBody->SetBevelOuter(bvNone);
  FBody->SetAlign(alClient);
  FBody->SetColor(clWindow);
  FBody->SetParentColor(false);
  FBody->OnResize = [this](TObject*) { Layout(); };
  // A scroll bar beside the rows, as any list has.
  FScroll = new TScrollBar(this);
  FScroll->SetParent(FBody);
  FScroll->SetKind(sbVertical);
  FScroll->SetAlign(alRight);
  FScroll->SetWidth(ScrollWidth);
  FScroll->OnChange = [this](TObject*) {
    // Layout writes FTop to the bar, so a change that only echoes it stops here instead of laying
    // out again.
    if (FScroll->Position() == FTop) return;
    FTop = FScroll->Position();
    Layout();
  };
  // The wheel scrolls the rows, three a notch, wherever over them it turns (a field leaves it).
  FBody->OnMouseWheel = [this](TObject*, TShiftState, int32_t Delta, TPoint, bool& Handled) {
    // The usual notch of 120 gives -3, so turning up moves towards the first row. The division
    // truncates: a delta below 40 scrolls nothing.
    ScrollBy(-Delta / 40);
    Handled = true;
  };
}

void TObjectInspector::Destroy() {
  CloseList();
  DropRows();
  TPanel::Destroy();
}

void TObjectInspector::Notification(TComponent* AComponent, TOperation Operation) {
  TPanel::Notification(AComponent, Operation);
  // When FBody frees the list first, forgetting it here keeps CloseList from destroying it a
  // second time.
  if (Operation != opRemove || !FList || AComponent != FList) return;
  FList = nullptr;
  FListRow = nullptr;
  FListItems.clear();
}

void TObjectInspector::DropRows() {
  // A field that goes while it has the focus applies nothing: its row is going with it.
  for (auto& R : FRows)
    if (R->Value) R->Value->OnExit = nullptr;
  // The inspector owns these controls, not the row, so freeing the rows alone would leave them on
  // the panel with handlers that point at freed rows.
  for (auto& R : FRows)
    for (TControl* C :
         std::initializer_list<TControl*>{R->Name, R->Value, R->Drop, R->Dialog, R->Expand, R->Remove})
      if (C) C->Destroy();
  FRows.clear();
}

void TObjectInspector::Inspect(TFormDesigner* Designer) {
  FDesigner = Designer;
  FTop = 0;
  Rebuild();
}

void TObjectInspector::ShowEvents(bool Events) {
  FEvents = Events;
  FTop = 0;
  Rebuild();
}

// The top stays within 0 and the last index, so the last row can reach the top of the panel: with
// 30 rows, 25 + 10 becomes 29. With no rows both limits are 0.
void TObjectInspector::ScrollBy(int Rows) {
  FTop = std::clamp(FTop + Rows, 0, std::max(0, int(FRows.size()) - 1));
  Layout();
}

// Ignores case. A sub-row is found only while the rows above it are expanded, since closed ones
// have no rows at all.
TObjectInspector::TRow* TObjectInspector::FindRow(const String& Path) {
  for (auto& R : FRows)
    if (SameText(R->Path, Path)) return R.get();
  return nullptr;
}

// Appends the row for Editor and, if its path is expanded, everything below it, depth first, so
// sub-rows directly follow their parent. Set members and collection items have no editor of their
// own: they point at the parent row's editor, which lives as long as that row.
void TObjectInspector::AddEditorRow(std::vector<std::unique_ptr<TRow>>& Out, TPropertyEditorPtr Editor,
                                    const String& Path, int Depth) {
  auto Row = std::make_unique<TRow>();
  Row->Path = Path;
  Row->Title = String(size_t(Depth) * 2, ' ') + Editor->GetName();
  Row->Depth = Depth;
  // Read before the editor is moved into the row, which leaves the parameter empty.
  TPropertyAttributes A = Editor->GetAttributes();
  Row->Editor = std::move(Editor);
  // This pointer survives the growth of Out in the recursion below, because the vector moves the
  // unique_ptr and not the row.
  TRow* R = Row.get();
  Out.push_back(std::move(Row));
  if (!A.Contains(paSubProperties) || !ExpandedPaths().count(Path)) return;
  R->Expanded = true;
  if (auto* S = DynCast<TSetProperty>(R->Editor.get())) {
    const TTypeInfo* E = S->ElementType();
    // At most the first 32 elements get a row; Member is the element's index in EnumNames.
    for (size_t I = 0; E && I < E->EnumNames.size() && I < 32; ++I) {
      auto M = std::make_unique<TRow>();
      M->Path = Path + "." + E->EnumNames[I];
      M->Title = String(size_t(Depth + 1) * 2, ' ') + E->EnumNames[I];
      M->Depth = Depth + 1;
      M->Set = S;
      M->Member = int(I);
      Out.push_back(std::move(M));
    }
    return;
  }
  auto* Obj = DynCast<TPersistent>(R->Editor->GetObjectValue());
  // A property that holds no object keeps its expanded mark but gets no sub-rows.
  if (!Obj) return;
  if (auto* C = DynCast<TCollectionProperty>(R->Editor.get())) {
    TCollection* Coll = C->Collection();
    for (int I = 0; Coll && I < Coll->Count(); ++I) {
      auto Item = std::make_unique<TRow>();
      Item->Path = Path + "." + IntToStr(I);
      TCollectionItem* It = Coll->GetItem(I);
      Item->Title = String(size_t(Depth + 1) * 2, ' ') + "[" + IntToStr(I) + "]";
      Item->Depth = Depth + 1;
      Item->Items = C;
      Item->Item = I;
      Item->Object = It;
      String ItemPath = Item->Path;
      // The path holds the index, so being open belongs to the position: once item 0 is deleted,
      // the former item 1 takes over the state of item 0.
      bool Open = ExpandedPaths().count(ItemPath) != 0;
      Item->Expanded = Open;
      Out.push_back(std::move(Item));
      if (!Open) continue;
      for (PPropInfo P : GetPropInfos(It->ClassType()))
        if (!IsEvent(P))
          AddEditorRow(Out, CreatePropertyEditor(FDesigner, It, P), ItemPath + "." + P->Name, Depth + 2);
    }
    return;
  }
  for (PPropInfo P : GetPropInfos(Obj->ClassType()))
    if (!IsEvent(P))
      AddEditorRow(Out, CreatePropertyEditor(FDesigner, Obj, P), Path + "." + P->Name, Depth + 1);
}

// Remakes all rows for the current selection. The list and FCurrentRow point into the rows, so
// they are let go before DropRows frees them. Without a selection the title and the rows stay
// empty.
void TObjectInspector::Rebuild() {
  CloseList();
  FCurrentRow = nullptr;
  DropRows();
  FRows.clear();
  TComponent* C = FDesigner ? FDesigner->Selection() : nullptr;
  FTitle->SetCaption(C ? C->Name() + ": " + C->ClassName() : String());
  if (!C) return Layout();
  std::vector<std::unique_ptr<TRow>> Rows;
  String Find = UpperCase(Trim(FFilter->Text()));
  for (PPropInfo P : GetPropInfos(C->ClassType())) {
    if (IsEvent(P) != FEvents) continue;
    // The filter looks at top-level names only; a match such as "Font" keeps all its open
    // sub-rows.
    if (!Find.empty() && UpperCase(P->Name).find(Find) == String::npos) continue;
    TPersistent* Obj = C;
    AddEditorRow(Rows, CreatePropertyEditor(FDesigner, Obj, P), P->Name, 0);
  }
  // The rows move in only when complete. If an editor raises before this, FRows stays empty and
  // Refresh and Layout never meet a row without controls.
  FRows = std::move(Rows);
  for (auto& R : FRows) {
    R->Name = new TLabel(this);
    R->Name->SetParent(FBody);
    R->Name->SetAutoSize(false);
    R->Name->SetCaption(R->Title);
    R->Value = new TEdit(this);
    R->Value->SetParent(FBody);
    R->Value->SetShowHint(true);
    // The handlers capture the row itself, whose address stays fixed, and not the loop's reference
    // to its unique_ptr.
    TRow* Row = R.get();
    R->Value->OnEnter = [this, Row](TObject*) { FCurrentRow = Row; };
    R->Value->OnKeyDown = [this, Row](TObject*, uint16_t& Key, TShiftState) {
      if (Key != VK_RETURN) return;
      // Zeroing the key marks it as used, so Enter has no further effect in the field.
      Key = 0;
      SetValue(Row, Row->Value->Text());
    };
    // Leaving the field (Tab, a click elsewhere) applies what was typed, as Enter does.
    R->Value->OnExit = [this, Row](TObject*) {
      // Applying can open an error box that takes the focus; the flag keeps an exit during that
      // time from applying the value again.
      if (FApplying || Row->Value->ReadOnly()) return;
      String Now;
      Guard([&] { Now = RowValue(Row); });
      // An untouched field equals the property's value, so tabbing through the rows makes no edit.
      if (Row->Value->Text() == Now) return;
      FApplying = true;
      SetValue(Row, Row->Value->Text());
      FApplying = false;
    };
    TPropertyAttributes A = R->Editor ? R->Editor->GetAttributes() : TPropertyAttributes{};
    bool Fixed = R->Set || R->Items || A.Contains(paReadOnly);
    // Works out to collection items and read-only properties; the field of a set member takes
    // typed text.
    R->Value->SetReadOnly(Fixed && !R->Set);
    if (A.Contains(paValueList) || R->Set) {
      R->Drop = new TButton(this);
      R->Drop->SetParent(FBody);
      R->Drop->SetCaption("▼");
      R->Drop->OnClick = [this, Row](TObject*) { OpenList(Row); };
    }
    if (A.Contains(paDialog) || DynCast<TCollectionProperty>(R->Editor.get())) {
      R->Dialog = new TButton(this);
      R->Dialog->SetParent(FBody);
      R->Dialog->SetCaption(DynCast<TCollectionProperty>(R->Editor.get()) ? "+" : "...");
      R->Dialog->OnClick = [this, Row](TObject*) {
        if (DynCast<TCollectionProperty>(Row->Editor.get()))
          AddItem(Row);
        else
          EditDialog(Row);
      };
    }
    // Collection items have no editor and so no attributes, hence the separate test.
    if (A.Contains(paSubProperties) || R->Items) {
      R->Expand = new TButton(this);
      R->Expand->SetParent(FBody);
      R->Expand->SetCaption(R->Expanded ? "-" : "+");
      R->Expand->OnClick = [this, Row](TObject*) { ToggleExpand(Row); };
    }
    if (R->Items) {
      R->Remove = new TButton(this);
      R->Remove->SetParent(FBody);
      R->Remove->SetCaption("×");
      R->Remove->OnClick = [this, Row](TObject*) {
        Guard([&] {
          FDesigner->Checkpoint();
          Row->Items->DeleteItem(Row->Item);
        });
        // Later items have moved down by one, so rows with the old indices must be remade. This
        // runs after a failed deletion too, since Guard has dealt with the exception.
        Rebuild();
      };
    }
  }
  Refresh();
  Layout();
}

// May raise from the property's getter, so callers wrap it in Guard.
String TObjectInspector::RowValue(TRow* R) {
  if (R->Set) return R->Set->HasMember(R->Member) ? "True" : "False";
  if (R->Items) {
    auto* It = DynCast<TCollectionItem>(R->Object);
    return It ? It->GetDisplayName() : String();
  }
  return R->Editor->GetValue();
}

void TObjectInspector::Refresh() {
  for (auto& R : FRows) {
    String V;
    // Each row has its own Guard: a getter that fails leaves its own field empty and the rest are
    // still read.
    Guard([&] { V = RowValue(R.get()); });
    R->Value->SetText(V);
    // A value wider than its field (a set, a long text) is read whole in its tooltip.
    R->Value->SetHint(V);
  }
}

// Places every row from FTop and the panel's size without reading values, so it can run on each
// scroll or resize.
void TObjectInspector::Layout() {
  int32_t W = std::max<int32_t>(FBody->ClientWidth() - ScrollWidth, NameWidth + 80);
  if (FScroll) {
    // Counts as one row even when the panel is lower than a row, so that a page is never 0.
    int Shown = std::max(1, int(FBody->ClientHeight() / RowHeight));
    FScroll->SetPageSize(Shown);
    FScroll->SetLargeChange(Shown);
    FScroll->SetParams(FTop, 0, std::max(0, int(FRows.size()) - 1));
  }
  for (size_t I = 0; I < FRows.size(); ++I) {
    TRow* R = FRows[I].get();
    // Only rows above the top are hidden; those past the bottom simply lie outside the panel.
    bool Shown = int(I) >= FTop;
    int32_t Y = (int32_t(I) - FTop) * RowHeight;
    int32_t Right = W;
    // Buttons are packed from the right edge and the field takes what is left. With W at 384, a
    // row with Drop and Expand puts them at 362 and 340, and the field runs from 150 for 190
    // pixels.
    for (TButton* B : {R->Remove, R->Dialog, R->Drop, R->Expand})
      if (B) {
        Right -= ButtonWidth;
        B->SetBounds(Right, Y, ButtonWidth, RowHeight - 1);
        B->SetVisible(Shown);
      }
    R->Name->SetBounds(2, Y + 3, NameWidth - 4, RowHeight - 4);
    R->Name->SetVisible(Shown);
    R->Value->SetBounds(NameWidth, Y, std::max<int32_t>(20, Right - NameWidth), RowHeight - 1);
    R->Value->SetVisible(Shown);
  }
}

// Reports an Exception in a box and returns normally, so callers go on to their Refresh or Rebuild
// either way. Other thrown types pass through.
void TObjectInspector::Guard(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const Exception& E) {
    // An error about a module says which one: its file, or its name while it has none.
    if (!FDesigner || !FDesigner->Root()) return Application->ShowException(E);
    const String& File = FDesigner->Module()->FileName();
    MessageDlg((File.empty() ? FDesigner->Root()->Name() : File) + ": " + E.Message(), mtError, {mbOK});
  }
}

void TObjectInspector::Changed() {
  Refresh();
  if (FDesigner && FDesigner->Root()) FDesigner->Select(FDesigner->Selection());
}

void TObjectInspector::SetValue(TRow* R, const String& Text) {
  if (!FDesigner) return;
  Guard([&] {
    if (R->Set) {
      FDesigner->Checkpoint();
      // "True" in any case puts the member in; every other text takes it out.
      R->Set->SetMember(R->Member, SameText(Text, "True"));
    } else if (R->Editor && !R->Editor->GetAttributes().Contains(paReadOnly)) {
      // Leaves only the lambda, without a checkpoint; the Refresh below still runs.
      if (R->Editor->GetValue() == Text) return;
      FDesigner->Checkpoint();
      R->Editor->SetValue(Text);
    }
  });
  // Shows what the property holds now: the text as the editor gives it back, or the old value if
  // setting it failed.
  Refresh();
}

void TObjectInspector::CloseList() {
  if (FList) FList->Destroy();
  FList = nullptr;
  FListRow = nullptr;
  FListItems.clear();
}

void TObjectInspector::OpenList(TRow* R) {
  CloseList();
  std::vector<String> Values;
  if (R->Set) {
    Values = {"False", "True"};
  } else {
    Guard([&] { R->Editor->GetValues([&](const String& V) { Values.push_back(V); }); });
    // Without this attribute the values keep the order in which the editor gave them.
    if (R->Editor->GetAttributes().Contains(paSortList))
      std::sort(Values.begin(), Values.end(),
                [](const String& A, const String& B) { return CompareText(A, B) < 0; });
  }
  FListRow = R;
  FList = new TPanel(this);  // owned, so that the inspector hears when it goes with FBody
  FList->SetParent(FBody);
  FList->SetBevelOuter(bvNone);
  FList->SetColor(clWindow);
  FList->SetParentColor(false);
  int32_t Y = R->Value->Top() + RowHeight;
  // 18 pixels a value and 2 for the edges, so three values give 56; the floor of 1 only counts for
  // a huge negative size, as an empty list still gives 2.
  FList->SetBounds(NameWidth, Y, R->Value->Width(), std::max<int32_t>(1, int32_t(Values.size()) * 18 + 2));
  for (size_t I = 0; I < Values.size(); ++I) {
    // Owned by the list panel, so the labels go with it when CloseList destroys it.
    auto* L = new TLabel(FList);
    L->SetParent(FList);
    L->SetAutoSize(false);
    L->SetBounds(2, int32_t(I) * 18 + 1, R->Value->Width() - 4, 17);
    L->SetCaption(Values[I]);
    String V = Values[I];
    L->OnClick = [this, V](TObject*) { ChooseListValue(V); };
    FListItems.push_back(L);
  }
  FList->BringToFront();
}

void TObjectInspector::ChooseListValue(const String& Value) {
  // Taken first, because CloseList clears FListRow.
  TRow* R = FListRow;
  CloseList();
  if (R) SetValue(R, Value);
}

void TObjectInspector::EditDialog(TRow* R) {
  if (!R->Editor || !FDesigner) return;
  Guard([&] {
    FDesigner->Checkpoint();
    R->Editor->Edit();
  });
  Refresh();
}

// Only the path's mark changes here; Rebuild makes or drops the sub-rows and frees R with the
// rest. Marks of deeper paths stay, so reopening a row brings back what was open inside it.
void TObjectInspector::ToggleExpand(TRow* R) {
  if (ExpandedPaths().count(R->Path))
    ExpandedPaths().erase(R->Path);
  else
    ExpandedPaths().insert(R->Path);
  Rebuild();
}

void TObjectInspector::AddItem(TRow* R) {
  auto* C = DynCast<TCollectionProperty>(R->Editor.get());
  if (!C) return;
  Guard([&] {
    FDesigner->Checkpoint();
    C->AddItem();
  });
  // Opens the collection so that the new item shows. It has to come before Rebuild, which reads
  // the set and frees R.
  ExpandedPaths().insert(R->Path);
  Rebuild();
}

// Only top-level rows qualify, since ResetValue looks the property up by name in the component's
// own class. Name is left out because it identifies the component.
bool TObjectInspector::CanReset(TRow* R) const {
  if (!R || !R->Editor || R->Set || R->Items || !FDesigner) return false;
  TPropertyAttributes A = R->Editor->GetAttributes();
  return !A.Contains(paReadOnly) && !A.Contains(paSubProperties) && R->Depth == 0 &&
         !SameText(R->Editor->GetName(), "Name");
}

// Makes a temporary component of the same class, reads the property's text from it through an
// editor, and writes that text through the row's own editor.
void TObjectInspector::ResetValue(TRow* R) {
  if (!CanReset(R)) return;
  TComponent* C = FDesigner->Selection();
  TClass Class = C ? C->ClassType() : nullptr;
  // The root, or a class without a way to create a component, offers no fresh instance to read
  // from.
  if (!Class || !Class->CreateComponent || C == FDesigner->Root()) return;
  // The default is what a component of the class starts with.
  Guard([&] {
    // It has no owner, so it must be destroyed by hand on both the normal and the failing path.
    TComponent* Fresh = Class->CreateComponent(nullptr);
    String Default;
    try {
      for (PPropInfo P : GetPropInfos(Class))
        if (SameText(P->Name, R->Editor->GetName()))
          Default = CreatePropertyEditor(FDesigner, Fresh, P)->GetValue();
    } catch (...) {
      Fresh->Destroy();
      throw;
    }
    Fresh->Destroy();
    // A value that is already the default makes no checkpoint.
    if (R->Editor->GetValue() == Default) return;
    FDesigner->Checkpoint();
    R->Editor->SetValue(Default);
  });
  Refresh();
}

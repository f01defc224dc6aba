// The editing grid: rows from the chosen source, cells read at every paint, the in-place editor's
// text written through the section's path when the editor closes with it kept.
#include "controls/KivEditGrid.h"

#include "controls/ControlsInternal.h"
#include "controls/KivAmountEdit.h"
#include "controls/KivEntry.h"

using KivControlsImpl::TFlagScope;

// --- TEditColSection ---------------------------------------------------------------------------
TClass TEditColSection::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TEditColSection>()
          .Property("DisplayFormat", &TEditColSection::DisplayFormat, &TEditColSection::SetDisplayFormat)
          .Property("Lookup", &TEditColSection::Lookup, &TEditColSection::SetLookup)
          .Property("ReadOnly", &TEditColSection::ReadOnly, &TEditColSection::SetReadOnly)
          .Default(0)
          .Property("ZeroBlank", &TEditColSection::ZeroBlank, &TEditColSection::SetZeroBlank)
          .Default(0)
          .Build();
  return &Info;
}

void TEditColSection::Assign(TPersistent* Source) {
  if (auto* Other = DynCast<TEditColSection>(Source)) {
    FReadOnly = Other->FReadOnly;
    FZeroBlank = Other->FZeroBlank;
    FDisplayFormat = Other->FDisplayFormat;
    SetLookup(Other->FLookup);
  }
  TColSection::Assign(Source);
}

void TEditColSection::SetReadOnly(bool Value) {
  FReadOnly = Value;
  Changed(false);
}

void TEditColSection::SetZeroBlank(bool Value) {
  FZeroBlank = Value;
  Changed(false);
}

void TEditColSection::SetDisplayFormat(const String& Value) {
  FDisplayFormat = Value;
  Changed(false);
}

void TEditColSection::SetLookup(TKivLookup* Value) {
  FLookup = Value;
  auto* Sections = DynCast<TColSections>(Collection());
  if (Value && Sections && Sections->Grid()) Value->FreeNotification(Sections->Grid());
  Changed(false);
}

namespace {
// The number a path ends in, when it is an amount or an integer.
bool ReadNumber(TDataObject* Obj, const String& Path, Currency& Value) {
  TPersistent* Holder = nullptr;
  PPropInfo Prop = ResolvePropertyPath(Obj, Path, &Holder);
  if (!Prop || !Holder) return false;
  switch (PropKind(Prop)) {
    case tkFloat:
      if (Prop->PropType->FloatType != ftCurr) return false;
      Value = GetCurrProp(Holder, Prop);
      return true;
    case tkInteger:
    case tkInt64:
      Value = Currency::FromUnits(GetOrdProp(Holder, Prop));
      return true;
    default:
      return false;
  }
}

bool IsAmountPath(TDataObject* Obj, const String& Path) {
  PPropInfo Prop = ResolvePropertyPath(Obj, Path);
  return Prop && PropKind(Prop) == tkFloat && Prop->PropType->FloatType == ftCurr;
}
}  // namespace

String TEditColSection::CellText(TDataObject* Obj) const {
  Currency V;
  if ((FZeroBlank || !FDisplayFormat.empty()) && ReadNumber(Obj, PropertyName(), V)) {
    if (FZeroBlank && V == Currency()) return String();
    if (!FDisplayFormat.empty()) return FormatCurr(FDisplayFormat, V);
  }
  return GetPropertyText(Obj, PropertyName());
}

String TEditColSection::WrittenText(TDataObject* Obj, const String& Text) const {
  if (!IsAmountPath(Obj, PropertyName())) return Text;
  String Plain = PlainAmountText(Text);
  return Plain.empty() && FZeroBlank ? String("0") : Plain;
}

const TTypeInfo* TypeInfoFor(TypeTag<TRowSource>) {
  static const TTypeInfo Info = EnumTypeInfo("TRowSource", {"rsChildren", "rsReferrers", "rsEvent"});
  return &Info;
}

// --- TKivEditGrid ------------------------------------------------------------------------------
TClass TKivEditGrid::StaticClass() {
  using G = TKivEditGrid;
  static const TClassInfo Info =
      TClassBuilder<G>()
          .Property("Options", &G::Options, &G::SetOptions)
          .Default(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing, goTabs}
                       .Bits())
          .Property("RowSource", &G::RowSource, &G::SetRowSource)
          .Default(rsChildren)
          .Property("RowSelector", &G::RowSelector, &G::SetRowSelector)
          .Property("OnCommitCell", &G::OnCommitCell)
          .Property("OnGetRows", &G::OnGetRows)
          .Property("OnNewRow", &G::OnNewRow)
          .Build();
  return &Info;
}

TKivEditGrid::TKivEditGrid(TComponent* AOwner)
    : TKivGrid(AOwner, TEditColSection::StaticClass()), FOwnerWatch(this, new TDataViewLink(this)) {
  SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing, goTabs});
  DataLink()->OnDataChange = TNotifyEvent(this, &TKivEditGrid::EditDataChange);
}

void TKivEditGrid::Destroy() {
  if (FLookupShown) FLookupShown->SetHost(nullptr);
  FLookupShown = nullptr;
  SetRowSelector(nullptr);
  ClearEditRows();
  FOwnerWatch.Release();
  TKivGrid::Destroy();
}

void TKivEditGrid::SetRowSelector(TCustomDataSelector* Value) {
  if (FRowSelector == Value) return;
  if (FRowSelector) FRowSelector->RemoveFreeNotification(this);
  FRowSelector = Value;
  if (Value) Value->FreeNotification(this);
}

TDataObject* TKivEditGrid::ObjectOfRow(int32_t ARow) {
  return ARow >= 1 ? EditRowObject(ARow - 1) : nullptr;
}

bool TKivEditGrid::FollowRow(int32_t ARow) {
  if (!FRowSelector || InState(csDesigning) || InState(csLoading)) return true;
  TControlWatch Call(this);
  TDataObject* Obj = ObjectOfRow(ARow);
  // Only a change: the pass it starts may come back here (a row selector below the grid's own).
  if (FRowSelector->Data() != Obj) FRowSelector->SetData(Obj);
  return !Call.Gone();
}

void TKivEditGrid::SetRowSource(TRowSource Value) {
  if (Value > rsEvent) Value = rsChildren;
  FRowSource = Value;
  if (!InState(csLoading)) EditDataChange(this);
}

TEditColSection* TKivEditGrid::EditSection(int32_t Index) const {
  if (Index < 0 || Index >= ColSections()->Count()) return nullptr;
  return DynCast<TEditColSection>(ColSections()->Items(Index));
}

void TKivEditGrid::Loaded() {
  TKivGrid::Loaded();
  if (InState(csDesigning)) EditDataChange(this);
}

void TKivEditGrid::ClearEditRows() {
  for (const TEditRow& Row : FEditRows)
    if (Row.Index < 0 && Row.Object) Row.Object->RemoveFreeNotification(this);
  FEditRows.clear();
  FOwnerWatch.Watch(nullptr);
}

// The selector's filter and OnGetRows may free the grid, the selector or Obj: collecting stops then.
void TKivEditGrid::CollectRows(TDataObject* Obj) {
  TControlWatch Call(this);
  TCustomDataSelector* Selector = DataSelector();
  switch (FRowSource) {
    case rsChildren:
      for (int32_t I = 0; I < Obj->GetDataCount(); ++I) {
        auto* Child = DynCast<TDataObject>(Obj->ComponentAt(I));
        bool Accepted = Child && Selector->SelectItem(Child);
        if (Call.Gone() || DataSelector() != Selector || FOwnerWatch.Shown() != Obj) return;
        if (Accepted) FEditRows.push_back({Child, I});
      }
      break;
    case rsReferrers:
      // The referrers are no children: the filter decides alone (not while designing).
      for (int32_t I = 0; I < Obj->GetReferrerCount(); ++I) {
        TDataObject* R = Obj->GetReferrer(I);
        bool Accept = true;
        if (Selector->OnFilterItem && !Selector->InState(csDesigning))
          Selector->OnFilterItem(Selector, R, Accept);
        if (Call.Gone() || DataSelector() != Selector || FOwnerWatch.Shown() != Obj) return;
        if (Accept) FEditRows.push_back({R, I});
      }
      break;
    case rsEvent: {
      std::vector<TDataObject*> Rows;
      if (OnGetRows) OnGetRows(this, Obj, Rows);
      if (Call.Gone()) return;
      for (TDataObject* R : Rows) {
        if (!R || R->InState(csDestroying)) continue;
        R->FreeNotification(this);  // rows of no list the grid can check: each is watched
        FEditRows.push_back({R, -1});
      }
      break;
    }
  }
}

void TKivEditGrid::EditDataChange(TObject*) {
  if (!DataLink()) return;
  TControlWatch Call(this);
  // The cell's object may be another now: what was typed is dropped, unless it is what is being
  // written.
  if (EditorMode() && !FCommitting) CancelEditor();
  ClearEditRows();
  FCellErrorShown = false;
  TCustomDataSelector* Selector = DataSelector();
  TDataObject* Owner = FOwnerWatch.Watch(Selector ? Selector->Data() : nullptr);
  if (Selector && Owner) CollectRows(Owner);
  if (Call.Gone()) return;  // a filter or handler freed the grid
  int32_t Rows = int32_t(FEditRows.size()) + 1 + (HasNewRow() ? 1 : 0);
  SetRowCount(std::max(2, Rows));
  if (Call.Gone()) return;
  Invalidate();
  FollowRow(Row());
}

bool TKivEditGrid::RowAlive(const TEditRow& Row) const {
  if (!Row.Object || !FOwnerWatch.Shown()) return false;
  // Checked by address against the live lists: nothing is read from the row's object first.
  switch (FRowSource) {
    case rsChildren:
      return Row.Index < FOwnerWatch.Shown()->GetComponentCount() &&
             FOwnerWatch.Shown()->ComponentAt(Row.Index) == Row.Object;
    case rsReferrers:
      return Row.Index < FOwnerWatch.Shown()->GetReferrerCount() &&
             FOwnerWatch.Shown()->GetReferrer(Row.Index) == Row.Object;
    case rsEvent:
      return true;  // watched: a freed one is nulled at once
  }
  return false;
}

TDataObject* TKivEditGrid::EditRowObject(int32_t Index) {
  if (Index < 0 || Index >= RowCountOfObjects()) return nullptr;
  TEditRow& Row = FEditRows[size_t(Index)];
  if (RowAlive(Row)) return Row.Object;
  if (!Row.Object || !FOwnerWatch.Shown()) return nullptr;
  // Moved or gone since the pass: look for it again in the owner's list, by address.
  int32_t N = FRowSource == rsChildren ? FOwnerWatch.Shown()->GetComponentCount()
                                       : FOwnerWatch.Shown()->GetReferrerCount();
  for (int32_t I = 0; I < N; ++I) {
    const TObject* At = FRowSource == rsChildren
                            ? static_cast<const TObject*>(FOwnerWatch.Shown()->ComponentAt(I))
                            : FOwnerWatch.Shown()->GetReferrer(I);
    if (At == Row.Object) {
      Row.Index = I;
      return Row.Object;
    }
  }
  Row = {nullptr, Row.Index};
  return nullptr;
}

String TKivEditGrid::CellText(int32_t ACol, int32_t ARow) {
  TEditColSection* Section = EditSection(ACol);
  if (!Section) return String();
  if (ARow == 0) return Section->Title();
  TDataObject* Obj = EditRowObject(ARow - 1);
  return Obj ? Section->CellText(Obj) : String();
}

void TKivEditGrid::DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) {
  TControlWatch Call(this);
  if (TEditColSection* Section = EditSection(ACol)) {
    String Text;
    try {
      Text = CellText(ACol, ARow);
    } catch (const Exception&) {
      // Told once until the next pass; the rest of the grid is painted.
      if (!FCellErrorShown) {
        FCellErrorShown = true;
        Application->HandleException(this);
      }
      return;
    }
    if (Call.Gone()) return;
    DrawCellText(Text, Canvas(), ARect, ARow == 0 ? Section->TitleAlignment() : Section->Alignment());
  }
  if (!Call.Gone() && OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

bool TKivEditGrid::CellEditable(int32_t ACol, int32_t ARow) {
  TEditColSection* Section = EditSection(ACol);
  if (!Section || Section->ReadOnly() || ARow < FixedRows() || Section->PropertyName().empty()) return false;
  if (ARow - 1 == RowCountOfObjects()) return HasNewRow();  // the new row: the object comes later
  TDataObject* Obj = EditRowObject(ARow - 1);
  // A look-up's column shows its path and writes the look-up's.
  TKivLookup* L = Section->Lookup();
  return Obj && PathWritable(Obj, L ? L->PropertyName() : Section->PropertyName());
}

bool TKivEditGrid::CanEditShow() {
  // A look-up's column is edited in the look-up, never in the grid's editor.
  return TKivGrid::CanEditShow() && CellEditable(Col(), Row()) && !LookupOf(Col());
}

TKivLookup* TKivEditGrid::LookupOf(int32_t ACol) {
  TEditColSection* Section = EditSection(ACol);
  TKivLookup* L = Section ? Section->Lookup() : nullptr;
  return L && L->Parent() && !InState(csDesigning) ? L : nullptr;
}

bool TKivEditGrid::SelectCell(int32_t ACol, int32_t ARow) {
  TControlWatch Call(this);
  bool Can = TKivGrid::SelectCell(ACol, ARow);  // OnSelectCell, whose handler may free the grid
  if (Call.Gone() || !Can) return Can;
  return FollowRow(ARow) ? true : Can;
}

bool TKivEditGrid::ShowLookup(const String& Typed) {
  TKivLookup* L = LookupOf(Col());
  if (!L || !Options().Contains(goEditing) || !CellEditable(Col(), Row())) return false;
  TControlWatch Call(this), LookupCall(L);
  if (EditorMode()) CancelEditor();
  if (!FollowRow(Row()) || LookupCall.Gone()) return true;
  // Over the cell, in the look-up's parent's pixels.
  TRect R = CellRect(Col(), Row());
  const int32_t B = BorderWidth();
  TPoint At = L->Parent()->ScreenToClient(ClientToScreen(TPoint{R.Left + B, R.Top + B}));
  FLookupShown = L;
  L->SetHost(this);
  L->SetBounds(At.X, At.Y, R.Right - R.Left, R.Bottom - R.Top);
  L->SetVisible(true);
  L->BringToFront();
  if (L->CanFocus()) L->SetFocus();
  if (Call.Gone() || LookupCall.Gone()) return true;
  if (!Typed.empty())
    L->SetTypedText(Typed);
  else
    L->SelectAll();
  return true;
}

TDataObject* TKivEditGrid::LookupTarget(TKivLookup* Lookup) {
  if (Lookup != FLookupShown || !HasNewRow() || Row() - 1 != RowCountOfObjects()) return nullptr;
  TControlWatch Call(this);
  TDataObject* Obj = nullptr;
  OnNewRow(this, FOwnerWatch.Shown(), Obj);
  if (Call.Gone() || !Obj) return nullptr;
  // The new object's row, collected by a pass; the look-up's selector takes it.
  if (TCustomDataSelector* S = DataSelector()) S->NotifyUpdate();
  if (Call.Gone()) return nullptr;
  if (FRowSelector && FRowSelector->Data() != Obj) FRowSelector->SetData(Obj);
  return Call.Gone() ? nullptr : Obj;
}

void TKivEditGrid::LookupDone(TKivLookup* Lookup, uint16_t Key, TShiftState Shift) {
  if (Lookup != FLookupShown) return;
  FLookupShown = nullptr;
  TControlWatch Call(this), LookupCall(Lookup);
  // The focus comes back first, so that the hidden look-up does not hand it to another control.
  if (Key != 0 && CanFocus()) SetFocus();
  if (Call.Gone()) return;
  if (!LookupCall.Gone()) {
    Lookup->SetHost(nullptr);
    Lookup->SetVisible(false);
  }
  if (TCustomDataSelector* S = DataSelector()) S->NotifyUpdate();  // the cell shows the choice
  if (Call.Gone()) return;
  if (Key == VK_RETURN || Key == VK_TAB) MoveOn(Key == VK_TAB && Shift.Contains(ssShift));
}

void TKivEditGrid::MoveOn(bool Back) {
  TControlWatch Call(this);
  int32_t C = Col(), R = Row();
  if (Back ? PriorEditableCell(C, R) : NextEditableCell(C, R)) {
    SetCol(C);  // raises OnSelectCell, whose handler may free the grid
    if (!Call.Gone()) SetRow(R);
  }
}

void TKivEditGrid::KeyPress(char& Key) {
  // Typing on a look-up's cell starts the look-up with what was typed.
  if (uint8_t(Key) >= 0x20 && !EditorMode() && LookupOf(Col())) {
    TControlWatch Call(this);
    if (OnKeyPress) OnKeyPress(this, Key);
    if (Call.Gone() || Key == 0) return;
    String Typed(1, Key);
    if (ShowLookup(Typed)) Key = 0;
    return;
  }
  TKivGrid::KeyPress(Key);
}

void TKivEditGrid::TextTyped(const String& Text) {
  if (!EditorMode() && LookupOf(Col())) {
    ShowLookup(Text);
    return;
  }
  TKivGrid::TextTyped(Text);
}

void TKivEditGrid::DblClick() {
  if (LookupOf(Col())) {
    TControlWatch Call(this);
    if (OnDblClick) OnDblClick(this);
    if (!Call.Gone()) ShowLookup(String());
    return;
  }
  TKivGrid::DblClick();
}

String TKivEditGrid::GetEditText(int32_t ACol, int32_t ARow) {
  String Text = CellText(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, Text);
  return Text;
}

void TKivEditGrid::SetEditText(int32_t ACol, int32_t ARow, const String& Value) {
  // Typing goes nowhere until the editor closes: a half-typed amount is no value to write.
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

bool TKivEditGrid::CommitCell(int32_t ACol, int32_t ARow, const String& Value) {
  TControlWatch Call(this);
  TEditColSection* Section = EditSection(ACol);
  if (!Section || !CellEditable(ACol, ARow)) return true;  // nothing to write into: nothing refused
  bool NewRow = ARow - 1 == RowCountOfObjects();
  TDataObject* Obj = NewRow ? nullptr : EditRowObject(ARow - 1);
  String Text = Value;
  try {
    bool Handled = false;
    if (OnCommitCell) OnCommitCell(this, ACol, ARow, Obj, Text, Handled);
    if (Call.Gone()) return true;
    if (!Handled) {
      if (NewRow) {
        if (Text.empty()) return true;  // an empty new row makes nothing
        OnNewRow(this, FOwnerWatch.Shown(), Obj);
        if (Call.Gone()) return true;
      }
      if (Obj) SetPropertyText(Obj, Section->PropertyName(), Section->WrittenText(Obj, Text));
    }
  } catch (const Exception&) {
    if (Call.Gone()) throw;
    Application->HandleException(this);
    return false;
  }
  if (TCustomDataSelector* S = DataSelector()) S->NotifyUpdate();
  return true;
}

bool TKivEditGrid::CommitEditor(int32_t ACol, int32_t ARow, const String& Text) {
  if (FCommitting) return true;
  TFlagScope Committing(this, FCommitting);
  if (ARow - 1 < RowCountOfObjects() && Text == EditOriginal()) return true;  // unchanged
  return CommitCell(ACol, ARow, Text);
}

bool TKivEditGrid::NextEditableCell(int32_t& ACol, int32_t& ARow) {
  for (int32_t R = ARow, C = ACol + 1; R < RowCount(); ++R, C = FixedCols())
    for (; C < ColCount(); ++C)
      if (CellEditable(C, R)) {
        ACol = C;
        ARow = R;
        return true;
      }
  return false;
}

bool TKivEditGrid::PriorEditableCell(int32_t& ACol, int32_t& ARow) {
  for (int32_t R = ARow, C = ACol - 1; R >= FixedRows(); --R, C = ColCount() - 1)
    for (; C >= FixedCols(); --C)
      if (CellEditable(C, R)) {
        ACol = C;
        ARow = R;
        return true;
      }
  return false;
}

void TKivEditGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
  bool LookupKey = (Key == VK_RETURN || Key == VK_F2) && Shift.Empty() && LookupOf(Col());
  if ((Key != VK_TAB || !Options().Contains(goTabs) || InState(csDesigning)) && !LookupKey)
    return TKivGrid::KeyDown(Key, Shift);
  TControlWatch Call(this);
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  if (Call.Gone() || Key == 0) return;
  Key = 0;
  if (LookupKey) {
    ShowLookup(String());
    return;
  }
  MoveOn(Shift.Contains(ssShift));
}

void TKivEditGrid::EditorReturn() {
  TControlWatch Call(this);
  int32_t C = Col(), R = Row();
  if (!CloseEditor()) return;  // refused: the editor stays with what was typed
  if (Call.Gone()) return;
  if (NextEditableCell(C, R)) {
    SetCol(C);  // raises OnSelectCell, whose handler may free the grid
    if (!Call.Gone()) SetRow(R);
  }
}

void TKivEditGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TKivGrid::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FRowSelector) FRowSelector = nullptr;
  if (AComponent == FLookupShown) FLookupShown = nullptr;
  if (ColSections())
    for (int32_t I = 0; I < ColSections()->Count(); ++I)
      if (TEditColSection* S = EditSection(I); S && S->Lookup() == AComponent) S->SetLookup(nullptr);
  if (FOwnerWatch.Removed(AComponent, Operation)) {
    // The rows' owner goes, and its children with it: no rows from now on.
    FEditRows.clear();
    SetRowCount(2);
    Invalidate();
    return;
  }
  if (FRowSource == rsEvent)
    for (TEditRow& Row : FEditRows)
      if (Row.Object == AComponent) Row.Object = nullptr;
}

// --- The unit ----------------------------------------------------------------------------------
namespace KivEditGrid {
namespace {
std::vector<TClass> Classes() {
  return {TKivEditGrid::StaticClass(), TEditColSection::StaticClass()};
}
}  // namespace
void Initialize() {
  RegisterUnitClasses(Classes());
}
void Finalize() {
  for (TClass C : Classes()) UnRegisterClass(C);
}
}  // namespace KivEditGrid

// The bound grid and its column sections: the rows collected at every pass, the cells read
// through their sections' paths at every paint.
#include "controls/KivGrid.h"

#include <unordered_map>

#include "controls/ControlsInternal.h"

using namespace KivControlsImpl;

// --- TColSection -------------------------------------------------------------------------------
TClass TColSection::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TColSection>()
          .Property("Alignment", &TColSection::Alignment, &TColSection::SetAlignment)
          .Default(taLeftJustify)
          .Property("TitleAlignment", &TColSection::TitleAlignment, &TColSection::SetTitleAlignment)
          .Default(taLeftJustify)
          .Property("PropertyName", &TColSection::PropertyName, &TColSection::SetPropertyName)
          .Property("Title", &TColSection::Title, &TColSection::SetTitle)
          .Build();
  return &Info;
}

TColSection::TColSection(TCollection* Collection) : TCollectionItem(Collection) {}

void TColSection::Assign(TPersistent* Source) {
  auto* Other = DynCast<TColSection>(Source);
  if (!Other) return TCollectionItem::Assign(Source);
  FTitle = Other->FTitle;
  FAlignment = Other->FAlignment;
  // A published property of the section: a copy that dropped it would lose the title's look.
  FTitleAlignment = Other->FTitleAlignment;
  FPropertyName = Other->FPropertyName;
  Changed(false);
}

void TColSection::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Changed(false);
}
void TColSection::SetTitleAlignment(TAlignment Value) {
  FTitleAlignment = Value;
  Changed(false);
}
void TColSection::SetPropertyName(const String& Value) {
  FPropertyName = Value;
  Changed(false);
}
void TColSection::SetTitle(const String& Value) {
  FTitle = Value;
  Changed(false);
}

TCustomDataSelector* TColSection::GetSelector() const {
  auto* Sections = DynCast<TColSections>(Collection());
  return Sections && Sections->Grid() ? Sections->Grid()->DataSelector() : nullptr;
}

String TColSection::GetDisplayName() {
  return FTitle.empty() ? TCollectionItem::GetDisplayName() : FTitle;
}

// --- TColSections ------------------------------------------------------------------------------
TClass TColSections::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TColSections>().Build();
  return &Info;
}

TColSections::TColSections(TKivGrid* AGrid, TClass ItemClass)
    : TCollection(ItemClass ? ItemClass : TColSection::StaticClass(), AGrid), FGrid(AGrid) {}

TPersistent* TColSections::GetOwner() {
  return FGrid;
}

void TColSections::Update(TCollectionItem* Item) {
  if (!FGrid || FGrid->InState(csDestroying)) return;
  if (!Item || Item->Index() < FGrid->ColCount()) FGrid->Invalidate();
}

// --- TKivGrid ----------------------------------------------------------------------------------
TClass TKivGrid::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TKivGrid>()
          .Property("RowCount", &TKivGrid::InitialRowCount, &TKivGrid::SetInitialRowCount)
          .Default(5)
          .Property("DataSelector", &TKivGrid::DataSelector, &TKivGrid::SetDataSelector)
          .Property("ColSections", &TKivGrid::ColSections, &TKivGrid::SetColSections)
          // After the draw grid's own, in this order; the draw grid's events among them move here.
          .Publish({"DataSelector",  "ColSections",   "OnColumnMoved",   "OnDblClick", "OnDragDrop",
                    "OnDragOver",    "OnDrawCell",    "OnEndDrag",       "OnEnter",    "OnExit",
                    "OnGetEditMask", "OnGetEditText", "OnKeyDown",       "OnKeyPress", "OnKeyUp",
                    "OnMouseDown",   "OnMouseMove",   "OnMouseUp",       "OnRowMoved", "OnSelectCell",
                    "OnSetEditText", "OnStartDrag",   "OnTopLeftChanged"})
          .Build();
  return &Info;
}

TKivGrid::TKivGrid(TComponent* AOwner) : TKivGrid(AOwner, TColSection::StaticClass()) {}

TKivGrid::TKivGrid(TComponent* AOwner, TClass SectionClass)
    : TDrawGrid(AOwner),
      FBinding(this, new TGridDataViewLink(this), TNotifyEvent(this, &TKivGrid::DataChange)) {
  FColSections = MakeOwned<TColSections>(this, SectionClass);
}

void TKivGrid::Destroy() {
  FBinding.Release();
  FColSections.reset();
  FRows.clear();
  TDrawGrid::Destroy();
}

void TKivGrid::SetInitialRowCount(int32_t Value) {
  SetRowCount(Value);  // refuses what the grid cannot take before anything is kept
  FInitialRowCount = Value;
}

void TKivGrid::SetColSections(TColSections* Value) {
  FColSections->Assign(Value);
}

void TKivGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TDrawGrid::Notification(AComponent, Operation);
  if (!FBinding.Removed(AComponent, Operation)) return;
  // The rows' owner is being freed, and its rows with it: the grid shows no rows from now on.
  FRows.clear();
  FTaken = {};
  SetRowCount(2);
  Invalidate();
}

void TKivGrid::Loaded() {
  TDrawGrid::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

void TKivGrid::DataChange(TObject*) {
  if (!FBinding.Bound()) return;
  TControlWatch Call(this);
  FCellErrorTold = false;
  TDataObject* Owner = FBinding.Watch(FBinding.SelectorData());
  bool Accept = false;
  bool Whole = Owner && DataSelector()->SelectChildren(Owner, Accept);
  if (Call.Gone()) return;  // a filter freed the grid
  if (Whole && FBinding.Shown() == Owner && DataSelector() && DataSelector()->Data() == Owner) {
    // Children that the filter takes whole, by the class of all of them (an account's journal
    // lines), are taken without asking it for each, and kept while their list stays as it was.
    const uint64_t Stamp = Owner->OwnedStamp();
    if (!Accept) {
      FRows.clear();
      FTaken = {};
    } else if (FTaken.Owner != Owner || FTaken.Stamp != Stamp) {
      FRows.clear();
      const int32_t Count = Owner->GetDataCount();
      FRows.reserve(size_t(Count));
      for (int32_t I = 0; I < Count; ++I)
        FRows.push_back({static_cast<TDataObject*>(Owner->ComponentAt(I)), I});
      FTaken = {Owner, Stamp};
    }
  } else {
    // The filter must see each child, or it changed what is shown: the rows as the selector walks.
    FRows.clear();
    FTaken = {};
    if (FBinding.Watch(FBinding.SelectorData()))
      DataSelector()->ForEach(TForEachProc::Bind<&TKivGrid::PickUpProc>(this));
    if (Call.Gone()) return;  // a filter freed the grid
  }
  SetRowCount(FRows.empty() ? 2 : int32_t(FRows.size()) + 1);
  Invalidate();
}

void TKivGrid::PickUpProc(TDataObject* AData) {
  FRows.push_back({AData, int32_t(AData->GetComponentIndex())});
}

TDataObject* TKivGrid::RowObject(int32_t Index) {
  TDataObject* Owner = FBinding.Shown();
  if (Index < 0 || Index >= int32_t(FRows.size()) || !Owner) return nullptr;
  const TRow& Row = FRows[size_t(Index)];
  if (!Row.Object) return nullptr;
  // Checked against the live owner's list by address only: nothing is read from a row's object
  // before it is known to be one of the owner's children still.
  if (Row.Index < Owner->GetComponentCount() && Owner->ComponentAt(Row.Index) == Row.Object)
    return Row.Object;
  Relocate();
  return FRows[size_t(Index)].Object;
}

void TKivGrid::Relocate() {
  FTaken = {};
  // Children went or moved since the pass: find every row's object again in one sweep, and drop
  // those that are no longer there.
  std::unordered_map<const TComponent*, int32_t> Where;
  TDataObject* Owner = FBinding.Shown();
  int32_t Count = Owner->GetComponentCount();
  Where.reserve(size_t(Count));
  for (int32_t I = 0; I < Count; ++I) Where.emplace(Owner->ComponentAt(I), I);
  for (TRow& Row : FRows) {
    auto It = Row.Object ? Where.find(Row.Object) : Where.end();
    if (It == Where.end()) {
      Row = {nullptr, -1};
    } else {
      Row.Index = It->second;
    }
  }
}

TRect TKivGrid::CellTextRect(const TRect& Cell, int32_t TextHeight) {
  TRect R = Cell;
  R.Left += 2;
  R.Right -= 2;
  R.Top = (Cell.Top + Cell.Bottom - TextHeight) / 2;  // C++ division truncates toward zero
  R.Bottom = R.Top + TextHeight;
  return R;
}

void TKivGrid::DrawCellText(const String& Text, TCanvas* Canvas, const TRect& Rect, TAlignment Alignment) {
  TRect R = CellTextRect(Rect, Canvas->TextHeight("Wg"));
  Canvas->FillRect(Rect);
  TTextFormat Format{tfExpandTabs};
  Format.Include(AlignmentFlag(Alignment));
  Canvas->DrawText(Text, R, Format);
}

String TKivGrid::CellText(int32_t ACol, int32_t ARow) {
  if (!FColSections || ACol < 0 || ACol >= FColSections->Count()) return {};
  TColSection* Section = FColSections->Items(ACol);
  if (ARow == 0) return Section->Title();
  if (ARow < 0 || ARow > RowObjectCount()) return {};
  TOwned<TObjectProperty> Converter = MakeOwned<TObjectProperty>();
  Converter->PropertyName = Section->PropertyName();
  return Converter->GetDisplayText(RowObject(ARow - 1));
}

TAlignment TKivGrid::CellAlignment(int32_t ACol, int32_t ARow) {
  if (!FColSections || ACol < 0 || ACol >= FColSections->Count()) return taLeftJustify;
  TColSection* Section = FColSections->Items(ACol);
  return ARow == 0 ? Section->TitleAlignment() : Section->Alignment();
}

void TKivGrid::DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) {
  TControlWatch Call(this);
  if (FColSections && ACol < FColSections->Count()) {
    TColSection* Section = FColSections->Items(ACol);
    String Text;
    TAlignment Alignment = taLeftJustify;
    if (ARow == 0) {
      Text = Section->Title();
      Alignment = Section->TitleAlignment();
    } else if (ARow <= RowObjectCount()) {
      TDataObject* Obj = RowObject(ARow - 1);
      TOwned<TObjectProperty> Converter = MakeOwned<TObjectProperty>();
      Converter->PropertyName = Section->PropertyName();
      try {
        Text = Converter->GetDisplayText(Obj);
      } catch (const Exception&) {
        // The cell stays undrawn and the rest of the grid is painted. The error is told once until
        // the next pass: raised at every paint, it would come back under its own error box.
        if (!FCellErrorTold) {
          FCellErrorTold = true;
          Application->HandleException(this);
        }
        return;
      }
      Alignment = Section->Alignment();
    } else if (AState.Contains(gdSelected)) {
      // The empty row of an object without rows stands for nothing: nothing is selected there.
      Canvas()->Brush()->SetColor(Color());
      Canvas()->Font()->SetColor(Font()->Color());
    }
    DrawCellText(Text, Canvas(), ARect, Alignment);
  }
  if (!Call.Gone()) TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

void TKivGrid::ColumnMoved(int32_t FromIndex, int32_t ToIndex) {
  // A column's content is its section: the section moves with the column the user dragged.
  if (FromIndex < FColSections->Count())
    FColSections->Items(FromIndex)->SetIndex(std::min(ToIndex, FColSections->Count() - 1));
  TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TKivGrid::RowMoved(int32_t FromIndex, int32_t ToIndex) {
  // Until the next pass collects them again in the order of ownership, the rows show as moved.
  int32_t From = FromIndex - 1, To = ToIndex - 1, Count = RowObjectCount();
  if (From >= 0 && From < Count && To >= 0 && To < Count) {
    FTaken = {};
    TRow Moved = FRows[size_t(From)];
    FRows.erase(FRows.begin() + From);
    FRows.insert(FRows.begin() + To, Moved);
  }
  TDrawGrid::RowMoved(FromIndex, ToIndex);
}

// --- The unit ----------------------------------------------------------------------------------
namespace KivGrid {
namespace {
std::vector<TClass> Classes() {
  return {TKivGrid::StaticClass(), TColSection::StaticClass(), TColSections::StaticClass()};
}
}  // namespace
void Initialize() {
  RegisterUnitClasses(Classes());
}
void Finalize() {
  for (TClass C : Classes()) UnRegisterClass(C);
}
}  // namespace KivGrid

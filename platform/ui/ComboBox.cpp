// The combo box: the edit's widget with a drop-down button inside, and a list in a window of its
// own below it that never takes the focus, so that typing goes on in the box while it narrows.
#include "platform/ui/ComboBox.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <chrono>

#include "platform/streams/Streams.h"
#include "platform/ui/UiInternal.h"

// Joins an edit and a drop-down list, with the control's fields deciding and the widgets
// displaying. Typed text sets FTyped and arrives in Change, which narrows the items into FShown
// and fills the list; KeyDown moves the mark FListIndex within it, and Enter or a click ends in
// ChooseItem. FShown holds indexes into FItems, so a row on screen is turned into an item through
// it, while FItemIndex is the item chosen. Event handlers may free the box, so ChooseItem, Change
// and KeyDown ask a TControlWatch before they go on.
const TTypeInfo* TypeInfoFor(TypeTag<TComboBoxStyle>) {
  static const TTypeInfo Info = EnumTypeInfo("TComboBoxStyle", {"csDropDown", "csDropDownList"});
  return &Info;
}

namespace {
// Draws the button's picture in code, so no image file is needed: a triangle pointing down, 8 wide
// and 5 high, on a transparent square of 12.
QIcon DropArrow() {
  QPixmap P(12, 12);
  P.fill(Qt::transparent);
  QPainter G(&P);
  G.setRenderHint(QPainter::Antialiasing);
  G.setBrush(QColor(64, 64, 64));
  G.setPen(Qt::NoPen);
  const QPointF Tri[3] = {{2, 4}, {10, 4}, {6, 9}};
  G.drawPolygon(Tri, 3);
  return QIcon(P);
}
}  // namespace

class TComboWidget : public TPeerWidget<QLineEdit> {
 public:
  TComboWidget(TCustomComboBox* Box, QWidget* Parent)
      : TPeerWidget<QLineEdit>(Box, Parent), List(new QListWidget(this)) {
    // A click on an entry must not take the focus from the edit: DoExit would close the list
    // before the click could choose anything.
    List->setFocusPolicy(Qt::NoFocus);
    List->setUniformItemSizes(true);
    List->hide();
    QAction* Drop = addAction(DropArrow(), QLineEdit::TrailingPosition);
    QObject::connect(Drop, &QAction::triggered, this, [this] {
      auto* B = DynCast<TCustomComboBox>(Control());
      if (!B || Designing()) return;
      CallGuarded(B, [B] {
        // The focus comes first because leaving the box is what closes an open list; a list opened
        // over an unfocused box would have no DoExit to close it.
        if (B->CanFocus() && !B->Focused()) B->SetFocus();
        B->SetDroppedDown(!B->DroppedDown());
      });
    });
    // Qt sends textEdited for the user's edits and not for setText, so text set by the program
    // does not pass for typing. FTyped is on just while the edit is being handled.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& Text) {
      auto* B = DynCast<TCustomComboBox>(Control());
      if (!B) return;
      TControlWatch Watch(B);
      B->FTyped = true;
      TUiImpl::EditTextEdited(B, KStr(Text));
      if (!Watch.Gone()) B->FTyped = false;
    });
    QObject::connect(List, &QListWidget::itemClicked, this, [this](QListWidgetItem* Item) {
      auto* B = DynCast<TCustomComboBox>(Control());
      if (!B) return;
      // In a narrowed list the row is not the item's index, so FillList stored that index with the
      // row and it is read back here.
      int32_t Index = Item->data(Qt::UserRole).toInt();
      CallGuarded(B, [B, Index] { B->ChooseItem(Index); });
    });
  }
  // The list lies over the form, in the box's window, when it shows: never a window of its own
  // that could take the focus from the box or stand apart from its form. It goes with the box.
  ~TComboWidget() override { delete List.data(); }
  // A list that cannot be edited picks its entry by typing, after the key events.
  void keyPressEvent(QKeyEvent* E) override {
    auto* B = DynCast<TCustomComboBox>(Control());
    const QString Text = E->text();
    // Plain characters alone are used for picking. Control characters such as Enter, Escape and
    // Backspace, keys held with Ctrl or Alt, and all keys of an editable box go the ordinary way.
    if (!B || Designing() || B->Style() != csDropDownList || B->ReadOnly() || Text.isEmpty() ||
        Text[0].unicode() < 0x20 || Text[0].unicode() == 0x7F ||
        (E->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
      return TPeerWidget<QLineEdit>::keyPressEvent(E);
    // Control() is asked again because a key handler may have destroyed the control, which would
    // leave B pointing at nothing.
    if (KeyPressed(E) || !Control()) return;
    CallGuarded(B, [&] { B->PickTyped(KStr(Text)); });
  }
  // FillList makes the list a child of the window, which may delete it before this widget goes.
  // The QPointer then turns null, so the destructor deletes nothing and the other users can test
  // for it.
  QPointer<QListWidget> List;

 protected:
  // When this returns false, Qt passes Tab on to keyPressEvent instead of moving the focus.
  bool focusNextPrevChild(bool Next) override {
    auto* B = DynCast<TCustomComboBox>(Control());
    return B && B->WantTabs() ? false : TPeerWidget<QLineEdit>::focusNextPrevChild(Next);
  }
};

namespace {
TComboWidget* ComboWidget(const TCustomComboBox* B) {
  // The cast relies on CreatePeer making a TComboWidget; a descendant that overrides CreatePeer
  // has to keep to that class or one derived from it. Null means that there is no widget yet.
  return B->Peer() ? static_cast<TComboWidget*>(B->Peer()) : nullptr;
}
}  // namespace

TClass TCustomComboBox::StaticClass() {
  using C = TCustomComboBox;
  static const TClassInfo Info = TClassBuilder<C>()
                                     .Property("DropDownCount", &C::DropDownCount, &C::SetDropDownCount)
                                     .Default(8)
                                     .Unpublished()
                                     .Property("Style", &C::Style, &C::SetStyle)
                                     .Default(csDropDown)
                                     .Unpublished()
                                     .Property("OnCloseUp", &C::OnCloseUp)
                                     .Unpublished()
                                     .Property("OnDropDown", &C::OnDropDown)
                                     .Unpublished()
                                     .Property("OnSelect", &C::OnSelect)
                                     .Unpublished()
                                     .Build();
  return &Info;
}

TClass TComboBox::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TComboBox>()
          .Publish({"Style",       "Color",      "Ctl3D",          "DragCursor", "DragMode",  "DropDownCount",
                    "Enabled",     "Font",       "ImeMode",        "ImeName",    "MaxLength", "ParentColor",
                    "ParentCtl3D", "ParentFont", "ParentShowHint", "PopupMenu",  "ShowHint",  "TabOrder",
                    "TabStop",     "Text",       "Visible",        "OnChange",   "OnClick",   "OnCloseUp",
                    "OnDblClick",  "OnDragDrop", "OnDragOver",     "OnDropDown", "OnEndDrag", "OnEnter",
                    "OnExit",      "OnKeyDown",  "OnKeyPress",     "OnKeyUp",    "OnSelect",  "OnStartDrag"})
          .Define("Items", &TComboBox::ReadItems, &TComboBox::WriteItems, &TComboBox::StoreItems)
          .Build();
  return &Info;
}

// Replaces the items by the stored ones. A value that is not a string is skipped and the reading
// goes on to the end of the list, so that the error is raised with the reader standing after the
// whole list and the good entries kept.
void TComboBox::ReadItems(TReader& Reader) {
  ClearItems();
  bool Bad = false;
  Reader.ReadListBegin();
  while (!Reader.EndOfList()) {
    TValueType T = Reader.NextValue();
    if (T != vaString && T != vaLString) {
      Reader.SkipValue();
      Bad = true;
      continue;
    }
    AddItem(Reader.ReadString());
  }
  Reader.ReadListEnd();
  if (Bad) Reader.Error(RtlMsg::InvalidPropertyValue);
}

void TComboBox::WriteItems(TWriter& Writer) const {
  Writer.WriteListBegin();
  for (int32_t I = 0; I < ItemCount(); ++I) Writer.WriteString(Items(I));
  Writer.WriteListEnd();
}

// The stored text chooses its entry, so that the list opens on it.
void TComboBox::Loaded() {
  TCustomComboBox::Loaded();
  // MarkItem is used instead of SetItemIndex because the text is already right and must not be set
  // again. The first equal entry wins: for the items A, B, B and the text B the index becomes 1.
  if (ItemIndex() >= 0) return;
  for (int32_t I = 0; I < ItemCount(); ++I)
    if (Items(I) == Text()) return MarkItem(I);
}

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TCustomEdit(AOwner) {
  // The text is the user's value and not a caption. Without this exclusion TControl::SetName would
  // replace a text equal to the old name on a rename.
  FControlStyle.Exclude(csSetCaption);
  FWidth = 145;
}

// The entries go, but the objects they point to are not freed: they belong to the program.
void TCustomComboBox::Destroy() {
  FItems.clear();
  TCustomEdit::Destroy();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  FStyle = Value;
  if (FPeer) UpdatePeer();
}

const String& TCustomComboBox::Items(int32_t Index) const {
  // ListIndexError must not return, as the next line indexes without a check. The reference handed
  // out lasts until the items are added to or cleared.
  if (Index < 0 || Index >= ItemCount()) ListIndexError(Index);
  return FItems[size_t(Index)].Text;
}
TObject* TCustomComboBox::ItemObject(int32_t Index) const {
  if (Index < 0 || Index >= ItemCount()) ListIndexError(Index);
  return FItems[size_t(Index)].Object;
}
// An open list does not follow: FShown and the rows stay as they are until ShowList runs again.
void TCustomComboBox::AddItem(const String& Text, TObject* Object, const String& SearchText) {
  FItems.push_back({Text, Object, SearchText});
}
void TCustomComboBox::ClearItems() {
  // The rows and FShown are indexes into FItems, so they are emptied with it; one left over would
  // point past the end. The box's text and the open state are not touched.
  FItems.clear();
  FShown.clear();
  FItemIndex = FListIndex = -1;
  if (TComboWidget* W = ComboWidget(this); W && W->List) W->List->clear();
}

void TCustomComboBox::SetItemIndex(int32_t Value) {
  // An index out of range means no choice, which also empties the text.
  if (Value < -1 || Value >= ItemCount()) Value = -1;
  FItemIndex = Value;
  // The old value is put back instead of false, so that a handler which sets the index again while
  // the text changes does not end the outer call's protection from narrowing.
  bool Was = FSetting;
  FSetting = true;
  SetText(Value >= 0 ? FItems[size_t(Value)].Text : String());
  FSetting = Was;
}

std::vector<int32_t> TCustomComboBox::Narrow(const String& Typed) const {
  // Two lists keep the items' own order within each group. For Glossop, Oslo, Bonn and the typed
  // text os, Oslo begins with it and Glossop contains it, so the result is 1, 0 and Bonn is left
  // out.
  std::vector<int32_t> Begins, Contains;
  QString T = QStr(Typed);
  for (int32_t I = 0; I < ItemCount(); ++I) {
    const TItem& Item = FItems[size_t(I)];
    if (T.isEmpty()) {
      Begins.push_back(I);
      continue;
    }
    QString Text = QStr(Item.Text), Search = QStr(Item.Search);
    if (Text.startsWith(T, Qt::CaseInsensitive) ||
        (!Search.isEmpty() && Search.startsWith(T, Qt::CaseInsensitive)))
      Begins.push_back(I);
    else if (Text.contains(T, Qt::CaseInsensitive) || Search.contains(T, Qt::CaseInsensitive))
      Contains.push_back(I);
  }
  Begins.insert(Begins.end(), Contains.begin(), Contains.end());
  return Begins;
}

void TCustomComboBox::PickTyped(const String& Typed) {
  // The steady clock is unaffected when the system time is set, so the gap between two keys cannot
  // come out negative.
  const int64_t Now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  const bool InARow = Now - FPickedAt < 1000;
  FPickedAt = Now;
  auto First = [this](const String& Prefix) {
    QString P = QStr(Prefix);
    for (int32_t I = 0; I < ItemCount(); ++I)
      if (QStr(FItems[size_t(I)].Text).startsWith(P, Qt::CaseInsensitive)) return I;
    return int32_t(-1);
  };
  // With the items Bern, Berlin, Lima, typing b, e, r chooses Bern and a further l makes berl,
  // which moves to Berlin. Another l at once gives berll, which nothing begins with, so l is tried
  // alone and finds Lima.
  String Prefix = InARow ? FPicked + Typed : Typed;
  int32_t Found = First(Prefix);
  if (Found < 0 && Prefix != Typed) Found = First(Prefix = Typed);
  // FPicked is left alone here, so one wrong key does not spoil the row: after be, an x that finds
  // nothing is dropped and r still continues to ber.
  if (Found < 0) return;
  FPicked = Prefix;
  // Finding the entry already chosen raises no events and leaves an open list open.
  if (Found != FItemIndex) ChooseItem(Found);
}

void TCustomComboBox::SetTypedText(const String& Text) {
  TControlWatch Watch(this);
  FTyped = true;
  SetText(Text);  // Change narrows; its handlers may free the box
  if (Watch.Gone()) return;
  FTyped = false;
  if (auto* W = ComboWidget(this)) W->setCursorPosition(int(W->text().size()));
}

// Opens the list or refreshes an open one; raising OnDropDown is left to the callers. With nothing
// typed the chosen entry is marked. With a typed text the first match is, so Enter takes it at
// once, and when nothing matches the mark is -1 and Enter just closes the list.
void TCustomComboBox::ShowList(const String& Typed) {
  FShown = Narrow(Typed);
  FListIndex = -1;
  for (size_t I = 0; I < FShown.size(); ++I)
    if (FShown[I] == FItemIndex && Typed.empty()) FListIndex = int32_t(I);
  if (!Typed.empty() && !FShown.empty()) FListIndex = 0;
  FDropped = true;
  FillList();
}

void TCustomComboBox::FillList() {
  TComboWidget* W = ComboWidget(this);
  if (!W || !W->List) return;
  QListWidget* L = W->List;
  // Painting is held back while the rows are replaced, so the list does not flicker as the user
  // types.
  L->setUpdatesEnabled(false);
  L->clear();
  for (int32_t I : FShown) {
    auto* Item = new QListWidgetItem(QStr(FItems[size_t(I)].Text));
    Item->setData(Qt::UserRole, I);
    L->addItem(Item);
  }
  L->setCurrentRow(FListIndex);
  L->setUpdatesEnabled(true);
  // The font has to be set before the row is measured, since the height depends on it. An empty
  // list has no row to measure and uses the font's line height instead.
  L->setFont(ToQFont(Font()));
  int Row = L->sizeHintForRow(0) > 0 ? L->sizeHintForRow(0) : FontLineHeight(Font()) + 4;
  // The list is at least one row high, even when nothing matches. Twenty entries with a
  // DropDownCount of 8, rows of 16 and a frame of 1 give 8 * 16 + 2 = 130.
  int Rows = std::max(1, std::min<int>(int(FShown.size()), FDropDownCount));
  QWidget* Top = W->window();
  // setParent hides a widget, which is why the list is shown again further down.
  if (L->parentWidget() != Top) L->setParent(Top);
  const int Height = Rows * Row + 2 * L->frameWidth();
  QPoint At = W->mapTo(Top, QPoint(0, W->height()));
  // Above the box when it does not fit below and there is more room above.
  const int AboveTop = At.y() - W->height() - Height;
  // In a window 300 high, with the box at 250 and 20 high, a list of 130 would end at 400.
  // AboveTop is 270 - 20 - 130 = 120, so the list goes there and ends at the box's upper edge. If
  // it would start above the window, it stays below.
  if (At.y() + Height > Top->height() && AboveTop >= 0) At.setY(AboveTop);
  L->setGeometry(At.x(), At.y(), W->width(), Height);
  L->raise();
  if (!L->isVisible()) L->show();
  if (FListIndex >= 0) L->scrollToItem(L->item(FListIndex));
}

void TCustomComboBox::SetDroppedDown(bool Value) {
  // A list already closed raises no second OnCloseUp; ChooseItem and DoExit close without asking
  // first.
  if (Value == FDropped) return;
  if (Value) {
    TControlWatch Watch(this);
    // The handler runs before ShowList looks at the items, so entries it adds appear at once.
    DropDown();
    if (Watch.Gone()) return;  // a handler freed the box
    ShowList(String());
  } else {
    // The fields are cleared and the list hidden before CloseUp, so its handler finds the box
    // closed.
    FDropped = false;
    FShown.clear();
    FListIndex = -1;
    if (TComboWidget* W = ComboWidget(this); W && W->List) W->List->hide();
    CloseUp();
  }
}

void TCustomComboBox::MoveInList(int32_t Delta) {
  if (FShown.empty()) return;
  // With no mark (-1) Down gives 0, and Up gives -2, which is raised to 0. A page of 8 from row 6
  // of 10 stops at row 9.
  FListIndex = std::clamp<int32_t>(FListIndex + Delta, 0, int32_t(FShown.size()) - 1);
  if (TComboWidget* W = ComboWidget(this); W && W->List) W->List->setCurrentRow(FListIndex);
}

void TCustomComboBox::ChooseItem(int32_t Index) {
  if (Index < 0 || Index >= ItemCount()) return;
  TControlWatch Watch(this);
  // The order is text, closing, Select, so an OnSelect handler finds the new index, the new text
  // and a closed list. Choosing the current entry again still closes the list and runs Select.
  SetItemIndex(Index);  // OnChange
  if (Watch.Gone()) return;
  SetDroppedDown(false);  // OnCloseUp
  if (Watch.Gone()) return;
  Select();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}
void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}
void TCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
}

void TCustomComboBox::Change() {
  TControlWatch Watch(this);
  TCustomEdit::Change();
  // OnChange has been raised by now in each case; just the narrowing is kept for typed text, not
  // for a text set by a choice or by the program.
  if (Watch.Gone() || FSetting || !FTyped || InState(csDesigning)) return;
  // What was typed narrows the list; the items are asked for when it was closed.
  if (!FDropped) {
    // DropDown is called directly because SetDroppedDown would first fill the list with all the
    // items.
    DropDown();
    if (Watch.Gone()) return;
  }
  ShowList(Text());
}

void TCustomComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  TControlWatch Watch(this);
  TCustomEdit::KeyDown(Key, Shift);  // OnKeyDown, whose handler may free the box
  if (Watch.Gone() || Key == 0 || InState(csDesigning)) return;
  // On a closed box Up and Down open the list and leave the choice as it is; other keys keep their
  // meaning for the edit.
  if (!FDropped) {
    if (Key == VK_DOWN && Shift.Contains(ssAlt)) {
      Key = 0;
      SetDroppedDown(true);
    } else if (Key == VK_DOWN || Key == VK_UP) {
      Key = 0;
      SetDroppedDown(true);
    }
    return;
  }
  switch (Key) {
    case VK_DOWN:
      MoveInList(1);
      break;
    case VK_UP:
      MoveInList(-1);
      break;
    case VK_NEXT:
      MoveInList(FDropDownCount);
      break;
    case VK_PRIOR:
      MoveInList(-FDropDownCount);
      break;
    case VK_RETURN:
      // The mark is a row and ChooseItem wants an item: with FShown holding 4, 7 and the mark on
      // row 1, item 7 is chosen.
      if (FListIndex >= 0 && FListIndex < int32_t(FShown.size()))
        ChooseItem(FShown[size_t(FListIndex)]);
      else
        SetDroppedDown(false);
      break;
    case VK_ESCAPE:
      SetDroppedDown(false);
      break;
    default:
      // Keys the list has no use for leave with Key unchanged, so typing and moving the cursor go
      // on in the edit while the list is open.
      return;
  }
  Key = 0;
}

void TCustomComboBox::DoExit() {
  TControlWatch Watch(this);
  // Closing comes first, so OnCloseUp is raised before OnExit and no list is left over the form
  // when the focus has moved on.
  SetDroppedDown(false);
  if (Watch.Gone()) return;
  TCustomEdit::DoExit();
}

TWidgetPeer* TCustomComboBox::CreatePeer(TWidgetPeer* ParentPeer) {
  auto* W = new TComboWidget(this, ParentPeer->Widget());
  const QSignalBlocker Block(W);
  W->setText(QStr(FText));
  return W;
}

void TCustomComboBox::UpdatePeer() {
  TCustomEdit::UpdatePeer();
  // To Qt a csDropDownList box is read-only whatever ReadOnly says; typing in it reaches PickTyped
  // through keyPressEvent.
  if (TComboWidget* W = ComboWidget(this)) W->setReadOnly(ReadOnly() || FStyle == csDropDownList);
}

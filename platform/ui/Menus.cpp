// The menu bar and its items. The bar's widget is rebuilt from the items whenever they change; a
// filter on the toolkit's application object takes the shortcuts of the bar's window.
#include "platform/ui/Menus.h"

#include <QtCore/QObject>
#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <algorithm>

#include "platform/streams/Streams.h"
#include "platform/ui/UiInternal.h"

// --- Shortcuts --------------------------------------------------------------------------------
TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
  // The key code takes the low 12 bits and the modifiers set bits above them: 'S' (0x53) with Ctrl
  // gives 0x53 | 0x4000 = 0x4053. Masking first keeps a larger code from setting a modifier bit.
  TShortCut S = TShortCut(Key & 0x0FFF);
  if (Shift.Contains(ssShift)) S |= scShift;
  if (Shift.Contains(ssCtrl)) S |= scCtrl;
  if (Shift.Contains(ssAlt)) S |= scAlt;
  return S;
}

namespace {
// Letters and digits have virtual key codes equal to their ASCII codes, so they name themselves. A
// key without a name here shows as "#" and its decimal code.
String KeyName(uint16_t Key) {
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return String(1, char(Key));
  // Covers F1 to F24: VK_F1 + 3 gives "F4".
  if (Key >= VK_F1 && Key < VK_F1 + 24) return "F" + IntToStr(Key - VK_F1 + 1);
  switch (Key) {
    case VK_RETURN:
      return "Enter";
    case VK_DELETE:
      return "Del";
    case VK_INSERT:
      return "Ins";
    case VK_ESCAPE:
      return "Esc";
    case VK_BACK:
      return "BkSp";
    case VK_TAB:
      return "Tab";
    case VK_SPACE:
      return "Space";
    default:
      return "#" + IntToStr(Key);
  }
}
}  // namespace

// The modifier order is fixed, so one value has one text: 0x605A has the Ctrl and Shift bits and
// key 0x5A, and gives "Ctrl+Shift+Z".
String ShortCutToText(TShortCut Value) {
  if (Value == scNone) return {};
  String S;
  if (Value & scCtrl) S += "Ctrl+";
  if (Value & scShift) S += "Shift+";
  if (Value & scAlt) S += "Alt+";
  return S + KeyName(uint16_t(Value & 0x0FFF));
}

String StripHotKey(const String& Caption) {
  String S;
  for (size_t I = 0; I < Caption.size(); ++I) {
    if (Caption[I] == '&') {
      // The second "&" of a pair is consumed here, else the next turn would take it for a mark of
      // its own. "A&&B" gives "A&B"; a single "&" is dropped, at the end of the caption too.
      if (I + 1 < Caption.size() && Caption[I + 1] == '&') S += '&', ++I;
      continue;
    }
    S += Caption[I];
  }
  return S;
}

// --- TMenuItem --------------------------------------------------------------------------------
TClass TMenuItem::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TMenuItem>()
          .Property("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption)
          .Property("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked)
          .Default(0)
          .Property("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled)
          .Default(1)
          .Property("ShortCut", &TMenuItem::ShortCutValue, &TMenuItem::SetShortCutValue)
          .Default(0)
          .Property("SecondaryShortCut", &TMenuItem::SecondaryShortCut, &TMenuItem::SetSecondaryShortCut)
          .Default(0)
          .Property("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible)
          .Default(1)
          .Property("OnClick", &TMenuItem::OnClick)
          .Build();
  return &Info;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// The sub-items go first, then the item leaves its parent or bar while it is still whole, so no
// list keeps a pointer to it once the base class destroys it.
void TMenuItem::Destroy() {
  Destroying();
  Clear();
  if (FParent) FParent->Remove(this);
  if (FMenu) FMenu->Remove(this);
  TComponent::Destroy();
}

// Only a top-level item holds the bar, so the search climbs to the root. The answer is null for a
// tree that is in no bar.
TMainMenu* TMenuItem::Menu() const {
  const TMenuItem* I = this;
  while (I->FParent) I = I->FParent;
  return I->FMenu;
}

void TMenuItem::Changed() {
  if (TMainMenu* M = Menu()) M->ItemsChanged();
}

void TMenuItem::SetCaption(const String& Value) {
  // An equal value returns early because each change rebuilds the whole bar. The other setters
  // below do the same.
  if (FCaption == Value) return;
  FCaption = Value;
  Changed();
}
void TMenuItem::SetShortCut(TShortCut Value) {
  if (FShortCut == Value) return;
  FShortCut = Value;
  Changed();
}
void TMenuItem::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed();
}
void TMenuItem::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  Changed();
}
void TMenuItem::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
}

void TMenuItem::Add(TMenuItem* Item) {
  Insert(Count(), Item);
}

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  // An item that is already a child here keeps its place: inserting it again does not move it.
  if (!Item || Item == this || Item->FParent == this) return;
  // An item stands in one list at a time, so it leaves its old parent or bar before it joins this
  // one.
  if (Item->FParent) Item->FParent->Remove(Item);
  if (Item->FMenu) Item->FMenu->Remove(Item);
  // An index out of range goes to the nearest end: 9 among 3 items becomes 3, which appends.
  Index = std::clamp(Index, 0, Count());
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  Item->FreeNotification(this);
  Changed();
}

// Unlinks the item without destroying it; one that is not a child is ignored. The change is
// reported from this parent, as the removed item no longer leads to the bar.
void TMenuItem::Remove(TMenuItem* Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It == FItems.end()) return;
  FItems.erase(It);
  Item->FParent = nullptr;
  Changed();
}

// Each Destroy calls Remove on this item, which shortens FItems, so the loop ends.
void TMenuItem::Clear() {
  while (!FItems.empty()) FItems.back()->Destroy();
}

void TMenuItem::Click() {
  if (FEnabled && OnClick) OnClick(this);
}

// Searches depth first, and the first match in menu order wins. A disabled or hidden item closes
// its whole branch, and an item with sub-items never matches itself. The scNone test matters
// because items without a shortcut hold that value.
TMenuItem* TMenuItem::FindShortCut(TShortCut Value) {
  if (!FEnabled || !FVisible) return nullptr;
  if (Value != scNone && (FShortCut == Value || FSecondaryShortCut == Value) && FItems.empty()) return this;
  for (TMenuItem* I : FItems)
    if (TMenuItem* Found = I->FindShortCut(Value)) return Found;
  return nullptr;
}

void TMenuItem::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TMenuItem* I : FItems)
    if (I->Owner() == Root) Proc(I);
}

void TMenuItem::ReadState(TReader* Reader) {
  // A stored item nests inside its parent item or bar.
  if (auto* P = DynCast<TMenuItem>(Reader->Parent()); P && P != this)
    P->Add(this);
  else if (auto* M = DynCast<TMainMenu>(Reader->Parent()))
    M->Add(this);
  TComponent::ReadState(Reader);
}

// An item that went through its own Destroy has already cleared FParent, so it is not removed
// twice.
void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent != this)
    if (auto* I = DynCast<TMenuItem>(AComponent); I && I->FParent == this) Remove(I);
}

// --- The bar's widget and the shortcut filter --------------------------------------------------
namespace {
class TMenuBarWidget : public TPeerWidget<QMenuBar> {
 public:
  TMenuBarWidget(TMainMenu* Menu, QWidget* Parent) : TPeerWidget<QMenuBar>(Menu, Parent) {
    // Keeps the bar inside the window on platforms that would otherwise show it in the system's
    // own menu bar.
    setNativeMenuBar(false);
  }
};

// The toolkit shows what follows the tab in the shortcut column. It is only text: no key sequence
// is set on the action, and the filter below does the key handling.
QString ActionText(const TMenuItem* Item) {
  QString T = QStr(Item->Caption());
  if (Item->GetShortCut() != scNone) T += "\t" + QStr(ShortCutToText(Item->GetShortCut()));
  return T;
}

void AddItems(QMenu* Menu, TMenuItem* Parent) {
  for (int I = 0; I < Parent->Count(); ++I) {
    TMenuItem* Item = Parent->Items(I);
    if (!Item->Visible()) continue;
    if (Item->Caption() == "-") {
      Menu->addSeparator();
      continue;
    }
    // A sub-menu's caption carries no shortcut text, in line with FindShortCut, which matches only
    // items without sub-items.
    if (Item->Count() > 0) {
      QMenu* Sub = Menu->addMenu(QStr(Item->Caption()));
      Sub->setEnabled(Item->Enabled());
      AddItems(Sub, Item);
      continue;
    }
    QAction* A = Menu->addAction(ActionText(Item));
    A->setEnabled(Item->Enabled());
    // Only a checked item is checkable, so choosing an unchecked one does not make the toolkit
    // tick it by itself. This must come before setChecked, which has no effect on an action that
    // is not checkable.
    A->setCheckable(Item->Checked());
    A->setChecked(Item->Checked());
    QObject::connect(A, &QAction::triggered, [Item] { CallGuarded(Item, [Item] { Item->Click(); }); });
  }
}

// Keys pressed in the bar's window reach its shortcuts before any control.
class TShortCutFilter : public QObject {
 public:
  explicit TShortCutFilter(TMainMenu* Menu) : FMenu(Menu) {}
  bool eventFilter(QObject* Target, QEvent* E) override {
    if (E->type() != QEvent::KeyPress && E->type() != QEvent::ShortcutOverride) return false;
    // The application's filter also sees key events on their way to objects that are not widgets,
    // such as the toolkit's window object. Those pass, as do keys of other windows and all keys in
    // design mode.
    auto* W = qobject_cast<QWidget*>(Target);
    TWidgetPeer* Peer = TUiImpl::PeerOf(FMenu);
    if (!W || !Peer || W->window() != Peer->Widget()->window() || FMenu->InState(csDesigning)) return false;
    auto* K = static_cast<QKeyEvent*>(E);
    TShortCut S = ShortCut(TWidgetPeer::KeyCodeOf(K), TWidgetPeer::ShiftOf(K->modifiers()));
    // Shift alone does not count as a modifier: Shift+A stays with the control, while Shift+F3 and
    // Ctrl+A go on to the lookup.
    if ((S & 0x0FFF) == 0 || (S & (scCtrl | scAlt)) == 0) {
      // Only function keys and Delete go without Ctrl or Alt: a plain key is typing.
      uint16_t Key = S & 0x0FFF;
      if (!(Key >= VK_F1 && Key < VK_F1 + 24)) return false;
    }
    TMenuItem* Item = FMenu->FindShortCut(S);
    if (!Item) return false;
    if (E->type() == QEvent::ShortcutOverride) {
      E->accept();  // the key comes as a key press, not to a widget's own shortcut
      return true;
    }
    // The override event has returned above, so the click comes from the key press only.
    CallGuarded(Item, [Item] { Item->Click(); });
    return true;
  }

 private:
  TMainMenu* FMenu;
};
}  // namespace

// --- TMainMenu --------------------------------------------------------------------------------
TClass TMainMenu::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TMainMenu>()
                                     .Publish({"Align", "Color", "Enabled", "Font", "ParentFont", "Visible"})
                                     .Build();
  return &Info;
}

TMainMenu::TMainMenu(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 200;
  FHeight = 22;
  SetAlign(alTop);
}

// The filter holds a plain pointer to this bar and goes first. The items are unlinked, not
// destroyed: clearing FMenu keeps a later change or Destroy of an item from calling a bar that is
// gone.
void TMainMenu::Destroy() {
  Destroying();
  delete static_cast<TShortCutFilter*>(FFilter);
  FFilter = nullptr;
  for (TMenuItem* I : FItems) I->FMenu = nullptr;
  FItems.clear();
  TWinControl::Destroy();
}

void TMainMenu::Add(TMenuItem* Item) {
  if (!Item || Item->FMenu == this) return;
  // Menu() follows FParent before it reads FMenu, so a top-level item must have no parent.
  if (Item->FParent) Item->FParent->Remove(Item);
  FItems.push_back(Item);
  Item->FMenu = this;
  ItemsChanged();
}

void TMainMenu::Remove(TMenuItem* Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It == FItems.end()) return;
  FItems.erase(It);
  Item->FMenu = nullptr;
  ItemsChanged();
}

// A disabled bar turns off all its shortcuts.
TMenuItem* TMainMenu::FindShortCut(TShortCut Value) {
  if (!Enabled()) return nullptr;
  for (TMenuItem* I : FItems)
    if (TMenuItem* Found = I->FindShortCut(Value)) return Found;
  return nullptr;
}

// Looks one level below the top items. The first sub-item with the caption decides: when it is
// disabled or hidden the answer is false, even if another of that caption follows.
bool TMainMenu::ChooseItem(const String& TopCaption, const String& ItemCaption) {
  for (TMenuItem* Top : FItems) {
    if (StripHotKey(Top->Caption()) != TopCaption || !Top->Enabled()) continue;
    for (int I = 0; I < Top->Count(); ++I) {
      TMenuItem* Item = Top->Items(I);
      if (StripHotKey(Item->Caption()) != ItemCaption) continue;
      if (!Item->Enabled() || !Item->Visible()) return false;
      CallGuarded(Item, [Item] { Item->Click(); });
      return true;
    }
  }
  return false;
}

void TMainMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TMenuItem* I : FItems)
    if (I->Owner() == Root) Proc(I);
  TWinControl::GetChildren(Proc, Root);
}

TWidgetPeer* TMainMenu::CreatePeer(TWidgetPeer* ParentPeer) {
  auto* W = new TMenuBarWidget(this, ParentPeer->Widget());
  // The filter is made once and outlives a widget that is created anew, since it looks up the
  // bar's current widget at each event.
  if (!FFilter) {
    auto* F = new TShortCutFilter(this);
    qApp->installEventFilter(F);
    FFilter = F;
  }
  return W;
}

void TMainMenu::UpdatePeer() {
  TWinControl::UpdatePeer();
  ItemsChanged();
}

// Before the widget exists a change is only stored in the items; UpdatePeer calls this again to
// show them.
void TMainMenu::ItemsChanged() {
  TWidgetPeer* Peer = TUiImpl::PeerOf(this);
  if (!Peer || InState(csDestroying)) return;
  auto* Bar = WidgetAs<QMenuBar>(Peer);
  Bar->clear();
  for (TMenuItem* Top : FItems) {
    if (!Top->Visible()) continue;
    // A top-level item becomes a menu even without sub-items, so choosing it opens a menu and does
    // not click it.
    QMenu* M = Bar->addMenu(QStr(Top->Caption()));
    M->setEnabled(Top->Enabled());
    AddItems(M, Top);
  }
}

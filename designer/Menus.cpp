// The menu bar, drawn with the window layer's panels, labels and buttons.
#include "designer/Menus.h"

namespace {
// Keeps menus as lists of commands behind title buttons and draws the open one as a panel of
// labels on the owning window. OpenMenu copies the commands into FShown and makes the labels; a
// click goes to Choose, which finds the command there by caption, closes the menu and runs it.
// Shortcut searches the stored menus instead, so keys work with no menu open, but commands added
// by Extra answer only to clicks.
constexpr int32_t BarHeight = 24;
constexpr int32_t EntryHeight = 22;
constexpr int32_t DropWidth = 300;

String KeyName(uint16_t Key) {
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return String(1, char(Key));
  // VK_F1 + 4 gives "F5". Letters and digits above need no table, as their key codes equal their
  // characters.
  if (Key >= VK_F1 && Key < VK_F1 + 24) return "F" + IntToStr(Key - VK_F1 + 1);
  switch (Key) {
    case VK_DELETE:
      return "Del";
    case VK_RETURN:
      return "Enter";
    case VK_ESCAPE:
      return "Esc";
    default:
      return "#" + IntToStr(Key);
  }
}
}  // namespace

bool TShortcut::Matches(uint16_t K, TShiftState S) const {
  auto Mods = [](TShiftState X) {
    // Packs Ctrl, Shift and Alt into bits 0, 1 and 2, so Ctrl+Alt is 5. Comparing for equality
    // keeps Ctrl+Shift+Z from matching Ctrl+Z, while other state, such as mouse buttons, is
    // ignored.
    return int(X.Contains(ssCtrl)) | int(X.Contains(ssShift)) << 1 | int(X.Contains(ssAlt)) << 2;
  };
  // A shortcut whose Key is 0 is unset and matches nothing.
  return Key != 0 && K == Key && Mods(S) == Mods(Shift);
}

String TShortcut::Text() const {
  String Out;
  if (Shift.Contains(ssCtrl)) Out += "Ctrl+";
  if (Shift.Contains(ssShift)) Out += "Shift+";
  if (Shift.Contains(ssAlt)) Out += "Alt+";
  return Out + KeyName(Key);
}

TMenuBar::TMenuBar(TComponent* AOwner) : TPanel(AOwner) {
  SetBevelOuter(bvNone);
  SetBounds(0, 0, 800, BarHeight);
}

void TMenuBar::Destroy() {
  CloseMenu();
  TPanel::Destroy();
}

void TMenuBar::AddMenu(const String& Title, std::vector<TCommand> Commands,
                       std::function<std::vector<TCommand>()> Extra) {
  int32_t X = 0;
  // The new title starts where the widths of the earlier ones end.
  for (const TMenu& M : FMenus) X += M.Button->Width();
  TMenu M{Title, std::move(Commands), std::move(Extra)};
  M.Button = new TButton(Owner());
  M.Button->SetParent(this);
  M.Button->SetCaption(Title);
  // The size counts bytes: "File" gives 24 + 4 * 5 = 44 pixels, and a kana of three UTF-8 bytes
  // adds 15.
  M.Button->SetBounds(X, 0, 24 + int32_t(Title.size()) * 5, BarHeight);
  M.Button->SetTabStop(false);
  // Captures the title and not the TMenu, which moves when FMenus grows. A second click on the
  // open title closes it.
  M.Button->OnClick = [this, Title](TObject*) {
    if (FOpen == Title)
      CloseMenu();
    else
      OpenMenu(Title);
  };
  FMenus.push_back(std::move(M));
}

TButton* TMenuBar::TitleButton(const String& Title) const {
  for (const TMenu& M : FMenus)
    if (M.Title == Title) return M.Button;
  return nullptr;
}

// Sees only the commands given to AddMenu, not those Extra supplies on opening.
const TCommand* TMenuBar::Find(const String& Menu, const String& Caption) const {
  for (const TMenu& M : FMenus)
    if (M.Title == Menu)
      for (const TCommand& C : M.Commands)
        if (C.Caption == Caption) return &C;
  return nullptr;
}

void TMenuBar::RunCommand(const TCommand& C) {
  // Asked again at the moment of running, so a greyed entry that is clicked does nothing.
  if (C.Enabled && !C.Enabled()) return;
  if (C.Run) C.Run();
}

// The first match in the order added wins. A disabled command still returns true, so its key
// counts as used.
bool TMenuBar::Shortcut(uint16_t Key, TShiftState Shift) {
  for (const TMenu& M : FMenus)
    for (const TCommand& C : M.Commands)
      for (const TShortcut& K : C.Keys)
        if (K.Matches(Key, Shift)) {
          CloseMenu();
          std::function<void()> Run = C.Enabled && !C.Enabled() ? nullptr : C.Run;
          if (Run) Run();
          return true;
        }
  return false;
}

void TMenuBar::Notification(TComponent* C, TOperation Op) {
  TPanel::Notification(C, Op);
  // Reached when the window frees the panel first; forgetting it keeps CloseMenu from destroying
  // it again.
  if (Op == opRemove && C == FDrop) {
    FDrop = nullptr;
    FEntries.clear();
    FOpen.clear();
  }
}

void TMenuBar::CloseMenu() {
  FEntries.clear();
  FShown.clear();
  FOpen.clear();
  if (FDrop) {
    TPanel* D = FDrop;
    // Cleared before Destroy, so that the removal notice no longer matches FDrop.
    FDrop = nullptr;
    D->Destroy();
  }
}

void TMenuBar::OpenMenu(const String& Title) {
  CloseMenu();
  const TMenu* Menu = nullptr;
  for (const TMenu& M : FMenus)
    if (M.Title == Title) Menu = &M;
  auto* Form = DynCast<TWinControl>(Owner());
  // An unknown title, or an owner that is no window control, leaves every menu closed.
  if (!Menu || !Form) return;
  FOpen = Title;
  FShown = Menu->Commands;
  if (Menu->Extra)
    for (TCommand& C : Menu->Extra()) FShown.push_back(std::move(C));
  // Owned by the bar, which hears of it if the window frees it first.
  FDrop = new TPanel(this);
  FDrop->SetBevelOuter(bvRaised);
  FDrop->SetColor(clMenu);
  FDrop->SetParentColor(false);
  // The panel becomes a child of the form, since the bar is too low to hold it, so the button's
  // position is converted by way of screen coordinates.
  TPoint At = Form->ScreenToClient(ClientToScreen(TPoint{Menu->Button->Left(), BarHeight}));
  int32_t Y = 2;
  for (const TCommand& C : FShown) {
    if (C.Separator) {
      auto* Line = new TPanel(FDrop);
      Line->SetParent(FDrop);
      Line->SetBevelOuter(bvLowered);
      Line->SetBounds(4, Y + 2, DropWidth - 8, 2);
      Y += 6;
    }
    bool On = !C.Enabled || C.Enabled();
    auto* L = new TLabel(FDrop);
    L->SetParent(FDrop);
    L->SetAutoSize(false);
    L->SetBounds(2, Y, DropWidth - 4, EntryHeight);
    L->SetLayout(tlCenter);
    // Four spaces stand in for the tick to keep the captions roughly in line.
    L->SetCaption((C.Checked ? (C.Checked() ? "✓ " : "    ") : "    ") + C.Caption);
    L->Font()->SetColor(On ? clMenuText : clGrayText);
    String Caption = C.Caption;
    L->OnClick = [this, Caption](TObject*) { Choose(Caption); };
    FEntries.push_back(L);
    if (!C.Keys.empty()) {
      auto* K = new TLabel(FDrop);
      K->SetParent(FDrop);
      K->SetAutoSize(false);
      K->SetAlignment(taRightJustify);
      K->SetLayout(tlCenter);
      K->SetBounds(DropWidth - 130, Y, 120, EntryHeight);
      K->SetCaption(C.Keys.front().Text());
      K->Font()->SetColor(On ? clMenuText : clGrayText);
      K->OnClick = [this, Caption](TObject*) { Choose(Caption); };
    }
    Y += EntryHeight;
  }
  // Two commands with a separator before the second give 2 + 22 + 6 + 22 = 52, plus 4 below.
  FDrop->SetBounds(At.X, At.Y, DropWidth, Y + 4);
  FDrop->SetParent(Form);
  FDrop->BringToFront();
}

bool TMenuBar::Choose(const String& Caption) {
  for (const TCommand& C : FShown)
    if (C.Caption == Caption) {
      // The menu goes first: the command may open a box or another module.
      TCommand Run = C;
      // This empties FShown and C with it, which is why the command was copied first.
      CloseMenu();
      RunCommand(Run);
      return true;
    }
  return false;
}

// The designer's window.
#include "designer/DesignerWindow.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "designer/ClipText.h"
#include "platform/ui/Dialogs.h"

namespace DesignerMsg {
inline constexpr const char* SaveChanges = "%s は変更されています。保存しますか?";
// The first %s takes the file or root name, the second the warnings joined by ShowWarnings, one to
// a line.
inline constexpr const char* ReadWarnings = "%s の読み込みで次の問題がありました:\n%s";
inline constexpr const char* Filter = "フォーム (*.txt;*.dfm)|*.txt;*.dfm|すべてのファイル|*";
inline constexpr const char* ModuleError = "%s: %s";
inline constexpr const char* NoControlsInDataModule = "データモジュールにはコントロールを置けません";
inline constexpr const char* UnknownClass = "クラス %s は登録されていません";
}  // namespace DesignerMsg

namespace {
// Bounds the list twice: ReadRecentFiles stops reading at it and AddRecent cuts back to it.
constexpr size_t RecentMax = 8;
}

// --- The files opened lately --------------------------------------------------------------------
String RecentFilesPath() {
  namespace fs = std::filesystem;
  // A variable that is set but empty counts as unset. HOME=/home/u alone gives
  // /home/u/.config/kivdesigner/recent; with neither variable the path stays empty, and both
  // reading and writing then do nothing.
  const char* Config = std::getenv("XDG_CONFIG_HOME");
  const char* Home = std::getenv("HOME");
  fs::path Dir = Config && *Config ? fs::path(Config)
                 : Home && *Home   ? fs::path(Home) / ".config"
                                   : fs::path();
  if (Dir.empty()) return {};
  return (Dir / "kivdesigner" / "recent").string();
}

// Newest first, one path to a line, as WriteRecentFiles leaves them. A missing file reads as an
// empty list, and blank lines do not count towards the limit.
std::vector<String> ReadRecentFiles() {
  std::vector<String> Out;
  String Path = RecentFilesPath();
  if (Path.empty()) return Out;
  std::ifstream In(Path);
  String L;
  while (Out.size() < RecentMax && std::getline(In, L))
    if (!L.empty()) Out.push_back(L);
  return Out;
}

void WriteRecentFiles(const std::vector<String>& Files) {
  // A convenience only: a directory that cannot be written loses the list, nothing else.
  namespace fs = std::filesystem;
  String Path = RecentFilesPath();
  if (Path.empty()) return;
  std::error_code Ec;
  fs::create_directories(fs::path(Path).parent_path(), Ec);
  // The list is written beside the old one and renamed over it, so a write that is seen to fail
  // leaves the old list in place.
  String Temp = Path + ".new";
  {
    // The block ends the stream before the rename, so that the buffered lines are flushed and the
    // file is closed when it takes its final name.
    std::ofstream Out(Temp, std::ios::trunc);
    for (const String& F : Files) Out << F << '\n';
    if (!Out) return;
  }
  fs::rename(Temp, Path, Ec);
}

// --- TDesignerWindow ----------------------------------------------------------------------------
TClass TDesignerWindow::StaticClass() {
  // One static object built at the first call: later calls hand out the same address, which serves
  // as the class's identity.
  static const TClassInfo Info = TClassBuilder<TDesignerWindow>().Build();
  return &Info;
}

// The window is under design mode itself, with this router as its designer, so messages for its
// own controls arrive here too. A sender that is, or lies in, an open module's form goes to that
// module's designer; for the rest false lets the control handle the message as usual.
bool TDesignerWindow::TRouter::IsDesignMsg(TControl* Sender, const TDesignMessage& Message) {
  // Stands before the search, so a mouse press closes an open menu whether or not it lands on a
  // module's form.
  if (Message.Kind == dmMouseDown) Window->FMenu->CloseMenu();
  for (auto& O : Window->FModules)
    if (TCustomForm* F = O.Module->Form(); F && (Sender == F || F->ContainsControl(Sender))) {
      try {
        return O.Designer->IsDesignMsg(Sender, Message);
      } catch (const Exception& E) {
        // A placing refused, a move the form does not take: told with the module's file.
        Window->ShowModuleError(Window->ModuleFile(O.Designer.get()), E);
        // Counted as handled although it failed: otherwise the control would act on the same
        // message after the error was told.
        return true;
      }
    }
  return false;
}

TDesignerWindow::TDesignerWindow(TComponent* AOwner) : TForm(AOwner) {
  // The router reaches the modules and the menu through this pointer, so it is set before
  // SetDesigner lets messages in.
  FRouter.Window = this;
  SetDesigner(&FRouter);
  SetName("DesignerWindow");
  SetCaption("kivdesigner");
  SetBounds(0, 0, 1280, 760);
  // KeyDown depends on this: the window sees a key before the focused control does.
  SetKeyPreview(true);
  FRecent = ReadRecentFiles();
  FMenu = new TMenuBar(this);
  FMenu->SetParent(this);
  FMenu->SetAlign(alTop);
  FTools = new TPanel(this);
  FTools->SetParent(this);
  FTools->SetBevelOuter(bvNone);
  FTools->SetBounds(0, 24, 1280, 30);
  FTools->SetAlign(alTop);
  FTabs = new TPanel(this);
  FTabs->SetParent(this);
  FTabs->SetBevelOuter(bvNone);
  // The bars stack by these numbers: the tools start at 24 and are 30 high, so the tabs start at
  // 54, and with their 26 the palette and the right side start at 80. A changed height has to be
  // carried through the tops below it.
  FTabs->SetBounds(0, 54, 1280, 26);
  FTabs->SetAlign(alTop);
  FStatusBar = new TPanel(this);
  FStatusBar->SetParent(this);
  FStatusBar->SetBevelOuter(bvLowered);
  FStatusBar->SetBounds(0, 738, 1280, 22);
  FStatusBar->SetAlign(alBottom);
  FStatus = new TLabel(this);
  FStatus->SetParent(FStatusBar);
  FStatus->SetAutoSize(false);
  FStatus->SetLayout(tlCenter);
  FStatus->SetBounds(4, 1, 1000, 20);
  FPalette = new TPaletteView(this);
  FPalette->SetParent(this);
  FPalette->SetBounds(0, 80, 180, 650);
  FPalette->SetAlign(alLeft);
  FPalette->OnPick = [this](TPaletteButton* B) { PickPaletteItem(B); };
  FPaletteSplitter = new TSplitter(this);
  FPaletteSplitter->SetParent(this);
  FPaletteSplitter->SetBounds(180, 80, 4, 650);
  FPaletteSplitter->SetAlign(alLeft);
  FRight = new TPanel(this);
  FRight->SetParent(this);
  FRight->SetBevelOuter(bvNone);
  // 940 is the window's 1280 less the panel's 340; the splitter at its left edge, 4 wide,
  // therefore starts at 936.
  FRight->SetBounds(940, 80, 340, 650);
  FRight->SetAlign(alRight);
  FStructure = new TStructureView(this);
  FStructure->SetParent(FRight);
  FStructure->SetBounds(0, 0, 340, 220);
  FStructure->SetAlign(alTop);
  FRightSplitter = new TSplitter(this);
  FRightSplitter->SetParent(FRight);
  FRightSplitter->SetAlign(alTop);
  FRightSplitter->SetCursor(crVSplit);
  FRightSplitter->SetBounds(0, 220, 340, 4);
  FInspector = new TObjectInspector(this);
  FInspector->SetParent(FRight);
  FInspector->SetAlign(alClient);
  auto* RightEdge = new TSplitter(this);
  RightEdge->SetParent(this);
  RightEdge->SetBounds(936, 80, 4, 650);
  RightEdge->SetAlign(alRight);
  FArea = new TPanel(this);
  FArea->SetParent(this);
  FArea->SetBevelOuter(bvLowered);
  FArea->SetColor(clAppWorkSpace);
  FArea->SetParentColor(false);
  FArea->SetAlign(alClient);
  FTray = new TPanel(this);
  FTray->SetParent(FArea);
  FTray->SetBevelOuter(bvNone);
  FTray->SetBounds(0, 0, 900, 30);
  FTray->SetAlign(alBottom);
  // Holds the form being designed. It has no alignment, as ShowModule gives it a size that follows
  // the form's.
  FShift = new TPanel(this);
  FShift->SetParent(FArea);
  FShift->SetBevelOuter(bvNone);
  FShift->SetColor(clAppWorkSpace);
  FShift->SetParentColor(false);
  // Comes after the panels: BuildMenus also makes the tool buttons, whose parent is FTools, and
  // fills FMenu.
  BuildMenus();
  RebuildPalette();
}

// Takes things down from the users to the used: preview, router, the designers' and views' hold on
// components, then the modules, and the window's own controls last.
void TDesignerWindow::Destroy() {
  FMenu->CloseMenu();
  // Reset directly and not through ClosePreview, with the kept texts dropped: putting data modules
  // back would read them again and show them in a window that is going away.
  FPreview.reset();
  FPreviewKept.clear();
  SetDesigner(nullptr);
  // The modules go before the window: their forms stand inside its area.
  for (auto& O : FModules) {
    O.Designer->Forget();
    // A form without its parent is left to its module to free and is not taken along with the
    // window's controls.
    if (TCustomForm* F = O.Module->Form()) F->SetParent(nullptr);
  }
  // Both views let go of the current designer before the loop below frees it.
  FInspector->Inspect(nullptr);
  FStructure->Show(nullptr);
  while (!FModules.empty()) {
    // The designer was made with a plain pointer to its module, so it goes first.
    FModules.back().Designer.reset();
    FModules.pop_back();
  }
  TForm::Destroy();
}

// Adds a button to the right of the last one; FToolX holds the next free left edge, so the order
// of calls is the order on the bar.
TButton* TDesignerWindow::AddTool(const String& Caption, const String& Hint, std::function<void()> Fn) {
  auto* B = new TButton(this);
  B->SetParent(FTools);
  B->SetCaption(Caption);
  B->SetHint(Hint);
  B->SetShowHint(true);
  B->SetTabStop(false);
  // The size counts bytes, not characters: a caption of two kanji is six bytes in UTF-8 and gives
  // 20 + 24 = 44, and the next button starts 46 further on.
  int32_t W = 20 + int32_t(Caption.size()) * 4;
  B->SetBounds(FToolX, 2, W, 26);
  FToolX += W + 2;
  B->OnClick = [Fn](TObject*) { Fn(); };
  return B;
}

// The root alone does not count, since it can be neither copied nor deleted here. A root selected
// together with other components gives true, and CopySelection then leaves the root out.
bool TDesignerWindow::HasSelection() const {
  if (!FCurrent) return false;
  for (TComponent* C : FCurrent->Selected())
    if (C != FCurrent->Root()) return true;
  return false;
}

void TDesignerWindow::BuildMenus() {
  auto Key = [](uint16_t K, TShiftState S = {ssCtrl}) { return TShortcut{K, S}; };
  // These conditions are asked while the program runs, not when the menu is built. Actions such as
  // DeleteSelection and AlignSelection use FCurrent without a test, so a new command that does the
  // same needs one of these beside it.
  auto Open = [this] { return FCurrent != nullptr; };
  auto IsForm = [this] { return FCurrent && FCurrent->Module()->Form(); };
  auto Several = [this] { return FCurrent && FCurrent->SelectedControls().size() >= 2; };
  auto Selected = [this] { return HasSelection(); };
  auto OpenFile = [this] {
    TOpenDialog D(nullptr);
    D.SetFilter(DesignerMsg::Filter);
    if (D.Execute()) OpenModule(D.FileName());
  };
  FMenu->AddMenu(
      "ファイル",
      {{"新規フォーム", {Key('N')}, [this] { NewModule(true); }},
       {"新規データモジュール", {}, [this] { NewModule(false); }},
       {"開く...", {Key('O')}, OpenFile},
       {"保存", {Key('S')}, [this] { SaveModule(FCurrent); }, Open, {}, true},
       {"名前を付けて保存...", {Key('S', {ssCtrl, ssShift})}, [this] { SaveModuleAs(FCurrent); }, Open},
       {"すべて保存", {}, [this] { SaveAll(); }, Open},
       {"閉じる", {Key('W')}, [this] { CloseModule(FCurrent); }, Open},
       {"終了", {Key('Q')}, [this] { Close(); }, {}, {}, true}},
      [this] {
        // Made anew at each call, so the entries follow FRecent as it is then, numbered from 1.
        std::vector<TCommand> Out;
        for (size_t I = 0; I < FRecent.size(); ++I) {
          // A copy for the lambda: an index or reference into FRecent would go wrong, as
          // OpenModule reorders that list through AddRecent.
          String F = FRecent[I];
          Out.push_back({IntToStr(int(I) + 1) + " " + F, {}, [this, F] { OpenModule(F); }, {}, {}, I == 0});
        }
        return Out;
      });
  FMenu->AddMenu("編集",
                 {{"元に戻す",
                   {Key('Z')},
                   [this] { Undo(); },
                   [this] { return FCurrent && FCurrent->Module()->CanUndo(); }},
                  {"やり直し",
                   {Key('Y'), Key('Z', {ssCtrl, ssShift})},
                   [this] { Redo(); },
                   [this] { return FCurrent && FCurrent->Module()->CanRedo(); }},
                  {"切り取り", {Key('X')}, [this] { CutSelection(); }, Selected, {}, true},
                  {"コピー", {Key('C')}, [this] { CopySelection(); }, Selected},
                  {"貼り付け", {Key('V')}, [this] { Paste(); }, Open},
                  {"削除", {TShortcut{VK_DELETE, {}}}, [this] { FCurrent->DeleteSelection(); }, Selected},
                  {"すべて選択", {Key('A')}, [this] { FCurrent->SelectAll(); }, Open, {}, true}});
  FMenu->AddMenu("表示", {{"パレット",
                           {},
                           [this] { ShowView(vPalette, !ViewShown(vPalette)); },
                           {},
                           [this] { return ViewShown(vPalette); }},
                          {"オブジェクトインスペクタ",
                           {TShortcut{VK_F1 + 10, {}}},
                           [this] { ShowView(vInspector, !ViewShown(vInspector)); },
                           {},
                           [this] { return ViewShown(vInspector); }},
                          {"構造",
                           {},
                           [this] { ShowView(vStructure, !ViewShown(vStructure)); },
                           {},
                           [this] { return ViewShown(vStructure); }},
                          {"グリッドを表示",
                           {},
                           [this] {
                             // The grid settings are shared by the open modules, so each designer
                             // is told, not just the current one.
                             DesignGrid().Shown = !DesignGrid().Shown;
                             for (auto& O : FModules) O.Designer->ShowGrid();
                           },
                           {},
                           [] { return DesignGrid().Shown; },
                           true}});
  // Keeps the command but not the designer: FCurrent is read when the item runs, so it acts on the
  // module shown at that moment.
  auto AlignBy = [this](TAlignCommand C) { return [this, C] { FCurrent->AlignSelection(C); }; };
  // Makes one item of a set of choices: it is checked while the shared size equals its own, so
  // picking 8 px unchecks 4 px without further work. Paste uses the same size as its offset.
  auto GridOf = [this](int32_t Size) {
    return TCommand{"グリッド " + IntToStr(Size) + " px",
                    {},
                    [this, Size] {
                      DesignGrid().Size = Size;
                      for (auto& O : FModules) O.Designer->ShowGrid();
                    },
                    {},
                    [Size] { return DesignGrid().Size == Size; }};
  };
  FMenu->AddMenu(
      "フォーム",
      {{"左端を揃える", {}, AlignBy(acLefts), Several},
       {"右端を揃える", {}, AlignBy(acRights), Several},
       {"上端を揃える", {}, AlignBy(acTops), Several},
       {"下端を揃える", {}, AlignBy(acBottoms), Several},
       {"左右の中央を揃える", {}, AlignBy(acHorzCentres), Several},
       {"上下の中央を揃える", {}, AlignBy(acVertCentres), Several},
       {"幅を揃える", {}, AlignBy(acSameWidth), Several, {}, true},
       {"高さを揃える", {}, AlignBy(acSameHeight), Several},
       {"大きさを揃える", {}, AlignBy(acSameSize), Several},
       {"タブ順を選択の順に", {}, [this] { FCurrent->TabOrderFromSelection(); }, Selected, {}, true},
       {"グリッドに合わせる",
        {},
        [] { DesignGrid().Snap = !DesignGrid().Snap; },
        {},
        [] { return DesignGrid().Snap; },
        true},
       GridOf(4),
       GridOf(8),
       GridOf(16),
       {"プレビュー", {Key('R')}, [this] { PreviewCurrent(); }, IsForm, {}, true}});
  // The tool buttons are given no condition, so those that need a module test FCurrent themselves
  // or call a method that does, as Undo and Redo do.
  AddTool("新規", "新規フォーム (Ctrl+N)", [this] { NewModule(true); });
  AddTool("開く", "開く (Ctrl+O)", OpenFile);
  AddTool("保存", "保存 (Ctrl+S)", [this] {
    if (FCurrent) SaveModule(FCurrent);
  });
  AddTool("元に戻す", "元に戻す (Ctrl+Z)", [this] { Undo(); });
  AddTool("やり直し", "やり直し (Ctrl+Y)", [this] { Redo(); });
  AddTool("削除", "削除 (Del)", [this] {
    if (FCurrent) FCurrent->DeleteSelection();
  });
  AddTool("プレビュー", "プレビュー (Ctrl+R)", [this] {
    if (FCurrent && FCurrent->Module()->Form()) PreviewCurrent();
  });
  AddTool("閉じる", "閉じる (Ctrl+W)", [this] {
    if (FCurrent) CloseModule(FCurrent);
  });
}

// Offers keys to the menu before the focused control gets them. A key is set to 0 once it is used,
// which keeps the control from acting on it a second time.
void TDesignerWindow::KeyDown(uint16_t& Key, TShiftState Shift) {
  TForm::KeyDown(Key, Shift);
  if (Key == VK_ESCAPE && FMenu->MenuOpen()) {
    FMenu->CloseMenu();
    Key = 0;
    return;
  }
  // Only Ctrl combinations and F1 to F24 may be commands; plain letters pass through, so typing in
  // the inspector is not disturbed.
  bool Command = Shift.Contains(ssCtrl) || (Key >= VK_F1 && Key < VK_F1 + 24);
  // An edit box keeps the keys that edit its own text.
  bool InEdit = DynCast<TCustomEdit>(ActiveControl()) != nullptr;
  // Ctrl with A, C, V, X, Y or Z stays with the edit box, so Ctrl+Z there does not undo a step of
  // the module. Other combinations, such as Ctrl+S, still reach the menu.
  if (InEdit && Shift.Contains(ssCtrl) &&
      std::string_view("ACVXYZ").find(char(Key)) != std::string_view::npos)
    return;
  // Delete is neither a Ctrl nor a function key, so it is let in for the structure tree alone; in
  // an edit box it must go on deleting text.
  if (Key == VK_DELETE && ActiveControl() == FStructure->Tree()) Command = true;
  // A key that no command took keeps its value and goes on to the focused control.
  if (Command && FMenu->Shortcut(Key, Shift)) Key = 0;
}

void TDesignerWindow::ShowView(TView View, bool On) {
  switch (View) {
    case vPalette:
      FPalette->SetVisible(On);
      FPaletteSplitter->SetVisible(On);
      break;
    case vInspector:
      FInspector->SetVisible(On);
      break;
    case vStructure:
      FStructure->SetVisible(On);
      FRightSplitter->SetVisible(On);
      break;
  }
  // Worked out after the switch, from the new state of both views: the right side stays while
  // either of them shows.
  FRight->SetVisible(FInspector->Visible() || FStructure->Visible());
  if (FInspector->Visible() && !FStructure->Visible()) FInspector->SetAlign(alClient);
  // With the inspector hidden the structure fills the panel; otherwise it goes back to the top and
  // leaves the rest to the inspector, which is aligned to the client area.
  if (!FInspector->Visible() && FStructure->Visible())
    FStructure->SetAlign(alClient);
  else
    FStructure->SetAlign(alTop);
  Realign();
}

bool TDesignerWindow::ViewShown(TView View) const {
  switch (View) {
    case vPalette:
      return FPalette->Visible();
    case vInspector:
      return FInspector->Visible();
    case vStructure:
      return FStructure->Visible();
  }
  return false;
}

void TDesignerWindow::RebuildPalette() {
  FPalette->Rebuild();
}

void TDesignerWindow::ShowPalettePage(const String& Page) {
  FPalette->ShowPage(Page);
}

TPaletteButton* TDesignerWindow::PaletteButton(const String& ClassName) const {
  return FPalette->Button(ClassName);
}

TButton* TDesignerWindow::PageButton(const String& Page) const {
  return FPalette->PageButton(Page);
}

TButton* TDesignerWindow::TrayButton(const String& Name) const {
  // The captions are component names as set by LayoutTray, and so are compared without regard to
  // case.
  for (TButton* B : FTrayButtons)
    if (SameText(B->Caption(), Name)) return B;
  return nullptr;
}

// Only arms the placing: the designer keeps the class until a click on the form uses it.
// SelectionChanged then finds no class left and releases the palette's button.
void TDesignerWindow::PickPaletteItem(TPaletteButton* Button) {
  if (!FCurrent) return;
  FCurrent->SetPlaceClass(Button->Item().Class);
  FPalette->SetPicked(Button->Item().Class);
  FStatus->SetCaption("置く場所をクリックしてください: " + Button->Item().Class->ClassName);
}

// Names are compared without regard to case; null when no open module's root has the name, which
// NewModule takes to mean that the name is free here.
TFormDesigner* TDesignerWindow::FindModule(const String& RootName) const {
  for (const auto& O : FModules)
    if (SameText(O.Module->Root()->Name(), RootName)) return O.Designer.get();
  return nullptr;
}

void TDesignerWindow::ShowWarnings(const String& FileName, const std::vector<String>& Warnings) {
  if (Warnings.empty()) return;
  String Lines;
  for (const String& W : Warnings) Lines += W + "\n";
  MessageDlg(Format(DesignerMsg::ReadWarnings, FileName, Lines), mtWarning, {mbOK});
}

void TDesignerWindow::ShowModuleError(const String& File, const Exception& E) {
  MessageDlg(Format(DesignerMsg::ModuleError, File, E.Message()), mtError, {mbOK});
}

// A module not saved yet has no file, so its root's name stands in for it in messages and in the
// window's caption.
String TDesignerWindow::ModuleFile(TFormDesigner* D) const {
  const String& F = D->Module()->FileName();
  return F.empty() ? D->Root()->Name() : F;
}

void TDesignerWindow::AddRecent(const String& FileName) {
  namespace fs = std::filesystem;
  std::error_code Ec;
  // Made absolute and normalised so that one file reached by two spellings is one entry:
  // /a/b/../c.txt becomes /a/c.txt. When that fails the path is empty and the name is kept as
  // given.
  String Full = fs::absolute(FileName, Ec).lexically_normal().string();
  if (Full.empty()) Full = FileName;
  // Removing before inserting moves a known file to the front and does not list it twice. A new
  // file in a full list makes nine, and the last is cut off.
  std::erase(FRecent, Full);
  FRecent.insert(FRecent.begin(), Full);
  if (FRecent.size() > RecentMax) FRecent.resize(RecentMax);
  WriteRecentFiles(FRecent);
}

TFormDesigner* TDesignerWindow::OpenModule(const String& FileName) {
  std::vector<String> Warnings;
  std::unique_ptr<TDesignModule> M;
  try {
    M = TDesignModule::Open(FileName, Warnings);
  } catch (const Exception& E) {
    ShowModuleError(FileName, E);
    return nullptr;
  }
  // Reached only after a successful read, so a file that cannot be opened does not enter the list.
  // Warnings, unlike an exception, do not stop the opening.
  AddRecent(FileName);
  TFormDesigner* D = AddModule(std::move(M));
  ShowWarnings(FileName, Warnings);
  ShowModule(D);
  return D;
}

TFormDesigner* TDesignerWindow::NewModule(bool AsForm) {
  String Base = AsForm ? "Form" : "DataModule";
  String Name;
  // The first number free both among the open modules and among the global components: with Form1
  // and Form2 open the new one is Form3, of class TForm3.
  for (int N = 1;; ++N) {
    Name = Base + IntToStr(N);
    if (!FindModule(Name) && !FindGlobalComponent(Name)) break;
  }
  std::unique_ptr<TDesignModule> M;
  try {
    M = TDesignModule::Create("T" + Name, Name, AsForm);
    if (TCustomForm* F = M->Form()) F->SetBounds(0, 0, 480, 360);
  } catch (const Exception& E) {
    ShowModuleError(Name, E);
    return nullptr;
  }
  TFormDesigner* D = AddModule(std::move(M));
  ShowModule(D);
  return D;
}

// Takes over the module, gives it a designer wired to this window and a tab, and returns the
// designer. It does not show the module; the callers do that with ShowModule.
TFormDesigner* TDesignerWindow::AddModule(std::unique_ptr<TDesignModule> Module) {
  TOpen O;
  O.Module = std::move(Module);
  O.Designer = std::make_unique<TFormDesigner>(O.Module.get());
  // Taken before O is moved from. The designer lives on the heap, so this address stays good in
  // the callbacks when FModules grows and moves its entries, until CloseModule frees it.
  TFormDesigner* D = O.Designer.get();
  D->OnSelectionChanged = [this, D] { SelectionChanged(D); };
  D->OnModified = [this, D] { ModuleChanged(D); };
  D->OnShortcut = [this](uint16_t Key, TShiftState Shift) { return FMenu->Shortcut(Key, Shift); };
  D->OnStatus = [this](const String& Text) { FStatus->SetCaption(Text); };
  // Asked for at each use, so modules opened or closed later are taken into account. The list
  // includes this designer's own root.
  D->OtherRoots = [this] {
    std::vector<TComponent*> Roots;
    for (const auto& O : FModules) Roots.push_back(O.Module->Root());
    return Roots;
  };
  O.Tab = new TButton(this);
  O.Tab->SetParent(FTabs);
  O.Tab->SetCaption(O.Module->Root()->Name());
  O.Tab->SetTabStop(false);
  O.Tab->OnClick = [this, D](TObject*) { ShowModule(D); };
  FModules.push_back(std::move(O));
  LayoutTabs();
  return D;
}

void TDesignerWindow::LayoutTabs() {
  // Tabs are 122 wide with a gap of 2, so the third (I = 2) starts at 2 + 248 = 250. Run again
  // after a module is added or removed, since the place follows the index.
  for (size_t I = 0; I < FModules.size(); ++I) FModules[I].Tab->SetBounds(2 + int32_t(I) * 124, 1, 122, 24);
}

void TDesignerWindow::SelectionChanged(TFormDesigner* D) {
  // The views show the current module; a change in another one must not replace what they hold.
  if (D != FCurrent) return;
  if (!D->PlaceClass()) FPalette->SetPicked(nullptr);  // placed: the palette lets go
  FInspector->Inspect(D);
  FStructure->SelectionChanged();
  LayoutTray();
  size_t N = D->Selected().size();
  if (N > 1) FStatus->SetCaption(IntToStr(int(N)) + " 個を選択");
}

// Makes D the current module, or none when D is null. The form shown before is taken out of the
// area and put back to its stored position; then D's form, structure, selection, inspector and
// tray take its place.
void TDesignerWindow::ShowModule(TFormDesigner* D) {
  if (FCurrent && FCurrent != D)
    if (TCustomForm* F = FCurrent->Module()->Form()) {
      F->SetParent(nullptr);
      F->ShowAtStored();
    }
  FCurrent = D;
  FPalette->SetPicked(nullptr);
  if (D) {
    if (TCustomForm* F = D->Module()->Form()) {
      // The form shows at the area's corner and keeps its stored Left and Top, which may lie far
      // off (-32767) where no panel moved against them would show it.
      FShift->SetBounds(0, 0, F->Width() + 24, F->Height() + 24);
      F->ShowAt(TPoint{8, 8});
      F->SetParent(FShift);
      D->Module()->ShowForm(true);
    }
    FStructure->Show(D);
    // Something is selected from the start: the root when nothing was, else the selection the
    // module had when it was last shown.
    if (D->Selected().empty())
      D->Select(D->Root());
    else
      D->SelectList(D->Selected());
    SetCaption("kivdesigner - " + ModuleFile(D));
  } else {
    FStructure->Show(nullptr);
    SetCaption("kivdesigner");
  }
  FInspector->Inspect(D);
  LayoutTray();
}

void TDesignerWindow::LayoutTray() {
  // A button stands for its component by name and finds it when clicked, so that none holds a
  // component that is gone; buttons are reused in place, as the click that asked for this layout
  // may be one of theirs.
  std::vector<TComponent*> Shown;
  // The tray takes the components the root owns that are not controls, as those have no place of
  // their own on the form.
  if (FCurrent && FCurrent->Root()) {
    TComponent* Root = FCurrent->Root();
    for (int I = 0; I < Root->GetComponentCount(); ++I)
      if (TComponent* C = Root->ComponentAt(I); !DynCast<TControl>(C)) Shown.push_back(C);
  }
  // Surplus buttons go from the end, so the ones that stay keep their index and with it their
  // position.
  while (FTrayButtons.size() > Shown.size()) {
    FTrayButtons.back()->Destroy();
    FTrayButtons.pop_back();
  }
  for (size_t I = 0; I < Shown.size(); ++I) {
    // At most one button is missing at this point, as each pass adds the one it lacks; the new
    // button's left edge follows from its index.
    if (I == FTrayButtons.size()) {
      auto* B = new TButton(this);
      B->SetParent(FTray);
      B->SetBounds(2 + int32_t(I) * 122, 2, 120, 26);
      B->OnClick = [this, B](TObject*) {
        if (!FCurrent || !FCurrent->Root()) return;
        if (TComponent* C = FCurrent->Root()->FindComponent(B->Caption())) FCurrent->Select(C);
      };
      FTrayButtons.push_back(B);
    }
    FTrayButtons[I]->SetCaption(Shown[I]->Name());
  }
}

// Run after an edit, a save or a new reading. The tab's name and star are brought up to date for
// whichever module changed, the views only when it is the current one.
void TDesignerWindow::ModuleChanged(TFormDesigner* D) {
  for (auto& O : FModules)
    if (O.Designer.get() == D)
      O.Tab->SetCaption(O.Module->Root()->Name() + (O.Module->Modified() ? " *" : ""));
  if (D == FCurrent) {
    FInspector->Refresh();
    LayoutTray();  // a component deleted, renamed or added
    FStructure->Rebuild();
  }
}

// An empty FileName means the module's own file. With neither, SaveModuleAs asks for one and calls
// back here with it. False means that nothing was saved, which CloseModule takes as a reason to
// keep the module open.
bool TDesignerWindow::SaveModule(TFormDesigner* D, const String& FileName) {
  if (!D) return false;
  if (FileName.empty() && D->Module()->FileName().empty()) return SaveModuleAs(D);
  String Target = FileName.empty() ? D->Module()->FileName() : FileName;
  try {
    D->Module()->Save(FileName);
  } catch (const Exception& E) {
    ShowModuleError(Target, E);
    return false;
  }
  AddRecent(Target);
  // The modified state may have changed with the save, so the tab's star is worked out again.
  ModuleChanged(D);
  if (D == FCurrent) SetCaption("kivdesigner - " + ModuleFile(D));
  return true;
}

bool TDesignerWindow::SaveModuleAs(TFormDesigner* D) {
  if (!D) return false;
  TSaveDialog Dialog(nullptr);
  Dialog.SetFilter(DesignerMsg::Filter);
  Dialog.SetDefaultExt("txt");
  String Was = D->Module()->FileName();
  // A module without a file is offered its root's name, such as Form1.txt.
  Dialog.SetFileName(Was.empty() ? D->Root()->Name() + ".txt" : Was);
  if (!Dialog.Execute()) return false;
  return SaveModule(D, Dialog.FileName());
}

bool TDesignerWindow::SaveAll() {
  bool All = true;
  // SaveModule stands left of the && so that it runs even after an earlier failure: one file that
  // cannot be written does not keep the others from being saved. Modules that never had a file are
  // included and bring up the dialog.
  for (auto& O : FModules)
    if (O.Module->Modified() || O.Module->FileName().empty()) All = SaveModule(O.Designer.get()) && All;
  return All;
}

void TDesignerWindow::Undo() {
  StepModule(false);
}

void TDesignerWindow::Redo() {
  StepModule(true);
}

void TDesignerWindow::StepModule(bool Forth) {
  TFormDesigner* D = FCurrent;
  // Undo and Redo come from tool buttons too, which are not disabled, so a missing module or an
  // empty history ends here quietly.
  if (!D || !(Forth ? D->Module()->CanRedo() : D->Module()->CanUndo())) return;
  Reread(D, [&](std::vector<String>& Warnings) {
    return Forth ? D->Module()->Redo(Warnings) : D->Module()->Undo(Warnings);
  });
}

// Runs Read, which replaces D's whole component tree, with nothing in the window holding on to the
// old one. Undo, redo, paste and the restoring after a preview all go through here. Component
// pointers taken before the call are no longer valid after it. Returns what Read returned, or
// false when it threw.
bool TDesignerWindow::Reread(TFormDesigner* D, const std::function<bool(std::vector<String>&)>& Read) {
  FMenu->CloseMenu();
  // Other modules' references into this one go with its old root: they are read again after it.
  String Name = D->Root()->Name();
  // Kept for the case that Read fails half way: the module is then loaded again from this text.
  String Before = D->Module()->Text();
  // The texts are taken now, while the references to D's old root still stand and can be written
  // out.
  std::vector<std::pair<TFormDesigner*, String>> Others;
  for (auto& O : FModules)
    if (O.Designer.get() != D) {
      String Text = O.Module->Text();
      // A plain search for the name and a dot, such as Form1. in a property value. A chance match,
      // as in MyForm1., merely has one more module read again.
      if (Text.find(Name + ".") != String::npos) Others.emplace_back(O.Designer.get(), Text);
    }
  std::vector<String> Warnings;
  // Designer, inspector and structure let go of the components before Read destroys them, and the
  // form leaves the area first as well.
  D->Forget();
  FInspector->Inspect(nullptr);
  FStructure->Show(nullptr);
  if (TCustomForm* F = D->Module()->Form()) F->SetParent(nullptr);
  bool Done = false;
  try {
    Done = Read(Warnings);
  } catch (const Exception& E) {
    ShowModuleError(ModuleFile(D), E);
    std::vector<String> Again;
    try {
      D->Module()->Reload(Before, Again);
    } catch (const Exception& E2) {
      ShowModuleError(ModuleFile(D), E2);
    }
  }
  // Needed after success and failure alike, since the root is a new one in both cases.
  D->Rebind();
  // After D, so that the references in these texts can find its new root. Each has its own try:
  // one that fails is told and the rest are still read.
  for (auto& [Other, Text] : Others) {
    try {
      Other->Forget();
      if (TCustomForm* F = Other->Module()->Form(); F && F->Parent()) F->SetParent(nullptr);
      Other->Module()->Reload(Text, Warnings);
      Other->Rebind();
    } catch (const Exception& E) {
      ShowModuleError(ModuleFile(Other), E);
    }
  }
  ShowWarnings(ModuleFile(D), Warnings);
  FCurrent = nullptr;
  ShowModule(D);
  ModuleChanged(D);
  return Done;
}

void TDesignerWindow::CopySelection() {
  if (!HasSelection()) return;
  std::vector<String> Names;
  // The root is passed over, as it is the module itself and not a component that could be put into
  // another. The names go out in the order of selection, which is the order in the clipboard text.
  for (TComponent* C : FCurrent->Selected())
    if (C != FCurrent->Root()) Names.push_back(C->Name());
  try {
    SetClipboardText(CopyComponentText(FCurrent->Module()->Text(), Names));
  } catch (const Exception& E) {
    ShowModuleError(ModuleFile(FCurrent), E);
  }
}

void TDesignerWindow::CutSelection() {
  if (!HasSelection()) return;
  CopySelection();
  FCurrent->DeleteSelection();
}

// All checks and the new text come before the first change, so a clipboard that cannot be pasted
// leaves the module and its undo history as they were. The new text is then read as a whole, and
// the pasted components are found again by name.
void TDesignerWindow::Paste() {
  TFormDesigner* D = FCurrent;
  if (!D) return;
  String Clip = ClipboardText();
  TPasted P;
  try {
    // Classes are checked first to give a clear message. A clipboard without components passes
    // this loop, having none to check, and is refused by PasteComponentText.
    for (const String& C : ClipClasses(Clip)) {
      TClass Class = GetClass(C);
      if (!Class) throw EDesignError(Format(DesignerMsg::UnknownClass, C));
      if (!D->Module()->Form() && Class->InheritsFrom(TControl::StaticClass()))
        throw EDesignError(DesignerMsg::NoControlsInDataModule);
    }
    // Into the selected container, beside the selected control, else into the root.
    String Into;
    // A selected panel takes the paste itself, while a button on Panel1 gives Panel1. A control
    // directly on the form gives an empty name, since its parent is the root, which does not own
    // itself; empty means the root.
    if (auto* W = DynCast<TWinControl>(D->Selection());
        W && W != D->Root() && W->ControlStyle().Contains(csAcceptsControls))
      Into = W->Name();
    else if (auto* C = DynCast<TControl>(D->Selection());
             C && C != D->Root() && C->Parent() && C->Parent()->Owner() == D->Root())
      Into = C->Parent()->Name();
    TComponent* Root = D->Root();
    // A name counts as taken when the root owns such a component or bears the name itself, which
    // FindComponent would not report. The offset is one grid step, at least 1, so a copy does not
    // lie exactly over its original.
    P = PasteComponentText(
        D->Module()->Text(), Clip, Into,
        [Root](const String& N) { return Root->FindComponent(N) || SameText(Root->Name(), N); },
        std::max<int32_t>(DesignGrid().Size, 1));
  } catch (const Exception& E) {
    ShowModuleError(ModuleFile(D), E);
    return;
  }
  // Comes before the reload, so that one undo goes back to the state without the paste.
  D->Checkpoint();
  if (!Reread(D, [&](std::vector<String>& Warnings) {
        D->Module()->Reload(P.Text, Warnings);
        D->Module()->SetModified(true);
        return true;
      }))
    return;
  // Looked up by the names given in the paste, as the reading made new objects; a name that is not
  // found is left out of the selection.
  std::vector<TComponent*> Pasted;
  for (const String& N : P.Names)
    if (TComponent* C = D->Root()->FindComponent(N)) Pasted.push_back(C);
  D->SelectList(Pasted);
  ModuleChanged(D);
}

TPreview* TDesignerWindow::PreviewCurrent() {
  // First of all, as closing an earlier preview puts the data modules back; the texts kept below
  // must be those from before any preview.
  ClosePreview();
  if (!FCurrent || !FCurrent->Module()->Form()) return nullptr;
  // What the data modules store now, to be put back: the preview's tree and grid move their
  // selectors, which the modules store.
  FPreviewKept.clear();
  for (auto& O : FModules)
    if (!O.Module->Form()) FPreviewKept.push_back({O.Designer.get(), O.Module->Text(), O.Module->Modified()});
  try {
    FPreview = std::make_unique<TPreview>(*FCurrent->Module());
  } catch (const Exception& E) {
    ShowModuleError(ModuleFile(FCurrent), E);
    // The data modules may have been moved before the preview failed, so they are put back here;
    // OnClosed is not set yet.
    RestoreAfterPreview();
    return nullptr;
  }
  FPreview->OnClosed = [this] { RestoreAfterPreview(); };
  return FPreview.get();
}

void TDesignerWindow::RestoreAfterPreview() {
  // Taken out of the member at once: this can be reached both by OnClosed and by ClosePreview, and
  // the second call then finds nothing to do.
  std::vector<TPreviewKept> Kept = std::move(FPreviewKept);
  FPreviewKept.clear();
  for (auto& K : Kept) {
    // A module may have been closed while the preview ran, so the kept pointer is only compared
    // until it is found among the open ones. A module whose text is unchanged is not read again.
    auto It = std::find_if(FModules.begin(), FModules.end(),
                           [&](const TOpen& O) { return O.Designer.get() == K.Designer; });
    if (It == FModules.end() || It->Module->Text() == K.Text) continue;
    TFormDesigner* D = K.Designer;
    Reread(D, [&](std::vector<String>& Warnings) {
      D->Module()->Reload(K.Text, Warnings);
      return true;
    });
    // Set after the reading, so that a preview neither marks an unchanged module as modified nor
    // hides changes still to be saved; the tab's star is then brought into line.
    D->Module()->SetModified(K.Modified);
    ModuleChanged(D);
  }
}

void TDesignerWindow::ClosePreview() {
  if (!FPreview) return;
  FPreview.reset();
  RestoreAfterPreview();
}

// False means the user cancelled or the save did not succeed, and the module stays open. A
// designer that is not open, null included, counts as closed already.
bool TDesignerWindow::CloseModule(TFormDesigner* D) {
  auto It =
      std::find_if(FModules.begin(), FModules.end(), [D](const TOpen& O) { return O.Designer.get() == D; });
  if (It == FModules.end()) return true;
  if (It->Module->Modified()) {
    TModalResult R =
        MessageDlg(Format(DesignerMsg::SaveChanges, ModuleFile(D)), mtConfirmation, {mbYes, mbNo, mbCancel});
    if (R == mrCancel) return false;
    if (R == mrYes && !SaveModule(D)) return false;
  }
  D->Forget();
  if (FCurrent == D) {
    // Cleared before ShowModule runs below, which would otherwise reach into the closed module to
    // put its form away.
    FCurrent = nullptr;
    FInspector->Inspect(nullptr);
    FStructure->Show(nullptr);
  }
  if (TCustomForm* F = It->Module->Form()) F->SetParent(nullptr);
  It->Tab->Destroy();
  // The designer goes before the module it points to, which goes with the erase. D must not be
  // used after this.
  It->Designer.reset();
  FModules.erase(It);
  LayoutTabs();
  // The last module in the list comes forward; with none left, null empties the views and resets
  // the caption.
  ShowModule(FModules.empty() ? nullptr : FModules.back().Designer.get());
  return true;
}

bool TDesignerWindow::CloseAll() {
  // Each success removes one entry, so the loop ends. The first refusal stops it, and modules
  // closed before that stay closed.
  while (!FModules.empty())
    if (!CloseModule(FModules.back().Designer.get())) return false;
  return true;
}

bool TDesignerWindow::CloseQuery() {
  // The form's own answer comes first: if it refuses, no module is closed and no question is
  // asked.
  return TForm::CloseQuery() && CloseAll();
}

// The designer's window.
#include "designer/DesignerWindow.h"

#include "platform/ui/Dialogs.h"

namespace DesignerMsg {
inline constexpr const char* SaveChanges = "%s は変更されています。保存しますか?";
inline constexpr const char* ReadWarnings = "%s の読み込みで次の問題がありました:\n%s";
inline constexpr const char* Filter = "フォーム (*.txt;*.dfm)|*.txt;*.dfm|すべてのファイル|*";
}  // namespace DesignerMsg

namespace {
constexpr int32_t PaletteSize = 28;
}

// --- TPaletteButton -----------------------------------------------------------------------------
TPaletteButton::TPaletteButton(TComponent* AOwner, const TPaletteItem& Item)
    : TCustomControl(AOwner), FItem(Item) {
  FHasImage = FindPaletteBitmap(Item, FImage);
  SetHint(Item.Class->ClassName);
  SetShowHint(true);
  SetBounds(0, 0, PaletteSize, PaletteSize);
  FControlStyle.Include(csClickEvents);
}

void TPaletteButton::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(ClientRect());
  if (FHasImage) {
    int32_t X0 = (Width() - FImage.Width) / 2, Y0 = (Height() - FImage.Height) / 2;
    for (int Y = 0; Y < FImage.Height; ++Y)
      for (int X = 0; X < FImage.Width; ++X) {
        uint32_t P = FImage.Pixel(X, Y);
        // 0xAARRGGBB to the canvas's 0x00BBGGRR.
        C->Brush()->SetColor(TColor((P >> 16 & 0xFF) | (P & 0xFF00) | (P & 0xFF) << 16));
        C->FillRect(Bounds(X0 + X, Y0 + Y, 1, 1));
      }
  } else {
    String Short = FItem.Class->ClassName.substr(1, 3);
    C->Brush()->SetColor(clBtnFace);
    TRect R = ClientRect();
    C->TextRect(R, 3, 7, Short);
  }
}

// --- TDesignerWindow ----------------------------------------------------------------------------
TClass TDesignerWindow::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TDesignerWindow>().Build();
  return &Info;
}

bool TDesignerWindow::TRouter::IsDesignMsg(TControl* Sender, const TDesignMessage& Message) {
  for (auto& O : Window->FModules)
    if (TCustomForm* F = O.Module->Form(); F && (Sender == F || F->ContainsControl(Sender)))
      return O.Designer->IsDesignMsg(Sender, Message);
  return false;
}

TDesignerWindow::TDesignerWindow(TComponent* AOwner) : TForm(AOwner) {
  FRouter.Window = this;
  SetDesigner(&FRouter);
  SetName("DesignerWindow");
  SetCaption("kivdesigner");
  SetBounds(0, 0, 1280, 760);
  FTools = new TPanel(this);
  FTools->SetParent(this);
  FTools->SetBevelOuter(bvNone);
  FTools->SetBounds(0, 0, 1280, 64);
  FTools->SetAlign(alTop);
  AddCommand("開く", 4, [this] {
    TOpenDialog D(nullptr);
    D.SetFilter(DesignerMsg::Filter);
    if (D.Execute()) OpenModule(D.FileName());
  });
  AddCommand("保存", 68, [this] {
    if (FCurrent) SaveModule(FCurrent);
  });
  AddCommand("元に戻す", 132, [this] { Undo(); });
  AddCommand("削除", 196, [this] {
    if (FCurrent) FCurrent->DeleteSelection();
  });
  AddCommand("閉じる", 260, [this] {
    if (FCurrent) CloseModule(FCurrent);
  });
  FPages = new TPanel(this);
  FPages->SetParent(FTools);
  FPages->SetBevelOuter(bvNone);
  FPages->SetBounds(330, 0, 940, 28);
  FItems = new TPanel(this);
  FItems->SetParent(FTools);
  FItems->SetBevelOuter(bvLowered);
  FItems->SetBounds(330, 30, 940, 32);
  FTabs = new TPanel(this);
  FTabs->SetParent(this);
  FTabs->SetBevelOuter(bvNone);
  FTabs->SetBounds(0, 64, 1280, 26);
  FTabs->SetAlign(alTop);
  FInspector = new TObjectInspector(this);
  FInspector->SetParent(this);
  FInspector->SetBounds(0, 90, 340, 640);
  FInspector->SetAlign(alLeft);
  FSplitter = new TSplitter(this);
  FSplitter->SetParent(this);
  FSplitter->SetBounds(340, 90, 4, 640);
  FSplitter->SetAlign(alLeft);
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
  FShift = new TPanel(this);
  FShift->SetParent(FArea);
  FShift->SetBevelOuter(bvNone);
  FShift->SetColor(clAppWorkSpace);
  FShift->SetParentColor(false);
  RebuildPalette();
}

void TDesignerWindow::Destroy() {
  SetDesigner(nullptr);
  // The modules go before the window: their forms stand inside its area.
  for (auto& O : FModules) {
    O.Designer->Forget();
    if (TCustomForm* F = O.Module->Form()) F->SetParent(nullptr);
  }
  FInspector->Inspect(nullptr);
  while (!FModules.empty()) {
    FModules.back().Designer.reset();
    FModules.pop_back();
  }
  TForm::Destroy();
}

TButton* TDesignerWindow::AddCommand(const String& Caption, int32_t Left, std::function<void()> Fn) {
  auto* B = new TButton(this);
  B->SetParent(FTools);
  B->SetCaption(Caption);
  B->SetBounds(Left, 4, 62, 26);
  B->OnClick = [Fn](TObject*) { Fn(); };
  return B;
}

void TDesignerWindow::RebuildPalette() {
  for (TButton* B : FPageButtons) B->Destroy();
  FPageButtons.clear();
  int32_t X = 2;
  for (const TPalettePage& P : GetPalettePages()) {
    auto* B = new TButton(this);
    B->SetParent(FPages);
    B->SetCaption(P.Name);
    B->SetBounds(X, 2, 100, 24);
    String Name = P.Name;
    B->OnClick = [this, Name](TObject*) { ShowPalettePage(Name); };
    FPageButtons.push_back(B);
    X += 102;
  }
  auto Pages = GetPalettePages();
  ShowPalettePage(FPage.empty() && !Pages.empty() ? Pages.front().Name : FPage);
}

void TDesignerWindow::ShowPalettePage(const String& Page) {
  for (TPaletteButton* B : FPaletteButtons) B->Destroy();
  FPaletteButtons.clear();
  FPage = Page;
  int32_t X = 2;
  for (const TPalettePage& P : GetPalettePages()) {
    if (P.Name != Page) continue;
    for (const TPaletteItem& I : P.Items) {
      auto* B = new TPaletteButton(this, I);
      B->SetParent(FItems);
      B->SetBounds(X, 2, PaletteSize, PaletteSize);
      B->OnClick = [this, B](TObject*) { PickPaletteItem(B); };
      FPaletteButtons.push_back(B);
      X += PaletteSize + 2;
    }
  }
}

TPaletteButton* TDesignerWindow::PaletteButton(const String& ClassName) const {
  for (TPaletteButton* B : FPaletteButtons)
    if (SameText(B->Item().Class->ClassName, ClassName)) return B;
  return nullptr;
}

TButton* TDesignerWindow::PageButton(const String& Page) const {
  for (TButton* B : FPageButtons)
    if (B->Caption() == Page) return B;
  return nullptr;
}

TButton* TDesignerWindow::TrayButton(const String& Name) const {
  for (TButton* B : FTrayButtons)
    if (SameText(B->Caption(), Name)) return B;
  return nullptr;
}

void TDesignerWindow::PickPaletteItem(TPaletteButton* Button) {
  if (FCurrent) FCurrent->SetPlaceClass(Button->Item().Class);
}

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

TFormDesigner* TDesignerWindow::OpenModule(const String& FileName) {
  std::vector<String> Warnings;
  TOpen O;
  try {
    O.Module = TDesignModule::Open(FileName, Warnings);
  } catch (const Exception& E) {
    Application->ShowException(E);
    return nullptr;
  }
  O.Designer = std::make_unique<TFormDesigner>(O.Module.get());
  TFormDesigner* D = O.Designer.get();
  D->OnSelectionChanged = [this, D] {
    if (D == FCurrent) FInspector->Inspect(D);
    LayoutTray();
  };
  D->OnModified = [this, D] { ModuleChanged(D); };
  D->OtherRoots = [this] {
    std::vector<TComponent*> Roots;
    for (const auto& O : FModules) Roots.push_back(O.Module->Root());
    return Roots;
  };
  O.Tab = new TButton(this);
  O.Tab->SetParent(FTabs);
  O.Tab->SetCaption(O.Module->Root()->Name());
  O.Tab->SetBounds(2 + int32_t(FModules.size()) * 124, 1, 122, 24);
  O.Tab->OnClick = [this, D](TObject*) { ShowModule(D); };
  FModules.push_back(std::move(O));
  ShowWarnings(FileName, Warnings);
  ShowModule(D);
  return D;
}

void TDesignerWindow::ShowModule(TFormDesigner* D) {
  if (FCurrent && FCurrent != D)
    if (TCustomForm* F = FCurrent->Module()->Form()) F->SetParent(nullptr);
  FCurrent = D;
  if (D) {
    if (TCustomForm* F = D->Module()->Form()) {
      // The form keeps its stored Left and Top: the panel it stands in is moved instead.
      FShift->SetBounds(8 - F->Left(), 8 - F->Top(), F->Left() + F->Width() + 16,
                        F->Top() + F->Height() + 16);
      F->SetParent(FShift);
      D->Module()->ShowForm(true);
    }
    D->Select(D->Selection() ? D->Selection() : D->Root());
  }
  FInspector->Inspect(D);
  LayoutTray();
}

void TDesignerWindow::LayoutTray() {
  // A button stands for its component by name and finds it when clicked, so that none holds a
  // component that is gone; buttons are reused in place, as the click that asked for this layout
  // may be one of theirs.
  std::vector<TComponent*> Shown;
  if (FCurrent && FCurrent->Root()) {
    TComponent* Root = FCurrent->Root();
    for (int I = 0; I < Root->GetComponentCount(); ++I)
      if (TComponent* C = Root->ComponentAt(I); !DynCast<TControl>(C)) Shown.push_back(C);
  }
  while (FTrayButtons.size() > Shown.size()) {
    FTrayButtons.back()->Destroy();
    FTrayButtons.pop_back();
  }
  for (size_t I = 0; I < Shown.size(); ++I) {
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

void TDesignerWindow::ModuleChanged(TFormDesigner* D) {
  for (auto& O : FModules)
    if (O.Designer.get() == D)
      O.Tab->SetCaption(O.Module->Root()->Name() + (O.Module->Modified() ? " *" : ""));
  if (D == FCurrent) {
    FInspector->Refresh();
    LayoutTray();  // a component deleted, renamed or added
  }
}

void TDesignerWindow::SaveModule(TFormDesigner* D, const String& FileName) {
  try {
    D->Module()->Save(FileName);
  } catch (const Exception& E) {
    Application->ShowException(E);
    return;
  }
  ModuleChanged(D);
}

void TDesignerWindow::Undo() {
  StepModule(false);
}

void TDesignerWindow::Redo() {
  StepModule(true);
}

void TDesignerWindow::StepModule(bool Forth) {
  TFormDesigner* D = FCurrent;
  if (!D || !(Forth ? D->Module()->CanRedo() : D->Module()->CanUndo())) return;
  // Other modules' references into this one go with its old root: they are read again after it.
  String Name = D->Root()->Name();
  std::vector<std::pair<TFormDesigner*, String>> Others;
  for (auto& O : FModules)
    if (O.Designer.get() != D) {
      String Text = O.Module->Text();
      if (Text.find(Name + ".") != String::npos) Others.emplace_back(O.Designer.get(), Text);
    }
  std::vector<String> Warnings;
  D->Forget();
  FInspector->Inspect(nullptr);
  if (TCustomForm* F = D->Module()->Form()) F->SetParent(nullptr);
  try {
    if (Forth)
      D->Module()->Redo(Warnings);
    else
      D->Module()->Undo(Warnings);
    D->Rebind();
    for (auto& [Other, Text] : Others) {
      Other->Forget();
      bool Shown = Other->Module()->Form() && Other->Module()->Form()->Parent();
      if (Shown) Other->Module()->Form()->SetParent(nullptr);
      Other->Module()->Reload(Text, Warnings);
      Other->Rebind();
    }
  } catch (const Exception& E) {
    Application->ShowException(E);
  }
  ShowWarnings(D->Module()->FileName(), Warnings);
  FCurrent = nullptr;
  ShowModule(D);
  ModuleChanged(D);
}

bool TDesignerWindow::CloseModule(TFormDesigner* D) {
  auto It =
      std::find_if(FModules.begin(), FModules.end(), [D](const TOpen& O) { return O.Designer.get() == D; });
  if (It == FModules.end()) return true;
  if (It->Module->Modified()) {
    TModalResult R = MessageDlg(Format(DesignerMsg::SaveChanges, It->Module->Root()->Name()), mtConfirmation,
                                {mbYes, mbNo, mbCancel});
    if (R == mrCancel) return false;
    if (R == mrYes) {
      try {
        It->Module->Save();
      } catch (const Exception& E) {
        Application->ShowException(E);
        return false;
      }
    }
  }
  D->Forget();
  if (FCurrent == D) {
    FCurrent = nullptr;
    FInspector->Inspect(nullptr);
  }
  if (TCustomForm* F = It->Module->Form()) F->SetParent(nullptr);
  It->Tab->Destroy();
  It->Designer.reset();
  FModules.erase(It);
  for (size_t I = 0; I < FModules.size(); ++I) FModules[I].Tab->SetLeft(2 + int32_t(I) * 124);
  ShowModule(FModules.empty() ? nullptr : FModules.back().Designer.get());
  return true;
}

bool TDesignerWindow::CloseAll() {
  while (!FModules.empty())
    if (!CloseModule(FModules.back().Designer.get())) return false;
  return true;
}

bool TDesignerWindow::CloseQuery() {
  return TForm::CloseQuery() && CloseAll();
}

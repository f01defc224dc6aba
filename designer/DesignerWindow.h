// The designer's window: the commands, the palette with the pages the packages registered, the
// object inspector, and the modules open, the current one shown in the design area.
#pragma once

#include <memory>
#include <vector>

#include "designer/Inspector.h"

// A palette button: the component's bitmap, or its name where it has none.
class TPaletteButton : public TCustomControl {
 public:
  TPaletteButton(TComponent* AOwner, const TPaletteItem& Item);
  const TPaletteItem& Item() const { return FItem; }

 protected:
  void Paint() override;

 private:
  TPaletteItem FItem;
  TBitmapImage FImage;
  bool FHasImage = false;
};

class TDesignerWindow : public TForm {
  KIV_CLASS(TDesignerWindow, TForm)
 public:
  explicit TDesignerWindow(TComponent* AOwner);
  void Destroy() override;

  // Opens a stored form or data module; reading warnings are shown in one box. Null on failure
  // (the error shown).
  TFormDesigner* OpenModule(const String& FileName);
  // Asks to save a changed module first; false when the person cancelled.
  bool CloseModule(TFormDesigner* Designer);
  bool CloseAll();
  void SaveModule(TFormDesigner* Designer, const String& FileName = {});
  // The current module one step back / forth.
  void Undo();
  void Redo();
  void ShowModule(TFormDesigner* Designer);

  TFormDesigner* Current() const { return FCurrent; }
  int ModuleCount() const { return int(FModules.size()); }
  TFormDesigner* Module(int I) const { return FModules[size_t(I)].Designer.get(); }
  TFormDesigner* FindModule(const String& RootName) const;
  TObjectInspector* Inspector() const { return FInspector; }

  // The palette: pages as buttons, the shown page's items below them.
  void RebuildPalette();
  void ShowPalettePage(const String& Page);
  TPaletteButton* PaletteButton(const String& ClassName) const;
  TButton* PageButton(const String& Page) const;
  // The tray's button of the shown module's component of that name (one that is no control).
  TButton* TrayButton(const String& Name) const;
  // A palette item clicked: the next click on the module places it.
  void PickPaletteItem(TPaletteButton* Button);

  bool CloseQuery() override;

 private:
  struct TOpen {
    std::unique_ptr<TDesignModule> Module;
    std::unique_ptr<TFormDesigner> Designer;
    TButton* Tab = nullptr;
  };
  void StepModule(bool Forth);
  void ModuleChanged(TFormDesigner* D);
  void ShowWarnings(const String& FileName, const std::vector<String>& Warnings);
  void LayoutTray();
  TButton* AddCommand(const String& Caption, int32_t Left, std::function<void()> Fn);

  // The designed forms stand inside this window, so their input reaches its hook first: it goes
  // on to the designer of the form the control is in.
  struct TRouter : TDesignerHook {
    TDesignerWindow* Window;
    bool IsDesignMsg(TControl* Sender, const TDesignMessage& Message) override;
    void Notification(TPersistent*, TOperation) override {}
    void Modified() override {}
  } FRouter;
  std::vector<TOpen> FModules;
  TFormDesigner* FCurrent = nullptr;
  TPanel* FTools = nullptr;
  TPanel* FPages = nullptr;
  TPanel* FItems = nullptr;
  TPanel* FTabs = nullptr;
  TObjectInspector* FInspector = nullptr;
  TSplitter* FSplitter = nullptr;
  TPanel* FArea = nullptr;   // where the shown module stands
  TPanel* FShift = nullptr;  // moves the form to the area's corner, its own Left and Top kept
  TPanel* FTray = nullptr;   // the module's components that are not controls
  std::vector<TButton*> FPageButtons;
  std::vector<TPaletteButton*> FPaletteButtons;
  std::vector<TButton*> FTrayButtons;
  String FPage;
};

// The designer's window: the menus and their shortcuts, the palette, the modules open (the current
// one shown in the design area, its other components in a tray), the structure view, the object
// inspector and the status line.
#pragma once

#include <memory>
#include <vector>

#include "designer/Inspector.h"
#include "designer/Menus.h"
#include "designer/Palette.h"
#include "designer/Preview.h"
#include "designer/StructureView.h"

class TDesignerWindow : public TForm {
  KIV_CLASS(TDesignerWindow, TForm)
 public:
  explicit TDesignerWindow(TComponent* AOwner);
  void Destroy() override;

  // Opens a stored form or data module; reading warnings are shown in one box. Null on failure
  // (the error shown, naming the file).
  TFormDesigner* OpenModule(const String& FileName);
  // A new empty form or data module, named as the next free Form1, DataModule1 ...
  TFormDesigner* NewModule(bool AsForm);
  // Asks to save a changed module first; false when the person cancelled.
  bool CloseModule(TFormDesigner* Designer);
  bool CloseAll();
  // Saves to FileName, or to the file it came from; one never saved asks where. False when it was
  // not saved (the error shown, naming the file, or the person cancelled).
  bool SaveModule(TFormDesigner* Designer, const String& FileName = {});
  bool SaveModuleAs(TFormDesigner* Designer);
  bool SaveAll();
  // The current module one step back / forth.
  void Undo();
  void Redo();
  // The clipboard: the selection as its text form / the components on it added to the current
  // module (into the selected container, else the root), names made unique.
  void CopySelection();
  void CutSelection();
  void Paste();
  void ShowModule(TFormDesigner* Designer);
  // The current form run for a look (see TPreview); null when it could not be read (shown).
  TPreview* PreviewCurrent();
  TPreview* Preview() const { return FPreview.get(); }
  void ClosePreview();

  TFormDesigner* Current() const { return FCurrent; }
  int ModuleCount() const { return int(FModules.size()); }
  TFormDesigner* Module(int I) const { return FModules[size_t(I)].Designer.get(); }
  TFormDesigner* FindModule(const String& RootName) const;
  TObjectInspector* Inspector() const { return FInspector; }
  TStructureView* Structure() const { return FStructure; }
  TPaletteView* Palette() const { return FPalette; }
  TMenuBar* Menu() const { return FMenu; }
  TLabel* StatusLine() const { return FStatus; }
  // The files opened or saved lately, the last first.
  const std::vector<String>& RecentFiles() const { return FRecent; }

  // The palette: the pages, one open at a time, and the search field.
  void RebuildPalette();
  void ShowPalettePage(const String& Page);
  TPaletteButton* PaletteButton(const String& ClassName) const;
  TButton* PageButton(const String& Page) const;
  // The tray's button of the shown module's component of that name (one that is no control).
  TButton* TrayButton(const String& Name) const;
  // A palette item clicked: the next click on the module places it.
  void PickPaletteItem(TPaletteButton* Button);
  // The views the View menu shows and hides.
  enum TView : uint8_t { vPalette, vInspector, vStructure };
  void ShowView(TView View, bool On);
  bool ViewShown(TView View) const;

  bool CloseQuery() override;

 protected:
  void KeyDown(uint16_t& Key, TShiftState Shift) override;

 private:
  struct TOpen {
    std::unique_ptr<TDesignModule> Module;
    std::unique_ptr<TFormDesigner> Designer;
    TButton* Tab = nullptr;
  };
  TFormDesigner* AddModule(std::unique_ptr<TDesignModule> Module);
  void BuildMenus();
  void StepModule(bool Forth);
  // Reads the module again as Read does, and the modules that refer into it after it; on a failure
  // the module is read back from its text before.
  bool Reread(TFormDesigner* D, const std::function<bool(std::vector<String>&)>& Read);
  void ModuleChanged(TFormDesigner* D);
  void SelectionChanged(TFormDesigner* D);
  void ShowWarnings(const String& FileName, const std::vector<String>& Warnings);
  // An error about a module, told with the module's file (its name while it has none).
  void ShowModuleError(const String& File, const Exception& E);
  String ModuleFile(TFormDesigner* D) const;
  void LayoutTray();
  void LayoutTabs();
  void AddRecent(const String& FileName);
  TButton* AddTool(const String& Caption, const String& Hint, std::function<void()> Fn);
  bool HasSelection() const;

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
  TMenuBar* FMenu = nullptr;
  TPanel* FTools = nullptr;
  int32_t FToolX = 2;
  TPanel* FTabs = nullptr;
  TPaletteView* FPalette = nullptr;
  TSplitter* FPaletteSplitter = nullptr;
  TPanel* FRight = nullptr;
  TStructureView* FStructure = nullptr;
  TSplitter* FRightSplitter = nullptr;
  TObjectInspector* FInspector = nullptr;
  TPanel* FStatusBar = nullptr;
  TLabel* FStatus = nullptr;
  TPanel* FArea = nullptr;   // where the shown module stands
  TPanel* FShift = nullptr;  // the panel the shown form stands in, at the area's corner
  TPanel* FTray = nullptr;   // the module's components that are not controls
  std::vector<TButton*> FTrayButtons;
  std::vector<String> FRecent;
  std::unique_ptr<TPreview> FPreview;
  struct TPreviewKept {
    TFormDesigner* Designer;
    String Text;
    bool Modified;
  };
  std::vector<TPreviewKept> FPreviewKept;  // the data modules as they were when the preview began
  void RestoreAfterPreview();
};

// Where the designer keeps the files opened lately: a line each in the user's configuration
// directory (XDG_CONFIG_HOME, else ~/.config), kivdesigner/recent.
String RecentFilesPath();
std::vector<String> ReadRecentFiles();
void WriteRecentFiles(const std::vector<String>& Files);

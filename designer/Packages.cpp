// Loading the packages at start.
#include "designer/Packages.h"

#include <filesystem>

#include "platform/ui/BarChart.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TreeView.h"

// Registers the built-in controls and loads shared libraries found relative to the program file.
// Both loaders drop the last two parts of the program's path to get the top folder, then look
// under its lib folder. A load that raises an Exception adds its message to the answer and the
// loop goes on, so one bad file does not stop the rest. The registration is guarded by a static
// flag, so a second call adds nothing.
void RegisterStandardPalette() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  RegisterComponents(
      "Standard", {TLabel::StaticClass(), TEdit::StaticClass(), TButton::StaticClass(), TPanel::StaticClass(),
                   TSplitter::StaticClass(), TCheckBox::StaticClass(), TComboBox::StaticClass(),
                   TMemo::StaticClass(), TDateEdit::StaticClass(), TTreeView::StaticClass(),
                   TStringGrid::StaticClass(), TBarChart::StaticClass()});
}

std::vector<String> PackageCandidates(const String& ProgramFile, const String& Name) {
  namespace fs = std::filesystem;
  // /opt/kiv/bin/kivdesigner gives /opt/kiv.
  fs::path Top = fs::path(ProgramFile).parent_path().parent_path();
  String File = "lib" + Name + ".so";
  std::vector<String> Out = {(Top / "lib" / File).string(),
                             (Top / "lib" / "kiv" / "plugins" / File).string()};
  std::error_code Ec;
  // With Ec passed, a missing lib folder gives an empty range instead of an exception.
  for (const auto& E : fs::directory_iterator(Top / "lib", Ec))
    if (E.is_directory(Ec)) Out.push_back((E.path() / "kiv" / "plugins" / File).string());
  return Out;
}

std::vector<String> LoadStartPackages(const String& ProgramFile, const std::vector<String>& Explicit) {
  std::vector<String> Problems;
  std::vector<String> Files = Explicit;
  // Explicit files replace the default package; without them the first candidate that exists wins,
  // so lib/ comes before the plugin folders.
  if (Files.empty())
    for (const String& F : PackageCandidates(ProgramFile, "KivDesign"))
      if (std::filesystem::exists(F)) {
        Files.push_back(F);
        break;
      }
  for (const String& F : Files) {
    try {
      LoadDesignPackage(F);
    } catch (const Exception& E) {
      Problems.push_back(E.Message());
    }
  }
  return Problems;
}

std::vector<String> LoadStartLibraries(const String& ProgramFile, const std::vector<String>& Explicit) {
  namespace fs = std::filesystem;
  std::vector<String> Problems;
  fs::path Top = fs::path(ProgramFile).parent_path().parent_path();
  std::vector<String> Folders = {(Top / "lib").string()};
  std::error_code Ec;
  for (const auto& E : fs::directory_iterator(Top / "lib", Ec))
    if (E.is_directory(Ec) && E.path().filename() != "kiv") Folders.push_back(E.path().string());
  // The model library goes first, so it is loaded before those named explicitly.
  std::vector<String> Names = {KIV_MODEL_LIBRARY};
  Names.insert(Names.end(), Explicit.begin(), Explicit.end());
  for (const String& L : Names) {
    try {
      LoadRuntimeLibrary(L, Folders);
    } catch (const Exception& E) {
      Problems.push_back(E.Message());
    }
  }
  return Problems;
}

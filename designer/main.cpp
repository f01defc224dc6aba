// kivdesigner [--package FILE]... [FORM]...: the form designer, with the stored forms and data
// modules named opened in the order given (a data module before the forms that refer into it).
#include <unistd.h>

#include <climits>
#include <cstring>

#include "designer/DesignerWindow.h"
#include "designer/Packages.h"
#include "platform/ui/Dialogs.h"

int main(int argc, char** argv) {
  std::vector<String> Packages, Files;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--package") == 0 && I + 1 < argc)
      Packages.push_back(argv[++I]);
    else if (std::strcmp(argv[I], "--help") == 0) {
      std::puts("usage: kivdesigner [--package FILE]... [FORM]...");
      return 0;
    } else
      Files.push_back(argv[I]);
  }
  char Self[PATH_MAX] = {};
  ssize_t N = readlink("/proc/self/exe", Self, sizeof Self - 1);
  String Program = N > 0 ? String(Self, size_t(N)) : String(argv[0]);

  Application->Initialize();
  Application->SetTitle("kivdesigner");
  RegisterStandardPalette();
  std::vector<String> Problems = LoadStartPackages(Program, Packages);
  TDesignerWindow* W = nullptr;
  Application->CreateForm(W);
  W->RebuildPalette();
  for (const String& P : Problems) MessageDlg(P, mtWarning, {mbOK});
  for (const String& F : Files) W->OpenModule(F);
  Application->Run();
  EndWindowSession();
  return 0;
}

// kivdesigner: opens the stored forms and data modules named on the command line.
#include "designer/Module.h"

int main(int argc, char** argv) {
  Application->Initialize();
  std::vector<std::unique_ptr<TDesignModule>> Modules;
  for (int I = 1; I < argc; ++I) {
    std::vector<String> Warnings;
    Modules.push_back(TDesignModule::Open(argv[I], Warnings));
  }
  Modules.clear();
  EndWindowSession();
  return 0;
}

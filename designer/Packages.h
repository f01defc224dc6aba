// The design-time packages the designer loads at start and the platform's own palette page.
#pragma once

#include <vector>

#include "platform/designer/Designer.h"

// The platform's standard controls on the "Standard" page (once).
void RegisterStandardPalette();
// Where the package named Name is looked for: beside the program in the build tree (lib/) and in
// an installed tree (lib/<arch>/kiv/plugins/, lib/kiv/plugins/).
std::vector<String> PackageCandidates(const String& ProgramFile, const String& Name);
// Loads each package named on the command line (--package FILE), else KivDesign from where it
// lies; answers the problems met, one line each.
std::vector<String> LoadStartPackages(const String& ProgramFile, const std::vector<String>& Explicit);
// Loads the runtime libraries that define data classes: the bookkeeping model, from beside the
// program (lib/ in the build tree, lib/<arch>/ installed) or where the loader finds it, and each
// one named on the command line (--library FILE); answers the problems met, one line each.
std::vector<String> LoadStartLibraries(const String& ProgramFile, const std::vector<String>& Explicit);

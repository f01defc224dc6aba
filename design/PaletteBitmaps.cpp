// The palette bitmaps the package carries, one for each of its components but the grid: 24 x 24
// pixels in the standard 16 colours (letters as MakeBitmap16 reads them), silver being the ground.
#include <cstring>

#include "platform/designer/Designer.h"

namespace {
// clang-format off

// The root selector: a data file holding a tree, its root marked red, and the arrow it loads by.
const char* const RootSelectorRows[] = {
    "ssssssssssssssssssssssss",
    "ssskkkkkkkkkksssssssssss",
    "ssskwwwwwwwwkkssssssssss",
    "ssskwwwwwwwwkwkssgssGsss",
    "ssskwkkkwwwwkwwksgssGGss",
    "ssskwkrkwwwwkkkkkgGGGGss",
    "ssskwkkkwwwwwwwwkgssGGss",
    "ssskwwgwwwwwwwwwkgssGsss",
    "ssskwwgwwkkkwwwwkgssssss",
    "ssskwwgggkbknnnwkgssssss",
    "ssskwwgwwkkkwwwwkgssssss",
    "ssskwwgwwwwwwwwwkgssssss",
    "ssskwwgwwwwwwwwwkgssssss",
    "ssskwwgwwkkkwwwwkgssssss",
    "ssskwwgggkbknnnwkgssssss",
    "ssskwwgwwkkkwwwwkgssssss",
    "ssskwwgwwwwwwwwwkgssssss",
    "ssskwwgwwwwwwwwwkgssssss",
    "ssskwwgwwkkkwwwwkgssssss",
    "ssskwwgggkbknnnwkgssssss",
    "ssskwwwwwkkkwwwwkgssssss",
    "ssskwwwwwwwwwwwwkgssssss",
    "ssskkkkkkkkkkkkkkgssssss",
    "ssssggggggggggggggssssss",
};

// The data selector: a list of objects with the current one picked out and pointed at.
const char* const DataSelectorRows[] = {
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "sssskkkkkkkkkkkkkkkkkkss",
    "sssskwwwwwwwwwwwwwwwwkgs",
    "sssskwkkkwwwwwwwwwwwwkgs",
    "sssskwkckwkkkkkkkkkwwkgs",
    "sssskwkkkwwwwwwwwwwwwkgs",
    "sssskwwwwwwwwwwwwwwwwkgs",
    "sssskwkkkwwwwwwwwwwwwkgs",
    "sssskwkckwkkkkkkkkkwwkgs",
    "sssskwkkkwwwwwwwwwwwwkgs",
    "rsssknnnnnnnnnnnnnnnnkgs",
    "rrssknkkknnnnnnnnnnnnkgs",
    "rrrsknkyknwwwwwwwwwnnkgs",
    "rrssknkkknnnnnnnnnnnnkgs",
    "rsssknnnnnnnnnnnnnnnnkgs",
    "sssskwkkkwwwwwwwwwwwwkgs",
    "sssskwkckwkkkkkkkkkwwkgs",
    "sssskwkkkwwwwwwwwwwwwkgs",
    "sssskwwwwwwwwwwwwwwwwkgs",
    "sssskwwwwwwwwwwwwwwwwkgs",
    "sssskkkkkkkkkkkkkkkkkkgs",
    "sssssggggggggggggggggggs",
    "ssssssssssssssssssssssss",
};

// The bound label: text, and the link that ties it to the data.
const char* const KivTextRows[] = {
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssskksssssssssssssssss",
    "ssssskksssskksssssssssss",
    "sssskkkkssskksssssssssss",
    "ssssksskssskksssssssssss",
    "ssssksskssskkkkkssskkkks",
    "ssskksskksskksskkskkssks",
    "ssskkkkkksskksskkskkssss",
    "ssskssssksskksskkskkssss",
    "sskksssskkskksskkskkssks",
    "sskksssskkskkkkkssskkkks",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "sssssttttssssttttsssssss",
    "sssstsssstsstsssstssssss",
    "sssstssstttttttsstssssss",
    "sssstsssstsstsssstssssss",
    "sssssttttssssttttsssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
};

// The bound edit box: a sunken box with text and a caret, and the link.
const char* const KivEditRows[] = {
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "sgggggggggggggggggggggws",
    "sgkkkkkkkkkkkkkkkkkkksws",
    "sgkwwwwwwwwwwwkkkwwwwsws",
    "sgkwwkkwwkwwwwwkwwwwwsws",
    "sgkwkwwkwkkkwwwkwwwwwsws",
    "sgkwwkkkwkwwkwwkwwwwwsws",
    "sgkwkwwkwkwwkwwkwwwwwsws",
    "sgkwwkkkwkkkwwwkwwwwwsws",
    "sgsssssssssssskkksssssws",
    "swwwwwwwwwwwwwwwwwwwwwws",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssttttssssttttssssss",
    "ssssstsssstsstsssstsssss",
    "ssssstssstttttttsstsssss",
    "ssssstsssstsstsssstsssss",
    "ssssssttttssssttttssssss",
    "ssssssssssssssssssssssss",
};

// The bound tree view: a pane of nodes joined by dotted lines.
const char* const KivTreeViewRows[] = {
    "ssssssssssssssssssssssss",
    "sgggggggggggggggggggggss",
    "sgkkkkkkkkkkkkkkkkkkkkss",
    "sgkwwwwwwwwwwwwwwwwwwwss",
    "sgkwgggggwwwwwwwwwwwwwss",
    "sgkwgyyygwwwwwwwwwwwwwss",
    "sgkwgyyygwnnnnnnnnnnwwss",
    "sgkwgyyygwwwwwwwwwwwwwss",
    "sgkwgggggwwwwwwwwwwwwwss",
    "sgkwwwgwwwwwwwwwwwwwwwss",
    "sgkwwwwwwwgggggwwwwwwwss",
    "sgkwwwgwwwgcccgwwwwwwwss",
    "sgkwwwwgwggcccgwkkkkkwss",
    "sgkwwwgwwwgcccgwwwwwwwss",
    "sgkwwwwwwwgggggwwwwwwwss",
    "sgkwwwgwwwwwgwwwwwwwwwss",
    "sgkwwwwwwwgggggwwwwwwwss",
    "sgkwwwgwwwgcccgwwwwwwwss",
    "sgkwwwwgwggcccgwkkkkwwss",
    "sgkwwwgwwwgcccgwwwwwwwss",
    "sgkwwwwwwwgggggwwwwwwwss",
    "sgkwwwwwwwwwwwwwwwwwwwss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
};
// clang-format on

struct TPaletteBitmap {
  const char* Name;
  std::span<const char* const> Rows;
};
const TPaletteBitmap Bitmaps[] = {
    {"TROOTSELECTOR", RootSelectorRows}, {"TDATASELECTOR", DataSelectorRows}, {"TKIVTEXT", KivTextRows},
    {"TKIVEDIT", KivEditRows},           {"TKIVTREEVIEW", KivTreeViewRows},
};
}  // namespace

// The package's resources: its palette bitmaps by name, made once.
extern "C" const char* KivPackageResource(const char* Name, size_t* Size) {
  static const std::vector<String> Files = [] {
    std::vector<String> F;
    for (const TPaletteBitmap& B : Bitmaps) F.push_back(MakeBitmap16(B.Rows));
    return F;
  }();
  for (size_t I = 0; I < std::size(Bitmaps); ++I)
    if (Name && std::strcmp(Name, Bitmaps[I].Name) == 0) {
      *Size = Files[I].size();
      return Files[I].data();
    }
  return nullptr;
}

// The palette bitmaps the package carries, one for each of its components but the bound grid: 24 x 24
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

// The editing grid: a grid whose middle cell is open for typing.
const char* const KivEditGridRows[] = {
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "skkkkkkkkkkkkkkkkkkkkkks",
    "skggggggkggggggkggggggks",
    "skggggggkggggggkggggggks",
    "skggggggkggggggkggggggks",
    "skkkkkkkkkkkkkkkkkkkkkks",
    "skwwwwwwkwwwwwwkwwwwwwks",
    "skkkkkkwkwwwwwwkkkkkkwks",
    "skwwwwwwkwwwwwwkwwwwwwks",
    "skkkkkkknnnnnnnnkkkkkkks",
    "skwwwwwwnnnknnnnwwwwwwks",
    "skwwwwwwnnwkwwnnwwwwwwks",
    "skwwwwwwnnnknnnnwwwwwwks",
    "skkkkkkknnnnnnnnkkkkkkks",
    "skwwwwwwkwwwwwwkwwwwwwks",
    "skkkkkkwkkkkkkwkkkkkkwks",
    "skwwwwwwkwwwwwwkwwwwwwks",
    "skwwwwwwkwwwwwwkwwwwwwks",
    "skkkkkkkkkkkkkkkkkkkkkks",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
};

// The look-up: a box with its drop-down list open on a candidate.
const char* const KivLookupRows[] = {
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "skkkkkkkkkkkkkkkkkkkkkks",
    "skwwwwwwwwwwwwwwwkssssks",
    "skwkkkkkkkkkkwwwwkkkkkks",
    "skwwwwwwwwwwwwwwwkkkksks",
    "skwwwwwwwwwwwwwwwkskssks",
    "skkkkkkkkkkkkkkkkkkkkkks",
    "skkkkkkkkkkkkkkkkkkkkkks",
    "skwwwwwwwwwwwwwwwwwwwwks",
    "skwkkkkkkkkkkkkkwwwwwwks",
    "skwwwwwwwwwwwwwwwwwwwwks",
    "sknnnnnnnnnnnnnnnnnnnnks",
    "sknwwwwwwwwwwwwwnnnnnnks",
    "sknnnnnnnnnnnnnnnnnnnnks",
    "skwwwwwwwwwwwwwwwwwwwwks",
    "skwkkkkkkkkkkkkkwwwwwwks",
    "skwwwwwwwwwwwwwwwwwwwwks",
    "skwwwwwwwwwwwwwwwwwwwwks",
    "skwkkkkkkkkkkkkkwwwwwwks",
    "skwwwwwwwwwwwwwwwwwwwwks",
    "skkkkkkkkkkkkkkkkkkkkkks",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
};

// The check box: a checked box and its caption.
const char* const KivCheckBoxRows[] = {
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "sskkkkkkkkkkksssssssssss",
    "sskwwwwwwwwwksssssssssss",
    "sskwwwwwwwkwksssssssssss",
    "sskwwwwwwkkwksssssssssss",
    "sskwkwwwkkwwkssnnnnnnnns",
    "sskwkkwkkwwwksssssssssss",
    "sskwwkkkwwwwksssssssssss",
    "sskwwwkwwwwwkssnnnnnnsss",
    "sskwwwwwwwwwksssssssssss",
    "sskwwwwwwwwwksssssssssss",
    "sskkkkkkkkkkksssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
};

// The memo: a page of several lines with its scroll bar.
const char* const KivMemoRows[] = {
    "ssssssssssssssssssssssss",
    "sskkkkkkkkkkkkkkkkkkkkss",
    "sskwwwwwwwwwwwwwwwksskss",
    "sskwwwwwwwwwwwwwwwksskss",
    "sskwnnnnnnnnnnnnwwkgskss",
    "sskwwwwwwwwwwwwwwwkgskss",
    "sskwwwwwwwwwwwwwwwkgskss",
    "sskwnnnnnnnnnnwwwwkgskss",
    "sskwwwwwwwwwwwwwwwkgskss",
    "sskwwwwwwwwwwwwwwwkgskss",
    "sskwnnnnnnnnwwwwwwksskss",
    "sskwwwwwwwwwwwwwwwksskss",
    "sskwwwwwwwwwwwwwwwksskss",
    "sskwnnnnnnnnnnnnwwksskss",
    "sskwwwwwwwwwwwwwwwksskss",
    "sskwwwwwwwwwwwwwwwksskss",
    "sskwnnnnnnnnnnwwwwksskss",
    "sskwwwwwwwwwwwwwwwksskss",
    "sskwwwwwwwwwwwwwwwksskss",
    "sskwnnnnnnnnwwwwwwksskss",
    "sskwwwwwwwwwwwwwwwksskss",
    "sskwwwwwwwwwwwwwwwksskss",
    "sskkkkkkkkkkkkkkkkkkkkss",
    "ssssssssssssssssssssssss",
};

// The date edit: a calendar page with the chosen day marked.
const char* const KivDateEditRows[] = {
    "ssssssssssssssssssssssss",
    "ssssssksssssssssskssssss",
    "ssssssksssssssssskssssss",
    "sskkkkkkkkkkkkkkkkkkkkss",
    "sskrrrkrrrrrrrrrrkrrrkss",
    "sskrrrkrrrrrrrrrrkrrrkss",
    "sskrrrrrrrrrrrrrrrrrrkss",
    "sskrrrrrrrrrrrrrrrrrrkss",
    "sskwwwwwwwwwwwwwwwwwwkss",
    "sskwggwggwggwggwggwwwkss",
    "sskwggwggwggwggwggwwwkss",
    "sskwwwwwwnnnnwwwwwwwwkss",
    "sskwggwggnnnnggwggwwwkss",
    "sskwggwggnnnnggwggwwwkss",
    "sskwwwwwwnnnnwwwwwwwwkss",
    "sskwggwggwggwggwggwwwkss",
    "sskwggwggwggwggwggwwwkss",
    "sskwwwwwwwwwwwwwwwwwwkss",
    "sskwggwggwggwggwggwwwkss",
    "sskwggwggwggwggwggwwwkss",
    "sskwwwwwwwwwwwwwwwwwwkss",
    "sskkkkkkkkkkkkkkkkkkkkss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
};

// The navigator: first, prior, next and last on a bar.
const char* const KivNavigatorRows[] = {
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "kkkkkkgkkkkkgkkkkkgkkkkk",
    "ksssssgsssssgsssssgssssk",
    "ksksskgsssksgskssskssksk",
    "kskskkgsskksgskksskksksk",
    "kskkkkgskkksgskkkskkkksk",
    "kskkkkgskkksgskkkskkkksk",
    "kskskkgsskksgskksskksksk",
    "ksksskgsssksgskssskssksk",
    "ksssssgsssssgsssssgssssk",
    "kkkkkkgkkkkkgkkkkkgkkkkk",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
};

// The chart: bars of two series over a value axis with its grid lines.
const char* const KivChartRows[] = {
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
    "ssksssssssssssssssssssss",
    "ssksssssssssssssssssssss",
    "ssksssssssssssssssssssss",
    "sskssssssssnnnssssssssss",
    "sskggggggggnnngggggggggs",
    "sskssssssssnnnssssssssss",
    "sskssssssssnnnssssnnnsss",
    "sskssssssssnnnssssnnnsss",
    "ssksnnnssssnnnssssnnnsss",
    "sskgnnnggggnnnggggnnnggs",
    "ssksnnnssssnnnrrrsnnnsss",
    "ssksnnnssssnnnrrrsnnnsss",
    "ssksnnnrrrsnnnrrrsnnnsss",
    "ssksnnnrrrsnnnrrrsnnnsss",
    "sskgnnnrrrgnnnrrrgnnnggs",
    "ssksnnnrrrsnnnrrrsnnnsss",
    "ssksnnnrrrsnnnrrrsnnnsss",
    "ssksnnnrrrsnnnrrrsnnnsss",
    "ssksnnnrrrsnnnrrrsnnnsss",
    "sskkkkkkkkkkkkkkkkkkkkks",
    "ssssssssssssssssssssssss",
    "ssssssssssssssssssssssss",
};
// clang-format on

struct TPaletteBitmap {
  // The key a caller asks for: the component's class name in capitals, so TKivEdit of KivReg.cpp
  // stands here as TKIVEDIT. It points at a string literal, which lives as long as the program, so
  // nothing has to free it. The comparison below minds case, so a name entered in mixed case would
  // never be found by a caller asking in capitals.
  const char* Name;
  // A view of one of the row arrays above, not a copy. Those arrays are static, so the view stays
  // valid for the whole run. The span takes its length from the array it is built from, so a
  // picture with a different number of rows needs no count changed here.
  std::span<const char* const> Rows;
};
// Ties each picture to the class it stands for. The order matters only in that the list of
// finished bitmaps below is built in the same order and read with the same index. A new component
// needs its row array and one entry here; the lookup takes its bounds from this table. A class
// without an entry, as TKivGrid is, simply gets null from the lookup. Were a name entered twice,
// the first entry would answer.
const TPaletteBitmap Bitmaps[] = {
    {"TROOTSELECTOR", RootSelectorRows}, {"TDATASELECTOR", DataSelectorRows},
    {"TKIVTEXT", KivTextRows},           {"TKIVEDIT", KivEditRows},
    {"TKIVTREEVIEW", KivTreeViewRows},   {"TKIVEDITGRID", KivEditGridRows},
    {"TKIVLOOKUP", KivLookupRows},       {"TKIVDATEEDIT", KivDateEditRows},
    {"TKIVNAVIGATOR", KivNavigatorRows}, {"TKIVCHECKBOX", KivCheckBoxRows},
    {"TKIVMEMO", KivMemoRows},           {"TKIVCHART", KivChartRows},
};
}  // namespace

// The package's resources: its palette bitmaps by name, made once.
extern "C" const char* KivPackageResource(const char* Name, size_t* Size) {
  // Built by the first call, whatever name it asks for, and kept until the program ends. The
  // language runs this initialiser once even when several threads arrive together, and runs it
  // again at the next call if it left by an exception. The pointers handed out below lead into
  // these strings, so the vector has to be static and const: a local one would die on return, and
  // a later change could move the bytes under a caller that still holds them.
  static const std::vector<String> Files = [] {
    // Filled completely before anyone can see it. While it grows it may move its strings about,
    // which does no harm here because no pointer into them has been given out yet.
    std::vector<String> F;
    // One string for each table entry, in table order, so that Files[I] belongs to Bitmaps[I].
    // Skipping an entry here, or sorting the result, would hand callers the picture of another
    // component. The String serves as a byte buffer here, not as text.
    for (const TPaletteBitmap& B : Bitmaps) F.push_back(MakeBitmap16(B.Rows));
    // Ends the initialiser; from here on the list has exactly as many strings as the table has
    // entries, which is what lets the loop below use one index for both without a check of its
    // own.
    return F;
  }();
  // A plain search from the front, enough for a table this short. The whole name has to match, not
  // just its start: for "TKIVEDIT" the entries 0 to 2 fail, entry 3 matches and Files[3] is the
  // answer, while "TKIVEDITGRID" passes over entry 3 and stops at entry 5. A null Name is tested
  // before the comparison, since strcmp may not be given one, and so it matches nothing and falls
  // through to the null below.
  for (size_t I = 0; I < std::size(Bitmaps); ++I)
    if (Name && std::strcmp(Name, Bitmaps[I].Name) == 0) {
      *Size = Files[I].size();
      // The bytes still belong to the static list: the caller reads them, or copies them, but must
      // not free or change them. Their length goes out through Size, which must therefore point at
      // a real variable whenever the name may match. The length is needed because image data can
      // hold zero bytes, so a search for a terminator could stop too early. Asking again for the
      // same name gives the same pointer.
      return Files[I].data();
    }
  // An unknown or null name ends here. Size is left as it was, so a caller must look at the
  // returned pointer first and use the size only when that is not null.
  return nullptr;
}

// The browser's data module: the root selector that loads the sample book while the module is read,
// and the chain of two selectors below it, the asset group and the account the user picks.
#pragma once

#include <string_view>

#include "binding/Kiv.h"

class TDataModule3 : public TDataModule {
  KIV_CLASS(TDataModule3, TDataModule)
 public:
  explicit TDataModule3(TComponent* AOwner) : TDataModule(AOwner) {}

  TRootSelector* RootSelector1 = nullptr;
  TDataSelector* DataSelector1 = nullptr;
  TDataSelector* DataSelector2 = nullptr;

  // Everything but journal lines: the tree of accounts.
  void DataSelector1FilterItem(TObject* Sender, TObject* Data, bool& Accept);
  // Journal lines only: the rows of the grid.
  void DataSelector2FilterItem(TObject* Sender, TObject* Data, bool& Accept);
};

extern TDataModule3* DataModule3;

// The module's stored text form as the build embedded it (UTF-8).
extern const std::string_view Unit3FormText;

// The stored form with RootSelector1's DataFile replaced by DataFile. The text is returned unchanged
// when DataFile cannot stand in a stored form (a character the stored form's code page lacks).
String WithDataFile(std::string_view FormText, const String& DataFile);
// The DataFile the form stores ("" when it stores none).
String StoredDataFile(std::string_view FormText);
// Where the program finds its book: the copy that was built or installed with it, in share/kiv
// beside the folder of the program, when there is one; otherwise the stored name as it stands.
String ResolveDataFile(const String& Stored);
// The text the program reads its data module from: the stored form, its book resolved.
String DataModule3Text();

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

// Reads the module from its stored form FormText (UTF-8) through the platform's reader. Book,
// when given, is read in place of the stored DataFile, and the selectors' stored references are
// bound by their objects' names to that book (the asset group is named FiscProperty in every book):
// an account of the stored book that the given one lacks is simply not picked. Without Book the
// stored DataFile names the book, the program's own copy of it first. Answers what to tell the
// user in one box ("" for nothing): each stored reference that did not resolve, and why. Errors
// raised while reading name the file and where in it (the module's "Unit3.txt", or the book).
String ReadDataModule3(TDataModule3* Module, std::string_view FormText, const String& Book = "");

// The stored form with RootSelector1's DataFile replaced by DataFile, for writing a module that
// names another book (the program itself sets the name while it reads the module). The text is
// returned unchanged when DataFile cannot stand in a stored form (a character the stored form's
// code page lacks).
String WithDataFile(std::string_view FormText, const String& DataFile);
// Where the program finds its book: the copy that was built or installed with it, in share/kiv
// beside the folder of the program, when there is one; otherwise the stored name as it stands.
String ResolveDataFile(const String& Stored);

// The commands that keep a book day by day: new starts an empty book of a year with the standard
// chart. Every command that writes takes the file's lock and replaces the file only once the new
// content is whole, as set does.
#include "accounting/StandardChart.h"
#include "tools/KivTool.h"

// --- new ------------------------------------------------------------------------------------------------

static int RunNew(const TCommand&, const TArgs& Args);

const TCommand& NewCommand() {
  static const TCommand Command = {
      "new",
      "FILE",
      "start an empty book of a year with the standard chart",
      "Writes a new account book to FILE: the year (default: this year) as the book's calendar\n"
      "year, the owner's name, and the standard chart of accounts of a sole proprietor in the\n"
      "five groups (assets, expenses, liabilities, capital, revenue) with three-digit codes, no\n"
      "carried values and an empty slip folder. An existing FILE is never replaced.\n",
      1,
      1,
      {{"--year", "Y", "the book's year, 1 to 9999 (default: this year)"},
       {"--owner", "NAME", "the owner's name"}},
      RunNew};
  return Command;
}

static int RunNew(const TCommand&, const TArgs& Args) {
  const String& FileName = Args.Positional[0];
  int Y, M, D;
  DecodeDate(Date(), Y, M, D);
  int32_t Year = int32_t(Args.IntValue("--year", Y, 1, 9999));
  static const String None;
  const String& Owner = Args.Value("--owner", None);
  if (FileExists(FileName)) throw Exception(FileName + ": the file exists; nothing is written");
  if (AcBook) throw Exception("an account book is already open");
  TAccountBook* Book = NewStandardBook(nullptr, Year, Owner);
  struct TFreeBook {
    TAccountBook* Book;
    ~TFreeBook() { Book->Destroy(); }
  } Guard{Book};
  SaveTree(Book, FileName);
  return ExitOk;
}

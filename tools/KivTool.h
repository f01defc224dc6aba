// kivtool: the command-line companion for books. Every command that reads a file loads it through a
// root selector and reads properties along property paths, so it sees what bound controls would.
// This header joins the tool's files: the command table, the output helpers and the book loader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binding/FileLock.h"
#include "platform/classes/TypInfo.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SafeText.h"
#include "platform/rtl/SysUtils.h"

class TObject;
class TComponent;
class TDataObject;
class TRootSelector;
class TAccountBook;
struct TPropInfo;

// --- Exit codes and errors -----------------------------------------------------------------------
enum TExitCode { ExitOk = 0, ExitFailure = 1, ExitUsage = 2 };

// A command line the tool cannot follow (exit 2). Every other Exception means a bad file, a bad
// object or a failed operation (exit 1).
class EUsageError : public Exception {
 public:
  using Exception::Exception;
};

// --- Command line ----------------------------------------------------------------------------------
// One option a command accepts: a flag, or an option that takes a value.
struct TOptionSpec {
  const char* Name;       // "--tsv", "-o"
  const char* ValueName;  // null for a flag, else what the help calls the value ("M", "OUT")
  const char* Help;
};

// The parsed command line of one command.
class TArgs {
 public:
  std::vector<String> Positional;
  bool Has(std::string_view Option) const;
  // The value given to an option, or Default when it was not given.
  const String& Value(std::string_view Option, const String& Default) const;
  // The value as an integer in [Min, Max]; anything else is a usage error.
  int64_t IntValue(std::string_view Option, int64_t Default, int64_t Min, int64_t Max) const;
  void Set(const String& Option, const String& Value);

 private:
  std::vector<std::pair<String, String>> FOptions;
};

struct TCommand;
using TCommandProc = int (*)(const TCommand& Command, const TArgs& Args);

struct TCommand {
  const char* Name;
  const char* Synopsis;  // the arguments after the name: "FILE REF PATH"
  const char* Summary;   // one line for the command list
  const char* Help;      // paragraphs after the synopsis in `kivtool CMD --help`
  int MinPositional;
  int MaxPositional;
  std::vector<TOptionSpec> Options;
  TCommandProc Run;
};

// The commands in the order the help lists them.
const std::vector<const TCommand*>& Commands();
// Splits Argv (the arguments after the command name) into positional arguments and options;
// "--" ends the options. Raises EUsageError for unknown options, missing values and a wrong
// number of positional arguments. Returns false when --help was asked (and printed).
bool ParseArgs(const TCommand& Command, const std::vector<String>& Argv, TArgs& Args);
String CommandUsage(const TCommand& Command);
// Runs the whole tool: the command name, then its arguments. Returns the exit code; errors have
// been printed to stderr as one "kivtool: " line.
int RunKivTool(const std::vector<String>& Argv);

// Each command: its description, options and handler, defined together in the file of the
// handler (Commands*.cpp, Sample.cpp, LedgerExport.cpp).
const TCommand& ConvertCommand();
const TCommand& TreeCommand();
const TCommand& GetCommand();
const TCommand& SetCommand();
const TCommand& BalanceCommand();
const TCommand& JournalCommand();
const TCommand& DepreciationCommand();
const TCommand& CheckCommand();
const TCommand& SampleCommand();
const TCommand& ExportLedgerCommand();
const TCommand& NewCommand();
const TCommand& AccountsCommand();
const TCommand& RegisterCommand();
const TCommand& AddCommand();
const TCommand& EditCommand();
const TCommand& DeleteCommand();
const TCommand& ImportCommand();

// --- Output ----------------------------------------------------------------------------------------
// A buffered writer on a C stream. Write errors are remembered and reported by Flush.
class TOutput {
 public:
  explicit TOutput(std::FILE* Stream) : FStream(Stream), FData(new char[Capacity]) {}
  ~TOutput() { Flush(); }
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;
  TOutput& operator<<(std::string_view Text) {
    std::memcpy(Room(Text.size()), Text.data(), Text.size());
    return Commit(FData.get() + FLength + Text.size());
  }
  TOutput& operator<<(char C) {
    *Room(1) = C;
    return Commit(FData.get() + FLength + 1);
  }
  // Writes out what is buffered; raises an Exception when the stream refused it.
  void Flush();
  // For a report of millions of rows that puts its texts down itself: where at least N bytes may
  // be written, and then Commit with the end of what was written there.
  char* Room(size_t N) {
    if (FCapacity - FLength < N) MakeRoom(N);
    return FData.get() + FLength;
  }
  TOutput& Commit(const char* End) {
    FLength = size_t(End - FData.get());
    if (FLength >= BufferSize) Drain();
    return *this;
  }

 private:
  static constexpr size_t BufferSize = 1 << 16, Capacity = 2 * BufferSize;
  void Drain();
  void MakeRoom(size_t N);
  std::FILE* FStream;
  std::unique_ptr<char[]> FData;
  size_t FLength = 0, FCapacity = Capacity;
  bool FFailed = false;
};

// The error line every failure ends in: "kivtool: " and the message, on one line, made safe.
void PrintError(std::string_view Message);
void PrintWarning(std::string_view Message);

// Amounts for tsv and csv: optional "-", the integer digits, and "." with one to four digits when
// the fraction is not zero, no grouping.
String PlainAmount(Currency Value);
void AppendPlainAmount(String& Out, Currency Value);
// Amounts for readable tables: the same digits grouped by thousands with ",".
String GroupedAmount(Currency Value);
// Both put down at P, which has room for AmountRoom bytes (and Width for the grouped amount
// right-aligned in Width columns, a column a character); they return the end.
constexpr size_t AmountRoom = 32;  // 19 digits, 6 commas, the sign, the point and 4 digits fit
char* PutPlainAmount(char* P, Currency Value);
char* PutGroupedAmount(char* P, Currency Value, int Width);
// yyyy-mm-dd of the date part; a date outside the years 1 to 9999 shows its day count.
String IsoDate(TDateTime Value);
void AppendIsoDate(String& Out, TDateTime Value);
// One csv field (RFC 4180): quoted when it holds a comma, a quote, CR or LF; quotes doubled; other
// control characters escaped.
void AppendCsvField(String& Out, std::string_view Field);
// One tsv field: tabs and line breaks become spaces, since tsv has no quoting; other control
// characters are escaped.
void AppendTsvField(String& Out, std::string_view Field);
// Columns a text takes on a terminal: wide and full-width characters (kanji, kana, full-width
// forms) take two, combining marks none, everything else one. Invalid UTF-8 bytes take one each.
int DisplayWidth(std::string_view Text);

// A readable table: columns aligned by display width, numbers right-aligned.
class TTextTable {
 public:
  enum TAlign { alLeft, alRight };
  void AddColumn(String Title, TAlign Align) { FColumns.push_back({std::move(Title), Align}); }
  // Each cell is made safe: one line, control characters escaped.
  void AddRow(std::vector<String> Cells);
  // A title row, a rule of "-", then the rows; two spaces between columns; no trailing blanks.
  void Print(TOutput& Out) const;

 private:
  struct TColumn {
    String Title;
    TAlign Align;
  };
  std::vector<TColumn> FColumns;
  std::vector<std::vector<String>> FRows;
};
// Pads Text to Width display columns on the left (alRight) or the right (alLeft).
void AppendPadded(String& Out, std::string_view Text, int Width, TTextTable::TAlign Align);

// A report: each row is computed once and handed to one renderer, which shows it in the form
// asked for: a readable table, or tsv or csv with a header row. A cell holds a text or an amount;
// an amount is grouped in the table and plain in tsv and csv, so the figures cannot differ between
// the forms. A column shows in the table when it has a title and in tsv and csv when it has a
// field name: a form may have columns of its own (the table's indented account, tsv's identifier).
// Tsv and csv rows are written as they come (a journal has millions); the table keeps its rows
// until Finish, as its column widths depend on all of them.
class TReport {
 public:
  enum TForm { rfTable, rfTsv, rfCsv };

  class TCell {
   public:
    TCell() = default;  // empty in every form: a value that could not be computed
    TCell(String Text) : FText(std::move(Text)) {}
    TCell(const char* Text) : FText(Text) {}
    // The table shows Shown, tsv and csv show Text ("Dr" for "dcDebtor").
    TCell(String Text, String Shown) : FText(std::move(Text)), FShown(std::move(Shown)), FHasShown(true) {}
    static TCell Amount(Currency Value);
    // The text this form shows.
    String In(TForm Form) const;
    // Appends it as a field of Form (tsv or csv).
    void AppendField(String& Out, TForm Form) const;

   private:
    String FText, FShown;
    bool FHasShown = false;
    bool FIsAmount = false;
    Currency FValue;
  };

  TReport(TOutput& Out, TForm Form) : FOut(Out), FForm(Form) {}
  // Title: the table's column title, or empty; Field: the tsv and csv name, or empty. All columns
  // come before the first row.
  void AddColumn(String Title, String Field, TTextTable::TAlign Align);
  // One cell per column, in the columns' order (missing ones are empty).
  void AddRow(const std::vector<TCell>& Cells);
  // Writes what is left: the table, or the header of a tsv or csv report without rows.
  void Finish();

 private:
  struct TColumn {
    String Title, Field;
    TTextTable::TAlign Align;
  };
  void WriteHeader();
  TOutput& FOut;
  TForm FForm;
  bool FHeaderWritten = false;
  std::vector<TColumn> FColumns;
  TTextTable FTable;
  String FLine;
};

// Dates typed on the command line: yyyy/mm/dd (what `get` prints), yyyy-mm-dd and yyyymmdd
// (ISO 8601), "today" and "yesterday". A day that does not exist is no date.
bool TryParseDate(const String& Text, TDateTime& Date);
// The same, raising an Exception that names What ("--begin", "date") for a text that is no date.
TDateTime ParseDate(const String& Text, const String& What);

// The days of --begin and --end, both included; open ends reach as far as any date can.
struct TPeriod {
  bool Given = false;  // --begin or --end was given
  TDateTime Begin{-1e9}, End{1e9};
  bool Contains(TDateTime Date) const;
};
// EUsageError for a date that is none, or a begin after the end.
TPeriod PeriodOf(const TArgs& Args);
// The form --csv or --tsv asks for (EUsageError for both), else the table.
TReport::TForm ReportFormOf(const TArgs& Args);
// A report command's own options followed by --begin and --end (when it takes a period), --csv
// and --tsv, so every report offers them alike.
std::vector<TOptionSpec> WithReportOptions(std::vector<TOptionSpec> Options, bool Period);

// A JSON value: numbers keep their source text ("1100.5"), so they convert exactly.
struct TJson {
  enum TKind { jkNull, jkBool, jkNumber, jkString, jkArray, jkObject } Kind = jkNull;
  String Text;  // a string's value, a number's or a boolean's text
  std::vector<TJson> Items;
  std::vector<std::pair<String, TJson>> Members;  // in the order given; no name twice
  const TJson* Member(std::string_view Name) const;
  // Out of line: a member pair holding this type is complete only once the type is.
  TJson();
  TJson(const TJson&);
  TJson(TJson&&) noexcept;
  TJson& operator=(const TJson&);
  TJson& operator=(TJson&&) noexcept;
  ~TJson();
};
// The one JSON value Text holds; an Exception says the line and column of a fault.
TJson ParseJson(std::string_view Text);

// Progress of a long run on stderr, shown only when stderr is a terminal.
class TProgress {
 public:
  TProgress(String Label, int64_t Total);
  ~TProgress() { Done(); }
  void Step(int64_t Current) {
    if (FActive && Current >= FNext) Show(Current);
  }
  void Done();

 private:
  void Show(int64_t Current);
  String FLabel;
  int64_t FTotal;
  int64_t FNext = 0;
  bool FActive;
};

// --- Books -----------------------------------------------------------------------------------------
// A data file loaded through a root selector, which owns the tree.
class TLoadedFile {
 public:
  // Loads FileName; a missing or unreadable file raises with the system's message.
  explicit TLoadedFile(const String& FileName);
  ~TLoadedFile();
  TLoadedFile(const TLoadedFile&) = delete;
  TLoadedFile& operator=(const TLoadedFile&) = delete;
  TDataObject* Root() const { return FRoot; }
  TRootSelector* Selector() const { return FSelector; }
  // The root as an account book; raises when the file holds another kind of tree.
  TAccountBook* Book() const;
  const String& FileName() const { return FFileName; }
  // Reading warnings that the load of this file reported.
  int ReadingWarnings() const { return FWarnings; }
  // A command that writes the tree refuses one whose read reported anything (the read skipped it,
  // so the file written would lose it), unless the user asked for it with --ignore-read-errors.
  void RefuseLossyWrite(const TArgs& Args) const;
  // Saves the tree to OutName, its form chosen by the extension; replaces OutName only when the
  // whole content is written.
  void SaveTo(const String& OutName) const;

 private:
  String FFileName;
  int FWarnings = 0;
  TRootSelector* FSelector = nullptr;
  TDataObject* FRoot = nullptr;
};

// Reading warnings seen while loading files (shown on stderr as they came).
int ReadingWarningCount();
// The option of the commands that write a tree read with errors all the same.
inline constexpr const char* IgnoreReadErrors = "--ignore-read-errors";

// A read-modify-write of a data file, as every command that changes a file does it: holds the
// file's lock (TFileLock) throughout, loads FileName, refuses a read with warnings (unless
// --ignore-read-errors), lets Change alter the tree, and saves it to OutName when Change returns
// true. An exception from Change saves nothing.
void ChangeFile(const String& FileName, const String& OutName, const TArgs& Args,
                const std::function<bool(TLoadedFile&)>& Change);

// Saves the tree under Root to FileName in the form its extension chooses, atomically.
void SaveTree(TDataObject* Root, const String& FileName);

// Resolves a REF on the command line: "Owner" is the root; "A.B" is A through the global lookup and
// B among A's own components ("Owner" meaning A); a bare name is looked for among the root's own
// components, ignoring ASCII case, then through the global lookup, then, in an account book, as an
// account's name, code or path (ResolveAccount). Raises when nothing is found, or for a name that
// several accounts bear, with their list.
TComponent* ResolveRef(TDataObject* Root, const String& Ref);

class TFiscSubject;
// The word plain-text accounting journals know an account's group by: "Assets", "Expenses",
// "Liabilities", "Equity", "Income" (and "Ledger" for the ledger, "Other" for anything else).
const char* GroupWord(const TComponent* Account);
// The stored settings of an asset's depreciation that export-ledger writes and import reads back.
std::span<const char* const> DeprecSettings();
// The balance of an account before Period: its carry-over and what was posted before the begin.
Currency BalanceBefore(TFiscSubject* Account, const TPeriod& Period);
// The path of names that names an account from its group down: "資産:預金:普通預金".
String AccountPath(TFiscSubject* Account);
// The accounts of Book that Key names: by DataName, by Code, or by a path of names from the group
// down (":" between names; the group may be given by the word export-ledger uses, "Assets:現金").
// The ledger's accounts in pre-order, then the book's own (the income account).
std::vector<TFiscSubject*> FindAccounts(TAccountBook* Book, const String& Key);
// The one account Key names; raises for none, and for several with the list of candidates.
TFiscSubject* ResolveAccount(TAccountBook* Book, const String& Key);

// Accounts whose name or code begins with Prefix, in FindAccounts' order.
std::vector<TFiscSubject*> FindAccountsByPrefix(TAccountBook* Book, const String& Prefix);

// --- Slips as the commands enter them -------------------------------------------------------------------
class TSlip;
// One line to post: Amount positive for a debit and negative for a credit.
struct TNewLine {
  TFiscSubject* Account = nullptr;
  bool HasAmount = false;  // false: the amount that balances the slip
  Currency Amount;
};
struct TNewSlip {
  TClass Class = nullptr;  // a kind of slip, or null for TSlip
  TDateTime Date;
  String Summary;
  std::vector<TNewLine> Lines;
  int SourceLine = 0;  // where an imported slip began, for messages
};
// An amount typed by a user: digits, grouping commas, at most four decimals, an optional sign,
// exactly; at most a trillion. Raises naming What.
Currency ParseAmount(const String& Text, const String& What);
// The same with an optional side before it, "dr 1000" or "cr 1000" (a credit is negative).
Currency ParseSignedAmount(const String& Text, const String& What);
// The account Key names (ResolveAccount), refusing the income account, which takes no lines.
TFiscSubject* PostingAccount(TAccountBook* Book, const String& Key);
// Fills in the one line without an amount; refuses fewer than two lines, a line of 0, and, unless
// AllowUnbalanced, debits and credits that differ (the message gives the difference).
void BalanceSlip(TNewSlip& Spec, bool AllowUnbalanced);
// Refuses a date outside the book's period unless AnyDate.
void CheckSlipDate(TAccountBook* Book, TDateTime Date, bool AnyDate);
// A new slip made by the model (MakeNewSlip), its lines posted in order, bound into the folder
// with the next number.
TSlip* PostSlip(TAccountBook* Book, const TNewSlip& Spec);
// The slip as journal lists it: its line, then one line per journal line.
String SlipListing(TSlip* Slip);
// The one slip of the folder that bears the number NoText.
TSlip* FindSlipByNo(TAccountBook* Book, const String& NoText);
// Raises naming What when the file's code page cannot hold Text.
void Cp932Check(const String& Text, const String& What);

// The end of a property path on an object: the object that holds the last property, and that
// property. Object is null when an object on the way is none (a valid path that reads empty).
struct TPathTarget {
  TObject* Object = nullptr;
  const TPropInfo* Prop = nullptr;
};
// Walks Path as the property text functions do; raises when a name is not a published property of
// the object reached, or a name before the last is not object-valued.
TPathTarget ResolvePath(TObject* Object, const String& Path);

// Quick exit after a command: the tree of a large book is left to the operating system instead of
// being taken apart object by object. Sanitizer builds tear down properly to find leaks.
bool FastExitWanted();

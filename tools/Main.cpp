// The command line of kivtool: the command table with each command's help, argument parsing, the
// exit codes (1 for a bad file or a failed check, 2 for bad usage) and the program's entry point.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tools/KivTool.h"

namespace {
bool GFastExit = false;

const char* ProgramHelp =
    "usage: kivtool COMMAND [ARGS...]\n"
    "\n"
    "Opens, inspects, converts, reports on and checks data files of books. A file whose name ends\n"
    "in \".txt\" is the text form; any other name is the resource form.\n"
    "\n"
    "Commands:\n";
}  // namespace

bool FastExitWanted() {
  return GFastExit;
}

const std::vector<TCommand>& Commands() {
  static const std::vector<TCommand> List = {
      {"convert",
       "IN OUT",
       "load a data file and save it again, each form by its extension",
       "Loads IN and saves the tree to OUT. Each file's form follows its extension: \".txt\" is the\n"
       "text form, anything else the resource form. OUT is replaced only once it is complete.\n"
       "When the read of IN reported warnings (reading skips what it cannot take), nothing is\n"
       "written and the exit status is 1, unless --ignore-read-errors is given.\n",
       2,
       2,
       {{IgnoreReadErrors, nullptr, "write what was read despite reading warnings"}},
       CmdConvert},
      {"tree",
       "FILE",
       "list the objects of a data file",
       "Prints one line per object in pre-order, indented by two spaces per level: the class name,\n"
       "a space, the component name (\"(unnamed)\" when empty) and, when DataName is not empty, a TAB\n"
       "and the DataName.\n",
       1,
       1,
       {},
       CmdTree},
      {"get",
       "FILE REF PATH",
       "print the text of a property",
       "Prints the text of the property PATH on the object REF as a bound label shows it.\n"
       "REF: \"Owner\" is the root; \"A.B\" is the object B owned by the object A (A found by name\n"
       "anywhere, \"Owner\" for B meaning A itself); a bare name is looked for among the objects the\n"
       "root owns directly, ignoring case, then anywhere. PATH is a property name or names joined by\n"
       "\".\" through object-valued properties, such as Slip.Summary or Deprec.AcValue.\n"
       "Where a label shows the empty text, a REF or a name in PATH that names nothing is an error\n"
       "here (exit 1), so that a misspelt name is not taken for an empty value; an object-valued\n"
       "property on the way that holds none prints an empty line. Control characters of the text\n"
       "are shown as escapes (\\n, \\t, \\x1B), so that the value stays on one line.\n",
       3,
       3,
       {},
       CmdGet},
      {"set",
       "FILE REF PATH TEXT",
       "write the text of a property and save",
       "Writes TEXT into the property PATH on the object REF as a bound edit does, then saves the\n"
       "tree to OUT (default: FILE). Numbers are written without thousands separators and dates as\n"
       "day counts, as an edit box takes them. A text that does not convert is an error and nothing\n"
       "is saved. REF and PATH as for `kivtool get`. A TEXT beginning with \"-\" and a digit is taken\n"
       "as text; put other texts beginning with \"-\" after \"--\". When the read of FILE reported\n"
       "warnings, nothing is saved unless --ignore-read-errors is given. Two sets of the same file\n"
       "at once take turns: the second reads what the first saved.\n",
       4,
       4,
       {{"-o", "OUT", "save to OUT instead of FILE"},
        {IgnoreReadErrors, nullptr, "save what was read despite reading warnings"}},
       CmdSet},
      {"balance",
       "FILE",
       "trial balance of the book",
       "One row per account of the book's ledger in pre-order (the ledger first; journal lines are\n"
       "not rows), then the book's income account if there is one. By default a readable table;\n"
       "with --tsv a header row and the columns OID, Class, DataName, Code, DrCr, InitialCarryOver,\n"
       "DrValue, CrValue, Value, and with --month M also MonthlyDrValue, MonthlyCrValue,\n"
       "MonthlyIncValue and MonthlyCarry of month M (0 to 12; 0 gives the carry-over).\n",
       1,
       1,
       {{"--month", "M", "add the figures of month M (0 to 12)"},
        {"--tsv", nullptr, "tab-separated values with a header row"}},
       CmdBalance},
      {"journal",
       "FILE",
       "every slip with its journal lines",
       "Every slip of the book's slip folder in folder order with its journal lines. With --csv one\n"
       "row per journal line (RFC 4180, header row): SlipNo, Date, Summary, SlipClass, Account,\n"
       "AccountOID, DrCr, Amount.\n",
       1,
       1,
       {{"--csv", nullptr, "comma-separated values with a header row"}},
       CmdJournal},
      {"depreciation",
       "FILE",
       "depreciation of the depreciable asset accounts",
       "One row per depreciable asset account of the ledger in pre-order. With --tsv the columns\n"
       "OID, Class, DataName, Mode, Durable, DeprecTerm, AcValue, BaseValue, DeprecRate,\n"
       "NormalDeprecValue, SpecialDeprecValue, TotalDeprecValue, OccRatio, LossDeprecValue,\n"
       "CarringValue.\n",
       1,
       1,
       {{"--tsv", nullptr, "tab-separated values with a header row"}},
       CmdDepreciation},
      {"check",
       "FILE",
       "consistency findings of the book",
       "Prints one line per finding: journal lines without a slip, slips whose Sum is not 0, slips\n"
       "outside the slip folder, duplicate slip numbers, reference cells without subject. Exits\n"
       "with 0 when there are none and 1 otherwise.\n",
       1,
       1,
       {},
       CmdCheck},
      {"sample",
       "OUT",
       "write a realistic sample book",
       "Writes the book of one year of a small Japanese business to OUT: the owner's details, a\n"
       "ledger with accounts in all five groups, carried values, N balanced slips spread over the\n"
       "year with depreciation and inventory slips of their own kinds, the income account and\n"
       "reference lists. The same seed gives the same file, identifiers included. A long run shows\n"
       "its progress on stderr when stderr is a terminal.\n",
       1,
       1,
       {{"--slips", "N", "number of slips (default 200)"},
        {"--seed", "S", "seed of the generator, 0 to 2^64-1 (default 1)"}},
       CmdSample},
      {"export-ledger",
       "FILE",
       "the book as a plain-text accounting journal",
       "Prints the book as a plain-text double-entry journal: an opening transaction with the\n"
       "carried values, then one transaction per slip in folder order, with accounts named by\n"
       "group and name (Assets:現金, Expenses:消耗品費 ...). Plain-text accounting tools read it.\n",
       1,
       1,
       {},
       CmdExportLedger},
  };
  return List;
}

// --- Arguments -------------------------------------------------------------------------------------

bool TArgs::Has(std::string_view Option) const {
  for (const auto& [Name, Val] : FOptions)
    if (Name == Option) return true;
  return false;
}

const String& TArgs::Value(std::string_view Option, const String& Default) const {
  for (const auto& [Name, Val] : FOptions)
    if (Name == Option) return Val;
  return Default;
}

int64_t TArgs::IntValue(std::string_view Option, int64_t Default, int64_t Min, int64_t Max) const {
  static const String None;
  const String& Text = Value(Option, None);
  if (!Has(Option)) return Default;
  int64_t V = 0;
  bool Ok = !Text.empty() && Text.find_first_not_of("0123456789") == String::npos && Text.size() <= 18;
  if (Ok) V = std::strtoll(Text.c_str(), nullptr, 10);
  if (!Ok || V < Min || V > Max)
    throw EUsageError(String(Option) + " takes a whole number from " + IntToStr(Min) + " to " +
                      IntToStr(Max) + ", not '" + Text + "'");
  return V;
}

void TArgs::Set(const String& Option, const String& Value) {
  for (auto& [Name, Val] : FOptions)
    if (Name == Option) {
      Val = Value;
      return;
    }
  FOptions.emplace_back(Option, Value);
}

String CommandUsage(const TCommand& Command) {
  String S = String("usage: kivtool ") + Command.Name;
  for (const auto& O : Command.Options) {
    S += String(" [") + O.Name;
    if (O.ValueName) S += String(" ") + O.ValueName;
    S += "]";
  }
  S += String(" ") + Command.Synopsis + "\n";
  return S;
}

namespace {
void PrintCommandHelp(const TCommand& Command) {
  TOutput Out(stdout);
  Out << CommandUsage(Command) << "\n" << Command.Summary << ".\n\n" << Command.Help;
  if (!Command.Options.empty()) {
    Out << "\nOptions:\n";
    for (const auto& O : Command.Options) {
      String Left = String("  ") + O.Name + (O.ValueName ? String(" ") + O.ValueName : String());
      String Line;
      AppendPadded(Line, Left, 14, TTextTable::alLeft);
      Out << Line << "  " << O.Help << "\n";
    }
  }
  Out << "  --help        show this help\n";
  Out.Flush();
}

void PrintProgramHelp(std::FILE* Stream) {
  TOutput Out(Stream);
  Out << ProgramHelp;
  for (const auto& C : Commands()) {
    String Line = "  ";
    AppendPadded(Line, C.Name, 14, TTextTable::alLeft);
    Out << Line << "  " << C.Summary << "\n";
  }
  Out << "\nRun `kivtool COMMAND --help` for the arguments of a command.\n";
  Out.Flush();
}

const TOptionSpec* FindOption(const TCommand& Command, std::string_view Name) {
  for (const auto& O : Command.Options)
    if (Name == O.Name) return &O;
  return nullptr;
}

// A negative number is an argument, not an option: no option begins with a digit.
bool LooksLikeOption(const String& A) {
  if (A.size() < 2 || A[0] != '-') return false;
  if ((A[1] >= '0' && A[1] <= '9') || A[1] == '.') return false;
  return true;
}
}  // namespace

bool ParseArgs(const TCommand& Command, const std::vector<String>& Argv, TArgs& Args) {
  bool OptionsEnded = false;
  for (size_t I = 0; I < Argv.size(); ++I) {
    const String& A = Argv[I];
    if (OptionsEnded || !LooksLikeOption(A)) {
      Args.Positional.push_back(A);
      continue;
    }
    if (A == "--") {
      OptionsEnded = true;
      continue;
    }
    if (A == "--help" || A == "-h") {
      PrintCommandHelp(Command);
      return false;
    }
    String Name = A, Inline;
    bool HasInline = false;
    size_t Eq = A.find('=');
    if (A.compare(0, 2, "--") == 0 && Eq != String::npos) {
      Name = A.substr(0, Eq);
      Inline = A.substr(Eq + 1);
      HasInline = true;
    }
    const TOptionSpec* Spec = FindOption(Command, Name);
    if (!Spec) throw EUsageError(String(Command.Name) + ": unknown option '" + A + "'");
    if (!Spec->ValueName) {
      if (HasInline) throw EUsageError(String(Command.Name) + ": " + Name + " takes no value");
      Args.Set(Name, "");
    } else if (HasInline) {
      Args.Set(Name, Inline);
    } else {
      if (I + 1 >= Argv.size())
        throw EUsageError(String(Command.Name) + ": " + Name + " needs a value (" + Spec->ValueName + ")");
      Args.Set(Name, Argv[++I]);
    }
  }
  int N = int(Args.Positional.size());
  if (N < Command.MinPositional || N > Command.MaxPositional) {
    String Want = Command.Synopsis;
    throw EUsageError(String(Command.Name) + ": " +
                      (N < Command.MinPositional ? "missing arguments" : "too many arguments") +
                      "; expected " + Want);
  }
  return true;
}

int RunKivTool(const std::vector<String>& Argv) {
  const TCommand* Command = nullptr;
  try {
    if (Argv.empty()) {
      PrintProgramHelp(stderr);
      return ExitUsage;
    }
    const String& Name = Argv[0];
    if (Name == "--help" || Name == "-h" || Name == "help") {
      if (Argv.size() > 1 && Name == "help") {
        for (const auto& C : Commands())
          if (Argv[1] == C.Name) {
            TArgs Dummy;
            ParseArgs(C, {"--help"}, Dummy);
            return ExitOk;
          }
        throw EUsageError("unknown command '" + Argv[1] + "'");
      }
      PrintProgramHelp(stdout);
      return ExitOk;
    }
    for (const auto& C : Commands())
      if (Name == C.Name) Command = &C;
    if (!Command) throw EUsageError("unknown command '" + Name + "' (see kivtool --help)");
    TArgs Args;
    if (!ParseArgs(*Command, std::vector<String>(Argv.begin() + 1, Argv.end()), Args)) return ExitOk;
    int Code = Command->Run(*Command, Args);
    std::fflush(stdout);
    if (std::ferror(stdout)) throw Exception("cannot write the output");
    return Code;
  } catch (const EUsageError& E) {
    String Msg = E.Message();
    if (Command) Msg += String(" (see kivtool ") + Command->Name + " --help)";
    PrintError(Msg);
    return ExitUsage;
  } catch (const Exception& E) {
    PrintError(E.Message());
    return ExitFailure;
  } catch (const std::bad_alloc&) {
    PrintError("out of memory");
    return ExitFailure;
  } catch (const std::exception& E) {
    PrintError(E.what());
    return ExitFailure;
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define KIV_TOOL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_TOOL_SANITIZED 1
#endif
#endif

#ifndef KIV_TOOL_SANITIZED
namespace {
// A large book is millions of small objects; most of the time of building them goes into first
// touching fresh heap pages. Huge pages for the heap cut that by about a fifth, and the C library
// takes the setting only from the environment at start, so the tool starts itself once more with
// it. A setting the caller made is kept (glibc.malloc.hugetlb=0 runs the tool without restarting,
// as a tool that watches the process, such as valgrind, needs), and a failed restart changes nothing.
void PreferHugePages(char** Argv) {
  const char* Tunables = std::getenv("GLIBC_TUNABLES");
  if (Tunables && std::strstr(Tunables, "glibc.malloc.hugetlb")) return;
  String Value = Tunables && *Tunables ? String(Tunables) + ":" : String();
  Value += "glibc.malloc.hugetlb=1";
  if (setenv("GLIBC_TUNABLES", Value.c_str(), 1) != 0) return;
  execv("/proc/self/exe", Argv);
}
}  // namespace
#endif

int main(int argc, char** argv) {
  // Past a limit on the size of files a write fails instead of killing the process: the save then
  // says what happened and removes its temporary file.
  std::signal(SIGXFSZ, SIG_IGN);
#ifndef KIV_TOOL_SANITIZED
  GFastExit = true;
  PreferHugePages(argv);
#endif
  std::vector<String> Argv(argv + 1, argv + argc);
  int Code = RunKivTool(Argv);
  if (GFastExit) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(Code);
  }
  return Code;
}
